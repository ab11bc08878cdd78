/* Quelor: array computing on CUDA and OpenCL devices.

   Threads. The library's calls must not run from several threads at once:
   its state (the active device, the stream or queue of each device, the
   last-error text, the kernels being built, gfor's flag, the device
   libraries it drives) is not guarded against concurrent calls, and calls
   that overlap can give wrong values or crash. A program may call it from
   different threads one at a time: a thread pool that uses the library
   holds one lock around every call (and around every use of a ql::array),
   so that no two calls overlap. The active device (ql_set_device) is the
   process's, whichever thread set it, and so is the last-error text: a
   thread reads it (ql_get_last_error) under the same lock as the call that
   failed, before releasing it, or it may read another thread's text (a
   ql::exception carries its own call's text). A gfor loop spans many calls:
   the lock is held for the whole loop, since its flag is the process's and
   another thread's call inside the loop would broadcast as the loop's do.
   A program that changes its C++
   global locale while the library makes an FFT plan or a BLAS kernel (a
   first call of a size) may have that plan's kernel text written in its
   locale, which the device's compiler then refuses; the library makes those
   texts in the classic locale and restores the program's global locale
   after, unless the program set another one meanwhile. */
#ifndef QL_QUELOR_H
#define QL_QUELOR_H

#include <ql/defines.h>
#include <ql/arith.h>
#include <ql/array.h>
#include <ql/data.h>
#include <ql/exception.h>
#include <ql/index.h>
#include <ql/memory.h>
#include <ql/reduce.h>
#include <ql/ireduce.h>
#include <ql/scan.h>
#include <ql/shape.h>
#include <ql/device.h>
#include <ql/version.h>
#include <ql/sort.h>
#include <ql/io.h>
#include <ql/imageio.h>
#include <ql/graphics.h>
#include <ql/statistics.h>
#include <ql/signal.h>
#include <ql/image.h>
#include <ql/linalg.h>
#include <ql/vision.h>

#ifdef __cplusplus
#include <ql/dim4.hpp>
#include <ql/array.hpp>
#include <ql/arith.hpp>
#include <ql/device.hpp>
#include <ql/internal.hpp>
#include <ql/shape.hpp>
#include <ql/generators.hpp>
#include <ql/reduce.hpp>
#include <ql/index.hpp>
#include <ql/scan.hpp>
#include <ql/sort.hpp>
#include <ql/statistics.hpp>
#include <ql/signal.hpp>
#include <ql/image.hpp>
#include <ql/linalg.hpp>
#include <ql/timer.hpp>
#include <ql/io.hpp>
#include <ql/graphics.hpp>
#include <ql/vision.hpp>
#endif

#endif
