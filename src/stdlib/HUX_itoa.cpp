/* Integers to text, radix 2 to 36. */
#include "HUX_internal.h"

#include <string.h>

#include <type_traits>

namespace {

// Writes integers as text into the caller's buffer, which comes without a size: the longest
// result, a negative 64-bit value in radix 2, takes 66 bytes with sign and terminator. Each public
// call ends in HUX_ultoa or HUX_ltoa, which check the radix before a digit is written. The signed
// path puts down a minus and then formats the magnitude as unsigned, so one digit loop serves
// both.
constexpr char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int MIN_RADIX = 2;
// The terminating zero is not a digit: 37 bytes less 1 gives 36.
constexpr int MAX_RADIX = sizeof(DIGITS) - 1;

/* A radix outside the table is the caller's error: the text is empty. */
bool RadixOk(char *str, int radix)
{
    if (radix < MIN_RADIX || radix > MAX_RADIX) {
        *str = '\0';
        HUX_InvalidParamError("radix");
        return false;
    }
    return true;
}

/* Digits go in from the end of a scratch buffer, most significant first. */
template <typename Radix>
char *WriteDigits(uint64_t value, char *str, Radix radix)
{
    // Room for 64 binary digits, the longest case; the terminator is added only in str.
    char digits[64];
    char *p = digits + sizeof(digits);
    // The test comes last so that 0 still yields one digit.
    do {
        *--p = DIGITS[value % radix];
        value /= radix;
    } while (value);
    size_t n = (size_t)(digits + sizeof(digits) - p);
    memcpy(str, p, n);
    str[n] = '\0';
    return str;
}

/* The common radixes divide by a constant. */
char *UnsignedToText(uint64_t value, char *str, int radix)
{
    switch (radix) {
    case 10: return WriteDigits(value, str, std::integral_constant<uint64_t, 10>());
    case 16: return WriteDigits(value, str, std::integral_constant<uint64_t, 16>());
    default: return WriteDigits(value, str, (uint64_t)radix);
    }
}

char *SignedToText(int64_t value, char *str, int radix)
{
    if (value < 0) {
        *str = '-';
        // Negating as unsigned keeps INT64_MIN defined: its magnitude 2^63 does not fit an
        // int64_t.
        UnsignedToText(0 - (uint64_t)value, str + 1, radix);
        return str;
    }
    return UnsignedToText((uint64_t)value, str, radix);
}

}  // namespace

char *HUX_ultoa(uint64_t value, char *str, int radix)
{
    return RadixOk(str, radix) ? UnsignedToText(value, str, radix) : str;
}

char *HUX_ltoa(int64_t value, char *str, int radix)
{
    return RadixOk(str, radix) ? SignedToText(value, str, radix) : str;
}

char *HUX_itoa(int value, char *str, int radix)
{
    // The int widens with its sign, so -1 in radix 16 gives "-1", not "FFFFFFFF".
    return HUX_ltoa(value, str, radix);
}

char *HUX_uitoa(unsigned int value, char *str, int radix)
{
    return HUX_ultoa(value, str, radix);
}

char *HUX_lltoa(int64_t value, char *str, int radix)
{
    return HUX_ltoa(value, str, radix);
}

char *HUX_ulltoa(uint64_t value, char *str, int radix)
{
    return HUX_ultoa(value, str, radix);
}
