/* The forced choice between plain and SSE pixel routines. */
#include "HUX_internal.h"

#include <atomic>

#include "HUX_simd_override.h"

static std::atomic<int> s_choice{ HUX_PIXEL_SIMD_AUTO };

void HUX_SetPixelSIMDOverride(int choice)
{
    s_choice.store(choice, std::memory_order_relaxed);
}

HUX_bool HUX_UsePixelSIMD(HUX_bool processor_has)
{
    const int choice = s_choice.load(std::memory_order_relaxed);
    return choice == HUX_PIXEL_SIMD_AUTO ? processor_has : choice == HUX_PIXEL_SIMD_SSE;
}
