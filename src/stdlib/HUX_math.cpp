/* Maths: the maths library's functions, and absolute values in place. */
#include "HUX_internal.h"

#include <math.h>

// Macros generate a HUX_ wrapper for each maths function, passing arguments and results through
// unchanged, while the integer rounding and absolute value functions are written out by hand.
#define HUX_MATH1(type, name) \
    type HUX_##name(type x)   \
    {                         \
        return name(x);       \
    }
#define HUX_MATH2(type, name, type2) \
    type HUX_##name(type x, type2 y) \
    {                                \
        return name(x, y);           \
    }
/* Double and single precision side by side. */
#define HUX_MATH1_DF(name) HUX_MATH1(double, name) HUX_MATH1(float, name##f)
// HUX_MATH2_DF(pow) defines HUX_pow, which calls pow, and HUX_powf, which calls powf.
#define HUX_MATH2_DF(name) HUX_MATH2(double, name, double) HUX_MATH2(float, name##f, float)

HUX_MATH1_DF(acos)
HUX_MATH1_DF(asin)
HUX_MATH1_DF(atan)
HUX_MATH2_DF(atan2)
HUX_MATH1_DF(ceil)
HUX_MATH2_DF(copysign)
HUX_MATH1_DF(cos)
HUX_MATH1_DF(exp)
HUX_MATH1_DF(floor)
HUX_MATH1_DF(trunc)
HUX_MATH2_DF(fmod)
HUX_MATH1_DF(log)
HUX_MATH1_DF(log10)
HUX_MATH2_DF(pow)
HUX_MATH1_DF(round)
HUX_MATH1_DF(sin)
HUX_MATH1_DF(sqrt)
HUX_MATH1_DF(tan)
HUX_MATH2(double, scalbn, int)
HUX_MATH2(float, scalbnf, int)

int64_t HUX_lround(double x)
{
    // Halves round away from zero whatever the current rounding mode: 2.5 gives 3 and -2.5 gives
    // -3.
    return lround(x);
}

int64_t HUX_lroundf(float x)
{
    return lroundf(x);
}

/* The sign bit is cleared. */
double HUX_fabs(double x)
{
    return __builtin_fabs(x);
}

float HUX_fabsf(float x)
{
    return __builtin_fabsf(x);
}

int HUX_abs(int x)
{
    // The unsigned subtraction avoids signed overflow for INT_MIN, which comes back as INT_MIN,
    // still negative.
    return x < 0 ? (int)(0u - (unsigned)x) : x;
}
