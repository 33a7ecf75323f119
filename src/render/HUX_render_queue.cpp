/* The command queue: command records and their pool, the vertex buffer,
   flushes, state and draw commands; the draw colour and blend mode,
   clearing and reading pixels back. */
#include "HUX_internal.h"

#include "HUX_render_c.h"

#include "HUX_scoped.h"

namespace {

// Turns drawing calls into a linked list of command records that the back-end runs in one go at a
// flush, with their vertices gathered in one growing buffer. A record is appended at the tail and
// filled in, and for most kinds a back-end hook then encodes its data. Colour, viewport and clip
// records go in ahead of the draws that need them, and are left out when the queue already holds
// them. A flush returns the records to a pool, empties the buffer and forgets which state was
// queued, so the next draw queues its state afresh.
HUX_RenderCommand *AllocateRenderCommand(HUX_Renderer *renderer)
{
    HUX_RenderCommand *cmd = renderer->render_commands_pool;
    // A pooled record keeps the contents of its last use apart from the link, so the caller has to
    // set the command and every field the back-end will read.
    if (cmd) {
        renderer->render_commands_pool = cmd->next;
        cmd->next = nullptr;
    } else {
        cmd = hux::HeapObject<HUX_RenderCommand>();
        if (!cmd) {
            return nullptr;
        }
    }
    // Head and tail are either both null or both set. The record is part of the queue from here
    // on, before its caller has filled it in.
    if (renderer->render_commands_tail) {
        renderer->render_commands_tail->next = cmd;
    } else {
        renderer->render_commands = cmd;
    }
    renderer->render_commands_tail = cmd;
    return cmd;
}

}  // namespace

// Reserves numbytes in the shared vertex buffer and returns where to write them, or null when
// memory runs out. A later call may move the buffer, so the pointer holds only until then; the
// offset stays good until the flush.
void *HUX_AllocateRenderVertices(HUX_Renderer *renderer, size_t numbytes, size_t alignment, size_t *offset)
{
    const size_t used = renderer->vertex_data_used;
    // Padding up to the next multiple of alignment, which has to be a power of two for the mask to
    // work, or 0 for none. With used 10 and alignment 4, the remainder is 2, the padding 2 and the
    // offset 12.
    const size_t aligner = (alignment && (used & (alignment - 1))) ? alignment - (used & (alignment - 1)) : 0;
    if (numbytes > SIZE_MAX - used - alignment) {
        HUX_OutOfMemory();
        return nullptr;
    }
    // Counts the whole alignment instead of the actual padding, so this is an upper bound on what
    // gets used.
    const size_t needed = used + numbytes + alignment;

    if (renderer->vertex_data_allocation < needed) {
        size_t newsize = renderer->vertex_data_allocation ? renderer->vertex_data_allocation : 1024;
        // Doubles at least once, so the first allocation is 2048 bytes even for a small request.
        // The check before each doubling keeps the size from wrapping.
        do {
            if (newsize > SIZE_MAX / 2) {
                HUX_OutOfMemory();
                return nullptr;
            }
            newsize *= 2;
        } while (newsize < needed);
        // The result goes into a local first: if the call fails, the old buffer and the vertices
        // already in it still belong to the renderer.
        void *data = HUX_realloc(renderer->vertex_data, newsize);
        if (!data) {
            HUX_OutOfMemory();
            return nullptr;
        }
        renderer->vertex_data = data;
        renderer->vertex_data_allocation = newsize;
    }

    if (offset) {
        *offset = used + aligner;
    }
    renderer->vertex_data_used += aligner + numbytes;
    return (uint8_t *)renderer->vertex_data + used + aligner;
}

namespace {

/* Called before every run, for tracing. */
void DebugLogRenderCommands(const HUX_RenderCommand *) { }

}  // namespace

