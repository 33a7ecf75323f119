/* A recursive lock for the library's own hot paths: one compare-and-swap to
   take it, one swap to give it back, and the kernel's futex only while a
   thread waits. Needs no creation and cannot fail. */
#ifndef HUX_futexlock_h_
#define HUX_futexlock_h_

#include "HUX_internal.h"

#include <atomic>

class HUX_FutexLock {
public:
    void Lock()
    {
        const void *self = Self();
        uint32_t expected = FREE;
        if (HUX_unlikely(!state_.compare_exchange_strong(expected, HELD, std::memory_order_acquire,
                                                         std::memory_order_relaxed))) {
            /* Held: the owner is this thread only if it took the lock. */
            if (owner_.load(std::memory_order_relaxed) == self) {
                ++depth_;
                return;
            }
            Wait();
        }
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }

    /* Only by the thread that holds the lock. */
    void Unlock()
    {
        if (--depth_ > 0) {
            return;
        }
        owner_.store(nullptr, std::memory_order_relaxed);
        if (state_.exchange(FREE, std::memory_order_release) == WAITED) {
            Wake();
        }
    }

private:
    static constexpr uint32_t FREE = 0, HELD = 1, WAITED = 2; /* WAITED: held, and a thread may sleep */

    /* The thread's control block: one per thread, read in one instruction. */
    static const void *Self() { return __builtin_thread_pointer(); }

    void Wait();
    void Wake();

    std::atomic<uint32_t> state_{FREE};
    std::atomic<const void *> owner_{nullptr}; /* read by others only to see that it is not theirs */
    int depth_ = 0;
};

#endif
