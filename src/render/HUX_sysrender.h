/* The renderer and texture records, the command queue's records and the
   table of back-end operations: what a back-end fills and reads. */
#ifndef HUX_sysrender_h_
#define HUX_sysrender_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HUX_SW_YUVTexture HUX_SW_YUVTexture;

/* The viewport and the clip rectangle in output pixels. */
typedef struct HUX_DRect {
    double x, y, w, h;
} HUX_DRect;

typedef enum {
    HUX_RENDERLINE_POINTS = 0,  /* segments as rectangles and point runs */
    HUX_RENDERLINE_LINES = 1,   /* the back-end's own line strips at scale 1 */
    HUX_RENDERLINE_GEOMETRY = 2 /* segments as triangles */
} HUX_RenderLineMethod;

/* Handles are valid while their magic holds the address of these bytes. */
extern char renderer_magic;
extern char texture_magic;

struct HUX_Texture {
    const void *magic;
    uint32_t format; /* what the application sees */
    int access;      /* HUX_TextureAccess */
    int w, h;
    int modMode; /* HUX_TextureModulate bits */
    HUX_BlendMode blendMode;
    HUX_ScaleMode scaleMode;
    HUX_Color color; /* modulation */

    HUX_Renderer *renderer;

    /* A child in a format the back-end lists, which takes converted pixels. */
    HUX_Texture *native;
    HUX_SW_YUVTexture *yuv; /* YUV pixels of a FOURCC texture with a child */
    void *pixels;           /* staging pixels of a streaming RGB texture with a child */
    int pitch;
    HUX_Rect locked_rect;
    HUX_Surface *locked_surface; /* handed out by HUX_LockTextureToSurface */

    uint32_t last_command_generation; /* a queued command of this generation uses it */

    void *driverdata; /* the back-end's */
    void *userdata;

    HUX_Texture *prev; /* toward newer textures */
    HUX_Texture *next; /* toward older ones */
};

typedef enum {
    HUX_RENDERCMD_NO_OP,
    HUX_RENDERCMD_SET_VIEWPORT,
    HUX_RENDERCMD_SET_CLIP_RECT,
    HUX_RENDERCMD_SET_DRAW_COLOR,
    HUX_RENDERCMD_CLEAR,
    HUX_RENDERCMD_DRAW_POINTS,
    HUX_RENDERCMD_DRAW_LINES,
    HUX_RENDERCMD_FILL_RECTS,
    HUX_RENDERCMD_COPY,
    HUX_RENDERCMD_COPY_EX,
    HUX_RENDERCMD_GEOMETRY
} HUX_RenderCommandType;

/* first and count locate a command's data in the vertex buffer; the
   back-end's queue operation sets them. */
typedef struct HUX_RenderCommand {
    uint32_t command; /* HUX_RenderCommandType */
    union {
        struct {
            size_t first;
            HUX_Rect rect;
        } viewport;
        struct {
            HUX_bool enabled;
            HUX_Rect rect;
        } cliprect;
        struct {
            size_t first;
            uint8_t r, g, b, a;
        } color;
        struct {
            size_t first;
            size_t count;
            uint8_t r, g, b, a;
            HUX_BlendMode blend;
            HUX_Texture *texture;
        } draw;
    } data;
    struct HUX_RenderCommand *next;
} HUX_RenderCommand;

/* Made and freed by a back-end, which fills the operations and info and
   then calls HUX_FinishRenderer. Required operations are called without a
   test; an empty optional one means "not supported". */
struct HUX_Renderer {
    const void *magic;

    void (*WindowEvent)(HUX_Renderer *renderer, const HUX_WindowEvent *event);
    int (*GetOutputSize)(HUX_Renderer *renderer, int *w, int *h);
    HUX_bool (*SupportsBlendMode)(HUX_Renderer *renderer, HUX_BlendMode blendMode);
    int (*CreateTexture)(HUX_Renderer *renderer, HUX_Texture *texture);
    int (*QueueSetViewport)(HUX_Renderer *renderer, HUX_RenderCommand *cmd);
    int (*QueueSetDrawColor)(HUX_Renderer *renderer, HUX_RenderCommand *cmd);
    int (*QueueDrawPoints)(HUX_Renderer *renderer, HUX_RenderCommand *cmd, const HUX_FPoint *points, int count);
    int (*QueueDrawLines)(HUX_Renderer *renderer, HUX_RenderCommand *cmd, const HUX_FPoint *points, int count);
    int (*QueueFillRects)(HUX_Renderer *renderer, HUX_RenderCommand *cmd, const HUX_FRect *rects, int count);
    int (*QueueCopy)(HUX_Renderer *renderer, HUX_RenderCommand *cmd, HUX_Texture *texture, const HUX_Rect *srcrect,
                     const HUX_FRect *dstrect);
    int (*QueueCopyEx)(HUX_Renderer *renderer, HUX_RenderCommand *cmd, HUX_Texture *texture, const HUX_Rect *srcquad,
                       const HUX_FRect *dstrect, const double angle, const HUX_FPoint *center,
                       const HUX_RendererFlip flip, float scale_x, float scale_y);
    int (*QueueGeometry)(HUX_Renderer *renderer, HUX_RenderCommand *cmd, HUX_Texture *texture, const float *xy,
                         int xy_stride, const HUX_Color *color, int color_stride, const float *uv, int uv_stride,
                         int num_vertices, const void *indices, int num_indices, int size_indices, float scale_x,
                         float scale_y);
    int (*RunCommandQueue)(HUX_Renderer *renderer, HUX_RenderCommand *cmd, void *vertices, size_t vertsize);
    int (*UpdateTexture)(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *rect, const void *pixels,
                         int pitch);
    int (*UpdateTextureYUV)(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *rect, const uint8_t *Yplane,
                            int Ypitch, const uint8_t *Uplane, int Upitch, const uint8_t *Vplane, int Vpitch);
    int (*UpdateTextureNV)(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *rect, const uint8_t *Yplane,
                           int Ypitch, const uint8_t *UVplane, int UVpitch);
    int (*LockTexture)(HUX_Renderer *renderer, HUX_Texture *texture, const HUX_Rect *rect, void **pixels, int *pitch);
    void (*UnlockTexture)(HUX_Renderer *renderer, HUX_Texture *texture);
    void (*SetTextureScaleMode)(HUX_Renderer *renderer, HUX_Texture *texture, HUX_ScaleMode scaleMode);
    int (*SetRenderTarget)(HUX_Renderer *renderer, HUX_Texture *texture);
    int (*RenderReadPixels)(HUX_Renderer *renderer, const HUX_Rect *rect, uint32_t format, void *pixels, int pitch);
    int (*RenderPresent)(HUX_Renderer *renderer);
    void (*DestroyTexture)(HUX_Renderer *renderer, HUX_Texture *texture);
    void (*DestroyRenderer)(HUX_Renderer *renderer);
    int (*SetVSync)(HUX_Renderer *renderer, int vsync);
    int (*GL_BindTexture)(HUX_Renderer *renderer, HUX_Texture *texture, float *texw, float *texh);
    int (*GL_UnbindTexture)(HUX_Renderer *renderer, HUX_Texture *texture);
    void *(*GetMetalLayer)(HUX_Renderer *renderer);
    void *(*GetMetalCommandEncoder)(HUX_Renderer *renderer);

