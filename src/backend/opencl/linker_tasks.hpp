// Tasks held for the linker PoCL runs. PoCL links the code it compiles with a
// linker it starts as a process of its own (a kernel's code at each new
// work-group size, on one of its worker threads once the kernel runs; a
// program's code for each kernel when its binaries are read), and ends this
// process when that cannot start. A check of the task limits before the
// work leaves the time of a build, between the check and the linker's start,
// for other processes under the same limits (a control group's, a user's) to
// take the room it saw. A hold starts the tasks a link needs as threads of
// its own, which wait; each gives its task back only as PoCL starts a link
// (it writes the linker's output file, a "tempfile_*.so" in the folder it
// compiles in, just before it starts the linker), or once the work the hold
// was taken for has completed without one.
#pragma once

#include <cl_api.hpp>

#include <string>

namespace opencl {

// Starts count waiting threads for the next links PoCL makes in folder (its
// kernel cache folder). 0 when they all started; otherwise the error of the
// start that failed (EAGAIN at a task limit), and none is kept. Where the
// start of a link cannot be seen in folder, the threads are started and
// ended at once, as a look at the room now. The hold lasts until the links
// have started, until linkWorkQueued's work has completed, or until
// releaseLinkTasks.
int holdLinkTasks(const std::string &folder, unsigned count);

// Ties this thread's last hold (holdLinkTasks) to work, the queued work that
// may make its link (a kernel's first launch at its sizes, or a marker of a
// device library's work): its threads end once the work has completed.
void linkWorkQueued(const cl::Event &work) noexcept;

// Ends this thread's last hold once the work it was taken for has been done
// (the program binaries read), or could not be queued.
void releaseLinkTasks() noexcept;

}  // namespace opencl
