/* The event watcher of every renderer: window changes refit the logical
   size, and mouse and touch positions are rewritten in logical units. */
#include "HUX_internal.h"

#include "HUX_render_c.h"

namespace {

// A renderer without a window matches nothing; the first test keeps a NULL window from equalling a
// NULL lookup result.
bool IsRendererWindow(const HUX_Renderer *renderer, uint32_t windowid)
{
    return renderer->window && HUX_GetWindowFromID(windowid) == renderer->window;
}

/* The output changed size or display: new units per pixel, and a new fit or
   a viewport over the whole output, set while the window is the target. */
void OnOutputChanged(HUX_Renderer *renderer)
{
    // A texture target is set aside first and put back last, so that the fit and viewport below
    // apply to the window.
    HUX_Texture *saved_target = HUX_GetRenderTarget(renderer);
    if (saved_target) {
        HUX_SetRenderTarget(renderer, nullptr);
    }

    // dpi_scale changes only when the back-end reports a positive size, which also rules out
    // division by zero. A window 800 wide over an output of 1600 gives 0.5 window units per pixel.
    int output_w = 0, output_h = 0;
    if (renderer->GetOutputSize && renderer->GetOutputSize(renderer, &output_w, &output_h) == 0 && output_w > 0 &&
        output_h > 0) {
        int window_w = 0, window_h = 0;
        HUX_GetWindowSize(renderer->window, &window_w, &window_h);
        renderer->dpi_scale.x = (float)window_w / output_w;
        renderer->dpi_scale.y = (float)window_h / output_h;
    }

    if (renderer->logical_w) {
        UpdateLogicalSize(renderer, HUX_TRUE);
    } else {
        int w = 0, h = 0;
        if (renderer->GetOutputSize) {
            renderer->GetOutputSize(renderer, &w, &h);
        } else {
            HUX_GetWindowSize(renderer->window, &w, &h);
        }
        // The viewport must be stored before QueueCmdSetViewport, which is given nothing but the
        // renderer to read it from.
        renderer->viewport = HUX_DRect{0.0, 0.0, (double)w, (double)h};
        QueueCmdSetViewport(renderer);
        FlushRenderCommandsIfNotBatching(renderer);
    }

    if (saved_target) {
        HUX_SetRenderTarget(renderer, saved_target);
    }
}

void OnWindowEvent(HUX_Renderer *renderer, const HUX_WindowEvent &event)
{
    // The back-end sees each event of its window first, including kinds the switch ignores.
    if (renderer->WindowEvent) {
        renderer->WindowEvent(renderer, &event);
    }
    switch (event.event) {
    case HUX_WINDOWEVENT_SIZE_CHANGED:
    case HUX_WINDOWEVENT_DISPLAY_CHANGED: OnOutputChanged(renderer); break;
    case HUX_WINDOWEVENT_HIDDEN:
    case HUX_WINDOWEVENT_MINIMIZED: renderer->hidden = HUX_TRUE; break;
    // Hiding and minimizing set the same flag, so it clears only when neither holds: a window
    // shown while still minimized stays hidden, and the next case makes the opposite check.
    case HUX_WINDOWEVENT_SHOWN:
        if (!(HUX_GetWindowFlags(renderer->window) & HUX_WINDOW_MINIMIZED)) {
            renderer->hidden = HUX_FALSE;
        }
        break;
    case HUX_WINDOWEVENT_MAXIMIZED:
    case HUX_WINDOWEVENT_RESTORED:
        if (!(HUX_GetWindowFlags(renderer->window) & HUX_WINDOW_HIDDEN)) {
            renderer->hidden = HUX_FALSE;
        }
        break;
    default: break;
    }
}

/* A window position in logical units. */
void MapPosition(const HUX_Renderer *renderer, const HUX_DRect &viewport, const HUX_FPoint &scale, int32_t *x,
                 int32_t *y)
{
    *x -= (int)(renderer->dpi_scale.x * viewport.x);
    *y -= (int)(renderer->dpi_scale.y * viewport.y);
    *x = (int)(*x / (renderer->dpi_scale.x * scale.x));
    *y = (int)(*y / (renderer->dpi_scale.y * scale.y));
}

/* Relative motion in logical units; the fraction waits for the next event. */
int32_t MapRelative(int32_t rel, float combined_scale, float *remainder)
{
    // At a scale of 2, two motions of 3 give 1.5, reported as 1 with 0.5 kept, then 2.0, reported
    // as 2: together the full 3. Truncation toward zero treats negative motion alike.
    const float v = rel / combined_scale + *remainder;
    const float whole = HUX_truncf(v);
    *remainder = v - whole;
    return (int32_t)whole;
}

/* A touch coordinate across the viewport, in 0 to 1. */
float MapTouch(float v, double viewport_pos, double viewport_size, float physical_size)
{
    // With no size known the touch goes to the middle, and the divisions below are avoided.
    if (physical_size == 0.0f) {
        return 0.5f;
    }
    // The viewport becomes a fraction of the output, the unit of v. For a viewport 800 wide at 100
    // in an output of 1000, v = 0.3 gives (0.3 - 0.1) / 0.8 = 0.25, while touches in the borders
    // are pinned to 0 or 1.
    const float start = (float)(viewport_pos / physical_size);
    const float size = (float)(viewport_size / physical_size);
    if (v <= start) {
        return 0.0f;
    }
    if (v >= start + size) {
        return 1.0f;
    }
    return (v - start) / size;
}

void OnFingerEvent(HUX_Renderer *renderer, HUX_TouchFingerEvent *finger)
{
    float physical_w = 0.0f, physical_h = 0.0f;
    int w = 0, h = 0;
    // With neither GetOutputSize nor a window, both sizes stay 0 and MapTouch answers 0.5.
    if (renderer->GetOutputSize) {
        renderer->GetOutputSize(renderer, &w, &h);
        physical_w = (float)w;
        physical_h = (float)h;
    } else if (renderer->window) {
        HUX_GetWindowSize(renderer->window, &w, &h);
        physical_w = w * renderer->dpi_scale.x;
        physical_h = h * renderer->dpi_scale.y;
    }

    int logical_w, logical_h;
    HUX_DRect viewport;
    HUX_FPoint scale;
    GetWindowViewportValues(renderer, &logical_w, &logical_h, &viewport, &scale);
    finger->x = MapTouch(finger->x, viewport.x, viewport.w, physical_w);
    finger->y = MapTouch(finger->y, viewport.y, viewport.h, physical_h);
}

}  // namespace

