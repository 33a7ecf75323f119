/* The forced choice between plain, SSE and AVX2 pixel routines, and the size
   from which their stores stream. */
#include "HUX_internal.h"

#include <atomic>

#include "HUX_simd_override.h"
#include "cpuinfo/HUX_cpuinfo_c.h"

namespace {

/* The limit where the processor does not tell its cache size. */
constexpr size_t DEFAULT_STREAMING_BYTES = (size_t)2 << 20;

std::atomic<int> s_choice{HUX_PIXEL_SIMD_AUTO};
std::atomic<size_t> s_streaming_bytes{0};

}  // namespace

void HUX_SetPixelSIMDOverride(int choice)
{
    s_choice.store(choice, std::memory_order_relaxed);
}

HUX_bool HUX_UsePixelSIMD(HUX_bool processor_has)
{
    const int choice = s_choice.load(std::memory_order_relaxed);
    return choice == HUX_PIXEL_SIMD_AUTO ? processor_has : choice != HUX_PIXEL_SIMD_PLAIN;
}

HUX_bool HUX_UsePixelAVX2(void)
{
    const int choice = s_choice.load(std::memory_order_relaxed);
    return (choice == HUX_PIXEL_SIMD_AUTO || choice == HUX_PIXEL_SIMD_AVX2) && HUX_HasAVX2();
}

size_t HUX_PixelStreamingBytes(void)
{
    const size_t forced = s_streaming_bytes.load(std::memory_order_relaxed);
    if (forced) {
        return forced;
    }
    const size_t cache = HUX_GetCPUCacheSize();
    return cache ? cache / 4 : DEFAULT_STREAMING_BYTES;
}

void HUX_SetPixelStreamingBytes(size_t bytes)
{
    s_streaming_bytes.store(bytes, std::memory_order_relaxed);
}
