/* Processor features and memory aligned for vector code. */
#ifndef HUX_cpuinfo_h_
#define HUX_cpuinfo_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

extern HUX_DECLSPEC int HUX_GetCPUCount(void);
extern HUX_DECLSPEC int HUX_GetCPUCacheLineSize(void);
/* Megabytes of physical memory. */
extern HUX_DECLSPEC int HUX_GetSystemRAM(void);

extern HUX_DECLSPEC HUX_bool HUX_HasRDTSC(void);
extern HUX_DECLSPEC HUX_bool HUX_HasAltiVec(void);
extern HUX_DECLSPEC HUX_bool HUX_HasMMX(void);
extern HUX_DECLSPEC HUX_bool HUX_Has3DNow(void);
extern HUX_DECLSPEC HUX_bool HUX_HasSSE(void);
extern HUX_DECLSPEC HUX_bool HUX_HasSSE2(void);
extern HUX_DECLSPEC HUX_bool HUX_HasSSE3(void);
extern HUX_DECLSPEC HUX_bool HUX_HasSSE41(void);
extern HUX_DECLSPEC HUX_bool HUX_HasSSE42(void);
extern HUX_DECLSPEC HUX_bool HUX_HasAVX(void);
extern HUX_DECLSPEC HUX_bool HUX_HasAVX2(void);
extern HUX_DECLSPEC HUX_bool HUX_HasAVX512F(void);
extern HUX_DECLSPEC HUX_bool HUX_HasARMSIMD(void);
extern HUX_DECLSPEC HUX_bool HUX_HasNEON(void);
extern HUX_DECLSPEC HUX_bool HUX_HasLSX(void);
extern HUX_DECLSPEC HUX_bool HUX_HasLASX(void);

/* Alignment in bytes that the widest supported vector registers want. */
extern HUX_DECLSPEC size_t HUX_SIMDGetAlignment(void);
extern HUX_DECLSPEC void *HUX_SIMDAlloc(size_t len);
extern HUX_DECLSPEC void *HUX_SIMDRealloc(void *mem, size_t len);
extern HUX_DECLSPEC void HUX_SIMDFree(void *ptr);

#ifdef __cplusplus
}
#endif

#endif
