/* Sorting and binary search. */
#include "HUX_internal.h"

#include <stdlib.h>

void HUX_qsort(void *base, size_t nmemb, size_t size, HUX_CompareCallback compare)
{
    qsort(base, nmemb, size, compare);
}

void *HUX_bsearch(const void *key, const void *base, size_t nmemb, size_t size, HUX_CompareCallback compare)
{
    return bsearch(key, base, nmemb, size, compare);
}
