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
/* Frees a held lock, with release ordering. */
extern HUX_DECLSPEC void HUX_AtomicUnlock(HUX_SpinLock *lock);

/* A release barrier: earlier writes are seen before later ones. */
extern HUX_DECLSPEC void HUX_MemoryBarrierReleaseFunction(void);
/* An acquire barrier: later reads see what was written before the matching release. */
extern HUX_DECLSPEC void HUX_MemoryBarrierAcquireFunction(void);

/* A 32-bit integer changed only through the functions below. */
typedef struct HUX_AtomicInt {
    int value;
} HUX_AtomicInt;

/* Replaces the value with newval when it equals oldval; 1 when replaced. */
extern HUX_DECLSPEC HUX_bool HUX_AtomicCAS(HUX_AtomicInt *a, int oldval, int newval);
/* Stores v; returns the value before the change. */
extern HUX_DECLSPEC int HUX_AtomicSet(HUX_AtomicInt *a, int v);
/* Adds v; returns the value before the change. */
extern HUX_DECLSPEC int HUX_AtomicAdd(HUX_AtomicInt *a, int v);
/* The current value. */
extern HUX_DECLSPEC int HUX_AtomicGet(HUX_AtomicInt *a);

/* Replaces the pointer with newval when it equals oldval; 1 when replaced. */
extern HUX_DECLSPEC HUX_bool HUX_AtomicCASPtr(void **a, void *oldval, void *newval);
/* Stores v; returns the pointer before the change. */
extern HUX_DECLSPEC void *HUX_AtomicSetPtr(void **a, void *v);
/* The current pointer. */
extern HUX_DECLSPEC void *HUX_AtomicGetPtr(void **a);

#ifdef __cplusplus
}
#endif

#endif
