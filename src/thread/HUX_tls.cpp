/* Thread-local storage: numbered slots in a table per thread. */
#include "HUX_internal.h"

#include "HUX_thread_c.h"

#include <limits>

#include "HUX_scoped.h"

namespace {

/* The last id handed out. */
HUX_AtomicInt last_tls_id;

/* Entries beyond the one asked for, so that a few new ids do not grow the
   table again. */
constexpr uint32_t SPARE_ENTRIES = 4;

size_t TableSize(uint32_t limit)
{
    return sizeof(HUX_TLSData) + (limit - 1) * sizeof(HUX_TLSData::array[0]);
}

/* A copy of the table with room for limit entries, the new ones empty. */
HUX_TLSData *GrowTable(const HUX_TLSData *old, uint32_t limit)
{
    HUX_TLSData *table = (HUX_TLSData *)HUX_malloc(TableSize(limit));
    if (!table) {
        return nullptr;
    }
    const uint32_t kept = old ? old->limit : 0;
    if (kept) {
        HUX_memcpy(table->array, old->array, kept * sizeof(table->array[0]));
    }
    HUX_memset(&table->array[kept], 0, (limit - kept) * sizeof(table->array[0]));
    table->limit = limit;
    return table;
}

/* Rounds of destructors at cleanup: values stored by destructors get their
   own round, a few times at most. */
constexpr int CLEANUP_ROUNDS = 4;

}  // namespace

HUX_TLSID HUX_TLSCreate(void)
{
    return (HUX_TLSID)HUX_AtomicAdd(&last_tls_id, 1) + 1;
}

void *HUX_TLSGet(HUX_TLSID id)
{
    const HUX_TLSData *storage = HUX_SYS_GetTLSData();
    if (!storage || id == 0 || id > storage->limit) {
        return nullptr;
    }
    return storage->array[id - 1].data;
}

int HUX_TLSSet(HUX_TLSID id, const void *value, HUX_TLSDestructorCallback destructor)
{
    /* Only ids handed out are valid; the bound keeps the table size from
       wrapping. */
    if (id == 0 || id > (uint32_t)HUX_AtomicGet(&last_tls_id) ||
        id > std::numeric_limits<uint32_t>::max() - SPARE_ENTRIES) {
        return HUX_InvalidParamError("id");
    }
    HUX_TLSData *storage = HUX_SYS_GetTLSData();
    if (!storage || id > storage->limit) {
        /* The slot never points at a released table: the old one stays in
           place until the new one is stored. */
        HUX_TLSData *grown = GrowTable(storage, id + SPARE_ENTRIES);
        if (!grown) {
            return HUX_OutOfMemory();
        }
        if (HUX_SYS_SetTLSData(grown) < 0) {
            HUX_free(grown);
            return -1;
        }
        HUX_free(storage);
        storage = grown;
    }
    storage->array[id - 1].data = (void *)value;
    storage->array[id - 1].destructor = destructor;
    return 0;
}

void HUX_TLSCleanup(void)
{
    if (!HUX_SYS_GetTLSData()) {
        return;
    }
    /* In id order. Each entry is emptied before its destructor runs and the
       table is looked up again after it, since a destructor may use the
       library and store new values (a fresh error record). */
    for (int round = 0; round < CLEANUP_ROUNDS; ++round) {
        bool ran = false;
        for (uint32_t i = 0;; ++i) {
            HUX_TLSData *table = HUX_SYS_GetTLSData();
            if (!table) {
                return; /* a destructor cleaned up already */
            }
            if (i >= table->limit) {
                break;
            }
            const HUX_TLSDestructorCallback destructor = table->array[i].destructor;
            if (destructor) {
                void *value = table->array[i].data;
                table->array[i].data = nullptr;
                table->array[i].destructor = nullptr;
                destructor(value);
                ran = true;
            }
        }
        if (!ran) {
            break;
        }
    }
    HUX_TLSData *storage = HUX_SYS_GetTLSData();
    HUX_SYS_SetTLSData(nullptr);
    HUX_free(storage);
}

/* The fallback slot: a list of thread ids and tables, newest first. */
namespace {

struct GenericEntry {
    HUX_threadID thread;
    HUX_TLSData *storage;
    GenericEntry *next;
};

GenericEntry *generic_list = nullptr;
HUX_Mutex *generic_mutex = nullptr;
HUX_SpinLock generic_mutex_lock = 0;
/* Set while this thread makes the mutex: the error text of a failure comes
   back here and must not try again. */
__thread bool making_generic_mutex = false;

HUX_Mutex *GenericMutex(void)
{
    HUX_Mutex *mutex = __atomic_load_n(&generic_mutex, __ATOMIC_ACQUIRE);
    if (mutex || making_generic_mutex) {
        return mutex;
    }
    making_generic_mutex = true;
    {
        const hux::SpinLockGuard lock(&generic_mutex_lock);
        mutex = __atomic_load_n(&generic_mutex, __ATOMIC_RELAXED);
        if (!mutex) {
            mutex = HUX_CreateMutex();
            __atomic_store_n(&generic_mutex, mutex, __ATOMIC_RELEASE);
        }
    }
    making_generic_mutex = false;
    return mutex;
}

}  // namespace

HUX_INTERNAL HUX_TLSData *HUX_Generic_GetTLSData(void)
{
    HUX_Mutex *mutex = GenericMutex();
    if (!mutex) {
        return nullptr;
    }
    const HUX_threadID self = HUX_ThreadID();
    const hux::MutexLock lock(mutex);
    for (GenericEntry *entry = generic_list; entry; entry = entry->next) {
        if (entry->thread == self) {
            return entry->storage;
        }
    }
    return nullptr;
}

HUX_INTERNAL int HUX_Generic_SetTLSData(HUX_TLSData *data)
{
    HUX_Mutex *mutex = GenericMutex();
    if (!mutex) {
        return -1;
    }
    const HUX_threadID self = HUX_ThreadID();
    const hux::MutexLock lock(mutex);
    GenericEntry **link = &generic_list;
    while (*link && (*link)->thread != self) {
        link = &(*link)->next;
    }
    if (GenericEntry *entry = *link) {
        if (data) {
            entry->storage = data;
        } else {
            *link = entry->next;
            HUX_free(entry);
        }
    } else if (data) {
        entry = (GenericEntry *)HUX_malloc(sizeof(*entry));
        if (!entry) {
            return HUX_OutOfMemory();
        }
        entry->thread = self;
        entry->storage = data;
        entry->next = generic_list;
        generic_list = entry;
    }
    return 0;
}
