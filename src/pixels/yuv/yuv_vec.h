/* Byte gathers written once for either vector set (HUX_vec_sse2.h,
   HUX_vec_avx2.h). Internal to each file that includes this. */
#ifndef HUX_yuv_vec_h_
#define HUX_yuv_vec_h_

#include "HUX_internal.h"

#include "pixels/HUX_pixel_inline.h"

namespace {

/* Bytes 0, 2, .. of a, then those of b, in the order a pack leaves. */
template <class Vec>
[[gnu::always_inline]] inline typename Vec::V EvenBytes(typename Vec::V a, typename Vec::V b)
{
    const typename Vec::V low = Vec::Set16(0x00FF);
    return Vec::Pack(Vec::And(a, low), Vec::And(b, low));
}

/* Bytes 1, 3, .. of a, then those of b, likewise. */
template <class Vec>
[[gnu::always_inline]] inline typename Vec::V OddBytes(typename Vec::V a, typename Vec::V b)
{
    return Vec::Pack(Vec::template Srli16<8>(a), Vec::template Srli16<8>(b));
}

}  // namespace

#endif
