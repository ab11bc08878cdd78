// The process's address-space limit (RLIMIT_AS) as the OpenCL library meets
// it: the CPU platform's driver, its device compiler and every thread it
// starts take address space in this process, so under a low limit the start
// is fitted to the room left (fewer driver threads) or refused with a text
// that names the limit (core/address_space.hpp reads it), and later
// refusals of memory name it too.
#pragma once

#include <cstddef>

namespace opencl {

// The address space the CPU platform maps when it starts, besides its
// threads: its driver, the device compiler's libraries and their heap.
// Measured on PoCL 3.1: about 230 MB.
constexpr size_t kDriverStartRoom = size_t(256) << 20;

// What each worker thread of the CPU platform maps: its stack (8 MB by
// default) and the heap arena of its own that the C library gives a thread
// that allocates (64 MB of address space); 73 MB measured.
constexpr size_t kDriverThreadRoom = size_t(80) << 20;

// What the CPU platform's device start maps once its driver is loaded,
// besides its worker threads (kDriverThreadRoom each): about 17 MB measured.
// The driver keeps what it made of a start that ran out of memory: a later
// start lists the device, whose first launch ends the process inside the
// driver. So the start is entered only where this room is free.
constexpr size_t kDeviceStartRoom = size_t(32) << 20;

// The room a first build takes beside the start (the compiler's state and
// the binaries read back), kept free when the driver's threads are counted.
constexpr size_t kFirstBuildRoom = size_t(424) << 20;

// How many worker threads the CPU platform may start in free bytes of
// address space, of cores at most: all of them when the room holds the
// start, a first build and twice what the threads map; otherwise as many as
// half of what is left after the start and a first build holds, at least
// one.
unsigned driverThreadsForRoom(size_t free, unsigned cores);

}  // namespace opencl
