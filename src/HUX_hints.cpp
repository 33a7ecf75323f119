/* Hints: named settings over the environment, with watchers. */
#include "HUX_internal.h"

#include "HUX_scoped.h"

namespace {

struct HintWatch {
    HUX_HintCallback callback;
    void *userdata;
    HintWatch *next;
};

struct Hint {
    char *name;
    char *value;
    uint32_t priority;   /* compared as unsigned: a caller's value may be any */
    unsigned stores;     /* counts the values stored, to see nested changes */
    HintWatch *watchers; /* newest first */
    Hint *next;
};

/* Newest entry first; used only from the application's thread. */
Hint *hints = nullptr;

Hint *FindHint(const char *name)
{
    for (Hint *hint = hints; hint; hint = hint->next) {
        if (HUX_strcmp(name, hint->name) == 0) {
            return hint;
        }
    }
    return nullptr;
}

/* A new entry without value or watchers at the head of the store. */
Hint *AddHint(const char *name, const char *value, uint32_t priority)
{
    Hint *hint = (Hint *)HUX_malloc(sizeof(*hint));
    if (!hint) {
        return nullptr;
    }
    hint->name = HUX_strdup(name);
    if (!hint->name) {
        HUX_free(hint);
        return nullptr;
    }
    hint->value = value ? HUX_strdup(value) : nullptr;
    hint->priority = priority;
    hint->stores = 0;
    hint->watchers = nullptr;
    hint->next = hints;
    hints = hint;
    return hint;
}

bool SameValue(const char *a, const char *b)
{
    return a == b || (a && b && HUX_strcmp(a, b) == 0);
}

/* A watcher may remove itself while it runs. */
void NotifyWatchers(const Hint *hint, const char *name, const char *old_value, const char *new_value)
{
    for (HintWatch *entry = hint->watchers; entry;) {
        HintWatch *next = entry->next;
        entry->callback(entry->userdata, name, old_value, new_value);
        entry = next;
    }
}

/* The changes whose watchers are running, innermost first, each with the
   old value that its watchers are handed. */
struct Change {
    char *old_value;
    const Change *outer;
};
const Change *changes = nullptr;

bool HeldByChange(const char *value)
{
    for (const Change *c = changes; c; c = c->outer) {
        if (c->old_value == value) {
            return true;
        }
    }
    return false;
}

void FreeUnlessHeld(char *value)
{
    if (value && !HeldByChange(value)) {
        HUX_free(value);
    }
}

void StoreValue(Hint *hint, const char *value, uint32_t priority)
{
    char *old_value = hint->value;
    hint->value = value ? HUX_strdup(value) : nullptr;
    hint->priority = priority;
    hint->stores++;
    FreeUnlessHeld(old_value);
}

/* Tells the watchers of a change to announced, then stores value with the
   priority. During the calls the old value stays in force; a watcher that
   changes the hint again makes a change of its own, which stands. The old
   text lives until every watcher that was handed it has returned. */
void ChangeValue(Hint *hint, const char *name, const char *announced, const char *value, uint32_t priority)
{
    const Change change = {hint->value, changes};
    const unsigned stores = hint->stores;
    changes = &change;
    NotifyWatchers(hint, name, change.old_value, announced);
    changes = change.outer;
    if (hint->stores == stores) {
        StoreValue(hint, value, priority);
    } else {
        FreeUnlessHeld(change.old_value);
    }
}

/* Drops the stored value; the environment's value is in force afterwards. */
void ResetHintEntry(Hint *hint, const char *name)
{
    const char *env = HUX_getenv(hint->name);
    if (SameValue(env, hint->value)) {
        StoreValue(hint, nullptr, HUX_HINT_DEFAULT);
    } else {
        ChangeValue(hint, name, env, nullptr, HUX_HINT_DEFAULT);
    }
}

}  // namespace

