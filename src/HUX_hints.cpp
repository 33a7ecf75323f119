/* Hints: named settings over the environment. */
#include "HUX_internal.h"

#include <string.h>

namespace {
struct Hint {
    char *name;
    char *value;
    Hint *next;
};
Hint *hints = nullptr;

char *dup(const char *s)
{
    if (!s) {
        return nullptr;
    }
    size_t n = strlen(s) + 1;
    char *d = (char *)HUX_malloc(n);
    if (d) {
        HUX_memcpy(d, s, n);
    }
    return d;
}
}  // namespace

HUX_bool HUX_SetHint(const char *name, const char *value)
{
    if (!name) {
        return HUX_FALSE;
    }
    for (Hint *h = hints; h; h = h->next) {
        if (strcmp(h->name, name) == 0) {
            HUX_free(h->value);
            h->value = dup(value);
            return HUX_TRUE;
        }
    }
    Hint *h = (Hint *)HUX_malloc(sizeof(*h));
    if (!h) {
        return HUX_FALSE;
    }
    h->name = dup(name);
    h->value = dup(value);
    h->next = hints;
    hints = h;
    return HUX_TRUE;
}

const char *HUX_GetHint(const char *name)
{
    const char *env = HUX_getenv(name);
    for (Hint *h = hints; h; h = h->next) {
        if (strcmp(h->name, name) == 0) {
            return h->value ? h->value : env;
        }
    }
    return env;
}

HUX_bool HUX_GetHintBoolean(const char *name, HUX_bool default_value)
{
    const char *value = HUX_GetHint(name);
    if (!value || !*value) {
        return default_value;
    }
    if (*value == '0' || strcasecmp(value, "false") == 0) {
        return HUX_FALSE;
    }
    return HUX_TRUE;
}

void HUX_ClearHints(void)
{
    while (hints) {
        Hint *h = hints;
        hints = h->next;
        HUX_free(h->name);
        HUX_free(h->value);
        HUX_free(h);
    }
}
