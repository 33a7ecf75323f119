/* Preferred locales, from the hint or else the environment. */
#include "HUX_internal.h"

#include "HUX_syslocale.h"

namespace {

/* One block: a locale slot per comma-separated item plus a zeroed
   terminator, then the text, cut in place into the strings. */
HUX_Locale *LocalesFromList(const char *csv)
{
    if (!csv || !*csv) {
        return nullptr;
    }
    size_t items = 1;
    for (const char *p = csv; *p; p++) {
        items += *p == ',';
    }
    const size_t text_len = HUX_strlen(csv) + 1;
    HUX_Locale *locales = (HUX_Locale *)HUX_calloc(1, (items + 1) * sizeof(HUX_Locale) + text_len);
    if (!locales) {
        HUX_OutOfMemory();
        return nullptr;
    }
    char *ptr = (char *)(locales + items + 1);
    HUX_memcpy(ptr, csv, text_len);

    HUX_Locale *entry = locales;
    for (;;) {
        while (*ptr == ' ') {
            ptr++;
        }
        if (!*ptr) {
            break;
        }
        /* The first character belongs to the language, whatever it is. */
        entry->language = ptr++;
        for (;;) {
            const char ch = *ptr;
            if (ch == '_') {
                *ptr++ = '\0';
                entry->country = ptr;
            } else if (ch == ' ') {
                *ptr++ = '\0';
                while (*ptr && *ptr != ',') {
                    ptr++;
                }
            } else if (ch == ',') {
                *ptr++ = '\0';
                entry++;
                break;
            } else if (ch == '\0') {
                entry++;
                break;
            } else {
                ptr++;
            }
        }
    }
    return locales;
}

}  // namespace

HUX_Locale *HUX_GetPreferredLocales(void)
{
    char list[128];
    HUX_zero(list);
    const char *hint = HUX_GetHint(HUX_HINT_PREFERRED_LOCALES);
    if (hint) {
        HUX_strlcpy(list, hint, sizeof(list));
    } else {
        HUX_SYS_GetPreferredLocales(list, sizeof(list));
    }
    return LocalesFromList(list);
}
