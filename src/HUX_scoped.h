/* Objects that release what they hold when their scope ends: locks, heap
   blocks and the caller's error text. */
#ifndef HUX_scoped_h_
#define HUX_scoped_h_

#include "HUX_internal.h"

#include <memory>

namespace hux {

/* Holds a library mutex for a scope; a NULL mutex (a subsystem that is not
   started) is never taken. */
class MutexLock {
public:
    explicit MutexLock(HUX_Mutex *mutex)
        : mutex_(mutex)
    {
        if (mutex_) {
            HUX_LockMutex(mutex_);
        }
    }
    ~MutexLock()
    {
        if (mutex_) {
            HUX_UnlockMutex(mutex_);
        }
    }
    MutexLock(const MutexLock &) = delete;
    MutexLock &operator=(const MutexLock &) = delete;

private:
    HUX_Mutex *mutex_;
};

/* Holds a spin lock for a scope: HUX_AtomicLock .. HUX_AtomicUnlock. */
class SpinLockGuard {
public:
    explicit SpinLockGuard(HUX_SpinLock *lock)
        : lock_(lock)
    {
        HUX_AtomicLock(lock_);
    }
    ~SpinLockGuard() { HUX_AtomicUnlock(lock_); }
    SpinLockGuard(const SpinLockGuard &) = delete;
    SpinLockGuard &operator=(const SpinLockGuard &) = delete;

private:
    HUX_SpinLock *lock_;
};

/* Holds a lock object with Lock() and Unlock() for a scope (an
   HUX_FutexLock). */
template <typename Lockable>
class LockGuard {
public:
    explicit LockGuard(Lockable &lock)
        : lock_(lock)
    {
        lock_.Lock();
    }
    ~LockGuard() { lock_.Unlock(); }
    LockGuard(const LockGuard &) = delete;
    LockGuard &operator=(const LockGuard &) = delete;

private:
    Lockable &lock_;
};

/* Holds a lock that a pair of functions takes and gives back for a
   scope. */
template <void (*Take)(void), void (*Give)(void)>
class CallLock {
public:
    CallLock() { Take(); }
    ~CallLock() { Give(); }
    CallLock(const CallLock &) = delete;
    CallLock &operator=(const CallLock &) = delete;
};

/* The joystick lock and the sensor lock for a scope. */
using JoystickLock = CallLock<HUX_LockJoysticks, HUX_UnlockJoysticks>;
using SensorLock = CallLock<HUX_LockSensors, HUX_UnlockSensors>;

/* Memory of HUX_malloc and its siblings, freed with HUX_free. */
struct HeapFree {
    void operator()(void *p) const { HUX_free(p); }
};
template <typename T>
using HeapPtr = std::unique_ptr<T, HeapFree>;

/* One zeroed T of the heap, freed with HUX_free, or nullptr with the
   out-of-memory error. */
template <typename T>
T *HeapObject()
{
    T *object = static_cast<T *>(HUX_calloc(1, sizeof(T)));
    if (!object) {
        HUX_OutOfMemory();
    }
    return object;
}

/* count zeroed elements of the heap, or an empty pointer with the
   out-of-memory error. */
template <typename T>
HeapPtr<T[]> HeapArray(size_t count)
{
    HeapPtr<T[]> array(static_cast<T *>(HUX_calloc(count ? count : 1, sizeof(T))));
    if (!array) {
        HUX_OutOfMemory();
    }
    return array;
}

/* The caller's error text, kept while a call tries things that may fail on
   the way: Restore() puts it back once the call succeeds in the end. */
class KeptError {
public:
    KeptError()
        : text_(HUX_GetError()[0] ? HUX_strdup(HUX_GetError()) : nullptr)
    { }
    ~KeptError() { HUX_free(text_); }
    KeptError(const KeptError &) = delete;
    KeptError &operator=(const KeptError &) = delete;

    void Restore() const
    {
        if (text_) {
            HUX_SetError("%s", text_);
        } else {
            HUX_ClearError();
        }
    }

private:
    char *text_;
};

}  // namespace hux

#endif