// Runs all that is queued and leaves the queue empty, even when the back-end reports a failure,
// which is passed on to the caller. An empty queue returns 0 and leaves the generation as it is.
int FlushRenderCommands(HUX_Renderer *renderer)
{
    HUX_assert((renderer->render_commands == nullptr) == (renderer->render_commands_tail == nullptr));
    if (!renderer->render_commands) {
        HUX_assert(renderer->vertex_data_used == 0);
        return 0;
    }
    DebugLogRenderCommands(renderer->render_commands);
    const int retval = renderer->RunCommandQueue(renderer, renderer->render_commands, renderer->vertex_data,
                                                 renderer->vertex_data_used);

    /* The commands go back to the pool, whatever the run said. */
    renderer->render_commands_tail->next = renderer->render_commands_pool;
    // The whole list is spliced in front of the pool through its tail, so no record is visited or
    // freed.
    renderer->render_commands_pool = renderer->render_commands;
    renderer->render_commands = nullptr;
    renderer->render_commands_tail = nullptr;
    // Only the fill level is reset; the allocation is kept for the next batch.
    renderer->vertex_data_used = 0;
    // Textures marked with the old number stop matching, which tells
    // FlushRenderCommandsIfTextureNeeded that no queued command uses them.
    renderer->render_command_generation++;
    // The remembered values count only for the batch they were queued in. Without these resets the
    // next batch would start without its colour, viewport and clip commands.
    renderer->color_queued = HUX_FALSE;
    renderer->viewport_queued = HUX_FALSE;
    renderer->cliprect_queued = HUX_FALSE;
    return retval;
}

// Call before changing or freeing a texture. It flushes only if the texture was last used in the
// current generation: with the renderer at 7, a texture marked 7 forces a flush and one marked 6
// does not.
int FlushRenderCommandsIfTextureNeeded(HUX_Texture *texture)
{
    HUX_Renderer *renderer = texture->renderer;
    if (texture->last_command_generation == renderer->render_command_generation) {
        return FlushRenderCommands(renderer);
    }
    return 0;
}

// With batching on, the commands stay queued and the result is 0; otherwise they run at once.
int FlushRenderCommandsIfNotBatching(HUX_Renderer *renderer)
{
    return renderer->batching ? 0 : FlushRenderCommands(renderer);
}

// Frees the queued and pooled records and the vertex buffer without running anything. Queued
// drawing is lost.
void DiscardRenderCommands(HUX_Renderer *renderer)
{
    // Joining the queue to the pool lets one loop free both lists.
    if (renderer->render_commands_tail) {
        renderer->render_commands_tail->next = renderer->render_commands_pool;
        renderer->render_commands_pool = renderer->render_commands;
    }
    for (HUX_RenderCommand *cmd = renderer->render_commands_pool; cmd;) {
        HUX_RenderCommand *next = cmd->next;
        HUX_free(cmd);
        cmd = next;
    }
    renderer->render_commands = nullptr;
    renderer->render_commands_tail = nullptr;
    renderer->render_commands_pool = nullptr;
    renderer->vertex_data_used = 0;
    renderer->vertex_data_allocation = 0;
    HUX_free(renderer->vertex_data);
    renderer->vertex_data = nullptr;
}

namespace {

// Rounds each member down on its own, towards minus infinity: an x of -0.5 becomes -1, where a
// plain cast would give 0.
HUX_Rect FloorRect(const HUX_DRect &rect)
{
    return HUX_Rect{(int)HUX_floor(rect.x), (int)HUX_floor(rect.y), (int)HUX_floor(rect.w), (int)HUX_floor(rect.h)};
}

// Compares bits, not values. 0.0 and -0.0 count as different, which costs no more than a repeated
// command.
bool SameRect(const HUX_DRect &a, const HUX_DRect &b)
{
    return HUX_memcmp(&a, &b, sizeof(a)) == 0;
}

/* A back-end that refused a command leaves it in the queue as a no-op. */
int Encoded(HUX_RenderCommand *cmd, int result)
{
    if (result < 0) {
        cmd->command = HUX_RENDERCMD_NO_OP;
    }
    return result;
}

}  // namespace

// Queues the renderer's viewport unless this batch already has the same one. Returns a negative
// value when no record can be had or the back-end refuses it.
int QueueCmdSetViewport(HUX_Renderer *renderer)
{
    if (renderer->viewport_queued && SameRect(renderer->viewport, renderer->last_queued_viewport)) {
        return 0;
    }
    HUX_RenderCommand *cmd = AllocateRenderCommand(renderer);
    if (!cmd) {
        return -1;
    }
    cmd->command = HUX_RENDERCMD_SET_VIEWPORT;
    cmd->data.viewport.first = 0;
    cmd->data.viewport.rect = FloorRect(renderer->viewport);
    const int retval = Encoded(cmd, renderer->QueueSetViewport(renderer, cmd));
    if (retval >= 0) {
        // Remembered only on success, so a refused viewport is tried again by the next draw. The
        // unrounded value is kept: going from 10.2 to 10.4 queues a new command although both
        // round down to 10.
        renderer->last_queued_viewport = renderer->viewport;
        renderer->viewport_queued = HUX_TRUE;
    }
    return retval;
}

