/* Atomics and spin locks. */
#ifndef HUX_atomic_h_
#define HUX_atomic_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 0 free, 1 held. */
typedef int HUX_SpinLock;

extern HUX_DECLSPEC HUX_bool HUX_AtomicTryLock(HUX_SpinLock *lock);
extern HUX_DECLSPEC void HUX_AtomicLock(HUX_SpinLock *lock);
extern HUX_DECLSPEC void HUX_AtomicUnlock(HUX_SpinLock *lock);

#ifdef __cplusplus
}
#endif

#endif
