/* Blitters from 1-bit and 4-bit indexed sources. */
#include "HUX_internal.h"

#include "HUX_blit_families.h"
#include "HUX_blit_rules.h"

using hux::blit::PaletteAlphaBlit;
using hux::blit::TableBlit;

// These wrappers give each template instantiation an ordinary function address that fits
// HUX_BlitFunc, so the tables below can hold it. The arguments are source bits per pixel,
// destination bytes per pixel and whether a colour key applies.
void BlitBto1(HUX_BlitInfo *info)
{
    TableBlit<1, 1, false>(info);
}

void BlitBto2(HUX_BlitInfo *info)
{
    TableBlit<1, 2, false>(info);
}

void BlitBto3(HUX_BlitInfo *info)
{
    TableBlit<1, 3, false>(info);
}

void BlitBto4(HUX_BlitInfo *info)
{
    TableBlit<1, 4, false>(info);
}

void BlitBto1Key(HUX_BlitInfo *info)
{
    TableBlit<1, 1, true>(info);
}

void BlitBto2Key(HUX_BlitInfo *info)
{
    TableBlit<1, 2, true>(info);
}

void BlitBto3Key(HUX_BlitInfo *info)
{
    TableBlit<1, 3, true>(info);
}

void BlitBto4Key(HUX_BlitInfo *info)
{
    TableBlit<1, 4, true>(info);
}

void BlitBtoNAlpha(HUX_BlitInfo *info)
{
    PaletteAlphaBlit<1, false>(info);
}

void BlitBtoNAlphaKey(HUX_BlitInfo *info)
{
    PaletteAlphaBlit<1, true>(info);
}

void Blit4bto4(HUX_BlitInfo *info)
{
    TableBlit<4, 4, false>(info);
}

void Blit4bto4Key(HUX_BlitInfo *info)
{
    TableBlit<4, 4, true>(info);
}

namespace {

/* By the destination's bytes per pixel; 0 for destinations below 8 bits. */
const HUX_BlitFunc BITMAP_BLIT[5] = {nullptr, BlitBto1, BlitBto2, BlitBto3, BlitBto4};
// Indexed like BITMAP_BLIT: entry n writes n-byte pixels, so the two tables must keep the same
// order.
const HUX_BlitFunc COLORKEY_BLIT[5] = {nullptr, BlitBto1Key, BlitBto2Key, BlitBto3Key, BlitBto4Key};

}  // namespace

HUX_BlitFunc HUX_CalculateBlit0(HUX_Surface *surface)
{
    switch (surface->format->BitsPerPixel) {
    case 1: return hux::blit::ChooseIndexed(surface, BITMAP_BLIT, COLORKEY_BLIT, BlitBtoNAlpha, BlitBtoNAlphaKey);
    case 4: {
        // 4-bit sources are converted only to 4-byte destinations; nullptr tells the caller that
        // no blitter matches.
        if (surface->map->dst->format->BytesPerPixel != 4) {
            return nullptr;
        }
        // RLE bits do not affect the choice. What remains must be exactly 0 or exactly the colour
        // key flag, so a key combined with blending yields nullptr.
        const int flags = surface->map->info.flags & ~HUX_COPY_RLE_MASK;
        return flags == 0 ? Blit4bto4 : flags == HUX_COPY_COLORKEY ? Blit4bto4Key : nullptr;
    }
    default: return nullptr;
    }
}
