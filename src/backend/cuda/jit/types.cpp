// The per-type text table of the JIT and the device function name builders.
#include <jit/types.hpp>
#include <tables/instances.hpp>

#include <core/util.hpp>
#include <types.hpp>

#include <cuda_runtime.h>

#include <cstring>

namespace cuda {

namespace {

// One row of the type table; the accessor templates below read its columns through
// texts<T>::value.
struct TypeTexts {
    const char *upper;
    const char *lower;
    const char *mangled;
    const char *ir;
};

// Left undefined, so a type without a row fails to compile instead of yielding an empty text.
template <typename T>
struct texts;

// The braces fill TypeTexts by position, and since its fields share one type, swapped arguments
// would still compile.
#define QL_JIT_TYPE_TEXTS(T, UPPER, LOWER, MANGLED, IR)                 \
    template <>                                                         \
    struct texts<T> {                                                   \
        static constexpr TypeTexts value = {UPPER, LOWER, MANGLED, IR}; \
    };

// Signed and unsigned types of one width share an IR type, as LLVM integers carry no sign; letters
// and mangled codes tell them apart. These two are separate alphabets: "j" is char's letter but
// unsigned int's code.
QL_JIT_TYPE_TEXTS(char, "J", "j", "c", "i8")
QL_JIT_TYPE_TEXTS(unsigned char, "V", "v", "h", "i8")
QL_JIT_TYPE_TEXTS(short, "P", "p", "s", "i16")
QL_JIT_TYPE_TEXTS(unsigned short, "Q", "q", "t", "i16")
QL_JIT_TYPE_TEXTS(int, "I", "i", "i", "i32")
QL_JIT_TYPE_TEXTS(unsigned int, "U", "u", "j", "i32")
QL_JIT_TYPE_TEXTS(float, "S", "s", "f", "float")
QL_JIT_TYPE_TEXTS(double, "D", "d", "d", "double")
QL_JIT_TYPE_TEXTS(double2, "Z", "z", "7double2", "<2 x double>")
QL_JIT_TYPE_TEXTS(float2, "C", "c", "6float2", "<2 x float>")
QL_JIT_TYPE_TEXTS(long long, "X", "x", "x", "i64")
QL_JIT_TYPE_TEXTS(unsigned long long, "Y", "y", "y", "i64")

#undef QL_JIT_TYPE_TEXTS

}  // namespace

template <typename T>
const char *typeLetter(bool upper) {
    return upper ? texts<T>::value.upper : texts<T>::value.lower;
}

template <typename T>
const char *mangledTypeName() {
    return texts<T>::value.mangled;
}

template <typename T>
const char *irTypeName() {
    return texts<T>::value.ir;
}

template <typename T>
std::string unaryFuncName(const char *op) {
    // For "sin", float gives "@_Z3sinf" and float2 gives "@_Z3sin6float2".
    return "@_Z" + common::toDecimalString(std::strlen(op)) + op + mangledTypeName<T>();
}

// A second builtin argument repeats its one-letter code; a second argument of
// the same compound type is the substitution "S_".
template <typename T>
std::string binaryFuncName(const char *op) {
    // For "pow", float gives "@_Z3powff"; float2's seven-character code gives "@_Z3pow6float2S_".
    const char *m = mangledTypeName<T>();
    return unaryFuncName<T>(op) + (std::strlen(m) <= 1 ? m : "S_");
}

// The header only declares these templates, so other sources link against the instances made here.
QL_INSTANCES(typeLetter, QL_TYPE_TABLE)
QL_INSTANCES(mangledTypeName, QL_TYPE_TABLE)
QL_INSTANCES(irTypeName, QL_TYPE_TABLE)
QL_INSTANCES(unaryFuncName, QL_TYPE_TABLE)
QL_INSTANCES(binaryFuncName, QL_TYPE_TABLE)

}  // namespace cuda
