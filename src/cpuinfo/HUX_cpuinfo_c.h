/* Processor identification, for the library's vector paths and its tests. */
#ifndef HUX_cpuinfo_c_h_
#define HUX_cpuinfo_c_h_

#include "HUX_stdinc.h"

/* Bits of HUX_GetCPUFeatures. */
constexpr int CPU_HAS_RDTSC = 1 << 0;
constexpr int CPU_HAS_ALTIVEC = 1 << 1;
constexpr int CPU_HAS_MMX = 1 << 2;
constexpr int CPU_HAS_3DNOW = 1 << 3;
constexpr int CPU_HAS_SSE = 1 << 4;
constexpr int CPU_HAS_SSE2 = 1 << 5;
constexpr int CPU_HAS_SSE3 = 1 << 6;
constexpr int CPU_HAS_SSE41 = 1 << 7;
constexpr int CPU_HAS_SSE42 = 1 << 8;
constexpr int CPU_HAS_AVX = 1 << 9;
constexpr int CPU_HAS_AVX2 = 1 << 10;
constexpr int CPU_HAS_NEON = 1 << 11;
constexpr int CPU_HAS_AVX512F = 1 << 12;
constexpr int CPU_HAS_ARM_SIMD = 1 << 13;
constexpr int CPU_HAS_LSX = 1 << 14;
constexpr int CPU_HAS_LASX = 1 << 15;
constexpr int CPU_HAS_PCLMUL = 1 << 16; /* carry-less multiplication; internal only */

#ifdef __cplusplus
extern "C" {
#endif

/* What the identification instruction reported; every field is 0 when the
   processor has none or the leaf was not read. */
typedef struct HUX_CPUIDSnapshot {
    int max_leaf;                    /* highest standard leaf */
    uint32_t eax1, ebx1, ecx1, edx1; /* leaf 1 */
    int ymm_saved;                   /* the system saves the 256-bit state */
    int zmm_saved;                   /* ... and the 512-bit state */
    uint32_t leaf7_ebx;              /* leaf 7, sub-leaf 0 */
    uint32_t ext_max;                /* extended leaf 0x80000000 EAX */
    uint32_t ext1_edx;               /* extended leaf 0x80000001 EDX */
    uint32_t ext5_ecx;               /* extended leaf 0x80000005 ECX */
    char vendor[13];                 /* "Unknown" without identification */
} HUX_CPUIDSnapshot;

/* Feature bits and SIMD alignment that a snapshot describes. */
int HUX_CPUFeaturesOf(const HUX_CPUIDSnapshot *snapshot, int *alignment);
int HUX_CPUCacheLineSizeOf(const HUX_CPUIDSnapshot *snapshot);

/* This processor, computed once. */
int HUX_GetCPUFeatures(void);
const char *HUX_GetCPUType(void);
/* Bytes of the largest data or unified cache, usually the last level; 0
   when the processor does not tell. */
size_t HUX_GetCPUCacheSize(void);

#ifdef __cplusplus
}
#endif

#endif