// userdata must be the renderer. The event is rewritten in place, so whoever reads it afterwards
// gets the mapped values.
int HUX_RendererEventWatch(void *userdata, HUX_Event *event)
{
    HUX_Renderer *renderer = (HUX_Renderer *)userdata;
    int logical_w, logical_h;
    HUX_DRect viewport;
    HUX_FPoint scale;

    switch (event->type) {
    case HUX_WINDOWEVENT:
        if (IsRendererWindow(renderer, event->window.windowid)) {
            OnWindowEvent(renderer, event->window);
        }
        break;
    case HUX_MOUSEMOTION:
        if (!IsRendererWindow(renderer, event->mousemotion.windowid)) {
            break;
        }
        GetWindowViewportValues(renderer, &logical_w, &logical_h, &viewport, &scale);
        if (!logical_w) {
            break;
        }
        // The viewport offset, in output pixels, is first brought to window units. With dpi_scale
        // 0.5, viewport.x 200 and scale 4, x = 300 becomes 300 - 100 = 200, then 200 / 2 = 100.
        MapPosition(renderer, viewport, scale, &event->mousemotion.x, &event->mousemotion.y);
        if (renderer->relative_scaling) {
            if (event->mousemotion.xrel != 0) {
                // The renderer's xrel and yrel carry the leftover fraction of each axis from one
                // event to the next.
                event->mousemotion.xrel =
                    MapRelative(event->mousemotion.xrel, renderer->dpi_scale.x * scale.x, &renderer->xrel);
            }
            if (event->mousemotion.yrel != 0) {
                event->mousemotion.yrel =
                    MapRelative(event->mousemotion.yrel, renderer->dpi_scale.y * scale.y, &renderer->yrel);
            }
        }
        break;
    case HUX_MOUSEBUTTONDOWN:
    case HUX_MOUSEBUTTONUP:
        if (!IsRendererWindow(renderer, event->mousebutton.windowid)) {
            break;
        }
        GetWindowViewportValues(renderer, &logical_w, &logical_h, &viewport, &scale);
        if (logical_w) {
            MapPosition(renderer, viewport, scale, &event->mousebutton.x, &event->mousebutton.y);
        }
        break;
    case HUX_FINGERDOWN:
    case HUX_FINGERUP:
    case HUX_FINGERMOTION: OnFingerEvent(renderer, &event->touchfinger); break;
    default: break;
    }
    return 0;
}
