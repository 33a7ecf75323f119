/* Processor features and memory aligned for vector code. */
#ifndef HUX_cpuinfo_h_
#define HUX_cpuinfo_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The number of online processors, at least 1. */
extern HUX_DECLSPEC int HUX_GetCPUCount(void);
/* Bytes per cache line of the processor. */
extern HUX_DECLSPEC int HUX_GetCPUCacheLineSize(void);
/* Megabytes of physical memory. */
extern HUX_DECLSPEC int HUX_GetSystemRAM(void);

/* 1 when the processor has the time-stamp counter. */
extern HUX_DECLSPEC HUX_bool HUX_HasRDTSC(void);
/* Always 0 on this platform. */
extern HUX_DECLSPEC HUX_bool HUX_HasAltiVec(void);
/* 1 when the processor has MMX. */
extern HUX_DECLSPEC HUX_bool HUX_HasMMX(void);
/* 1 when the processor has 3DNow!. */
extern HUX_DECLSPEC HUX_bool HUX_Has3DNow(void);
/* 1 when the processor has SSE. */
extern HUX_DECLSPEC HUX_bool HUX_HasSSE(void);
/* 1 when the processor has SSE2. */
extern HUX_DECLSPEC HUX_bool HUX_HasSSE2(void);
/* 1 when the processor has SSE3. */
extern HUX_DECLSPEC HUX_bool HUX_HasSSE3(void);
/* 1 when the processor has SSE4.1. */
extern HUX_DECLSPEC HUX_bool HUX_HasSSE41(void);
/* 1 when the processor has SSE4.2. */
extern HUX_DECLSPEC HUX_bool HUX_HasSSE42(void);
/* 1 when the processor and the system support AVX. */
extern HUX_DECLSPEC HUX_bool HUX_HasAVX(void);
/* 1 when the processor and the system support AVX2. */
extern HUX_DECLSPEC HUX_bool HUX_HasAVX2(void);
/* 1 when the processor and the system support AVX-512F. */
extern HUX_DECLSPEC HUX_bool HUX_HasAVX512F(void);
/* Always 0 on this platform. */
extern HUX_DECLSPEC HUX_bool HUX_HasARMSIMD(void);
/* Always 0 on this platform. */
extern HUX_DECLSPEC HUX_bool HUX_HasNEON(void);
/* Always 0 on this platform. */
extern HUX_DECLSPEC HUX_bool HUX_HasLSX(void);
/* Always 0 on this platform. */
extern HUX_DECLSPEC HUX_bool HUX_HasLASX(void);

/* Alignment in bytes that the widest supported vector registers want. */
extern HUX_DECLSPEC size_t HUX_SIMDGetAlignment(void);
/* A block of len bytes at HUX_SIMDGetAlignment, for HUX_SIMDFree; NULL without memory. */
extern HUX_DECLSPEC void *HUX_SIMDAlloc(size_t len);
/* Resizes a block of HUX_SIMDAlloc keeping its bytes (NULL: a new block); NULL without memory,
   the old block kept. */
extern HUX_DECLSPEC void *HUX_SIMDRealloc(void *mem, size_t len);
/* Frees a block of HUX_SIMDAlloc; NULL is ignored. */
extern HUX_DECLSPEC void HUX_SIMDFree(void *ptr);

#ifdef __cplusplus
}
#endif

#endif
