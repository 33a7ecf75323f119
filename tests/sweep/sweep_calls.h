/* The exported functions as the sweep calls them: a table generated from the
   slot list (sweep_gen), one caller per function. */
#ifndef hux_sweep_calls_h_
#define hux_sweep_calls_h_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HUX_SWEEP_MAX_PARAMS 12

/* One argument or result: pointers, integers and enums in i (a record passed
   by value as a pointer to it), float and double in d. */
typedef union {
    int64_t i;
    double d;
} hux_sweep_word;

typedef struct {
    const char *type; /* as the slot list writes it */
    const char *name;
} hux_sweep_param;

typedef struct {
    const char *name;
    int count; /* parameters that the sweep varies (a va_list is not) */
    hux_sweep_param params[HUX_SWEEP_MAX_PARAMS];
    void (*call)(const hux_sweep_word *args, hux_sweep_word *result);
} hux_sweep_function;

extern const hux_sweep_function hux_sweep_functions[];
extern const int hux_sweep_function_count;

#ifdef __cplusplus
}
#endif

#endif
