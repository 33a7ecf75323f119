/* The system slot that holds each thread's table of values. */
#include "HUX_internal.h"

#include "thread/HUX_thread_c.h"

#include <atomic>

#include "HUX_scoped.h"

namespace {

constexpr pthread_key_t NO_KEY = (pthread_key_t)-1;
std::atomic<pthread_key_t> thread_local_storage{NO_KEY};
/* Set for good when the system has no key left. */
std::atomic<bool> generic_local_storage{false};
HUX_SpinLock tls_lock = 0;

/* Ends the values of a thread that did not clean up itself (one the library
   did not make). The system has already emptied the slot: the table goes
   back in so that the destructors see their values and may store more. */
void CleanupAtThreadEnd(void *table)
{
    const pthread_key_t key = thread_local_storage.load(std::memory_order_acquire);
    if (pthread_setspecific(key, table) != 0) {
        HUX_free(table); /* the values are lost, the table is not */
        return;
    }
    HUX_TLSCleanup();
}

void MakeKey(void)
{
    const hux::SpinLockGuard lock(&tls_lock);
    if (thread_local_storage.load(std::memory_order_relaxed) == NO_KEY &&
        !generic_local_storage.load(std::memory_order_relaxed)) {
        pthread_key_t key;
        if (pthread_key_create(&key, CleanupAtThreadEnd) == 0) {
            thread_local_storage.store(key, std::memory_order_release);
        } else {
            generic_local_storage.store(true, std::memory_order_release);
        }
    }
}

}  // namespace

HUX_INTERNAL HUX_TLSData *HUX_SYS_GetTLSData(void)
{
    pthread_key_t key = thread_local_storage.load(std::memory_order_acquire);
    if (HUX_unlikely(key == NO_KEY)) {
        if (!generic_local_storage.load(std::memory_order_acquire)) {
            MakeKey();
        }
        key = thread_local_storage.load(std::memory_order_acquire);
        if (key == NO_KEY) {
            return HUX_Generic_GetTLSData();
        }
    }
    return (HUX_TLSData *)pthread_getspecific(key);
}

HUX_INTERNAL int HUX_SYS_SetTLSData(HUX_TLSData *data)
{
    const pthread_key_t key = thread_local_storage.load(std::memory_order_acquire);
    if (key == NO_KEY) {
        return HUX_Generic_SetTLSData(data);
    }
    if (pthread_setspecific(key, data) != 0) {
        return HUX_SetError("pthread_setspecific() failed");
    }
    return 0;
}
