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

/* Memory: every heap block of the library goes through these. A request for
   0 bytes asks for 1, except a resize of a live block, which goes to the hook
   as it is (when that gives NULL the block is freed). The count of live
   blocks stays exact in every case. */
typedef void *(*HUX_malloc_func)(size_t size);
typedef void *(*HUX_calloc_func)(size_t nmemb, size_t size);
typedef void *(*HUX_realloc_func)(void *mem, size_t size);
typedef void (*HUX_free_func)(void *mem);

extern HUX_DECLSPEC void *HUX_malloc(size_t size);
extern HUX_DECLSPEC void *HUX_calloc(size_t nmemb, size_t size);
extern HUX_DECLSPEC void *HUX_realloc(void *mem, size_t size);
extern HUX_DECLSPEC void HUX_free(void *mem);

extern HUX_DECLSPEC void HUX_GetOriginalMemoryFunctions(HUX_malloc_func *malloc_func, HUX_calloc_func *calloc_func,
                                                        HUX_realloc_func *realloc_func, HUX_free_func *free_func);
extern HUX_DECLSPEC void HUX_GetMemoryFunctions(HUX_malloc_func *malloc_func, HUX_calloc_func *calloc_func,
                                                HUX_realloc_func *realloc_func, HUX_free_func *free_func);
extern HUX_DECLSPEC int HUX_SetMemoryFunctions(HUX_malloc_func malloc_func, HUX_calloc_func calloc_func,
                                               HUX_realloc_func realloc_func, HUX_free_func free_func);
extern HUX_DECLSPEC int HUX_GetNumAllocations(void);

/* Environment. */
extern HUX_DECLSPEC char *HUX_getenv(const char *name);
extern HUX_DECLSPEC int HUX_setenv(const char *name, const char *value, int overwrite);

/* Sorting. */
typedef int (*HUX_CompareCallback)(const void *a, const void *b);

extern HUX_DECLSPEC void HUX_qsort(void *base, size_t nmemb, size_t size, HUX_CompareCallback compare);
extern HUX_DECLSPEC void *HUX_bsearch(const void *key, const void *base, size_t nmemb, size_t size,
                                      HUX_CompareCallback compare);

/* Characters, in the current locale. A class test gives non-zero when true;
   a value outside -128 to 255 is in no class. */
extern HUX_DECLSPEC int HUX_abs(int x);
extern HUX_DECLSPEC int HUX_isalpha(int x);
extern HUX_DECLSPEC int HUX_isalnum(int x);
extern HUX_DECLSPEC int HUX_isblank(int x);
extern HUX_DECLSPEC int HUX_iscntrl(int x);
extern HUX_DECLSPEC int HUX_isdigit(int x);
extern HUX_DECLSPEC int HUX_isxdigit(int x);
extern HUX_DECLSPEC int HUX_ispunct(int x);
extern HUX_DECLSPEC int HUX_isspace(int x);
extern HUX_DECLSPEC int HUX_isupper(int x);
extern HUX_DECLSPEC int HUX_islower(int x);
extern HUX_DECLSPEC int HUX_isprint(int x);
extern HUX_DECLSPEC int HUX_isgraph(int x);
extern HUX_DECLSPEC int HUX_toupper(int x);
extern HUX_DECLSPEC int HUX_tolower(int x);

/* Checksums with a running value: pass 0 to start, the last result to go on. */
extern HUX_DECLSPEC uint16_t HUX_crc16(uint16_t crc, const void *data, size_t len);
extern HUX_DECLSPEC uint32_t HUX_crc32(uint32_t crc, const void *data, size_t len);

/* Memory blocks. */
extern HUX_DECLSPEC void *HUX_memset(void *dst, int c, size_t len);
extern HUX_DECLSPEC void *HUX_memcpy(void *dst, const void *src, size_t len);
extern HUX_DECLSPEC void *HUX_memmove(void *dst, const void *src, size_t len);
extern HUX_DECLSPEC int HUX_memcmp(const void *s1, const void *s2, size_t len);

