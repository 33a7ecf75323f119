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

/* The four memory hooks, with the C library's signatures. */
typedef void *(*HUX_malloc_func)(size_t size);
/* See HUX_malloc_func. */
typedef void *(*HUX_calloc_func)(size_t nmemb, size_t size);
/* See HUX_malloc_func. */
typedef void *(*HUX_realloc_func)(void *mem, size_t size);
/* See HUX_malloc_func. */
typedef void (*HUX_free_func)(void *mem);

/* A block of size bytes (at least 1) through the malloc hook; NULL without memory,
   with no error text. */
extern HUX_DECLSPEC void *HUX_malloc(size_t size);
/* A zeroed block of nmemb * size bytes (at least 1) through the calloc hook; NULL
   without memory. */
extern HUX_DECLSPEC void *HUX_calloc(size_t nmemb, size_t size);
/* Resizes a block through the realloc hook (NULL: a new one); NULL without memory,
   the old block kept. */
extern HUX_DECLSPEC void *HUX_realloc(void *mem, size_t size);
/* Frees a block of these functions through the free hook; NULL is ignored. */
extern HUX_DECLSPEC void HUX_free(void *mem);

/* The C library's four functions, the hooks at start (each output may be NULL). */
extern HUX_DECLSPEC void HUX_GetOriginalMemoryFunctions(HUX_malloc_func *malloc_func, HUX_calloc_func *calloc_func,
                                                        HUX_realloc_func *realloc_func, HUX_free_func *free_func);
/* The four hooks in use (each output may be NULL). */
extern HUX_DECLSPEC void HUX_GetMemoryFunctions(HUX_malloc_func *malloc_func, HUX_calloc_func *calloc_func,
                                                HUX_realloc_func *realloc_func, HUX_free_func *free_func);
/* Replaces all four hooks; 0, or -1 when one is NULL. Blocks must be freed by the
   hooks that made them. */
extern HUX_DECLSPEC int HUX_SetMemoryFunctions(HUX_malloc_func malloc_func, HUX_calloc_func calloc_func,
                                               HUX_realloc_func realloc_func, HUX_free_func free_func);
/* The number of live blocks of HUX_malloc, HUX_calloc and HUX_realloc. */
extern HUX_DECLSPEC int HUX_GetNumAllocations(void);

/* Environment. */

/* The value of an environment variable, or NULL (also for a NULL or empty name). */
extern HUX_DECLSPEC char *HUX_getenv(const char *name);
/* Sets an environment variable (unless it exists and overwrite is 0); 0, or -1 for
   a bad name or a NULL value. */
extern HUX_DECLSPEC int HUX_setenv(const char *name, const char *value, int overwrite);

/* Sorting: orders two elements, negative, 0 or positive. */
typedef int (*HUX_CompareCallback)(const void *a, const void *b);

/* Sorts nmemb elements of size bytes in place. */
extern HUX_DECLSPEC void HUX_qsort(void *base, size_t nmemb, size_t size, HUX_CompareCallback compare);
/* Finds key in a sorted array; the element, or NULL. */
extern HUX_DECLSPEC void *HUX_bsearch(const void *key, const void *base, size_t nmemb, size_t size,
                                      HUX_CompareCallback compare);

/* Characters, in the current locale. A class test gives non-zero when true;
   a value outside -128 to 255 is in no class. */

/* The absolute value. */
extern HUX_DECLSPEC int HUX_abs(int x);
/* Non-zero for a letter. */
extern HUX_DECLSPEC int HUX_isalpha(int x);
/* Non-zero for a letter or digit. */
extern HUX_DECLSPEC int HUX_isalnum(int x);
/* Non-zero for a space or tab. */
extern HUX_DECLSPEC int HUX_isblank(int x);
/* Non-zero for a control character. */
extern HUX_DECLSPEC int HUX_iscntrl(int x);
/* Non-zero for a decimal digit. */
extern HUX_DECLSPEC int HUX_isdigit(int x);
/* Non-zero for a hexadecimal digit. */
extern HUX_DECLSPEC int HUX_isxdigit(int x);
/* Non-zero for punctuation. */
extern HUX_DECLSPEC int HUX_ispunct(int x);
/* Non-zero for white space. */
extern HUX_DECLSPEC int HUX_isspace(int x);
/* Non-zero for an upper-case letter. */
extern HUX_DECLSPEC int HUX_isupper(int x);
/* Non-zero for a lower-case letter. */
extern HUX_DECLSPEC int HUX_islower(int x);
/* Non-zero for a printable character, space included. */
extern HUX_DECLSPEC int HUX_isprint(int x);
/* Non-zero for a printable character other than space. */
extern HUX_DECLSPEC int HUX_isgraph(int x);
/* The upper-case form of a character, else the character. */
extern HUX_DECLSPEC int HUX_toupper(int x);
/* The lower-case form of a character, else the character. */
extern HUX_DECLSPEC int HUX_tolower(int x);

