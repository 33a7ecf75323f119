/* Shaped windows: the window and its shaper, shape modes, and the masks and
   rectangles that drivers make from a shape surface. */
#include "HUX_internal.h"

#include "HUX_shape_internals.h"
#include "HUX_video_c.h"

// Creates windows that have a shaper, gives them a shape and turns shape surfaces into forms
// drivers can use. A shaped window starts far off at -1000, -1000, and the wanted position waits
// in the shaper until the first HUX_SetWindowShape. One pixel test, InsideShape, decides for both
// the packed bitmap and the quadtree, whose leaves are rectangles of uniform pixels. A tree
// belongs to whoever had it built and is released with HUX_FreeShapeTree.
HUX_Window *HUX_CreateShapedWindow(const char *title, unsigned int x, unsigned int y, unsigned int w, unsigned int h,
                                   uint32_t flags)
{
    // Sizes arrive unsigned but windows take int; larger values are capped instead of turning
    // negative.
    const int width = w > (unsigned)INT32_MAX ? INT32_MAX : (int)w;
    const int height = h > (unsigned)INT32_MAX ? INT32_MAX : (int)h;
    // Fullscreen and resizable are dropped and borderless is forced, whatever the caller asked
    // for.
    flags = (flags & ~(HUX_WINDOW_FULLSCREEN | HUX_WINDOW_RESIZABLE)) | HUX_WINDOW_BORDERLESS;
    HUX_Window *window = HUX_CreateWindow(title, -1000, -1000, width, height, flags);
    if (!window) {
        return nullptr;
    }
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (_this->CreateShaper) {
        window->shaper = _this->CreateShaper(window);
        if (window->shaper) {
            HUX_WindowShaper *shaper = window->shaper;
            shaper->userx = x;
            shaper->usery = y;
            HUX_zero(shaper->mode);
            shaper->mode.mode = HUX_SHAPE_MODE_DEFAULT;
            shaper->mode.parameters.binarizationCutoff = 1;
            shaper->hasshape = HUX_FALSE;
            return window;
        }
    }
    // Reached when the driver has no shaper or could not make one; a window that cannot be shaped
    // is not handed out.
    HUX_DestroyWindow(window);
    return nullptr;
}

HUX_bool HUX_IsShapedWindow(HUX_Window *window)
{
    return HUX_CheckWindow(window) && window->shaper;
}

HUX_INTERNAL HUX_bool HUX_WindowHasAShape(HUX_Window *window)
{
    return HUX_IsShapedWindow(window) && window->shaper->hasshape;
}

// A null shape_mode keeps the mode stored earlier in the shaper, though the driver is still passed
// the null.
int HUX_SetWindowShape(HUX_Window *window, HUX_Surface *shape, HUX_WindowShapeMode *shape_mode)
{
    if (!HUX_IsShapedWindow(window)) {
        return HUX_NONSHAPEABLE_WINDOW;
    }
    if (!shape) {
        return HUX_INVALID_SHAPE_ARGUMENT;
    }
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    HUX_WindowShaper *shaper = window->shaper;
    if (shape_mode) {
        shaper->mode = *shape_mode;
    }
    const int result = _this->SetWindowShape ? _this->SetWindowShape(shaper, shape, shape_mode) : HUX_Unsupported();
    shaper->hasshape = HUX_TRUE;

    /* The first shape moves the window where it was asked to be. */
    if (shaper->userx != 0 && shaper->usery != 0) {
        int x = (int)shaper->userx;
        int y = (int)shaper->usery;
        HUX_CenterOnDisplay(HUX_DisplayIndexOfPosition(x, y), window->w, window->h, &x, &y, HUX_TRUE);
        HUX_SetWindowPosition(window, x, y);
        // Clearing both values marks the move as done, so later shapes leave the window where it
        // is.
        shaper->userx = 0;
        shaper->usery = 0;
    }
    return result;
}

