// A small device function library for the JIT tests, compiled to LLVM bitcode
// by clang. Complex values are two-element vectors on the host, so that they
// arrive as the <2 x float> and <2 x double> values of the kernels; each
// function carries its mangled device name through an asm label.
#include <math.h>

typedef float float2v __attribute__((ext_vector_type(2)));
typedef double double2v __attribute__((ext_vector_type(2)));

float twice(float x) asm("_Z7___twicef");
float twice(float x) { return 2.0f * x; }

// Calls the C library, which the JIT finds in the process.
float sine(float x) asm("_Z6___sinf");
float sine(float x) { return sinf(x); }

float2v swapParts(float2v z) asm("_Z6___swap6float2");
float2v swapParts(float2v z) {
    float2v r = {z.y, z.x};
    return r;
}

double2v addParts(double2v a, double2v b) asm("_Z6___add7double2S_");
double2v addParts(double2v a, double2v b) { return a + b; }

// Calls two other functions of the library.
float twiceSine(float x) asm("_Z11___twicesinf");
float twiceSine(float x) { return twice(sine(x)); }
