// A per-pixel model of every blitter, written from the rules: unpack,
// modulate, blend, key, pack. The blit tests compare the library's
// destination bytes with the model's, byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HUX_internal.h"
#include "pixels/HUX_blit.h"

namespace blitref {

// One blit as a blitter sees it; dst is a copy the model writes into.
struct Job {
    const HUX_PixelFormat *sf = nullptr, *df = nullptr;
    const uint8_t *src_row = nullptr;  // the source rectangle's first row
    int src_x = 0;                     // its left edge, in pixels
    int src_pitch = 0, src_w = 0, src_h = 0;
    uint8_t *dst = nullptr;  // the destination rectangle's first pixel
    int dst_pitch = 0, dst_w = 0, dst_h = 0;
    int flags = 0;
    uint32_t colorkey = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    const uint8_t *table = nullptr;  // the map's table, for indexed destinations
};

using Rule = std::function<void(const Job &)>;

// A blitter the library may choose, and the rule it must follow.
struct Member {
    HUX_BlitFunc func;
    std::string name;
    Rule rule;
};

// Every family member, the copy, the slow blitter and the generated rows.
const std::vector<Member> &Members();
// The member of a function, or nullptr.
const Member *FindMember(HUX_BlitFunc func);

// The rows of both blend tables, AVX2 first, without their terminators.
std::vector<HUX_BlitFuncEntry> BlendRows();
// The rule of generated row (source layout s, destination layout d, kind k).
void Generated(int s, int d, int k, const Job &job);
// The general blitter.
void Slow(const Job &job);
// The plain stretcher: raw pixels, nearest neighbour.
void Stretch(const Job &job);

// Raw pixel access in the machine's order.
uint32_t ReadRaw(const uint8_t *p, int bpp);
void WriteRaw(uint8_t *p, int bpp, uint32_t v);

}  // namespace blitref
