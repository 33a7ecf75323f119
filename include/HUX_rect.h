/* Integer and float rectangles and points. */
#ifndef HUX_rect_h_
#define HUX_rect_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A point in pixels. */
typedef struct HUX_Point {
    int x;
    int y;
} HUX_Point;

/* A point with float coordinates. */
typedef struct HUX_FPoint {
    float x;
    float y;
} HUX_FPoint;

/* Empty when w or h is not positive; covers columns x..x+w-1, rows y..y+h-1. */
typedef struct HUX_Rect {
    int x, y;
    int w, h;
} HUX_Rect;

/* A rectangle with float coordinates; empty when w or h is not positive. */
typedef struct HUX_FRect {
    float x;
    float y;
    float w;
    float h;
} HUX_FRect;

/* 1 when the two rectangles overlap. */
extern HUX_DECLSPEC HUX_bool HUX_HasIntersection(const HUX_Rect *A, const HUX_Rect *B);
/* Writes the overlap of A and B into result; 1 when it is not empty. */
extern HUX_DECLSPEC HUX_bool HUX_IntersectRect(const HUX_Rect *A, const HUX_Rect *B, HUX_Rect *result);
/* Writes the smallest rectangle holding A and B into result. */
extern HUX_DECLSPEC void HUX_UnionRect(const HUX_Rect *A, const HUX_Rect *B, HUX_Rect *result);
/* Writes the smallest rectangle holding the points (only those inside clip, unless
   it is NULL) into result (may be NULL); 1 when any point counted. */
extern HUX_DECLSPEC HUX_bool HUX_EnclosePoints(const HUX_Point *points, int count, const HUX_Rect *clip,
                                               HUX_Rect *result);
/* Clips the segment X1,Y1-X2,Y2 to the rectangle in place; 1 when some of it lies inside. */
extern HUX_DECLSPEC HUX_bool HUX_IntersectRectAndLine(const HUX_Rect *rect, int *X1, int *Y1, int *X2, int *Y2);

/* HUX_HasIntersection for float rectangles. */
extern HUX_DECLSPEC HUX_bool HUX_HasIntersectionF(const HUX_FRect *A, const HUX_FRect *B);
/* HUX_IntersectRect for float rectangles. */
extern HUX_DECLSPEC HUX_bool HUX_IntersectFRect(const HUX_FRect *A, const HUX_FRect *B, HUX_FRect *result);
/* HUX_UnionRect for float rectangles. */
extern HUX_DECLSPEC void HUX_UnionFRect(const HUX_FRect *A, const HUX_FRect *B, HUX_FRect *result);
/* HUX_EnclosePoints for float points. */
extern HUX_DECLSPEC HUX_bool HUX_EncloseFPoints(const HUX_FPoint *points, int count, const HUX_FRect *clip,
                                                HUX_FRect *result);
/* HUX_IntersectRectAndLine for float rectangles. */
extern HUX_DECLSPEC HUX_bool HUX_IntersectFRectAndLine(const HUX_FRect *rect, float *X1, float *Y1, float *X2,
                                                       float *Y2);

#ifdef __cplusplus
}
#endif

#endif
