/* Blitters from 8-bit indexed sources. */
#include "HUX_internal.h"

#include "HUX_blit_families.h"
#include "HUX_blit_rules.h"

using hux::blit::PaletteAlphaBlit;
using hux::blit::TableBlit;

// The first template argument is the source depth in bits, so 8 here is what the names call 1
// byte. The second is the destination's bytes per pixel, the third turns the colour key on.
void Blit1to1(HUX_BlitInfo *info)
{
    TableBlit<8, 1, false>(info);
}

void Blit1to2(HUX_BlitInfo *info)
{
    TableBlit<8, 2, false>(info);
}

void Blit1to3(HUX_BlitInfo *info)
{
    TableBlit<8, 3, false>(info);
}

void Blit1to4(HUX_BlitInfo *info)
{
    TableBlit<8, 4, false>(info);
}

void Blit1to1Key(HUX_BlitInfo *info)
{
    TableBlit<8, 1, true>(info);
}

void Blit1to2Key(HUX_BlitInfo *info)
{
    TableBlit<8, 2, true>(info);
}

void Blit1to3Key(HUX_BlitInfo *info)
{
    TableBlit<8, 3, true>(info);
}

void Blit1to4Key(HUX_BlitInfo *info)
{
    TableBlit<8, 4, true>(info);
}

void Blit1toNAlpha(HUX_BlitInfo *info)
{
    PaletteAlphaBlit<8, false>(info);
}

void Blit1toNAlphaKey(HUX_BlitInfo *info)
{
    PaletteAlphaBlit<8, true>(info);
}

namespace {

/* By the destination's bytes per pixel; 0 for destinations below 8 bits. */
const HUX_BlitFunc ONE_BLIT[5] = {nullptr, Blit1to1, Blit1to2, Blit1to3, Blit1to4};
// Entry n must write n-byte pixels, as in ONE_BLIT; a swapped entry would advance the destination
// by the wrong pixel size.
const HUX_BlitFunc ONE_BLITKEY[5] = {nullptr, Blit1to1Key, Blit1to2Key, Blit1to3Key, Blit1to4Key};

}  // namespace

// The flags are not examined here: ChooseIndexed gets both tables and the two alpha blitters and
// makes the choice.
HUX_BlitFunc HUX_CalculateBlit1(HUX_Surface *surface)
{
    return hux::blit::ChooseIndexed(surface, ONE_BLIT, ONE_BLITKEY, Blit1toNAlpha, Blit1toNAlphaKey);
}
