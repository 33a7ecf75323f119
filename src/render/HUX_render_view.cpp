/* Logical size and its fit into the output, viewport, clip rectangle and
   scale, and the conversions between window and logical coordinates. */
#include "HUX_internal.h"

#include "HUX_render_c.h"
#include "HUX_scoped.h"

namespace {

/* The viewport and clip rectangle are kept in output pixels. */
HUX_DRect ScaledRect(const HUX_Rect &rect, const HUX_FPoint &scale)
{
    // Fractions are kept: a width of 3 at scale 1.5 is stored as 4.5, and UnscaledRect gets 3 back
    // from it. Rounding here would lose that.
    return HUX_DRect{rect.x * (double)scale.x, rect.y * (double)scale.y, rect.w * (double)scale.x,
                     rect.h * (double)scale.y};
}

HUX_Rect UnscaledRect(const HUX_DRect &rect, const HUX_FPoint &scale)
{
    // Floor and not a plain cast, so that negative positions round the same way as positive ones:
    // -1 output pixel at scale 2 is -0.5 and becomes -1, where a cast would give 0.
    return HUX_Rect{(int)HUX_floor(rect.x / scale.x), (int)HUX_floor(rect.y / scale.y),
                    (int)HUX_floor(rect.w / scale.x), (int)HUX_floor(rect.h / scale.y)};
}

bool OverscanWanted(void)
{
    const char *hint = HUX_GetHint("HUX_RENDER_LOGICAL_SIZE_MODE");
    // Without a hint the answer is false, which means bars and no cropping. Only the first
    // character is compared with '1', while the word must match in full, in either case.
    return hint && (*hint == '1' || HUX_strcasecmp(hint, "overscan") == 0);
}

/* The logical extent at this scale, centred in the output's (a negative
   offset when it is larger). */
void CenterAlong(int logical, float scale, int output, int *offset, int *size)
{
    *size = (int)HUX_floor(logical * scale);
    *offset = (output - *size) / 2;
}

}  // namespace

int UpdateLogicalSize(HUX_Renderer *renderer, HUX_bool flush)
{
    const int logical_w = renderer->logical_w, logical_h = renderer->logical_h;
    // With no logical size set, the viewport and scale stay as the application left them.
    if (!logical_w || !logical_h) {
        return 0;
    }
    int w = 1, h = 1;
    if (HUX_GetRendererOutputSize(renderer, &w, &h) < 0) {
        return -1;
    }
    const bool overscan = OverscanWanted();
    const float want_aspect = (float)logical_w / logical_h;
    const float real_aspect = (float)w / h;

    // The viewport worked out below is already in output pixels, yet it goes through ScaledRect.
    // The scale must be 1 until then, or the viewport would be multiplied by the old scale.
    HUX_RenderSetScale(renderer, 1.0f, 1.0f);

    float scale = 1.0f;
    HUX_Rect viewport = {0, 0, w, h};
    if (renderer->integer_scale) {
        // Integer division drops the fraction. For 320x240 in an output of 1000x700 the height
        // limits: 700 / 240 gives 2, so the viewport is 640x480 at 180, 110.
        scale = (float)(want_aspect > real_aspect ? w / logical_w : h / logical_h);
        // An output smaller than the logical size divides to 0. At the least scale of 1 the area
        // overhangs instead: 320 in an output of 200 starts at -60.
        if (scale < 1.0f) {
            scale = 1.0f;
        }
        CenterAlong(logical_w, scale, w, &viewport.x, &viewport.w);
        CenterAlong(logical_h, scale, h, &viewport.y, &viewport.h);
    } else if (HUX_fabs(want_aspect - real_aspect) < 0.0001) {
        // The aspects count as equal within a small tolerance, as float division seldom gives
        // exact matches. The viewport then covers the whole output.
        scale = (float)w / logical_w;
        HUX_GetRendererOutputSize(renderer, &viewport.w, &viewport.h);
    } else if ((want_aspect > real_aspect) == overscan) {
        /* Over the whole height: the wider logical area cropped, or the
           taller one with bars at the sides. */
        scale = (float)h / logical_h;
        // With overscan, 1600x900 in an output of 800x600 gets scale 0.667, a width of 1066 and an
        // offset of -133, so both sides are cut off.
        CenterAlong(logical_w, scale, w, &viewport.x, &viewport.w);
    } else {
        // Over the whole width: without overscan, 1600x900 in 800x600 gets scale 0.5 and a height
        // of 450, with bars of 75 above and below. With overscan a taller logical area comes here
        // and is cropped.
        scale = (float)w / logical_w;
        CenterAlong(logical_h, scale, h, &viewport.y, &viewport.h);
    }

    renderer->viewport = ScaledRect(viewport, renderer->scale);
    QueueCmdSetViewport(renderer);
    if (flush) {
        FlushRenderCommandsIfNotBatching(renderer);
    }
    // Set last, once the viewport has been stored unscaled.
    HUX_RenderSetScale(renderer, scale, scale);
    return 0;
}