// Works like the viewport, but the enabled flag is compared too, and no back-end hook is called,
// so the state can be remembered at once.
int QueueCmdSetClipRect(HUX_Renderer *renderer)
{
    if (renderer->cliprect_queued && renderer->clipping_enabled == renderer->last_queued_cliprect_enabled &&
        SameRect(renderer->clip_rect, renderer->last_queued_cliprect)) {
        return 0;
    }
    HUX_RenderCommand *cmd = AllocateRenderCommand(renderer);
    if (!cmd) {
        return -1;
    }
    cmd->command = HUX_RENDERCMD_SET_CLIP_RECT;
    cmd->data.cliprect.enabled = renderer->clipping_enabled;
    cmd->data.cliprect.rect = FloorRect(renderer->clip_rect);
    renderer->last_queued_cliprect = renderer->clip_rect;
    renderer->last_queued_cliprect_enabled = renderer->clipping_enabled;
    renderer->cliprect_queued = HUX_TRUE;
    return 0;
}

namespace {

// Gives one number to compare colours by, as alpha, red, green, blue from the top byte down: a
// 255, r 16, g 32, b 48 gives 0xFF102030. The casts come before the shifts because an int could
// not hold 255 shifted by 24.
uint32_t PackColor(const HUX_Color &c)
{
    return (uint32_t)c.a << 24 | (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b;
}

void SetColorCommand(HUX_RenderCommand *cmd, HUX_RenderCommandType kind, const HUX_Color &color)
{
    cmd->command = kind;
    cmd->data.color.first = 0;
    cmd->data.color.r = color.r;
    cmd->data.color.g = color.g;
    cmd->data.color.b = color.b;
    cmd->data.color.a = color.a;
}

}  // namespace

// Skips the command when the batch's last queued colour is the same. The colour is passed in
// because a textured draw uses the texture's colour, not the renderer's.
int QueueCmdSetDrawColor(HUX_Renderer *renderer, const HUX_Color *color)
{
    const uint32_t packed = PackColor(*color);
    if (renderer->color_queued && packed == renderer->last_queued_color) {
        return 0;
    }
    HUX_RenderCommand *cmd = AllocateRenderCommand(renderer);
    if (!cmd) {
        return -1;
    }
    SetColorCommand(cmd, HUX_RENDERCMD_SET_DRAW_COLOR, *color);
    const int retval = Encoded(cmd, renderer->QueueSetDrawColor(renderer, cmd));
    if (retval >= 0) {
        renderer->last_queued_color = packed;
        renderer->color_queued = HUX_TRUE;
    }
    return retval;
}

// The clear record carries its own colour, so it leaves the remembered draw colour alone and needs
// no colour command before it.
int QueueCmdClear(HUX_Renderer *renderer)
{
    HUX_RenderCommand *cmd = AllocateRenderCommand(renderer);
    if (!cmd) {
        return -1;
    }
    SetColorCommand(cmd, HUX_RENDERCMD_CLEAR, renderer->color);
    return 0;
}

namespace {

/* A draw command of the kind, after the colour (unless it is geometry, whose
   vertices carry their own), viewport and clip state it draws with. */
HUX_RenderCommand *PrepQueueCmdDraw(HUX_Renderer *renderer, HUX_RenderCommandType kind, HUX_Texture *texture)
{
    const HUX_Color color = texture ? texture->color : renderer->color;
    const HUX_BlendMode blend = texture ? texture->blendMode : renderer->blendMode;
    int retval = 0;
    if (kind != HUX_RENDERCMD_GEOMETRY) {
        retval = QueueCmdSetDrawColor(renderer, &color);
    }
    // Only a missing viewport is queued here, not a changed one. Code that changes the viewport or
    // clip state in mid-batch has to call the queue function itself, as HUX_SetRenderTarget does.
    if (retval == 0 && !renderer->viewport_queued) {
        retval = QueueCmdSetViewport(renderer);
    }
    if (retval == 0 && !renderer->cliprect_queued) {
        retval = QueueCmdSetClipRect(renderer);
    }
    if (retval != 0) {
        return nullptr;
    }
    HUX_RenderCommand *cmd = AllocateRenderCommand(renderer);
    if (cmd) {
        cmd->command = kind;
        cmd->data.draw.first = 0;
        cmd->data.draw.count = 0;
        cmd->data.draw.r = color.r;
        cmd->data.draw.g = color.g;
        cmd->data.draw.b = color.b;
        cmd->data.draw.a = color.a;
        cmd->data.draw.blend = blend;
        cmd->data.draw.texture = texture;
    }
    return cmd;
}

}  // namespace

// Returns -1 if no record could be prepared, else the back-end's result. If the back-end refuses,
// the state commands queued ahead of the draw stay.
int QueueCmdDrawPoints(HUX_Renderer *renderer, const HUX_FPoint *points, int count)
{
    HUX_RenderCommand *cmd = PrepQueueCmdDraw(renderer, HUX_RENDERCMD_DRAW_POINTS, nullptr);
    return cmd ? Encoded(cmd, renderer->QueueDrawPoints(renderer, cmd, points, count)) : -1;
}

int QueueCmdDrawLines(HUX_Renderer *renderer, const HUX_FPoint *points, int count)
{
    HUX_RenderCommand *cmd = PrepQueueCmdDraw(renderer, HUX_RENDERCMD_DRAW_LINES, nullptr);
    return cmd ? Encoded(cmd, renderer->QueueDrawLines(renderer, cmd, points, count)) : -1;
}

// Uses the back-end's own rectangle hook if it has one, and otherwise builds indexed triangles for
// QueueGeometry.
int QueueCmdFillRects(HUX_Renderer *renderer, const HUX_FRect *rects, int count)
{
    if (renderer->QueueFillRects) {
        HUX_RenderCommand *cmd = PrepQueueCmdDraw(renderer, HUX_RENDERCMD_FILL_RECTS, nullptr);
        return cmd ? Encoded(cmd, renderer->QueueFillRects(renderer, cmd, rects, count)) : -1;
    }

    /* Two triangles per rectangle, from its four corners. */
    const size_t n = count > 0 ? (size_t)count : 0;
    // Keeps the index count, six per rectangle, within an int. A negative count has already become
    // 0.
    if (n > INT_MAX / 6) {
        return HUX_OutOfMemory();
    }
    // Both arrays are filled before any command is queued, so running out of memory here leaves
    // the queue untouched. They belong to this call, so QueueGeometry has to take what it needs
    // before it returns.
    hux::HeapPtr<float[]> xy = hux::HeapArray<float>(n * 8);
    hux::HeapPtr<int[]> indices = hux::HeapArray<int>(n * 6);
    if (!xy || !indices) {
        return -1;
    }
    for (size_t i = 0; i < n; ++i) {
        const HUX_FRect &r = rects[i];
        float *corner = &xy[i * 8];
        // Corners go round from (x, y): 0, then 1 at x + w, 2 at x + w and y + h, and 3 at y + h.
        corner[0] = r.x;
        corner[1] = r.y;
        corner[2] = r.x + r.w;
        corner[3] = r.y;
        corner[4] = r.x + r.w;
        corner[5] = r.y + r.h;
        corner[6] = r.x;
        corner[7] = r.y + r.h;
        for (size_t k = 0; k < 6; ++k) {
            // Each rectangle owns four vertices, so the index pattern is shifted by 4 for each one
            // before it; the third rectangle starts at vertex 8.
            indices[i * 6 + k] = renderer->rect_index_order[k] + (int)(4 * i);
        }
    }
    HUX_RenderCommand *cmd = PrepQueueCmdDraw(renderer, HUX_RENDERCMD_GEOMETRY, nullptr);
    if (!cmd) {
        return -1;
    }
    // The colour stride of 0 makes all vertices share the renderer's colour. There are no texture
    // coordinates, and the scale is 1.
    return Encoded(cmd,
                   renderer->QueueGeometry(renderer, cmd, nullptr, xy.get(), 2 * sizeof(float), &renderer->color, 0,
                                           nullptr, 0, (int)(n * 4), indices.get(), (int)(n * 6), sizeof(int), 1.0f,
                                           1.0f));
}

// The texture must not be null. Its colour and blend mode go into the record in place of the
// renderer's.
int QueueCmdCopy(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcrect, const HUX_FRect *dstrect)
{
    HUX_RenderCommand *cmd = PrepQueueCmdDraw(renderer, HUX_RENDERCMD_COPY, texture);
    return cmd ? Encoded(cmd, renderer->QueueCopy(renderer, cmd, texture, srcrect, dstrect)) : -1;
}

int QueueCmdCopyEx(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *srcquad, const HUX_FRect *dstrect,
                   double angle, const HUX_FPoint *center, HUX_RendererFlip flip, float scale_x, float scale_y)
{
    HUX_RenderCommand *cmd = PrepQueueCmdDraw(renderer, HUX_RENDERCMD_COPY_EX, texture);
    if (!cmd) {
        return -1;
    }
    return Encoded(
        cmd, renderer->QueueCopyEx(renderer, cmd, texture, srcquad, dstrect, angle, center, flip, scale_x, scale_y));
}

int QueueCmdGeometry(HUX_Renderer *renderer, HUX_Texture *texture, const float *xy, int xy_stride,
                     const HUX_Color *color, int color_stride, const float *uv, int uv_stride, int num_vertices,
                     const void *indices, int num_indices, int size_indices, float scale_x, float scale_y)
{
    HUX_RenderCommand *cmd = PrepQueueCmdDraw(renderer, HUX_RENDERCMD_GEOMETRY, texture);
    if (!cmd) {
        return -1;
    }
    return Encoded(cmd,
                   renderer->QueueGeometry(renderer, cmd, texture, xy, xy_stride, color, color_stride, uv, uv_stride,
                                           num_vertices, indices, num_indices, size_indices, scale_x, scale_y));
}

// Flushes whether or not batching is on.
int HUX_RenderFlush(HUX_Renderer *renderer)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    return FlushRenderCommands(renderer);
}

