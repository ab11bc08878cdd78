// Per-element-type texts of the JIT: the letters of kernel names, the
// mangled parameter types of device functions and the LLVM IR type names,
// and the builders of device function names.
#pragma once

#include <string>

namespace cuda {

// Kernel-name letter: upper case for a buffer leaf or an inner node of that
// result type, lower case for a scalar leaf.
template <typename T>
const char *typeLetter(bool upper);

// The type's code in a mangled function name ("f", "6float2", ...).
template <typename T>
const char *mangledTypeName();

// The LLVM type of a value ("float", "i32", "<2 x float>", ...).
template <typename T>
const char *irTypeName();

// "@_Z" + length of op + op + mangled T: a device function of one T.
template <typename T>
std::string unaryFuncName(const char *op);

// The same for a function of two T arguments.
template <typename T>
std::string binaryFuncName(const char *op);

}  // namespace cuda
