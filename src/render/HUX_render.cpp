/* Renderers: creation (which this build cannot do), the finishing steps of
   a renderer a back-end made, output size, present and vsync, and
   destruction. */
#include "HUX_internal.h"

#include "HUX_render_c.h"

// Takes a renderer from the point where a back-end has filled it in to its destruction; the calls
// that would create one fail in this build. HUX_FinishRenderer makes the renderer valid by setting
// its magic pointer, ties it to its window and starts the event watch, and HUX_DestroyRenderer
// undoes those steps. Calls such as HUX_RenderPresent check the magic, flush the command queue and
// only then turn to the back-end's callbacks. Presenting may also wait, when vsync has to be
// simulated.
char renderer_magic;
// IsValidTexture compares a texture's magic pointer with the address of this byte, so the address
// is the mark, not the value.
char texture_magic;

namespace {

constexpr const char *NOT_BUILT = "HUX not built with rendering support";

}  // namespace

int HUX_GetNumRenderDrivers(void)
{
    return 0;
}

int HUX_GetRenderDriverInfo(int, HUX_RendererInfo *)
{
    return HUX_SetError("%s", NOT_BUILT);
}

HUX_Renderer *HUX_CreateRenderer(HUX_Window *, int, uint32_t)
{
    HUX_SetError("%s", NOT_BUILT);
    return nullptr;
}

HUX_Renderer *HUX_CreateSoftwareRenderer(HUX_Surface *)
{
    HUX_SetError("%s", NOT_BUILT);
    return nullptr;
}

// Both out pointers are checked before a window is opened. If only the renderer fails, the result
// is -1 with *renderer null, while *window still holds the open window.
int HUX_CreateWindowAndRenderer(int width, int height, uint32_t window_flags, HUX_Window **window,
                                HUX_Renderer **renderer)
{
    if (!window) {
        return HUX_InvalidParamError("window");
    }
    if (!renderer) {
        return HUX_InvalidParamError("renderer");
    }
    *window = HUX_CreateWindow(nullptr, HUX_WINDOWPOS_UNDEFINED, HUX_WINDOWPOS_UNDEFINED, width, height, window_flags);
    if (!*window) {
        *renderer = nullptr;
        return -1;
    }
    *renderer = HUX_CreateRenderer(*window, -1, 0);
    return *renderer ? 0 : -1;
}

// The renderer is found through the record that SetUpWindowValues stores in the window and
// HUX_DestroyRenderer clears.
HUX_Renderer *HUX_GetRenderer(HUX_Window *window)
{
    return (HUX_Renderer *)HUX_GetWindowData(window, HUX_WINDOWRENDERDATA);
}

HUX_Window *HUX_RenderGetWindow(HUX_Renderer *renderer)
{
    CHECK_RENDERER_MAGIC(renderer, nullptr);
    return renderer->window;
}

int HUX_GetRendererInfo(HUX_Renderer *renderer, HUX_RendererInfo *info)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    if (!info) {
        return HUX_InvalidParamError("info");
    }
    *info = renderer->info;
    return 0;
}

int HUX_GetRendererOutputSize(HUX_Renderer *renderer, int *w, int *h)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    // A target texture takes the place of the window, so its size is the answer while it is set.
    if (renderer->target) {
        return HUX_QueryTexture(renderer->target, nullptr, nullptr, w, h);
    }
    if (renderer->GetOutputSize) {
        /* The back-end always gets somewhere to write. */
        int out_w = 0, out_h = 0;
        const int result = renderer->GetOutputSize(renderer, &out_w, &out_h);
        // Either pointer may be null when the caller wants one dimension only.
        if (w) {
            *w = out_w;
        }
        if (h) {
            *h = out_h;
        }
        return result;
    }
    if (renderer->window) {
        HUX_GetWindowSize(renderer->window, w, h);
        return 0;
    }
    HUX_assert(0 && "This should never happen");
    return HUX_SetError("Renderer doesn't support querying output size");
}

namespace {

/* Scale 1, the viewport over the output and the window's units per output
   pixel; the window keeps a record of its renderer. */
int SetUpWindowValues(HUX_Renderer *renderer)
{
    renderer->scale.x = renderer->scale.y = 1.0f;
    renderer->dpi_scale.x = renderer->dpi_scale.y = 1.0f;
    int output_w = 0, output_h = 0;
    if (HUX_GetRendererOutputSize(renderer, &output_w, &output_h) < 0) {
        return -1;
    }
    renderer->viewport = HUX_DRect{0.0, 0.0, (double)output_w, (double)output_h};
    if (!renderer->window) {
        return 0;
    }
    int window_w = 0, window_h = 0;
    HUX_GetWindowSize(renderer->window, &window_w, &window_h);
    // With a zero size the scale stays 1, which also avoids a division by zero. A window of
    // 800x600 units with an output of 1600x1200 pixels gives 0.5 on both axes.
    if (output_w > 0 && output_h > 0 && window_w > 0 && window_h > 0) {
        renderer->dpi_scale.x = (float)window_w / output_w;
        renderer->dpi_scale.y = (float)window_h / output_h;
    }
    HUX_SetWindowData(renderer->window, HUX_WINDOWRENDERDATA, renderer);
    // Reading the record back shows whether it was stored; without it HUX_GetRenderer could not
    // find this renderer.
    return HUX_GetWindowData(renderer->window, HUX_WINDOWRENDERDATA) == renderer ? 0 : -1;
}

}  // namespace