int HUX_RenderSetLogicalSize(HUX_Renderer *renderer, int w, int h)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    // Either value being 0 switches the logical size off. Both fields are cleared, and the
    // viewport returns to the whole output at scale 1.
    if (!w || !h) {
        renderer->logical_w = 0;
        renderer->logical_h = 0;
        HUX_RenderSetViewport(renderer, nullptr);
        HUX_RenderSetScale(renderer, 1.0f, 1.0f);
        return 0;
    }
    renderer->logical_w = w;
    renderer->logical_h = h;
    return UpdateLogicalSize(renderer, HUX_TRUE);
}

void HUX_RenderGetLogicalSize(HUX_Renderer *renderer, int *w, int *h)
{
    CHECK_RENDERER_MAGIC(renderer, );
    if (w) {
        *w = renderer->logical_w;
    }
    if (h) {
        *h = renderer->logical_h;
    }
}

int HUX_RenderSetIntegerScale(HUX_Renderer *renderer, HUX_bool enable)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    renderer->integer_scale = enable;
    // Without a logical size this returns at once, and the flag takes effect when one is set.
    return UpdateLogicalSize(renderer, HUX_TRUE);
}

HUX_bool HUX_RenderGetIntegerScale(HUX_Renderer *renderer)
{
    CHECK_RENDERER_MAGIC(renderer, HUX_FALSE);
    return renderer->integer_scale;
}

int HUX_RenderSetViewport(HUX_Renderer *renderer, const HUX_Rect *rect)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    if (rect) {
        // The scale is applied now and not at drawing time, so a later HUX_RenderSetScale leaves
        // the stored viewport where it is.
        renderer->viewport = ScaledRect(*rect, renderer->scale);
    } else {
        int w = 0, h = 0;
        // If the size cannot be read, the old viewport stays and nothing is queued.
        if (HUX_GetRendererOutputSize(renderer, &w, &h) < 0) {
            return -1;
        }
        renderer->viewport = HUX_DRect{0.0, 0.0, (double)w, (double)h};
    }
    const int retval = QueueCmdSetViewport(renderer);
    return FinishDrawing(renderer, retval);
}

// Divides by the current scale, so after a change of scale the same viewport is reported with
// other numbers.
void HUX_RenderGetViewport(HUX_Renderer *renderer, HUX_Rect *rect)
{
    CHECK_RENDERER_MAGIC(renderer, );
    if (rect) {
        *rect = UnscaledRect(renderer->viewport, renderer->scale);
    }
}

int HUX_RenderSetClipRect(HUX_Renderer *renderer, const HUX_Rect *rect)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    if (rect) {
        renderer->clipping_enabled = HUX_TRUE;
        renderer->clip_rect = ScaledRect(*rect, renderer->scale);
    } else {
        // The flag, not the zero rectangle, is what turns clipping off; an empty rect passed by
        // the caller leaves it on.
        renderer->clipping_enabled = HUX_FALSE;
        renderer->clip_rect = HUX_DRect{0.0, 0.0, 0.0, 0.0};
    }
    const int retval = QueueCmdSetClipRect(renderer);
    return FinishDrawing(renderer, retval);
}

