// A renderer back-end for tests: it fills the 29 operations (the optional
// ones and the software flag switched by its options), records every run of
// the command queue with the data each command put into the vertex buffer,
// keeps textures in plain memory, and logs every other call. It sits on a
// real window of the dummy video driver, so the window's events reach the
// renderer's watcher.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "HUX_internal.h"
#include "render/HUX_sysrender.h"

namespace hux_render_test {

// Serves as the back-end under the HUX render API, so that tests can see what the front-end asks
// of it. RenderTest starts the dummy driver and its window, and Make builds a RecordingRenderer
// whose function table follows the Options. The front-end calls the static operations, which find
// their object through Self, log the call and ask Result whether to fail. Queue operations pack
// their arguments as floats into the vertex buffer, and RunCommandQueue unpacks them into Command
// records. Both sides share one float layout for each command, so a change to one needs the same
// change in the other.
struct Options {
    // Optional operations.
    bool window_event = true;
    bool output_size = false;  // GetOutputSize answers output_w x output_h
    int output_w = 0, output_h = 0;
    bool supports_blend = false;  // SupportsBlendMode: custom modes in custom_modes
    std::vector<HUX_BlendMode> custom_modes;
    bool fill_rects = true;
    bool copy = true;
    bool copy_ex = true;
    bool geometry = true;
    bool update_yuv = true;
    bool update_nv = true;
    bool set_target = true;
    bool read_pixels = true;
    bool set_vsync = true;
    bool gl_bind = false;
    bool metal = false;

    bool software = false;    // HUX_RENDERER_SOFTWARE
    bool target_flag = true;  // HUX_RENDERER_TARGETTEXTURE
    bool batching = true;
    int line_method = HUX_RENDERLINE_LINES;
    std::vector<uint32_t> formats = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB888};
    // Copied into the renderer's info unchanged, 0 included.
    int max_w = 0, max_h = 0;
};

// One vertex of a recorded triangle list, scaled as the back-end got it.
struct GeoVertex {
    float x, y;
    HUX_Color color;
    // Both are 0 when the geometry was queued without a texture.
    float u, v;
};

// A command as the back-end ran it.
struct Command {
    // The type decides which of the other fields are filled; the rest keep their defaults.
    uint32_t type = HUX_RENDERCMD_NO_OP;
    HUX_Rect rect{};       // viewport, clip
    bool enabled = false;  // clip
    HUX_Color color{};     // colour, clear, draw colour
    HUX_BlendMode blend = 0;
    // Only the address is kept. The texture may be gone by the time the record is read, so compare
    // the pointer and do not follow it.
    HUX_Texture *texture = nullptr;
    std::vector<float> data;  // points and lines: x, y; fills: x, y, w, h; copies: see the queue operations
    // Geometry fills these two lists and leaves data empty.
    std::vector<GeoVertex> vertices;
    std::vector<int> indices;
};

// A texture's memory: rows of pitch bytes.
struct TextureMemory {
    // Rows follow each other without padding: the pitch is the width times the bytes per pixel.
    int pitch = 0;
    std::vector<uint8_t> pixels;
};

// Reads index i from a list whose entries are 4, 2 or 1 bytes wide; a size other than 4 or 2 is
// read as bytes.
inline int Index(const void *indices, int size, int i)
{
    return size == 4 ? ((const int32_t *)indices)[i]
        : size == 2  ? ((const uint16_t *)indices)[i]
                     : ((const uint8_t *)indices)[i];
}

// Gives lower-case digits without a prefix, so 255 becomes "ff". Eight digits and the terminator
// fit the 16 bytes.
inline std::string Hex(uint32_t v)
{
    char text[16];
    snprintf(text, sizeof(text), "%x", v);
    return text;
}

// FOURCC formats are treated as 2 bytes per pixel, so such a texture 4 pixels wide gets rows of 8
// bytes.
inline int BytesPerPixel(uint32_t format)
{
    return HUX_ISPIXELFORMAT_FOURCC(format) ? 2 : HUX_BYTESPERPIXEL(format);
}

