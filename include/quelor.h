/* Quelor: array computing on CUDA and OpenCL devices. */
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
