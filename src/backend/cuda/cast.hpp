// Element-type conversion of CUDA arrays as lazy cast nodes.
#pragma once

#include <Array.hpp>

#include <string>

namespace cuda {

// The IR name of the device function that converts Ti to To ("@_Z6___mk",
// To's letter, Ti's mangled type).
template <typename To, typename Ti>
std::string castOpName();

// in as an array of To: the input itself (sharing buffer and node) when the
// types agree, else a pending cast node over the input's expression.
template <typename To, typename Ti>
Array<To> castTo(const Array<Ti> &in);

}  // namespace cuda
