/* Sorting and binary search. The C library's functions take no NULL array,
   even an empty one. */
#include "HUX_internal.h"

#include <stdlib.h>

void HUX_qsort(void *base, size_t nmemb, size_t size, HUX_CompareCallback compare)
{
    if (nmemb < 2) {
        return; /* sorted already */
    }
    qsort(base, nmemb, size, compare);
}

void *HUX_bsearch(const void *key, const void *base, size_t nmemb, size_t size, HUX_CompareCallback compare)
{
    if (nmemb == 0) {
        return nullptr;
    }
    return bsearch(key, base, nmemb, size, compare);
}
