/*
 * Element conversions between the twelve element types, shared by every
 * program that converts: the fused kernels (a conversion node calls the
 * function that convertName gives for its pair, kernel/convert.hpp) and the
 * converting copy, which writes values into arrays of another type. One
 * definition serves both, so a value assigned into an array holds what a
 * conversion of the same value gives.
 *
 * A value converts to b8 as 1 when it is non-zero (a NaN included) and 0
 * otherwise, with no narrowing first. Floating values convert to integers by
 * truncation with saturation, NaN giving 0; 8- and 16-bit targets saturate at
 * the 32-bit range and keep the low bits. Integers keep their low bits (the C
 * conversion); a real value becomes the real part of a complex one.
 */
#define __convert_char(val) (char)((val) != 0)
#define __convert_uchar_rtz(val) ((uchar)convert_uint_sat_rtz(val))
#define __convert_short_rtz(val) ((short)convert_int_sat_rtz(val))
#define __convert_ushort_rtz(val) ((ushort)convert_uint_sat_rtz(val))

float2 __convert_cfloat(float in) { return (float2)(in, 0.0f); }

#ifdef USE_DOUBLE
float2 __convert_z2c(double2 in) { return (float2)((float)in.x, (float)in.y); }

double2 __convert_cdouble(double in) { return (double2)(in, 0.0); }

double2 __convert_c2z(float2 in) { return (double2)((double)in.x, (double)in.y); }
#endif
