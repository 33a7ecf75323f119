/* Preferred locales from the POSIX locale environment. */
#include "HUX_internal.h"

#include "locale/HUX_syslocale.h"

namespace {

/* Drops the character set and the modifier; appends what is left unless it
   is empty or "C". */
void AppendLocale(char *dst, char *str, size_t buflen)
{
    // Both cuts are made in str itself, so it must be writable. Cutting at the dot also drops a
    // modifier behind it: "de_DE.UTF-8@euro" is already "de_DE" here, and the second cut serves
    // names such as "de_DE@euro".
    char *cut = HUX_strchr(str, '.');
    if (cut) {
        *cut = '\0';
    }
    cut = HUX_strchr(str, '@');
    if (cut) {
        *cut = '\0';
    }
    if (!*str || HUX_strcmp(str, "C") == 0) {
        return;
    }
    if (*dst) {
        HUX_strlcat(dst, ",", buflen);
    }
    HUX_strlcat(dst, str, buflen);
}

}  // namespace

// buf must hold a terminated string on entry, since names are appended to it. With LANG
// "en_US.UTF-8" and LANGUAGE "de:fr", tmp holds "en_US.UTF-8:de:fr" and an empty buf ends as
// "en_US,de,fr".
HUX_INTERNAL void HUX_SYS_GetPreferredLocales(char *buf, size_t buflen)
{
    HUX_assert(buflen > 0);
    if (buflen == 0) {
        return;
    }
    char stack_tmp[128];
    // Either block has at least buflen bytes, so the copies below can use buflen as their bound.
    char *tmp = buflen < sizeof(stack_tmp) ? stack_tmp : (char *)HUX_malloc(buflen);
    if (!tmp) {
        HUX_OutOfMemory();
        return;
    }
    *tmp = '\0';
    const char *lang = HUX_getenv("LANG");
    if (lang) {
        HUX_strlcpy(tmp, lang, buflen);
    }
    const char *language = HUX_getenv("LANGUAGE");
    if (language) {
        if (*tmp) {
            HUX_strlcat(tmp, ":", buflen);
        }
        HUX_strlcat(tmp, language, buflen);
    }

    if (!*tmp) {
        HUX_SetError("LANG environment variable isn't set");
    } else {
        char *part = tmp;
        for (;;) {
            char *end = HUX_strchr(part, ':');
            if (end) {
                *end = '\0';
            }
            AppendLocale(buf, part, buflen);
            if (!end) {
                break;
            }
            part = end + 1;
        }
    }
    if (tmp != stack_tmp) {
        HUX_free(tmp);
    }
}