/* Checksums with a running value: pass 0 to start, the last result to go on. */

/* Goes on with a CRC-16 (polynomial 0x8005, reflected, no inversion) over len bytes. */
extern HUX_DECLSPEC uint16_t HUX_crc16(uint16_t crc, const void *data, size_t len);
/* Goes on with the common CRC-32 (polynomial 0xEDB88320, reflected, inverted) over len bytes. */
extern HUX_DECLSPEC uint32_t HUX_crc32(uint32_t crc, const void *data, size_t len);

/* Memory blocks. */

/* Fills len bytes with the byte c; returns dst. */
extern HUX_DECLSPEC void *HUX_memset(void *dst, int c, size_t len);
/* Copies len bytes between blocks that do not overlap; returns dst. */
extern HUX_DECLSPEC void *HUX_memcpy(void *dst, const void *src, size_t len);
/* Copies len bytes, the blocks may overlap; returns dst. */
extern HUX_DECLSPEC void *HUX_memmove(void *dst, const void *src, size_t len);
/* Compares len bytes: negative, 0 or positive. */
extern HUX_DECLSPEC int HUX_memcmp(const void *s1, const void *s2, size_t len);

/* Wide strings, in 32-bit code units. */

/* The length in code units. */
extern HUX_DECLSPEC size_t HUX_wcslen(const wchar_t *wstr);
/* Copies at most maxlen - 1 code units and a terminator; the length of src. */
extern HUX_DECLSPEC size_t HUX_wcslcpy(wchar_t *dst, const wchar_t *src, size_t maxlen);
/* Appends within maxlen code units; the length it wanted. */
extern HUX_DECLSPEC size_t HUX_wcslcat(wchar_t *dst, const wchar_t *src, size_t maxlen);
/* A copy for HUX_free, or NULL. */
extern HUX_DECLSPEC wchar_t *HUX_wcsdup(const wchar_t *wstr);
/* The first place of needle in haystack, or NULL. */
extern HUX_DECLSPEC wchar_t *HUX_wcsstr(const wchar_t *haystack, const wchar_t *needle);
/* Compares: negative, 0 or positive. */
extern HUX_DECLSPEC int HUX_wcscmp(const wchar_t *str1, const wchar_t *str2);
/* Compares at most maxlen code units. */
extern HUX_DECLSPEC int HUX_wcsncmp(const wchar_t *str1, const wchar_t *str2, size_t maxlen);
/* Compares ignoring case. */
extern HUX_DECLSPEC int HUX_wcscasecmp(const wchar_t *str1, const wchar_t *str2);
/* Compares at most len code units ignoring case. */
extern HUX_DECLSPEC int HUX_wcsncasecmp(const wchar_t *str1, const wchar_t *str2, size_t len);

/* Byte strings. Bounded copies return the length they wanted, so a result
   not smaller than the size means the text was cut. */

/* The length in bytes. */
extern HUX_DECLSPEC size_t HUX_strlen(const char *str);
/* Copies at most maxlen - 1 bytes and a terminator; the length of src. */
extern HUX_DECLSPEC size_t HUX_strlcpy(char *dst, const char *src, size_t maxlen);
/* Appends within maxlen bytes; the length it wanted. */
extern HUX_DECLSPEC size_t HUX_strlcat(char *dst, const char *src, size_t maxlen);
/* A copy for HUX_free, or NULL. */
extern HUX_DECLSPEC char *HUX_strdup(const char *str);
/* Reverses the bytes in place; returns str. */
extern HUX_DECLSPEC char *HUX_strrev(char *str);
/* Upper-cases in place; returns str. */
extern HUX_DECLSPEC char *HUX_strupr(char *str);
/* Lower-cases in place; returns str. */
extern HUX_DECLSPEC char *HUX_strlwr(char *str);
/* The first c in str, or NULL. */
extern HUX_DECLSPEC char *HUX_strchr(const char *str, int c);
/* The last c in str, or NULL. */
extern HUX_DECLSPEC char *HUX_strrchr(const char *str, int c);
/* The first place of needle in haystack, or NULL. */
extern HUX_DECLSPEC char *HUX_strstr(const char *haystack, const char *needle);
/* The same ignoring case. */
extern HUX_DECLSPEC char *HUX_strcasestr(const char *haystack, const char *needle);
/* The next token of s1 (NULL: go on) between delimiters of s2, keeping the place
   in *saveptr; NULL at the end. */
