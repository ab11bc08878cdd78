// Element-type conversion of CUDA arrays as lazy cast nodes (castTo is
// declared in the backend contract, contract.hpp).
#pragma once

#include <Array.hpp>

#include <string>

namespace cuda {

// The IR name of the device function that converts Ti to To ("@_Z6___mk",
// To's letter, Ti's mangled type).
template <typename To, typename Ti>
std::string castOpName();

}  // namespace cuda