    HUX_RendererInfo info;

    HUX_Window *window;
    HUX_bool hidden; /* the window is hidden or minimised */

    HUX_bool wanted_vsync;
    HUX_bool simulate_vsync;
    uint32_t simulate_vsync_interval; /* ms; 0: no simulation */
    uint32_t last_present;            /* ticks of the last simulated frame; 0: none */

    int logical_w, logical_h; /* 0: no logical size */
    int logical_w_backup, logical_h_backup;
    HUX_bool integer_scale;

    /* The window's values wait in the backups while a texture is the target. */
    HUX_DRect viewport; /* output pixels, already scaled */
    HUX_DRect viewport_backup;
    HUX_DRect clip_rect; /* output pixels, already scaled; zero when off */
    HUX_DRect clip_rect_backup;
    HUX_bool clipping_enabled;
    HUX_bool clipping_enabled_backup;
    HUX_FPoint scale;
    HUX_FPoint scale_backup;

    HUX_FPoint dpi_scale; /* window units per output pixel */
    HUX_bool relative_scaling;

    int line_method; /* HUX_RenderLineMethod */

    /* The two triangles of a rectangle from its corners top-left, top-right,
       bottom-right, bottom-left. */
    int rect_index_order[6];

    float xrel, yrel; /* remainders of rescaled relative motion */

    HUX_Texture *textures; /* newest first */
    HUX_Texture *target;   /* NULL: the window */
    HUX_Mutex *target_mutex;

    HUX_Color color;
    HUX_BlendMode blendMode;

    HUX_bool batching; /* 0: every drawing call flushes */
    HUX_RenderCommand *render_commands;
    HUX_RenderCommand *render_commands_tail;
    HUX_RenderCommand *render_commands_pool;
    uint32_t render_command_generation;
    uint32_t last_queued_color;
    HUX_DRect last_queued_viewport;
    HUX_DRect last_queued_cliprect;
    HUX_bool last_queued_cliprect_enabled;
    HUX_bool color_queued;
    HUX_bool viewport_queued;
    HUX_bool cliprect_queued;

    void *vertex_data;
    size_t vertex_data_used;
    size_t vertex_data_allocation;
};

/* The name under which a window keeps its renderer. */
#define HUX_WINDOWRENDERDATA "_HUX_WindowRenderData"

/* Completes a renderer that a back-end made with its operations, info,
   window and choices filled: the handle tag, the target lock, the window's
   record of its renderer, the event watcher, and a scale of 1 with the
   viewport over the output. 0, or -1 with nothing of it left. */
int HUX_FinishRenderer(HUX_Renderer *renderer);

/* Space for n bytes in the vertex buffer, aligned to a power of two (0 for
   none); offset receives where it starts. NULL with "Out of memory". */
void *HUX_AllocateRenderVertices(HUX_Renderer *renderer, size_t numbytes, size_t alignment, size_t *offset);

/* Blend mode words for back-ends. */
HUX_BlendMode HUX_GetShortBlendMode(HUX_BlendMode blendMode);
HUX_BlendMode HUX_GetLongBlendMode(HUX_BlendMode blendMode);
HUX_BlendOperation HUX_GetBlendModeColorOperation(HUX_BlendMode blendMode);
HUX_BlendFactor HUX_GetBlendModeSrcColorFactor(HUX_BlendMode blendMode);
HUX_BlendFactor HUX_GetBlendModeDstColorFactor(HUX_BlendMode blendMode);
HUX_BlendOperation HUX_GetBlendModeAlphaOperation(HUX_BlendMode blendMode);
HUX_BlendFactor HUX_GetBlendModeSrcAlphaFactor(HUX_BlendMode blendMode);
HUX_BlendFactor HUX_GetBlendModeDstAlphaFactor(HUX_BlendMode blendMode);

#ifdef __cplusplus
}
#endif

#endif