/* Wide strings, in 32-bit code units. */
extern HUX_DECLSPEC size_t HUX_wcslen(const wchar_t *wstr);
extern HUX_DECLSPEC size_t HUX_wcslcpy(wchar_t *dst, const wchar_t *src, size_t maxlen);
extern HUX_DECLSPEC size_t HUX_wcslcat(wchar_t *dst, const wchar_t *src, size_t maxlen);
extern HUX_DECLSPEC wchar_t *HUX_wcsdup(const wchar_t *wstr);
extern HUX_DECLSPEC wchar_t *HUX_wcsstr(const wchar_t *haystack, const wchar_t *needle);
extern HUX_DECLSPEC int HUX_wcscmp(const wchar_t *str1, const wchar_t *str2);
extern HUX_DECLSPEC int HUX_wcsncmp(const wchar_t *str1, const wchar_t *str2, size_t maxlen);
extern HUX_DECLSPEC int HUX_wcscasecmp(const wchar_t *str1, const wchar_t *str2);
extern HUX_DECLSPEC int HUX_wcsncasecmp(const wchar_t *str1, const wchar_t *str2, size_t len);

/* Byte strings. Bounded copies return the length they wanted, so a result
   not smaller than the size means the text was cut. */
extern HUX_DECLSPEC size_t HUX_strlen(const char *str);
extern HUX_DECLSPEC size_t HUX_strlcpy(char *dst, const char *src, size_t maxlen);
extern HUX_DECLSPEC size_t HUX_strlcat(char *dst, const char *src, size_t maxlen);
extern HUX_DECLSPEC char *HUX_strdup(const char *str);
extern HUX_DECLSPEC char *HUX_strrev(char *str);
extern HUX_DECLSPEC char *HUX_strupr(char *str);
extern HUX_DECLSPEC char *HUX_strlwr(char *str);
extern HUX_DECLSPEC char *HUX_strchr(const char *str, int c);
extern HUX_DECLSPEC char *HUX_strrchr(const char *str, int c);
extern HUX_DECLSPEC char *HUX_strstr(const char *haystack, const char *needle);
extern HUX_DECLSPEC char *HUX_strcasestr(const char *haystack, const char *needle);
extern HUX_DECLSPEC char *HUX_strtokr(char *s1, const char *s2, char **saveptr);
extern HUX_DECLSPEC int HUX_strcmp(const char *str1, const char *str2);
extern HUX_DECLSPEC int HUX_strncmp(const char *str1, const char *str2, size_t maxlen);
extern HUX_DECLSPEC int HUX_strcasecmp(const char *str1, const char *str2);
extern HUX_DECLSPEC int HUX_strncasecmp(const char *str1, const char *str2, size_t len);

/* UTF-8. The bounded copy drops a sequence that the size cuts at the end and
   returns the bytes copied; the counts take every byte that is not a
   continuation byte as a character. */
extern HUX_DECLSPEC size_t HUX_utf8strlcpy(char *dst, const char *src, size_t dst_bytes);
extern HUX_DECLSPEC size_t HUX_utf8strlen(const char *str);
extern HUX_DECLSPEC size_t HUX_utf8strnlen(const char *str, size_t bytes);

/* Integers to text in radix 2 to 36 (digits above 9 in upper case). The
   buffer needs up to 65 bytes. Any other radix writes an empty text and sets
   the error text. */
extern HUX_DECLSPEC char *HUX_itoa(int value, char *str, int radix);
extern HUX_DECLSPEC char *HUX_uitoa(unsigned int value, char *str, int radix);
extern HUX_DECLSPEC char *HUX_ltoa(int64_t value, char *str, int radix);
extern HUX_DECLSPEC char *HUX_ultoa(uint64_t value, char *str, int radix);
extern HUX_DECLSPEC char *HUX_lltoa(int64_t value, char *str, int radix);
extern HUX_DECLSPEC char *HUX_ulltoa(uint64_t value, char *str, int radix);

/* Numbers from text. */
extern HUX_DECLSPEC int HUX_atoi(const char *str);
extern HUX_DECLSPEC double HUX_atof(const char *str);
extern HUX_DECLSPEC long HUX_strtol(const char *str, char **endp, int base);
extern HUX_DECLSPEC unsigned long HUX_strtoul(const char *str, char **endp, int base);
extern HUX_DECLSPEC long long HUX_strtoll(const char *str, char **endp, int base);
extern HUX_DECLSPEC unsigned long long HUX_strtoull(const char *str, char **endp, int base);
extern HUX_DECLSPEC double HUX_strtod(const char *str, char **endp);

/* Formatted text. The printers return the length the whole text needs;
   asprintf stores a new heap text (free it with HUX_free). */