class RecordingRenderer {
public:
    RecordingRenderer(HUX_Window *window, Options options = {})
        : options_(std::move(options))
    {
        // Has to be zeroed: Fill sets only the operations that are switched on, and the others
        // must stay null to count as absent.
        auto *record = (Record *)HUX_calloc(1, sizeof(Record));
        // Set before the renderer is finished, since any operation called from then on finds this
        // object through it.
        record->self = this;
        renderer_ = &record->base;
        Fill(renderer_, window);
        if (HUX_FinishRenderer(renderer_) < 0) {
            // A constructor cannot return an error, so the test is marked as failed here and get()
            // returns null afterwards.
            ADD_FAILURE() << "finishing the renderer failed: " << HUX_GetError();
            HUX_free(record);
            renderer_ = nullptr;
        }
    }
    ~RecordingRenderer()
    {
        // Null once the front-end has destroyed the renderer, because DestroyRenderer clears the
        // member. A test may therefore destroy it early without a second destruction here.
        if (renderer_) {
            HUX_DestroyRenderer(renderer_);
        }
    }
    // The record points back at this object and has one owner, so a copy would destroy the same
    // renderer again.
    RecordingRenderer(const RecordingRenderer &) = delete;
    RecordingRenderer &operator=(const RecordingRenderer &) = delete;

    HUX_Renderer *get() const { return renderer_; }
    // Also true when the constructor could not finish the renderer.
    bool destroyed() const { return renderer_ == nullptr; }

    // Results of operations by name (negative fails them); 0 when absent.
    std::map<std::string, int> results;

    // One entry per run of the queue.
    std::vector<std::vector<Command>> runs;
    // Every other call, one line each.
    std::vector<std::string> calls;
    // Textures whose back-end side was destroyed.
    std::vector<HUX_Texture *> destroyed_textures;
    // The memory behind the window as the target, ARGB8888.
    TextureMemory window_memory;
    // Null means the window. Set by SetRenderTarget and used by RenderReadPixels to choose the
    // memory it reads.
    HUX_Texture *current_target = nullptr;

    // The commands of all runs, and with Take() the record is emptied.
    std::vector<Command> AllCommands() const
    {
        std::vector<Command> out;
        // Keeps the order in which the commands ran, but the borders between runs are lost; use
        // runs where these matter.
        for (const auto &run : runs) out.insert(out.end(), run.begin(), run.end());
        return out;
    }
    // Includes the state commands and no-ops, unlike TakeDraws.
    std::vector<uint32_t> Types() const
    {
        std::vector<uint32_t> out;
        for (const Command &c : AllCommands()) out.push_back(c.type);
        return out;
    }
    // Flushes, and takes the draw commands of every run so far.
    std::vector<Command> TakeDraws()
    {
        // Commands still queued reach runs only through this flush, so it has to come before the
        // collecting.
        HUX_RenderFlush(renderer_);
        std::vector<Command> out;
        for (const Command &c : AllCommands()) {
            // Relies on the order of the enum: a command is kept when its number is that of
            // HUX_RENDERCMD_DRAW_POINTS or higher.
            if (c.type >= HUX_RENDERCMD_DRAW_POINTS) out.push_back(c);
        }
        // The state commands that were passed over are dropped too, so the next call returns only
        // later draws.
        Clear();
        return out;
    }
    // Empties the runs and calls only. The forced results, the destroyed textures, the target and
    // the window's memory stay as they are.
    void Clear()
    {
        runs.clear();
        calls.clear();
    }
    std::vector<std::string> Calls(const std::string &op) const
    {
        std::vector<std::string> out;
        for (const std::string &c : calls) {
            // Matches the name alone or followed by a space, so asking for "UpdateTexture" does
            // not also return the lines of "UpdateTextureYUV".
            if (c == op || c.rfind(op + " ", 0) == 0) out.push_back(c);
        }
        return out;
    }
    // Valid from a successful CreateTexture until DestroyTexture, which sets driverdata to null.
    static TextureMemory *Memory(HUX_Texture *texture) { return (TextureMemory *)texture->driverdata; }

private:
    struct Record {
        // Must stay the first member: Self casts the HUX_Renderer pointer back to a Record, and
        // DestroyRenderer frees the whole record through it.
        HUX_Renderer base;
        RecordingRenderer *self;
    };
    static RecordingRenderer *Self(HUX_Renderer *r) { return ((Record *)r)->self; }

