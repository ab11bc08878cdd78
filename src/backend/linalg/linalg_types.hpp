// The element types of the linear algebra, as ql_dtype codes with the letter
// that names their routines in the BLAS and LAPACK families (S, D, C, Z).
// The interface dispatches over them (QL_TYPE_LIST), the shared entries and
// each backend's library seams instantiate for them (TypeOf<code>), and the
// CUDA seams form their routine names from the letter.
#pragma once

#include <ql/defines.h>

#define QL_LAPACK_TYPES(X) X(f32, S) X(c32, C) X(f64, D) X(c64, Z)
