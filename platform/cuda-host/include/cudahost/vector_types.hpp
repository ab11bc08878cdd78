// Built-in vector types of device code (float2, int4, dim3, ...) and their
// make_ functions, with the alignment the device gives them.
#pragma once

// Generates plain aggregate structs and constexpr make_ functions from one table row per scalar
// type, then defines dim3 on top of the generated uint3. CUDAHOST_VECTORS pastes the width onto
// the base name and passes each width its alignment. Host code and kernels share these layouts in
// memory, so a changed alignment moves struct members and array strides. The helper macros are
// undefined after use and do not reach including code.
#define CUDAHOST_VECTOR1(T, name, align) \
    struct alignas(align) name {         \
        T x;                             \
    };                                   \
    inline constexpr name make_##name(T x) { return name{x}; }
#define CUDAHOST_VECTOR2(T, name, align) \
    struct alignas(align) name {         \
        T x, y;                          \
    };                                   \
    inline constexpr name make_##name(T x, T y) { return name{x, y}; }
// The align argument goes unused: three-wide vectors keep the scalar's own alignment, so float3
// takes 12 bytes and an array of them has no padding.
#define CUDAHOST_VECTOR3(T, name, align) \
    struct name {                        \
        T x, y, z;                       \
    };                                   \
    inline constexpr name make_##name(T x, T y, T z) { return name{x, y, z}; }
// Alignment and size can differ: float4 is 16 bytes aligned to 16, while double4 is 32 bytes
// aligned to 16.
#define CUDAHOST_VECTOR4(T, name, align) \
    struct alignas(align) name {         \
        T x, y, z, w;                    \
    };                                   \
    inline constexpr name make_##name(T x, T y, T z, T w) { return name{x, y, z, w}; }

// One line per scalar type: the vector widths 1 to 4 and their alignments.
#define CUDAHOST_VECTORS(T, base, a1, a2, a4) \
    CUDAHOST_VECTOR1(T, base##1, a1)          \
    CUDAHOST_VECTOR2(T, base##2, a2)          \
    CUDAHOST_VECTOR3(T, base##3, a1)          \
    CUDAHOST_VECTOR4(T, base##4, a4)

// The element is spelled signed char because the signedness of plain char depends on the target.
CUDAHOST_VECTORS(signed char, char, 1, 2, 4)
CUDAHOST_VECTORS(unsigned char, uchar, 1, 2, 4)
CUDAHOST_VECTORS(short, short, 2, 4, 8)
CUDAHOST_VECTORS(unsigned short, ushort, 2, 4, 8)
CUDAHOST_VECTORS(int, int, 4, 8, 16)
CUDAHOST_VECTORS(unsigned int, uint, 4, 8, 16)
CUDAHOST_VECTORS(long, long, 8, 16, 16)
CUDAHOST_VECTORS(unsigned long, ulong, 8, 16, 16)
CUDAHOST_VECTORS(long long, longlong, 8, 16, 16)
CUDAHOST_VECTORS(unsigned long long, ulonglong, 8, 16, 16)
CUDAHOST_VECTORS(float, float, 4, 8, 16)
CUDAHOST_VECTORS(double, double, 8, 16, 16)

// Four-wide 64-bit vectors with an explicit alignment of 16 or 32 bytes.
#define CUDAHOST_ALIGNED_VECTOR4(T, base) \
    CUDAHOST_VECTOR4(T, base##4_16a, 16)  \
    CUDAHOST_VECTOR4(T, base##4_32a, 32)
CUDAHOST_ALIGNED_VECTOR4(long, long)
CUDAHOST_ALIGNED_VECTOR4(unsigned long, ulong)
CUDAHOST_ALIGNED_VECTOR4(long long, longlong)
CUDAHOST_ALIGNED_VECTOR4(unsigned long long, ulonglong)
CUDAHOST_ALIGNED_VECTOR4(double, double)
#undef CUDAHOST_ALIGNED_VECTOR4

#undef CUDAHOST_VECTORS
#undef CUDAHOST_VECTOR1
#undef CUDAHOST_VECTOR2
#undef CUDAHOST_VECTOR3
#undef CUDAHOST_VECTOR4

// Launch extents: every component defaults to 1.
struct dim3 {
    unsigned int x, y, z;
    // Left implicit so that a plain number works as an extent: 64 becomes (64, 1, 1).
    constexpr dim3(unsigned int vx = 1, unsigned int vy = 1, unsigned int vz = 1)
        : x(vx), y(vy), z(vz) {}
    // With the conversion below, lets dim3 and uint3 stand in for each other without a cast.
    constexpr dim3(uint3 v) : x(v.x), y(v.y), z(v.z) {}
    constexpr operator uint3() const { return uint3{x, y, z}; }
};
