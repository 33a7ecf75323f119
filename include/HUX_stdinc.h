/* Base types and the C-library layer. */
#ifndef HUX_stdinc_h_
#define HUX_stdinc_h_

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifndef HUX_DECLSPEC
#define HUX_DECLSPEC __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Yes/no results and flags. */
typedef int HUX_bool;
#define HUX_FALSE 0
#define HUX_TRUE 1

#define HUX_arraysize(array) (sizeof(array) / sizeof((array)[0]))

/* Memory: every heap block of the library goes through these. */
extern HUX_DECLSPEC void *HUX_malloc(size_t size);
extern HUX_DECLSPEC void *HUX_calloc(size_t nmemb, size_t size);
extern HUX_DECLSPEC void *HUX_realloc(void *mem, size_t size);
extern HUX_DECLSPEC void HUX_free(void *mem);

extern HUX_DECLSPEC char *HUX_getenv(const char *name);

extern HUX_DECLSPEC void *HUX_memset(void *dst, int c, size_t len);
extern HUX_DECLSPEC void *HUX_memcpy(void *dst, const void *src, size_t len);

extern HUX_DECLSPEC int HUX_snprintf(char *text, size_t maxlen, const char *fmt, ...);
extern HUX_DECLSPEC int HUX_vsnprintf(char *text, size_t maxlen, const char *fmt, va_list ap);

#ifdef __cplusplus
}
#endif

#endif
