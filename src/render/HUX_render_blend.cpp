/* Blend modes: the short codes, their mode words and the custom words. */
#include "HUX_internal.h"

#include "HUX_render_c.h"

namespace {

/* A mode word from its six fields. */
constexpr HUX_BlendMode ComposeWord(int srcColor, int dstColor, int colorOp, int srcAlpha, int dstAlpha, int alphaOp)
{
    // Each field takes four bits: colour operation at bit 0, source colour at 4, destination
    // colour at 8, and the alpha three in the same order from bit 16. Nothing is masked, so a
    // value above 15 would spill into its neighbour. The blend row below gives 0x06210651.
    return (HUX_BlendMode)((uint32_t)colorOp | (uint32_t)srcColor << 4 | (uint32_t)dstColor << 8 |
                           (uint32_t)alphaOp << 16 | (uint32_t)srcAlpha << 20 | (uint32_t)dstAlpha << 24);
}

// Both conversions and IsSupportedBlendMode search this table, so a new row takes effect in all
// three, and its mode then counts as supported by every renderer.
constexpr struct {
    HUX_BlendMode code;
    HUX_BlendMode word;
} BUILT_IN_MODES[] = {
    {HUX_BLENDMODE_NONE,
     ComposeWord(HUX_BLENDFACTOR_ONE, HUX_BLENDFACTOR_ZERO, HUX_BLENDOPERATION_ADD, HUX_BLENDFACTOR_ONE,
                 HUX_BLENDFACTOR_ZERO, HUX_BLENDOPERATION_ADD)},
    {HUX_BLENDMODE_BLEND,
     ComposeWord(HUX_BLENDFACTOR_SRC_ALPHA, HUX_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, HUX_BLENDOPERATION_ADD,
                 HUX_BLENDFACTOR_ONE, HUX_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, HUX_BLENDOPERATION_ADD)},
    {HUX_BLENDMODE_ADD,
     ComposeWord(HUX_BLENDFACTOR_SRC_ALPHA, HUX_BLENDFACTOR_ONE, HUX_BLENDOPERATION_ADD, HUX_BLENDFACTOR_ZERO,
                 HUX_BLENDFACTOR_ONE, HUX_BLENDOPERATION_ADD)},
    {HUX_BLENDMODE_MOD,
     ComposeWord(HUX_BLENDFACTOR_ZERO, HUX_BLENDFACTOR_SRC_COLOR, HUX_BLENDOPERATION_ADD, HUX_BLENDFACTOR_ZERO,
                 HUX_BLENDFACTOR_ONE, HUX_BLENDOPERATION_ADD)},
    {HUX_BLENDMODE_MUL,
     ComposeWord(HUX_BLENDFACTOR_DST_COLOR, HUX_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, HUX_BLENDOPERATION_ADD,
                 HUX_BLENDFACTOR_DST_ALPHA, HUX_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, HUX_BLENDOPERATION_ADD)},
};
// The checks go by index, so reordering the rows or changing a factor's value stops the build.
static_assert(BUILT_IN_MODES[0].word == 0x01210121 && BUILT_IN_MODES[1].word == 0x06210651 &&
                  BUILT_IN_MODES[2].word == 0x02110251 && BUILT_IN_MODES[3].word == 0x02110311 &&
                  BUILT_IN_MODES[4].word == 0x06910671,
              "built-in mode words");

}  // namespace

// Matches on the word alone; a short code or a custom word that is not in the table comes back
// unchanged.
HUX_BlendMode HUX_GetShortBlendMode(HUX_BlendMode blendMode)
{
    for (const auto &mode : BUILT_IN_MODES) {
        if (mode.word == blendMode) {
            return mode.code;
        }
    }
    return blendMode;
}

// The reverse lookup, which lets a custom word through as it is.
HUX_BlendMode HUX_GetLongBlendMode(HUX_BlendMode blendMode)
{
    for (const auto &mode : BUILT_IN_MODES) {
        if (mode.code == blendMode) {
            return mode.word;
        }
    }
    return blendMode;
}

HUX_BlendMode HUX_ComposeCustomBlendMode(HUX_BlendFactor srcColorFactor, HUX_BlendFactor dstColorFactor,
                                         HUX_BlendOperation colorOperation, HUX_BlendFactor srcAlphaFactor,
                                         HUX_BlendFactor dstAlphaFactor, HUX_BlendOperation alphaOperation)
{
    // Shortening makes a composed built-in mode equal to its code. One, zero, add for both colour
    // and alpha gives 0x01210121 and so returns HUX_BLENDMODE_NONE.
    return HUX_GetShortBlendMode(
        ComposeWord(srcColorFactor, dstColorFactor, colorOperation, srcAlphaFactor, dstAlphaFactor, alphaOperation));
}

namespace {

int Field(HUX_BlendMode blendMode, int shift)
{
    // Expanding first lets the getters below accept codes and words alike. For HUX_BLENDMODE_BLEND
    // and shift 4, 0x06210651 yields 5, the source colour factor.
    return (int)(((uint32_t)HUX_GetLongBlendMode(blendMode) >> shift) & 0xF);
}

}  // namespace

HUX_BlendOperation HUX_GetBlendModeColorOperation(HUX_BlendMode blendMode)
{
    return Field(blendMode, 0);
}

HUX_BlendFactor HUX_GetBlendModeSrcColorFactor(HUX_BlendMode blendMode)
{
    return Field(blendMode, 4);
}

HUX_BlendFactor HUX_GetBlendModeDstColorFactor(HUX_BlendMode blendMode)
{
    return Field(blendMode, 8);
}

// The alpha getters use the colour shifts plus 16.
HUX_BlendOperation HUX_GetBlendModeAlphaOperation(HUX_BlendMode blendMode)
{
    return Field(blendMode, 16);
}

HUX_BlendFactor HUX_GetBlendModeSrcAlphaFactor(HUX_BlendMode blendMode)
{
    return Field(blendMode, 20);
}

HUX_BlendFactor HUX_GetBlendModeDstAlphaFactor(HUX_BlendMode blendMode)
{
    return Field(blendMode, 24);
}

bool IsSupportedBlendMode(HUX_Renderer *renderer, HUX_BlendMode blendMode)
{
    // Only codes are compared here, so a built-in mode given as its long word goes to the
    // back-end's callback instead. Without that callback the answer for such a mode is false.
    for (const auto &mode : BUILT_IN_MODES) {
        if (mode.code == blendMode) {
            return true;
        }
    }
    return renderer->SupportsBlendMode && renderer->SupportsBlendMode(renderer, blendMode);
}
