/* Quad tree of a window shape, for shapers that want rectangles. */
#ifndef HUX_shape_internals_h_
#define HUX_shape_internals_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum { HUX_SHAPE_TREE_BRANCH, HUX_SHAPE_TREE_TRANSPARENT, HUX_SHAPE_TREE_OPAQUE } HUX_ShapeKind;

struct HUX_ShapeTree;

typedef struct HUX_QuadTreeChildren {
    struct HUX_ShapeTree *upleft, *upright, *downleft, *downright;
} HUX_QuadTreeChildren;

typedef struct HUX_ShapeTree {
    HUX_ShapeKind kind;
    union {
        HUX_QuadTreeChildren children; /* a branch */
        HUX_Rect shape;                /* a leaf's rectangle */
    } data;
} HUX_ShapeTree;

typedef void (*HUX_TraversalFunction)(HUX_ShapeTree *leaf, void *closure);

/* NULL when out of memory. */
HUX_ShapeTree *HUX_CalculateShapeTree(HUX_WindowShapeMode mode, HUX_Surface *shape);
/* Calls function with every leaf: upper left, upper right, lower left, lower
   right. */
void HUX_TraverseShapeTree(HUX_ShapeTree *tree, HUX_TraversalFunction function, void *closure);
/* Frees the tree and clears the pointer. */
void HUX_FreeShapeTree(HUX_ShapeTree **shape_tree);

#ifdef __cplusplus
}
#endif

#endif