extern HUX_DECLSPEC char *HUX_strtokr(char *s1, const char *s2, char **saveptr);
/* Compares: negative, 0 or positive. */
extern HUX_DECLSPEC int HUX_strcmp(const char *str1, const char *str2);
/* Compares at most maxlen bytes. */
extern HUX_DECLSPEC int HUX_strncmp(const char *str1, const char *str2, size_t maxlen);
/* Compares ignoring case. */
extern HUX_DECLSPEC int HUX_strcasecmp(const char *str1, const char *str2);
/* Compares at most len bytes ignoring case. */
extern HUX_DECLSPEC int HUX_strncasecmp(const char *str1, const char *str2, size_t len);

/* Copies at most dst_bytes - 1 bytes and a terminator, dropping a UTF-8 sequence
   the size cuts at the end unless it begins the text; the bytes copied. */
extern HUX_DECLSPEC size_t HUX_utf8strlcpy(char *dst, const char *src, size_t dst_bytes);
/* The number of characters: bytes that are not continuation bytes. */
extern HUX_DECLSPEC size_t HUX_utf8strlen(const char *str);
/* The same within the first bytes bytes. */
extern HUX_DECLSPEC size_t HUX_utf8strnlen(const char *str, size_t bytes);

/* Integers to text in radix 2 to 36 (digits above 9 in upper case). The
   buffer needs up to 65 bytes. Any other radix writes an empty text and sets
   the error text. */

/* Writes value in radix into str; returns str. */
extern HUX_DECLSPEC char *HUX_itoa(int value, char *str, int radix);
/* The same for unsigned int. */
extern HUX_DECLSPEC char *HUX_uitoa(unsigned int value, char *str, int radix);
/* The same for 64-bit values. */
extern HUX_DECLSPEC char *HUX_ltoa(int64_t value, char *str, int radix);
/* The same for unsigned 64-bit values. */
extern HUX_DECLSPEC char *HUX_ultoa(uint64_t value, char *str, int radix);
/* The same for 64-bit values. */
extern HUX_DECLSPEC char *HUX_lltoa(int64_t value, char *str, int radix);
/* The same for unsigned 64-bit values. */
extern HUX_DECLSPEC char *HUX_ulltoa(uint64_t value, char *str, int radix);

/* Numbers from text. */

/* The decimal number at the start of str, 0 when there is none. */
extern HUX_DECLSPEC int HUX_atoi(const char *str);
/* The floating-point number at the start of str. */
extern HUX_DECLSPEC double HUX_atof(const char *str);
/* The number at the start of str in base (0: by its prefix); *endp (may be NULL)
   gets where it stopped. */
extern HUX_DECLSPEC long HUX_strtol(const char *str, char **endp, int base);
/* The same, unsigned. */
extern HUX_DECLSPEC unsigned long HUX_strtoul(const char *str, char **endp, int base);
/* The same, long long. */
extern HUX_DECLSPEC long long HUX_strtoll(const char *str, char **endp, int base);
/* The same, unsigned long long. */
extern HUX_DECLSPEC unsigned long long HUX_strtoull(const char *str, char **endp, int base);
/* The floating-point number at the start of str; *endp gets where it stopped. */
extern HUX_DECLSPEC double HUX_strtod(const char *str, char **endp);

/* Formatted text. The printers return the length the whole text needs;
   asprintf stores a new heap text (free it with HUX_free). */

/* Reads fields of text as fmt says; the number converted, or EOF before the first. */
extern HUX_DECLSPEC int HUX_sscanf(const char *text, const char *fmt, ...);
/* HUX_sscanf with a va_list. */
extern HUX_DECLSPEC int HUX_vsscanf(const char *text, const char *fmt, va_list ap);
/* Formats into text, cut to maxlen - 1 bytes; the length of the whole text. */
extern HUX_DECLSPEC int HUX_snprintf(char *text, size_t maxlen, const char *fmt, ...);
/* HUX_snprintf with a va_list. */
extern HUX_DECLSPEC int HUX_vsnprintf(char *text, size_t maxlen, const char *fmt, va_list ap);
/* Formats into a new text at *strp, for HUX_free; its length, or -1. */
extern HUX_DECLSPEC int HUX_asprintf(char **strp, const char *fmt, ...);
/* HUX_asprintf with a va_list. */
extern HUX_DECLSPEC int HUX_vasprintf(char **strp, const char *fmt, va_list ap);

/* Maths. */

