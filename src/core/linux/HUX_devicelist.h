/* The list of present device nodes that a Linux driver keeps: entries in the
   order they were found, where an entry's index is its position and a node
   is known by its device number. Entry has the fields next, path and rdev. */
#ifndef HUX_devicelist_h_
#define HUX_devicelist_h_

#include "HUX_internal.h"

#include "HUX_syscalls.h"

template <typename Entry>
struct HUX_DeviceList {
    Entry *head = nullptr;
    Entry *tail = nullptr;
    int count = 0;

    Entry *At(int index) const
    {
        if (index < 0 || index >= count) {
            return nullptr;
        }
        Entry *item = head;
        while (index--) {
            item = item->next;
        }
        return item;
    }

    /* True with its device number when path names a node not listed yet. */
    bool IsNewNode(const char *path, dev_t *rdev) const
    {
        struct stat sb;
        if (!path || HUX_syscalls.stat(path, &sb) < 0) {
            return false;
        }
        for (Entry *item = head; item; item = item->next) {
            if (item->rdev == sb.st_rdev) {
                return false; /* listed already, maybe under another path */
            }
        }
        *rdev = sb.st_rdev;
        return true;
    }

    /* A zero-filled entry for the node, not listed yet; NULL without memory. */
    static Entry *NewEntry(const char *path, dev_t rdev)
    {
        Entry *item = (Entry *)HUX_calloc(1, sizeof(Entry));
        if (item) {
            item->path = HUX_strdup(path);
            item->rdev = rdev;
        }
        if (item && !item->path) {
            HUX_free(item);
            item = nullptr;
        }
        return item;
    }

    void Append(Entry *item)
    {
        if (tail) {
            tail->next = item;
        } else {
            head = item;
        }
        tail = item;
        ++count;
    }

    /* The first entry for which pred is true, and the one before it. */
    template <typename F>
    Entry *Find(F pred, Entry **prev) const
    {
        *prev = nullptr;
        for (Entry *item = head; item; *prev = item, item = item->next) {
            if (pred(item)) {
                return item;
            }
        }
        return nullptr;
    }

    Entry *FindPath(const char *path, Entry **prev) const
    {
        return path ? Find([path](Entry *item) { return HUX_strcmp(item->path, path) == 0; }, prev) : nullptr;
    }

    /* Unlinks item, which follows prev (NULL: item is the head). */
    void Unlink(Entry *item, Entry *prev)
    {
        if (prev) {
            prev->next = item->next;
        } else {
            HUX_assert(head == item);
            head = item->next;
        }
        if (item == tail) {
            tail = prev;
        }
        --count;
    }

    /* Frees every entry with free_entry and empties the list. */
    template <typename F>
    void Clear(F free_entry)
    {
        while (head) {
            Entry *item = head;
            head = item->next;
            free_entry(item);
        }
        tail = nullptr;
        count = 0;
    }
};

#endif