HUX_bool HUX_SetHintWithPriority(const char *name, const char *value, HUX_HintPriority priority)
{
    const uint32_t rank = (uint32_t)priority; /* from C, any value; held as a number */
    if (!name) {
        return HUX_FALSE;
    }
    if (HUX_getenv(name) && rank < HUX_HINT_OVERRIDE) {
        return HUX_FALSE;
    }
    Hint *hint = FindHint(name);
    if (!hint) {
        return AddHint(name, value, rank) ? HUX_TRUE : HUX_FALSE;
    }
    if (rank < hint->priority) {
        return HUX_FALSE;
    }
    if (SameValue(value, hint->value)) {
        hint->priority = rank;
    } else {
        ChangeValue(hint, name, value, value, rank);
    }
    return HUX_TRUE;
}

HUX_bool HUX_SetHint(const char *name, const char *value)
{
    return HUX_SetHintWithPriority(name, value, HUX_HINT_NORMAL);
}

HUX_bool HUX_ResetHint(const char *name)
{
    if (!name) {
        return HUX_FALSE;
    }
    Hint *hint = FindHint(name);
    if (!hint) {
        return HUX_FALSE;
    }
    ResetHintEntry(hint, name);
    return HUX_TRUE;
}

void HUX_ResetHints(void)
{
    for (Hint *hint = hints; hint; hint = hint->next) {
        ResetHintEntry(hint, hint->name);
    }
}

const char *HUX_GetHint(const char *name)
{
    if (!name) {
        return nullptr;
    }
    const char *env = HUX_getenv(name);
    const Hint *hint = FindHint(name);
    if (hint && (!env || hint->priority == HUX_HINT_OVERRIDE)) {
        return hint->value;
    }
    return env;
}

HUX_INTERNAL HUX_bool HUX_GetStringBoolean(const char *value, HUX_bool default_value)
{
    if (!value || !*value) {
        return default_value;
    }
    if (*value == '0' || HUX_strcasecmp(value, "false") == 0) {
        return HUX_FALSE;
    }
    return HUX_TRUE;
}

HUX_bool HUX_GetHintBoolean(const char *name, HUX_bool default_value)
{
    return HUX_GetStringBoolean(HUX_GetHint(name), default_value);
}

void HUX_AddHintCallback(const char *name, HUX_HintCallback callback, void *userdata)
{
    if (!name || !*name) {
        HUX_InvalidParamError("name");
        return;
    }
    if (!callback) {
        HUX_InvalidParamError("callback");
        return;
    }

    HUX_DelHintCallback(name, callback, userdata);

    hux::HeapPtr<HintWatch> entry((HintWatch *)HUX_malloc(sizeof(HintWatch)));
    if (!entry) {
        HUX_OutOfMemory();
        return;
    }
    entry->callback = callback;
    entry->userdata = userdata;

    Hint *hint = FindHint(name);
    if (!hint) {
        hint = AddHint(name, nullptr, HUX_HINT_DEFAULT);
        if (!hint) {
            HUX_OutOfMemory();
            return;
        }
    }
    entry->next = hint->watchers;
    hint->watchers = entry.release();

    const char *value = HUX_GetHint(name);
    callback(userdata, name, value, value);
}

void HUX_DelHintCallback(const char *name, HUX_HintCallback callback, void *userdata)
{
    if (!name) {
        return;
    }
    Hint *hint = FindHint(name);
    if (!hint) {
        return;
    }
    for (HintWatch **link = &hint->watchers; *link; link = &(*link)->next) {
        HintWatch *entry = *link;
        if (entry->callback == callback && entry->userdata == userdata) {
            *link = entry->next;
            HUX_free(entry);
            return;
        }
    }
}

void HUX_ClearHints(void)
{
    while (hints) {
        Hint *hint = hints;
        hints = hint->next;
        while (hint->watchers) {
            HintWatch *entry = hint->watchers;
            hint->watchers = entry->next;
            HUX_free(entry);
        }
        HUX_free(hint->name);
        HUX_free(hint->value);
        HUX_free(hint);
    }
}