/* The C library's acos. */
extern HUX_DECLSPEC double HUX_acos(double x);
/* The C library's acosf. */
extern HUX_DECLSPEC float HUX_acosf(float x);
/* The C library's asin. */
extern HUX_DECLSPEC double HUX_asin(double x);
/* The C library's asinf. */
extern HUX_DECLSPEC float HUX_asinf(float x);
/* The C library's atan. */
extern HUX_DECLSPEC double HUX_atan(double x);
/* The C library's atanf. */
extern HUX_DECLSPEC float HUX_atanf(float x);
/* The C library's atan2. */
extern HUX_DECLSPEC double HUX_atan2(double y, double x);
/* The C library's atan2f. */
extern HUX_DECLSPEC float HUX_atan2f(float y, float x);
/* The C library's ceil. */
extern HUX_DECLSPEC double HUX_ceil(double x);
/* The C library's ceilf. */
extern HUX_DECLSPEC float HUX_ceilf(float x);
/* The C library's copysign. */
extern HUX_DECLSPEC double HUX_copysign(double x, double y);
/* The C library's copysignf. */
extern HUX_DECLSPEC float HUX_copysignf(float x, float y);
/* The C library's cos. */
extern HUX_DECLSPEC double HUX_cos(double x);
/* The C library's cosf. */
extern HUX_DECLSPEC float HUX_cosf(float x);
/* The C library's exp. */
extern HUX_DECLSPEC double HUX_exp(double x);
/* The C library's expf. */
extern HUX_DECLSPEC float HUX_expf(float x);
/* The C library's fabs. */
extern HUX_DECLSPEC double HUX_fabs(double x);
/* The C library's fabsf. */
extern HUX_DECLSPEC float HUX_fabsf(float x);
/* The C library's floor. */
extern HUX_DECLSPEC double HUX_floor(double x);
/* The C library's floorf. */
extern HUX_DECLSPEC float HUX_floorf(float x);
/* The C library's trunc. */
extern HUX_DECLSPEC double HUX_trunc(double x);
/* The C library's truncf. */
extern HUX_DECLSPEC float HUX_truncf(float x);
/* The C library's fmod. */
extern HUX_DECLSPEC double HUX_fmod(double x, double y);
/* The C library's fmodf. */
extern HUX_DECLSPEC float HUX_fmodf(float x, float y);
/* The C library's log. */
extern HUX_DECLSPEC double HUX_log(double x);
/* The C library's logf. */
extern HUX_DECLSPEC float HUX_logf(float x);
/* The C library's log10. */
extern HUX_DECLSPEC double HUX_log10(double x);
/* The C library's log10f. */
extern HUX_DECLSPEC float HUX_log10f(float x);
/* The C library's pow. */
extern HUX_DECLSPEC double HUX_pow(double x, double y);
/* The C library's powf. */
extern HUX_DECLSPEC float HUX_powf(float x, float y);
/* The C library's round. */
extern HUX_DECLSPEC double HUX_round(double x);
/* The C library's roundf. */
extern HUX_DECLSPEC float HUX_roundf(float x);
/* The C library's lround, as a 64-bit value. */
extern HUX_DECLSPEC int64_t HUX_lround(double x);
/* The C library's lroundf, as a 64-bit value. */
extern HUX_DECLSPEC int64_t HUX_lroundf(float x);
/* The C library's scalbn. */
extern HUX_DECLSPEC double HUX_scalbn(double x, int n);
/* The C library's scalbnf. */
extern HUX_DECLSPEC float HUX_scalbnf(float x, int n);
/* The C library's sin. */
extern HUX_DECLSPEC double HUX_sin(double x);
/* The C library's sinf. */
extern HUX_DECLSPEC float HUX_sinf(float x);
/* The C library's sqrt. */
extern HUX_DECLSPEC double HUX_sqrt(double x);
/* The C library's sqrtf. */
extern HUX_DECLSPEC float HUX_sqrtf(float x);
/* The C library's tan. */
extern HUX_DECLSPEC double HUX_tan(double x);
/* The C library's tanf. */
extern HUX_DECLSPEC float HUX_tanf(float x);

/* A conversion between two text encodings; a failed open gives (HUX_iconv_t)-1. */
typedef struct HUX_iconv_data *HUX_iconv_t;

#define HUX_ICONV_ERROR ((size_t)-1)
#define HUX_ICONV_E2BIG ((size_t)-2)
#define HUX_ICONV_EILSEQ ((size_t)-3)
#define HUX_ICONV_EINVAL ((size_t)-4)

/* Opens a conversion from fromcode to tocode (the C library's names);
   (HUX_iconv_t)-1 on failure. */
extern HUX_DECLSPEC HUX_iconv_t HUX_iconv_open(const char *tocode, const char *fromcode);
/* Closes a conversion; 0 or -1. */
extern HUX_DECLSPEC int HUX_iconv_close(HUX_iconv_t cd);
/* Converts as much of *inbuf as fits into *outbuf, advancing both; the count, or
   an HUX_ICONV_ error value. */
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
