// State a host thread keeps for itself, made on its first use. At the end of
// any thread but the main one it is destroyed, so a thread that used the
// library and ends while the process goes on releases what it held. The
// main thread's is never destroyed: its end is the process's exit, after
// which atexit handlers and static destructors may still call the library,
// and device objects go with the process.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

namespace common {

inline bool isMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

template <typename T>
class ThreadState {
    // A plain pointer has no destructor, so it stays readable through exit.
    static T *&slot() {
        thread_local T *state = nullptr;
        return state;
    }

    struct Release {
        ~Release() {
            if (isMainThread()) return;
            delete slot();
            slot() = nullptr;
        }
    };

  public:
    static T &get() {
        T *&state = slot();
        if (state == nullptr) {
            state = new T();
            thread_local Release release;
            static_cast<void>(release);
        }
        return *state;
    }
};

}  // namespace common