int HUX_FinishRenderer(HUX_Renderer *renderer)
{
    renderer->target_mutex = HUX_CreateMutex();
    if (!renderer->target_mutex) {
        return -1;
    }
    // The magic must be set before SetUpWindowValues, because HUX_GetRendererOutputSize rejects a
    // renderer without it. On failure it is cleared again and the mutex is destroyed.
    renderer->magic = &renderer_magic;
    if (SetUpWindowValues(renderer) < 0) {
        renderer->magic = nullptr;
        HUX_DestroyMutex(renderer->target_mutex);
        renderer->target_mutex = nullptr;
        return -1;
    }
    // Registered last, so the failure paths above have no watch to remove.
    HUX_AddEventWatch(HUX_RendererEventWatch, renderer);
    return 0;
}

void HUX_RenderSimulateVSync(HUX_Renderer *renderer)
{
    const uint32_t interval = renderer->simulate_vsync_interval;
    if (!interval) {
        return;
    }
    uint32_t now = HUX_GetTicks();
    // Unsigned subtraction keeps the difference right when the tick counter wraps round.
    uint32_t elapsed = now - renderer->last_present;
    if (elapsed < interval) {
        HUX_Delay(interval - elapsed);
        now = HUX_GetTicks();
    }
    // With an interval of 16, a last present at 1000 and now at 1040, nothing is delayed and
    // elapsed is 40. The record then moves by 16 * (40 / 16) = 32 to 1032, so the next frame is
    // due at 1048.
    elapsed = now - renderer->last_present;
    if (!renderer->last_present || elapsed > 1000) {
        /* A pause of more than a second starts the rhythm afresh. */
        renderer->last_present = now;
    } else {
        /* Whole frames, so that a late frame does not shift the rhythm. */
        renderer->last_present += interval * (elapsed / interval);
    }
}

void HUX_RenderPresent(HUX_Renderer *renderer)
{
    CHECK_RENDERER_MAGIC(renderer, );
    FlushRenderCommands(renderer);
    const int result = renderer->RenderPresent(renderer);
    // A failed present is paced too if vsync was asked for, so a drawing loop does not run
    // unchecked.
    if (renderer->simulate_vsync || (result < 0 && renderer->wanted_vsync)) {
        HUX_RenderSimulateVSync(renderer);
    }
}

int HUX_RenderSetVSync(HUX_Renderer *renderer, int vsync)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    if (vsync != 0 && vsync != 1) {
        return HUX_Unsupported();
    }
    renderer->wanted_vsync = vsync ? HUX_TRUE : HUX_FALSE;
    // A back-end that lacks the callback or refuses the setting is no error: vsync is then
    // simulated if it was switched on, and the call still returns 0.
    if (renderer->SetVSync && renderer->SetVSync(renderer, vsync) >= 0) {
        renderer->simulate_vsync = HUX_FALSE;
    } else {
        renderer->simulate_vsync = vsync ? HUX_TRUE : HUX_FALSE;
    }
    return 0;
}

void HUX_DestroyRenderer(HUX_Renderer *renderer)
{
    CHECK_RENDERER_MAGIC(renderer, );
    HUX_DelEventWatch(HUX_RendererEventWatch, renderer);
    DiscardRenderCommands(renderer);
    // Each pass relies on HUX_DestroyTexture to unlink the head of the list; the assertion catches
    // a head that did not change, which would loop forever.
    while (renderer->textures) {
        HUX_Texture *tex = renderer->textures;
        HUX_DestroyTexture(renderer->textures);
        HUX_assert(tex != renderer->textures);
    }
    /* Resetting a target texture on the way queues state again. */
    DiscardRenderCommands(renderer);
    if (renderer->window) {
        HUX_SetWindowData(renderer->window, HUX_WINDOWRENDERDATA, nullptr);
    }
    renderer->magic = nullptr;
    HUX_DestroyMutex(renderer->target_mutex);
    renderer->target_mutex = nullptr;
    // The back-end's callback comes last, as nothing here reads the renderer after it.
    renderer->DestroyRenderer(renderer);
}

namespace {

/* A platform handle of the back-end, with the queue flushed first. */
void *GetPlatformHandle(HUX_Renderer *renderer, void *(*get)(HUX_Renderer *))
{
    if (!get) {
        return nullptr;
    }
    FlushRenderCommands(renderer);
    return get(renderer);
}

}  // namespace

void *HUX_RenderGetMetalLayer(HUX_Renderer *renderer)
{
    // The check must come first, since the next line already reads a callback out of the renderer.
    CHECK_RENDERER_MAGIC(renderer, nullptr);
    return GetPlatformHandle(renderer, renderer->GetMetalLayer);
}

void *HUX_RenderGetMetalCommandEncoder(HUX_Renderer *renderer)
{
    CHECK_RENDERER_MAGIC(renderer, nullptr);
    return GetPlatformHandle(renderer, renderer->GetMetalCommandEncoder);
}