void HUX_RenderGetClipRect(HUX_Renderer *renderer, HUX_Rect *rect)
{
    CHECK_RENDERER_MAGIC(renderer, );
    if (rect) {
        *rect = UnscaledRect(renderer->clip_rect, renderer->scale);
    }
}

HUX_bool HUX_RenderIsClipEnabled(HUX_Renderer *renderer)
{
    CHECK_RENDERER_MAGIC(renderer, HUX_FALSE);
    return renderer->clipping_enabled;
}

int HUX_RenderSetScale(HUX_Renderer *renderer, float scaleX, float scaleY)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    // Nothing is queued and neither stored rectangle is recalculated. To keep a viewport or clip
    // rectangle at the same logical place, set it again after the scale.
    renderer->scale.x = scaleX;
    renderer->scale.y = scaleY;
    return 0;
}

void HUX_RenderGetScale(HUX_Renderer *renderer, float *scaleX, float *scaleY)
{
    CHECK_RENDERER_MAGIC(renderer, );
    if (scaleX) {
        *scaleX = renderer->scale.x;
    }
    if (scaleY) {
        *scaleY = renderer->scale.y;
    }
}

// The size is in logical units with its fraction kept: 101 output pixels at scale 2 give 50.5,
// where HUX_RenderGetViewport gives 50.
void RenderGetViewportSize(HUX_Renderer *renderer, HUX_FRect *rect)
{
    rect->x = 0.0f;
    rect->y = 0.0f;
    rect->w = (float)(renderer->viewport.w / renderer->scale.x);
    rect->h = (float)(renderer->viewport.h / renderer->scale.y);
}

void HUX_RenderWindowToLogical(HUX_Renderer *renderer, int windowX, int windowY, float *logicalX, float *logicalY)
{
    CHECK_RENDERER_MAGIC(renderer, );
    // Window units become output pixels first, because the viewport's origin is stored in those.
    // Window x 200 at a dpi_scale of 0.5 is pixel 400; with the viewport at 100 and scale 2 the
    // logical x is 150.
    const float physical_x = windowX / renderer->dpi_scale.x;
    const float physical_y = windowY / renderer->dpi_scale.y;
    if (logicalX) {
        *logicalX = (float)((physical_x - renderer->viewport.x) / renderer->scale.x);
    }
    if (logicalY) {
        *logicalY = (float)((physical_y - renderer->viewport.y) / renderer->scale.y);
    }
}

void HUX_RenderLogicalToWindow(HUX_Renderer *renderer, float logicalX, float logicalY, int *windowX, int *windowY)
{
    CHECK_RENDERER_MAGIC(renderer, );
    // The steps of HUX_RenderWindowToLogical in reverse: 150 * 2 + 100 is pixel 400, and times 0.5
    // it is window x 200. The final cast drops any fraction, so a round trip can differ by a unit.
    const float physical_x = (float)(logicalX * renderer->scale.x + renderer->viewport.x);
    const float physical_y = (float)(logicalY * renderer->scale.y + renderer->viewport.y);
    if (windowX) {
        *windowX = (int)(physical_x * renderer->dpi_scale.x);
    }
    if (windowY) {
        *windowY = (int)(physical_y * renderer->dpi_scale.y);
    }
}

void GetWindowViewportValues(HUX_Renderer *renderer, int *logical_w, int *logical_h, HUX_DRect *viewport,
                             HUX_FPoint *scale)
{
    // Held over all the reads, so that the target and the values chosen by it belong together.
    // This relies on code that switches targets taking the same lock.
    const hux::MutexLock lock(renderer->target_mutex);
    // While a texture is the target, the plain fields describe that texture and the window's
    // values are in the backups.
    const bool targeted = renderer->target != nullptr;
    *logical_w = targeted ? renderer->logical_w_backup : renderer->logical_w;
    *logical_h = targeted ? renderer->logical_h_backup : renderer->logical_h;
    *viewport = targeted ? renderer->viewport_backup : renderer->viewport;
    *scale = targeted ? renderer->scale_backup : renderer->scale;
}
