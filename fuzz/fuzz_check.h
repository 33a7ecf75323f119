// The promise check of the fuzz targets: a broken promise stops the run
// with the line that saw it.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#define check(ok)                                                                  \
    do {                                                                           \
        if (!(ok)) {                                                               \
            fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #ok); \
            abort();                                                               \
        }                                                                          \
    } while (0)