    // Joins the name and the arguments with single spaces, as in "SetVSync 1". Tests compare these
    // lines as text, so the order of the arguments is part of what they rely on.
    template <typename... Args>
    void Log(const char *op, Args... args)
    {
        std::ostringstream line;
        line << op;
        ((line << " " << args), ...);
        calls.push_back(line.str());
    }
    // Lets a test force the outcome of an operation by its name. A missing entry gives 0, a
    // negative one sets an error such as "QueueCopy failed", and a positive one is returned
    // unchanged.
    int Result(const char *op)
    {
        auto it = results.find(op);
        if (it == results.end()) return 0;
        if (it->second < 0) return HUX_SetError("%s failed", op);
        return it->second;
    }

    // Floats into the vertex buffer for a command.
    static int Put(HUX_Renderer *r, HUX_RenderCommand *cmd, const std::vector<float> &values, size_t count)
    {
        size_t first = 0;
        // Room for all floats of the command is taken at once; first receives the byte offset at
        // which RunCommandQueue finds them again.
        void *dst = HUX_AllocateRenderVertices(r, values.size() * sizeof(float), sizeof(float), &first);
        if (!dst) return -1;
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (!values.empty()) memcpy(dst, values.data(), values.size() * sizeof(float));
        cmd->data.draw.first = first;
        // Counts elements, not floats: 3 points are 6 floats or 24 bytes, but the count is 3.
        cmd->data.draw.count = count;
        return 0;
    }

    // Sets up the renderer's properties and function table from the options, then sizes the memory
    // that stands for the window's pixels. It must run before HUX_FinishRenderer.
    void Fill(HUX_Renderer *r, HUX_Window *window)
    {
        const Options &o = options_;
        r->window = window;
        r->info.name = "recording";
        r->info.flags = (o.software ? HUX_RENDERER_SOFTWARE : HUX_RENDERER_ACCELERATED) |
            (o.target_flag ? HUX_RENDERER_TARGETTEXTURE : 0);
        r->info.num_texture_formats = (uint32_t)o.formats.size();
        // The list of formats must not be longer than the array in info.
        for (size_t i = 0; i < o.formats.size(); ++i) r->info.texture_formats[i] = o.formats[i];
        r->info.max_texture_width = o.max_w;
        r->info.max_texture_height = o.max_h;
        r->batching = o.batching;
        r->line_method = o.line_method;
        // Splits a rectangle with the corners 0 to 3 into two triangles that share the diagonal
        // from 0 to 2.
        const int order[6] = {0, 1, 2, 0, 2, 3};
        memcpy(r->rect_index_order, order, sizeof(order));
        r->relative_scaling = HUX_TRUE;

        // An operation that is switched off keeps its null pointer, which is how the front-end can
        // tell that it is absent. Those assigned without a condition are there in every test.
        if (o.window_event) r->WindowEvent = WindowEvent;
        if (o.output_size) r->GetOutputSize = GetOutputSize;
        if (o.supports_blend) r->SupportsBlendMode = SupportsBlendMode;
        r->CreateTexture = CreateTexture;
        r->QueueSetViewport = QueueSetViewport;
        r->QueueSetDrawColor = QueueSetDrawColor;
        r->QueueDrawPoints = QueueDrawPoints;
        r->QueueDrawLines = QueueDrawLines;
        if (o.fill_rects) r->QueueFillRects = QueueFillRects;
        if (o.copy) r->QueueCopy = QueueCopy;
        if (o.copy_ex) r->QueueCopyEx = QueueCopyEx;
        if (o.geometry) r->QueueGeometry = QueueGeometry;
        r->RunCommandQueue = RunCommandQueue;
        r->UpdateTexture = UpdateTexture;
        if (o.update_yuv) r->UpdateTextureYUV = UpdateTextureYUV;
        if (o.update_nv) r->UpdateTextureNV = UpdateTextureNV;
        r->LockTexture = LockTexture;
        r->UnlockTexture = UnlockTexture;
        r->SetTextureScaleMode = SetTextureScaleMode;
        if (o.set_target) r->SetRenderTarget = SetRenderTarget;
        if (o.read_pixels) r->RenderReadPixels = RenderReadPixels;
        r->RenderPresent = RenderPresent;
        r->DestroyTexture = DestroyTexture;
        r->DestroyRenderer = DestroyRenderer;
        if (o.set_vsync) r->SetVSync = SetVSync;
        // Binding and unbinding are switched together, as are the two Metal calls below.
        if (o.gl_bind) {
            r->GL_BindTexture = GL_BindTexture;
            r->GL_UnbindTexture = GL_UnbindTexture;
        }
        if (o.metal) {
            r->GetMetalLayer = GetMetalLayer;
            r->GetMetalCommandEncoder = GetMetalCommandEncoder;
        }

        int w = o.output_w, h = o.output_h;
        // Without an output size of its own the back-end takes the window's. For 640 x 480 that
        // makes rows of 2560 bytes and 1228800 bytes in all.
        if (!o.output_size) HUX_GetWindowSize(window, &w, &h);
        window_memory.pitch = w * 4;
        // Widened before multiplying, so that a large size does not overflow int. The size is
        // fixed here and does not follow later changes of the window.
        window_memory.pixels.assign((size_t)w * h * 4, 0);
    }

