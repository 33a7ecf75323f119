/* Atomic operations on an integer and on a pointer. Each read-modify-write is
   one locked instruction and a full barrier; plain aligned loads and stores
   are already acquire and release on this processor. */
#include "HUX_internal.h"

HUX_bool HUX_AtomicCAS(HUX_AtomicInt *a, int oldval, int newval)
{
    return __atomic_compare_exchange_n(&a->value, &oldval, newval, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

HUX_bool HUX_AtomicCASPtr(void **a, void *oldval, void *newval)
{
    return __atomic_compare_exchange_n(a, &oldval, newval, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

int HUX_AtomicSet(HUX_AtomicInt *a, int v)
{
    return __atomic_exchange_n(&a->value, v, __ATOMIC_SEQ_CST);
}

void *HUX_AtomicSetPtr(void **a, void *v)
{
    return __atomic_exchange_n(a, v, __ATOMIC_SEQ_CST);
}

int HUX_AtomicAdd(HUX_AtomicInt *a, int v)
{
    return __atomic_fetch_add(&a->value, v, __ATOMIC_SEQ_CST);
}

int HUX_AtomicGet(HUX_AtomicInt *a)
{
    return __atomic_load_n(&a->value, __ATOMIC_ACQUIRE);
}

void *HUX_AtomicGetPtr(void **a)
{
    return __atomic_load_n(a, __ATOMIC_ACQUIRE);
}

/* Plain loads and stores are already ordered so on this processor: these
   only keep the compiler from moving memory accesses across the call. */
void HUX_MemoryBarrierReleaseFunction(void)
{
    __asm__ __volatile__("" ::: "memory");
}

void HUX_MemoryBarrierAcquireFunction(void)
{
    __asm__ __volatile__("" ::: "memory");
}