// Only stores the colour. It enters the queue with the next draw or clear, so commands already
// queued keep theirs.
int HUX_SetRenderDrawColor(HUX_Renderer *renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    renderer->color = HUX_Color{r, g, b, a};
    return 0;
}

int HUX_GetRenderDrawColor(HUX_Renderer *renderer, uint8_t *r, uint8_t *g, uint8_t *b, uint8_t *a)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    if (r) {
        *r = renderer->color.r;
    }
    if (g) {
        *g = renderer->color.g;
    }
    if (b) {
        *b = renderer->color.b;
    }
    if (a) {
        *a = renderer->color.a;
    }
    return 0;
}

// An unsupported mode is refused and the earlier one stays.
int HUX_SetRenderDrawBlendMode(HUX_Renderer *renderer, HUX_BlendMode blendMode)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    if (!IsSupportedBlendMode(renderer, blendMode)) {
        return HUX_Unsupported();
    }
    renderer->blendMode = blendMode;
    return 0;
}

// Unlike the colour getter, which skips null pointers, this one reports a null pointer as an
// error.
int HUX_GetRenderDrawBlendMode(HUX_Renderer *renderer, HUX_BlendMode *blendMode)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    if (!blendMode) {
        return HUX_InvalidParamError("blendMode");
    }
    *blendMode = renderer->blendMode;
    return 0;
}