    static void WindowEvent(HUX_Renderer *r, const HUX_WindowEvent *event)
    {
        // The cast makes an event id that is held in one byte print as a number and not as a
        // character.
        Self(r)->Log("WindowEvent", (int)event->event, event->data1, event->data2);
    }
    static int GetOutputSize(HUX_Renderer *r, int *w, int *h)
    {
        RecordingRenderer *self = Self(r);
        *w = self->options_.output_w;
        *h = self->options_.output_h;
        // The size has been written even when a forced failure is returned here.
        return self->Result("GetOutputSize");
    }
    static HUX_bool SupportsBlendMode(HUX_Renderer *r, HUX_BlendMode mode)
    {
        // Answers from the list in the options alone. The call is not logged, so it does not show
        // up in calls.
        for (HUX_BlendMode m : Self(r)->options_.custom_modes) {
            if (m == mode) return HUX_TRUE;
        }
        return HUX_FALSE;
    }
    static int CreateTexture(HUX_Renderer *r, HUX_Texture *t)
    {
        RecordingRenderer *self = Self(r);
        self->Log("CreateTexture", Hex(t->format), t->access, t->w, t->h);
        // Comes after the log and before the allocation: a forced failure is still recorded as a
        // call but leaves no memory behind.
        if (self->Result("CreateTexture") < 0) return -1;
        auto *memory = new TextureMemory;
        memory->pitch = t->w * BytesPerPixel(t->format);
        memory->pixels.assign((size_t)memory->pitch * t->h, 0);
        // From here the texture holds the only pointer to this memory, and DestroyTexture deletes
        // it.
        t->driverdata = memory;
        return 0;
    }
    static int QueueSetViewport(HUX_Renderer *r, HUX_RenderCommand *cmd)
    {
        (void)cmd;
        // Nothing goes into the vertex buffer: RunCommandQueue reads the rectangle from the
        // command itself.
        return Self(r)->Result("QueueSetViewport");
    }
    static int QueueSetDrawColor(HUX_Renderer *r, HUX_RenderCommand *cmd)
    {
        (void)cmd;
        return Self(r)->Result("QueueSetDrawColor");
    }
    // Shared by points and lines, which are stored alike as x and y. The name passed in decides
    // which entry of results can make it fail.
    static int QueuePoints(HUX_Renderer *r, HUX_RenderCommand *cmd, const HUX_FPoint *points, int count, const char *op)
    {
        if (Self(r)->Result(op) < 0) return -1;
        std::vector<float> values;
        for (int i = 0; i < count; ++i) {
            values.push_back(points[i].x);
            values.push_back(points[i].y);
        }
        return Put(r, cmd, values, (size_t)count);
    }
    static int QueueDrawPoints(HUX_Renderer *r, HUX_RenderCommand *cmd, const HUX_FPoint *points, int count)
    {
        return QueuePoints(r, cmd, points, count, "QueueDrawPoints");
    }
    static int QueueDrawLines(HUX_Renderer *r, HUX_RenderCommand *cmd, const HUX_FPoint *points, int count)
    {
        return QueuePoints(r, cmd, points, count, "QueueDrawLines");
    }
    static int QueueFillRects(HUX_Renderer *r, HUX_RenderCommand *cmd, const HUX_FRect *rects, int count)
    {
        if (Self(r)->Result("QueueFillRects") < 0) return -1;
        std::vector<float> values;
        // Four floats for each rectangle, the amount RunCommandQueue reads back per count.
        for (int i = 0; i < count; ++i) values.insert(values.end(), {rects[i].x, rects[i].y, rects[i].w, rects[i].h});
        return Put(r, cmd, values, (size_t)count);
    }
    static int QueueCopy(HUX_Renderer *r, HUX_RenderCommand *cmd, HUX_Texture *t, const HUX_Rect *src,
                         const HUX_FRect *dst)
    {
        (void)t;
        if (Self(r)->Result("QueueCopy") < 0) return -1;
        // The source rectangle takes floats 0 to 3 and the destination 4 to 7; the count is one
        // copy.
        return Put(r, cmd, {(float)src->x, (float)src->y, (float)src->w, (float)src->h, dst->x, dst->y, dst->w, dst->h},
                   1);
    }
    static int QueueCopyEx(HUX_Renderer *r, HUX_RenderCommand *cmd, HUX_Texture *t, const HUX_Rect *src,
                           const HUX_FRect *dst, const double angle, const HUX_FPoint *center,
                           const HUX_RendererFlip flip, float scale_x, float scale_y)
    {
        (void)t;
        if (Self(r)->Result("QueueCopyEx") < 0) return -1;
        // Fourteen floats: source 0 to 3, destination 4 to 7, then the angle at 8, the centre at 9
        // and 10, the flip at 11 and the scales at 12 and 13.
        return Put(r, cmd,
                   {(float)src->x, (float)src->y, (float)src->w, (float)src->h, dst->x, dst->y, dst->w, dst->h,
                    (float)angle, center->x, center->y, (float)flip, scale_x, scale_y},
                   1);
    }
    // Geometry: the vertex and index counts, 8 floats per vertex, then the
    // indices.
    static int QueueGeometry(HUX_Renderer *r, HUX_RenderCommand *cmd, HUX_Texture *t, const float *xy, int xy_stride,
                             const HUX_Color *color, int color_stride, const float *uv, int uv_stride, int num_vertices,
                             const void *indices, int num_indices, int size_indices, float scale_x, float scale_y)
    {
        if (Self(r)->Result("QueueGeometry") < 0) return -1;
        // Both counts lead the data because the command has only one count of its own. Floats hold
        // whole numbers exactly up to 2^24, far above what tests draw with.
        std::vector<float> values = {(float)num_vertices, (float)(indices ? num_indices : 0)};
        for (int i = 0; i < num_vertices; ++i) {
            // Strides are in bytes, so the pointer is moved as bytes and cast back afterwards.
            const float *p = (const float *)((const uint8_t *)xy + (ptrdiff_t)i * xy_stride);
            const HUX_Color c = *(const HUX_Color *)((const uint8_t *)color + (ptrdiff_t)i * color_stride);
            float u = 0, v = 0;
            // Without a texture uv is not touched and may be null.
            if (t) {
                const float *q = (const float *)((const uint8_t *)uv + (ptrdiff_t)i * uv_stride);
                u = q[0];
                v = q[1];
            }
            // The scale is applied here, so a recorded vertex has final coordinates: x = 3 at a
            // scale of 2 is stored as 6.
            values.insert(values.end(),
                          {p[0] * scale_x, p[1] * scale_y, (float)c.r, (float)c.g, (float)c.b, (float)c.a, u, v});
        }
        for (int i = 0; indices && i < num_indices; ++i) {
            values.push_back((float)Index(indices, size_indices, i));
        }
        // For 4 vertices and 6 indices this stores 2 + 32 + 6 = 40 floats with a count of 6;
        // without indices the count is 4.
        return Put(r, cmd, values, (size_t)(indices ? num_indices : num_vertices));
    }
    // Turns the linked list of commands into one entry of runs, copying all data out, since the
    // vertex buffer belongs to the front-end and can be reused after the return.
    static int RunCommandQueue(HUX_Renderer *r, HUX_RenderCommand *cmd, void *vertices, size_t vertsize)
    {
        RecordingRenderer *self = Self(r);
        std::vector<Command> run;
        for (; cmd; cmd = cmd->next) {
            Command c;
            c.type = cmd->command;
            switch (cmd->command) {
            case HUX_RENDERCMD_SET_VIEWPORT: c.rect = cmd->data.viewport.rect; break;
            case HUX_RENDERCMD_SET_CLIP_RECT:
                c.rect = cmd->data.cliprect.rect;
                c.enabled = cmd->data.cliprect.enabled;
                break;
            case HUX_RENDERCMD_SET_DRAW_COLOR:
            case HUX_RENDERCMD_CLEAR:
                c.color = {cmd->data.color.r, cmd->data.color.g, cmd->data.color.b, cmd->data.color.a};
                break;
            case HUX_RENDERCMD_NO_OP: break;
            // The commands not named above are draws, which keep their state in data.draw and
            // their floats in the vertex buffer.
            default: {
                const auto &d = cmd->data.draw;
                c.color = {d.r, d.g, d.b, d.a};
                c.blend = d.blend;
                c.texture = d.texture;
                // The offset is in bytes, so it is added before the cast to float.
                const float *f = (const float *)((const uint8_t *)vertices + d.first);
                size_t floats = 0;
                switch (cmd->command) {
                case HUX_RENDERCMD_DRAW_POINTS:
                case HUX_RENDERCMD_DRAW_LINES: floats = 2 * d.count; break;
                case HUX_RENDERCMD_FILL_RECTS: floats = 4 * d.count; break;
                case HUX_RENDERCMD_COPY: floats = 8; break;
                case HUX_RENDERCMD_COPY_EX: floats = 14; break;
                case HUX_RENDERCMD_GEOMETRY: {
                    const int nv = (int)f[0], ni = (int)f[1];
                    // The two leading counts, 8 floats per vertex and one per index, just as
                    // QueueGeometry wrote them.
                    floats = 2 + 8 * (size_t)nv + (size_t)ni;
                    for (int i = 0; i < nv; ++i) {
                        // Skips the two counts: vertex 1 starts at float 10.
                        const float *q = f + 2 + 8 * i;
                        c.vertices.push_back(
                            {q[0], q[1], {(uint8_t)q[2], (uint8_t)q[3], (uint8_t)q[4], (uint8_t)q[5]}, q[6], q[7]});
                    }
                    for (int i = 0; i < ni; ++i) c.indices.push_back((int)f[2 + 8 * nv + i]);
                    break;
                }
                }
                // The end of the data may reach the buffer's size but not pass it: 3 points at
                // offset 16 end at 16 + 24 = 40.
                EXPECT_LE(d.first + floats * sizeof(float), vertsize) << "command data outside the vertex buffer";
                if (cmd->command != HUX_RENDERCMD_GEOMETRY) c.data.assign(f, f + floats);
                break;
            }
            }
            run.push_back(std::move(c));
        }
        // The run is recorded before a forced failure is returned, so tests can see what a failing
        // run was given.
        self->runs.push_back(std::move(run));
        return self->Result("RunCommandQueue");
    }
    static int UpdateTexture(HUX_Renderer *r, HUX_Texture *t, const HUX_Rect *rect, const void *pixels, int pitch)
    {
        RecordingRenderer *self = Self(r);
        self->Log("UpdateTexture", rect->x, rect->y, rect->w, rect->h, pitch);
        if (self->Result("UpdateTexture") < 0) return -1;
        TextureMemory *m = Memory(t);
        const int bpp = BytesPerPixel(t->format);
        // Copied row by row, as the caller's pitch can differ from the texture's. The rectangle
        // has to lie inside the texture. With 4 bytes per pixel and a pitch of 40, the position 2,
        // 1 starts at byte 48.
        for (int y = 0; y < rect->h; ++y) {
            memcpy(&m->pixels[(size_t)(rect->y + y) * m->pitch + (size_t)rect->x * bpp],
                   (const uint8_t *)pixels + (ptrdiff_t)y * pitch, (size_t)rect->w * bpp);
        }
        return 0;
    }
    static int UpdateTextureYUV(HUX_Renderer *r, HUX_Texture *t, const HUX_Rect *rect, const uint8_t *, int Ypitch,
                                const uint8_t *, int Upitch, const uint8_t *, int Vpitch)
    {
        (void)t;
        // Only the rectangle and pitches are recorded. The planes are not stored, so the texture's
        // memory keeps its old content.
        Self(r)->Log("UpdateTextureYUV", rect->x, rect->y, rect->w, rect->h, Ypitch, Upitch, Vpitch);
        return Self(r)->Result("UpdateTextureYUV");
    }
    static int UpdateTextureNV(HUX_Renderer *r, HUX_Texture *t, const HUX_Rect *rect, const uint8_t *, int Ypitch,
                               const uint8_t *, int UVpitch)
    {
        (void)t;
        Self(r)->Log("UpdateTextureNV", rect->x, rect->y, rect->w, rect->h, Ypitch, UVpitch);
        return Self(r)->Result("UpdateTextureNV");
    }
    static int LockTexture(HUX_Renderer *r, HUX_Texture *t, const HUX_Rect *rect, void **pixels, int *pitch)
    {
        RecordingRenderer *self = Self(r);
        self->Log("LockTexture", rect->x, rect->y, rect->w, rect->h);
        if (self->Result("LockTexture") < 0) return -1;
        // The caller gets a pointer straight into the texture's memory, with the pitch of the
        // whole texture and not of the rectangle.
        TextureMemory *m = Memory(t);
        *pixels = &m->pixels[(size_t)rect->y * m->pitch + (size_t)rect->x * BytesPerPixel(t->format)];
        *pitch = m->pitch;
        return 0;
    }
    static void UnlockTexture(HUX_Renderer *r, HUX_Texture *t)
    {
        (void)t;
        // Nothing is copied back, since writes under the lock went directly into the memory.
        Self(r)->Log("UnlockTexture");
    }
    static void SetTextureScaleMode(HUX_Renderer *r, HUX_Texture *t, HUX_ScaleMode mode)
    {
        (void)t;
        Self(r)->Log("SetTextureScaleMode", mode);
    }
    static int SetRenderTarget(HUX_Renderer *r, HUX_Texture *t)
    {
        RecordingRenderer *self = Self(r);
        // Logs the kind of target and not its address, which would differ between runs.
        self->Log("SetRenderTarget", t ? "texture" : "window");
        if (self->Result("SetRenderTarget") < 0) return -1;
        // Changed only on success, so after a forced failure read-backs still use the previous
        // target.
        self->current_target = t;
        return 0;
    }
    static int RenderReadPixels(HUX_Renderer *r, const HUX_Rect *rect, uint32_t format, void *pixels, int pitch)
    {
        RecordingRenderer *self = Self(r);
        self->Log("RenderReadPixels", rect->x, rect->y, rect->w, rect->h, Hex(format), pitch);
        // Kept before the failure check, so a test can see which buffer was passed even when the
        // read fails.
        self->read_pixels_at = pixels;
        if (self->Result("RenderReadPixels") < 0) return -1;
        // Reads from the current target in its own format, or from the window's memory as
        // ARGB8888, and converts to the format asked for.
        const TextureMemory &m = self->current_target ? *Memory(self->current_target) : self->window_memory;
        const uint32_t src_format = self->current_target ? self->current_target->format : HUX_PIXELFORMAT_ARGB8888;
        const uint8_t *src = &m.pixels[(size_t)rect->y * m.pitch + (size_t)rect->x * BytesPerPixel(src_format)];
        return HUX_ConvertPixels(rect->w, rect->h, src_format, src, m.pitch, format, pixels, pitch);
    }
    static int RenderPresent(HUX_Renderer *r)
    {
        Self(r)->Log("RenderPresent");
        return Self(r)->Result("RenderPresent");
    }
    static void DestroyTexture(HUX_Renderer *r, HUX_Texture *t)
    {
        // The address is noted for comparison before the memory goes; the texture itself is not
        // freed here.
        Self(r)->destroyed_textures.push_back(t);
        delete Memory(t);
        t->driverdata = nullptr;
    }
    static void DestroyRenderer(HUX_Renderer *r)
    {
        RecordingRenderer *self = Self(r);
        self->Log("DestroyRenderer");
        // Tells the destructor and destroyed() that the renderer is gone. The object itself lives
        // on, so its log can still be read.
        self->renderer_ = nullptr;
        HUX_free(r);
    }
    static int SetVSync(HUX_Renderer *r, int vsync)
    {
        Self(r)->Log("SetVSync", vsync);
        return Self(r)->Result("SetVSync");
    }
    static int GL_BindTexture(HUX_Renderer *r, HUX_Texture *t, float *texw, float *texh)
    {
        Self(r)->Log("GL_BindTexture", Hex(t->format));
        // Either output may be null and is then left out.
        if (texw) *texw = 1.0f;
        if (texh) *texh = 1.0f;
        return Self(r)->Result("GL_BindTexture");
    }
    static int GL_UnbindTexture(HUX_Renderer *r, HUX_Texture *t)
    {
        Self(r)->Log("GL_UnbindTexture", Hex(t->format));
        return Self(r)->Result("GL_UnbindTexture");
    }
    static void *GetMetalLayer(HUX_Renderer *r)
    {
        Self(r)->Log("GetMetalLayer");
        // The address of a member serves as the layer, so a test can compare it with
        // metal_layer().
        return &Self(r)->metal_layer_;
    }
    static void *GetMetalCommandEncoder(HUX_Renderer *r)
    {
        Self(r)->Log("GetMetalCommandEncoder");
        return &Self(r)->metal_encoder_;
    }

public:
    void *read_pixels_at = nullptr;  // the pixel pointer of the last read-back
    void *metal_layer() { return &metal_layer_; }
    void *metal_encoder() { return &metal_encoder_; }

private:
    // Kept for the renderer's whole life, because SupportsBlendMode and GetOutputSize read it at
    // each call.
    Options options_;
    HUX_Renderer *renderer_ = nullptr;
    int metal_layer_ = 0, metal_encoder_ = 0;
};

