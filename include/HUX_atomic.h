/* Atomics and spin locks. */
#ifndef HUX_atomic_h_
#define HUX_atomic_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 0 free, 1 held; a zero-filled lock is free. Not recursive. */
typedef int HUX_SpinLock;

/* 1 when the lock was free and is now held. */
extern HUX_DECLSPEC HUX_bool HUX_AtomicTryLock(HUX_SpinLock *lock);
/* Spins with pauses, then yields between tries. */
extern HUX_DECLSPEC void HUX_AtomicLock(HUX_SpinLock *lock);
extern HUX_DECLSPEC void HUX_AtomicUnlock(HUX_SpinLock *lock);

extern HUX_DECLSPEC void HUX_MemoryBarrierReleaseFunction(void);
extern HUX_DECLSPEC void HUX_MemoryBarrierAcquireFunction(void);

/* A 32-bit integer changed only through the functions below. */
typedef struct HUX_AtomicInt {
    int value;
} HUX_AtomicInt;

/* Replaces the value with newval when it equals oldval; 1 when replaced. */
extern HUX_DECLSPEC HUX_bool HUX_AtomicCAS(HUX_AtomicInt *a, int oldval, int newval);
/* Each returns the value before the change. */
extern HUX_DECLSPEC int HUX_AtomicSet(HUX_AtomicInt *a, int v);
extern HUX_DECLSPEC int HUX_AtomicAdd(HUX_AtomicInt *a, int v);
extern HUX_DECLSPEC int HUX_AtomicGet(HUX_AtomicInt *a);

extern HUX_DECLSPEC HUX_bool HUX_AtomicCASPtr(void **a, void *oldval, void *newval);
extern HUX_DECLSPEC void *HUX_AtomicSetPtr(void **a, void *v);
extern HUX_DECLSPEC void *HUX_AtomicGetPtr(void **a);

#ifdef __cplusplus
}
#endif

#endif