extern HUX_DECLSPEC int HUX_sscanf(const char *text, const char *fmt, ...);
extern HUX_DECLSPEC int HUX_vsscanf(const char *text, const char *fmt, va_list ap);
extern HUX_DECLSPEC int HUX_snprintf(char *text, size_t maxlen, const char *fmt, ...);
extern HUX_DECLSPEC int HUX_vsnprintf(char *text, size_t maxlen, const char *fmt, va_list ap);
extern HUX_DECLSPEC int HUX_asprintf(char **strp, const char *fmt, ...);
extern HUX_DECLSPEC int HUX_vasprintf(char **strp, const char *fmt, va_list ap);

/* Maths. */
extern HUX_DECLSPEC double HUX_acos(double x);
extern HUX_DECLSPEC float HUX_acosf(float x);
extern HUX_DECLSPEC double HUX_asin(double x);
extern HUX_DECLSPEC float HUX_asinf(float x);
extern HUX_DECLSPEC double HUX_atan(double x);
extern HUX_DECLSPEC float HUX_atanf(float x);
extern HUX_DECLSPEC double HUX_atan2(double y, double x);
extern HUX_DECLSPEC float HUX_atan2f(float y, float x);
extern HUX_DECLSPEC double HUX_ceil(double x);
extern HUX_DECLSPEC float HUX_ceilf(float x);
extern HUX_DECLSPEC double HUX_copysign(double x, double y);
extern HUX_DECLSPEC float HUX_copysignf(float x, float y);
extern HUX_DECLSPEC double HUX_cos(double x);
extern HUX_DECLSPEC float HUX_cosf(float x);
extern HUX_DECLSPEC double HUX_exp(double x);
extern HUX_DECLSPEC float HUX_expf(float x);
extern HUX_DECLSPEC double HUX_fabs(double x);
extern HUX_DECLSPEC float HUX_fabsf(float x);
extern HUX_DECLSPEC double HUX_floor(double x);
extern HUX_DECLSPEC float HUX_floorf(float x);
extern HUX_DECLSPEC double HUX_trunc(double x);
extern HUX_DECLSPEC float HUX_truncf(float x);
extern HUX_DECLSPEC double HUX_fmod(double x, double y);
extern HUX_DECLSPEC float HUX_fmodf(float x, float y);
extern HUX_DECLSPEC double HUX_log(double x);
extern HUX_DECLSPEC float HUX_logf(float x);
extern HUX_DECLSPEC double HUX_log10(double x);
extern HUX_DECLSPEC float HUX_log10f(float x);
extern HUX_DECLSPEC double HUX_pow(double x, double y);
extern HUX_DECLSPEC float HUX_powf(float x, float y);
extern HUX_DECLSPEC double HUX_round(double x);
extern HUX_DECLSPEC float HUX_roundf(float x);
extern HUX_DECLSPEC int64_t HUX_lround(double x);
extern HUX_DECLSPEC int64_t HUX_lroundf(float x);
extern HUX_DECLSPEC double HUX_scalbn(double x, int n);
extern HUX_DECLSPEC float HUX_scalbnf(float x, int n);
extern HUX_DECLSPEC double HUX_sin(double x);
extern HUX_DECLSPEC float HUX_sinf(float x);
extern HUX_DECLSPEC double HUX_sqrt(double x);
extern HUX_DECLSPEC float HUX_sqrtf(float x);
extern HUX_DECLSPEC double HUX_tan(double x);
extern HUX_DECLSPEC float HUX_tanf(float x);

/* Text conversion between encodings. A failed open gives (HUX_iconv_t)-1. */
typedef struct HUX_iconv_data *HUX_iconv_t;

#define HUX_ICONV_ERROR ((size_t)-1)
#define HUX_ICONV_E2BIG ((size_t)-2)
#define HUX_ICONV_EILSEQ ((size_t)-3)
#define HUX_ICONV_EINVAL ((size_t)-4)

extern HUX_DECLSPEC HUX_iconv_t HUX_iconv_open(const char *tocode, const char *fromcode);
extern HUX_DECLSPEC int HUX_iconv_close(HUX_iconv_t cd);
extern HUX_DECLSPEC size_t HUX_iconv(HUX_iconv_t cd, const char **inbuf, size_t *inbytesleft, char **outbuf,
                                     size_t *outbytesleft);
/* Converts a whole buffer into a new heap text ended by four zero bytes;
   NULL when the encodings cannot be opened or memory runs out. */
extern HUX_DECLSPEC char *HUX_iconv_string(const char *tocode, const char *fromcode, const char *inbuf,
                                           size_t inbytesleft);

#ifdef __cplusplus
}
#endif

#endif