// Answers two questions: with shape_mode it copies the mode and returns 0 even before any shape is
// set, while with null it reports whether there is a shape.
int HUX_GetShapedWindowMode(HUX_Window *window, HUX_WindowShapeMode *shape_mode)
{
    if (!HUX_IsShapedWindow(window)) {
        return HUX_NONSHAPEABLE_WINDOW;
    }
    if (shape_mode) {
        *shape_mode = window->shaper->mode;
        return 0;
    }
    return window->shaper->hasshape ? 0 : HUX_WINDOW_LACKS_SHAPE;
}

namespace {

/* Locks a run-length encoded shape for reading. */
class ShapeLock {
public:
    // Other surfaces are remembered as null, so the destructor unlocks only what was locked here.
    explicit ShapeLock(HUX_Surface *shape)
        : shape_((shape->flags & HUX_RLEACCEL) ? shape : nullptr)
    {
        if (shape_) {
            HUX_LockSurface(shape_);
        }
    }
    ~ShapeLock()
    {
        if (shape_) {
            HUX_UnlockSurface(shape_);
        }
    }
    // A copy would unlock the same surface a second time.
    ShapeLock(const ShapeLock &) = delete;
    ShapeLock &operator=(const ShapeLock &) = delete;

private:
    HUX_Surface *shape_;
};

// Gives the raw value for HUX_GetRGBA to decode. Coordinates are not checked and must lie inside
// the surface; three-byte pixels are put together lowest byte first.
uint32_t ReadPixel(const HUX_Surface *shape, int x, int y)
{
    const int bpp = shape->format->BytesPerPixel;
    const uint8_t *p = (const uint8_t *)shape->pixels + (size_t)y * shape->pitch + (size_t)x * bpp;
    switch (bpp) {
    case 1: return *p;
    case 2: return *(const uint16_t *)p;
    case 3: return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
    case 4: return *(const uint32_t *)p;
    default: return 0;
    }
}

// The cutoff itself counts as inside in both alpha modes: with 128, an alpha of 128 passes either
// way, 127 only the reverse one. The color key compares red, green and blue and ignores alpha.
bool InsideShape(const HUX_WindowShapeMode &mode, const HUX_Surface *shape, int x, int y)
{
    uint8_t r, g, b, a;
    HUX_GetRGBA(ReadPixel(shape, x, y), shape->format, &r, &g, &b, &a);
    switch (mode.mode) {
    case HUX_SHAPE_MODE_DEFAULT: return a != 0;
    case HUX_SHAPE_MODE_BINARIZE_ALPHA: return a >= mode.parameters.binarizationCutoff;
    case HUX_SHAPE_MODE_REVERSE_BINARIZE_ALPHA: return a <= mode.parameters.binarizationCutoff;
    case HUX_SHAPE_MODE_COLOR_KEY: {
        const HUX_Color &key = mode.parameters.colorKey;
        return r != key.r || g != key.g || b != key.b;
    }
    default: return false;
    }
}

// Scans the rectangle until a pixel differs from the first one. With no difference the node
// becomes a leaf; otherwise it becomes a branch and the four quarters are built the same way.
HUX_ShapeTree *BuildNode(const HUX_WindowShapeMode &mode, const HUX_Surface *shape, const HUX_Rect &rect)
{
    HUX_ShapeTree *node = (HUX_ShapeTree *)HUX_calloc(1, sizeof(*node));
    if (!node) {
        return nullptr;
    }
    bool first = true, value = false;
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        for (int x = rect.x; x < rect.x + rect.w; ++x) {
            const bool inside = InsideShape(mode, shape, x, y);
            if (first) {
                value = inside;
                first = false;
                continue;
            }
            if (inside == value) {
                continue;
            }
            // The right and lower parts take the odd pixel: 5 x 3 splits into widths 2 and 3 and
            // heights 1 and 2. A split needs two differing pixels, so each quarter is smaller than
            // the whole and the recursion ends. A side of 1 gives empty quarters, which become
            // transparent leaves.
            const int half_w = rect.w / 2, half_h = rect.h / 2;
            const HUX_Rect quarters[4] = {
                {rect.x, rect.y, half_w, half_h},
                {rect.x + half_w, rect.y, rect.w - half_w, half_h},
                {rect.x, rect.y + half_h, half_w, rect.h - half_h},
                {rect.x + half_w, rect.y + half_h, rect.w - half_w, rect.h - half_h},
            };
            HUX_QuadTreeChildren &children = node->data.children;
            HUX_ShapeTree **slots[4] = {&children.upleft, &children.upright, &children.downleft, &children.downright};
            // Set before the children are built, so that a failure below frees those already made;
            // calloc left the other slots null.
            node->kind = HUX_SHAPE_TREE_BRANCH;
            for (int i = 0; i < 4; ++i) {
                *slots[i] = BuildNode(mode, shape, quarters[i]);
                if (!*slots[i]) {
                    HUX_FreeShapeTree(&node);
                    return nullptr;
                }
            }
            return node;
        }
    }
    node->kind = value ? HUX_SHAPE_TREE_OPAQUE : HUX_SHAPE_TREE_TRANSPARENT;
    node->data.shape = rect;
    return node;
}

}  // namespace

