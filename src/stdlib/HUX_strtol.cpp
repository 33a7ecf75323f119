/* Numbers from text. */
#include "HUX_internal.h"

#include <stdlib.h>

// Passes number parsing straight to the C library, in forms with and without an end pointer.
int HUX_atoi(const char *str)
{
    return atoi(str);
}

double HUX_atof(const char *str)
{
    return atof(str);
}

long HUX_strtol(const char *str, char **endp, int base)
{
    // Text without a number also gives 0; *endp equal to str tells that case from a real zero,
    // which HUX_atoi cannot show.
    return strtol(str, endp, base);
}

unsigned long HUX_strtoul(const char *str, char **endp, int base)
{
    return strtoul(str, endp, base);
}

long long HUX_strtoll(const char *str, char **endp, int base)
{
    return strtoll(str, endp, base);
}

unsigned long long HUX_strtoull(const char *str, char **endp, int base)
{
    return strtoull(str, endp, base);
}

double HUX_strtod(const char *str, char **endp)
{
    return strtod(str, endp);
}