int HUX_RenderClear(HUX_Renderer *renderer)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    const int retval = QueueCmdClear(renderer);
    return FinishDrawing(renderer, retval);
}

// Copies the part of rect that lies inside the viewport, or the whole viewport when rect is null.
// A rectangle wholly outside it returns 0 and leaves the buffer untouched.
int HUX_RenderReadPixels(HUX_Renderer *renderer, const HUX_Rect *rect, uint32_t format, void *pixels, int pitch)
{
    CHECK_RENDERER_MAGIC(renderer, -1);
    if (!renderer->RenderReadPixels) {
        return HUX_Unsupported();
    }
    // The queued drawing has to run first, or the pixels read would lack it.
    FlushRenderCommands(renderer);
    // Format 0 means that of the current target, or of the window when there is none. It must be
    // settled here, as the x offset below depends on its pixel size.
    if (!format) {
        format = renderer->target ? renderer->target->format : HUX_GetWindowPixelFormat(renderer->window);
    }

    HUX_Rect area = FloorRect(renderer->viewport);
    if (rect) {
        const HUX_Rect asked = *rect;
        // Clipping may move the top left corner, and the write position then moves by the same
        // amount. With the viewport at 0,0, a rectangle at -10,-5, a pitch of 400 and 4 bytes per
        // pixel, writing starts 5 * 400 + 10 * 4 = 2040 bytes in.
        if (!HUX_IntersectRect(&asked, &area, &area)) {
            return 0;
        }
        /* The caller's buffer keeps the layout of its own rectangle. */
        if (area.y > asked.y) {
            pixels = (uint8_t *)pixels + (ptrdiff_t)pitch * (area.y - asked.y);
        }
        if (area.x > asked.x) {
            pixels = (uint8_t *)pixels + (ptrdiff_t)HUX_RenderBytesPerPixel(format) * (area.x - asked.x);
        }
    }
    return renderer->RenderReadPixels(renderer, &area, format, pixels, pitch);
}