// One bit per pixel, lowest bit leftmost. The bitmap must hold row times height bytes, and ppb
// must be from 1 to 8 so that the bit fits in a byte.
HUX_INTERNAL void HUX_CalculateShapeBitmap(HUX_WindowShapeMode mode, HUX_Surface *shape, uint8_t *bitmap, uint8_t ppb)
{
    ShapeLock lock(shape);
    // Rounds up so that each row starts on a new byte: with w = 10 and ppb = 8 a row takes 2
    // bytes, and x = 9 sets bit 1 of the second.
    const int row = (shape->w + ppb - 1) / ppb;
    HUX_memset(bitmap, 0, (size_t)row * shape->h);
    for (int y = 0; y < shape->h; ++y) {
        for (int x = 0; x < shape->w; ++x) {
            if (InsideShape(mode, shape, x, y)) {
                bitmap[y * row + x / ppb] |= (uint8_t)(1u << (x % ppb));
            }
        }
    }
}

// Returns null when any node cannot be allocated, never a partial tree. A surface without pixels
// gives a single transparent leaf.
HUX_INTERNAL HUX_ShapeTree *HUX_CalculateShapeTree(HUX_WindowShapeMode mode, HUX_Surface *shape)
{
    ShapeLock lock(shape);
    const HUX_Rect whole = {0, 0, shape->w, shape->h};
    return BuildNode(mode, shape, whole);
}

// Calls the function for leaves only, both opaque and transparent, in the order upper left, upper
// right, lower left, lower right. Callers must check the kind themselves.
HUX_INTERNAL void HUX_TraverseShapeTree(HUX_ShapeTree *tree, HUX_TraversalFunction function, void *closure)
{
    HUX_assert(tree != nullptr);
    if (tree->kind != HUX_SHAPE_TREE_BRANCH) {
        function(tree, closure);
        return;
    }
    const HUX_QuadTreeChildren &children = tree->data.children;
    HUX_TraverseShapeTree(children.upleft, function, closure);
    HUX_TraverseShapeTree(children.upright, function, closure);
    HUX_TraverseShapeTree(children.downleft, function, closure);
    HUX_TraverseShapeTree(children.downright, function, closure);
}

// Children go before their parent, whose memory holds the pointers to them. The caller's pointer
// is set to null, so a repeated call does nothing.
HUX_INTERNAL void HUX_FreeShapeTree(HUX_ShapeTree **shape_tree)
{
    HUX_ShapeTree *tree = *shape_tree;
    if (!tree) {
        return;
    }
    // A leaf stores a rectangle and has no children to follow.
    if (tree->kind == HUX_SHAPE_TREE_BRANCH) {
        HUX_FreeShapeTree(&tree->data.children.upleft);
        HUX_FreeShapeTree(&tree->data.children.upright);
        HUX_FreeShapeTree(&tree->data.children.downleft);
        HUX_FreeShapeTree(&tree->data.children.downright);
    }
    HUX_free(tree);
    *shape_tree = nullptr;
}
