/* Byte and wide strings and memory blocks. */
#include "HUX_internal.h"

#include <string.h>
#include <wchar.h>

namespace {

// Wraps the C library's string and memory calls and adds bounded copying, appending, duplicating,
// reversing and case changes. Templates over the character type let the narrow and wide versions
// share one body. Lengths and limits count characters, so they are scaled by the character size
// wherever memory is copied or allocated.
template <typename C>
size_t Length(const C *s)
{
    // The branch not taken is dropped at compile time; otherwise strlen would be compiled against
    // a wide pointer and fail.
    if constexpr (sizeof(C) == 1) {
        return strlen(s);
    } else {
        return wcslen(s);
    }
}

/* Copies what fits and returns the length that was wanted. */
template <typename C>
size_t BoundedCopy(C *dst, const C *src, size_t maxlen)
{
    size_t n = Length(src);
    // A limit of 0 leaves no room even for the terminator, so dst is not touched, and it would
    // make maxlen - 1 wrap round.
    if (maxlen > 0) {
        // The limit includes the terminator: "hello" with maxlen 4 stores "hel" and returns 5. A
        // result of maxlen or more tells the caller the text was cut.
        size_t copy = n < maxlen - 1 ? n : maxlen - 1;
        memcpy(dst, src, copy * sizeof(C));
        dst[copy] = 0;
    }
    return n;
}

/* A dst without a terminator inside the size is left alone. */
template <typename C>
size_t BoundedCat(C *dst, const C *src, size_t maxlen)
{
    size_t d = Length(dst);
    size_t s = Length(src);
    if (d < maxlen) {
        // The copy gets only the room after the present text: "ab" plus "cdef" with maxlen 5 has
        // room for 3, stores "abcd" and returns 6.
        BoundedCopy(dst + d, src, maxlen - d);
    }
    return d + s;
}

// The copy comes from HUX_malloc and belongs to the caller, who releases it with HUX_free; a
// failed allocation gives NULL.
template <typename C>
C *Duplicate(const C *src)
{
    // The extra character is the terminator, which is copied along with the text.
    size_t bytes = (Length(src) + 1) * sizeof(C);
    C *copy = (C *)HUX_malloc(bytes);
    if (copy) {
        memcpy(copy, src, bytes);
    }
    return copy;
}

template <int (*change)(int)>
char *ChangeCase(char *str)
{
    // Read as unsigned, bytes from 0x80 up reach the function as 128 to 255 rather than as
    // negative numbers. Each byte is changed alone, so the length stays the same.
    for (unsigned char *p = (unsigned char *)str; *p; p++) {
        *p = (unsigned char)change(*p);
    }
    return str;
}

}  // namespace

void *HUX_memset(void *dst, int c, size_t len)
{
    return memset(dst, c, len);
}

void *HUX_memcpy(void *dst, const void *src, size_t len)
{
    return memcpy(dst, src, len);
}

void *HUX_memmove(void *dst, const void *src, size_t len)
{
    // The blocks may overlap here, which HUX_memcpy does not allow.
    return memmove(dst, src, len);
}

int HUX_memcmp(const void *s1, const void *s2, size_t len)
{
    return memcmp(s1, s2, len);
}

size_t HUX_strlen(const char *str)
{
    return strlen(str);
}

size_t HUX_strlcpy(char *dst, const char *src, size_t maxlen)
{
    return BoundedCopy(dst, src, maxlen);
}

size_t HUX_strlcat(char *dst, const char *src, size_t maxlen)
{
    return BoundedCat(dst, src, maxlen);
}

char *HUX_strdup(const char *str)
{
    return Duplicate(str);
}

char *HUX_strrev(char *str)
{
    size_t len = strlen(str);
    // b stands one past the byte to swap, so an empty text needs no len - 1, which would wrap.
    // "abc" swaps bytes 0 and 2, then stops at a = 1, b = 2.
    for (size_t a = 0, b = len; a + 1 < b; a++, b--) {
        char c = str[a];
        str[a] = str[b - 1];
        str[b - 1] = c;
    }
    return str;
}

char *HUX_strupr(char *str)
{
    return ChangeCase<HUX_toupper>(str);
}

char *HUX_strlwr(char *str)
{
    return ChangeCase<HUX_tolower>(str);
}

char *HUX_strchr(const char *str, int c)
{
    // The cast drops const: the result points into str itself and is writable only if str was.
    return (char *)strchr(str, c);
}

char *HUX_strrchr(const char *str, int c)
{
    return (char *)strrchr(str, c);
}

char *HUX_strstr(const char *haystack, const char *needle)
{
    return (char *)strstr(haystack, needle);
}

char *HUX_strcasestr(const char *haystack, const char *needle)
{
    return (char *)strcasestr(haystack, needle);
}

char *HUX_strtokr(char *s1, const char *s2, char **saveptr)
{
    return strtok_r(s1, s2, saveptr);
}

int HUX_strcmp(const char *str1, const char *str2)
{
    return strcmp(str1, str2);
}

int HUX_strncmp(const char *str1, const char *str2, size_t maxlen)
{
    return strncmp(str1, str2, maxlen);
}

int HUX_strcasecmp(const char *str1, const char *str2)
{
    return strcasecmp(str1, str2);
}

int HUX_strncasecmp(const char *str1, const char *str2, size_t len)
{
    return strncasecmp(str1, str2, len);
}

size_t HUX_wcslen(const wchar_t *wstr)
{
    return wcslen(wstr);
}

size_t HUX_wcslcpy(wchar_t *dst, const wchar_t *src, size_t maxlen)
{
    // maxlen is a number of wchar_t, not of bytes.
    return BoundedCopy(dst, src, maxlen);
}

size_t HUX_wcslcat(wchar_t *dst, const wchar_t *src, size_t maxlen)
{
    return BoundedCat(dst, src, maxlen);
}

wchar_t *HUX_wcsdup(const wchar_t *wstr)
{
    return Duplicate(wstr);
}

wchar_t *HUX_wcsstr(const wchar_t *haystack, const wchar_t *needle)
{
    return (wchar_t *)wcsstr(haystack, needle);
}

int HUX_wcscmp(const wchar_t *str1, const wchar_t *str2)
{
    return wcscmp(str1, str2);
}

int HUX_wcsncmp(const wchar_t *str1, const wchar_t *str2, size_t maxlen)
{
    return wcsncmp(str1, str2, maxlen);
}

int HUX_wcscasecmp(const wchar_t *str1, const wchar_t *str2)
{
    return wcscasecmp(str1, str2);
}

int HUX_wcsncasecmp(const wchar_t *str1, const wchar_t *str2, size_t len)
{
    return wcsncasecmp(str1, str2, len);
}