// Counts the failed internal checks while it lives, and lets them pass.
class AssertionCounter {
public:
    AssertionCounter()
    {
        // The count is shared by all objects of this class, so creating a second one restarts it;
        // use one at a time.
        count_ = 0;
        HUX_SetAssertionHandler(
            [](const HUX_AssertData *, void *) {
                ++count_;
                // Lets the code after the failed check run on, so that a test can also look at
                // what the call returns.
                return HUX_ASSERTION_IGNORE;
            },
            NULL);
    }
    ~AssertionCounter()
    {
        HUX_SetAssertionHandler(NULL, NULL);
        // Clears the failures that were let pass, so that they do not remain in the report after
        // the test.
        HUX_ResetAssertionReport();
    }
    int count() const { return count_; }

private:
    // Static because the handler is a lambda without captures, as a plain function pointer
    // requires, and so cannot reach an object.
    static inline int count_ = 0;
};

// A started dummy video driver with one window, and renderers on it.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be set before HUX_Init, which picks the video driver.
        setenv("HUX_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(HUX_Init(HUX_INIT_VIDEO), 0) << HUX_GetError();
        window = HUX_CreateWindow("render", 0, 0, 640, 480, 0);
        ASSERT_NE(window, nullptr) << HUX_GetError();
        // Drops the events from creating the window, so a test meets only those it causes.
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    }
    void TearDown() override
    {
        // The renderers hold the window's pointer, so they go first, then the window, then the
        // library.
        renderers_.clear();
        // Null when SetUp failed early, as TearDown runs in that case too.
        if (window) HUX_DestroyWindow(window);
        HUX_Quit();
        unsetenv("HUX_VIDEODRIVER");
    }
    // A renderer on the window; it is destroyed at the end of the test
    // unless the test destroys it first.
    RecordingRenderer &Make(Options options = {})
    {
        // Held by pointer so that the address stays the same when the vector grows: the record's
        // self and the references returned earlier depend on it.
        renderers_.push_back(std::make_unique<RecordingRenderer>(window, std::move(options)));
        return *renderers_.back();
    }

    HUX_Window *window = nullptr;

private:
    std::vector<std::unique_ptr<RecordingRenderer>> renderers_;
};

}  // namespace hux_render_test
