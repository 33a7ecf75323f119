/* Inlining in the pixel kernels, the same at every optimisation level.

   A kernel is fast only as one body whose vectors and pixels stay in
   registers, and -O2 leaves a helper out of line where it passes the
   inliner's limits (-O3 rarely does). So in the kernels:
   - the small helpers (vector operations, pixel loads and stores, the steps
     of a block) are [[gnu::always_inline]], and so are the lambdas a kernel
     calls for a block or a pixel (HUX_PIXEL_LAMBDA);
   - a row loop that calls a function for each pixel is [[gnu::flatten]]:
     everything it calls is inlined into it;
   - a loop over a fixed number of vectors or channels is unrolled whole
     (HUX_PIXEL_UNROLL): -O2 does not unroll a loop whose unrolling grows
     the code, and then keeps its vectors in memory. */
#ifndef HUX_pixel_inline_h_
#define HUX_pixel_inline_h_

/* After the parameters of a lambda: [](V v) HUX_PIXEL_LAMBDA { .. } */
#define HUX_PIXEL_LAMBDA __attribute__((always_inline))
/* Before a loop of at most 8 steps. */
#define HUX_PIXEL_UNROLL _Pragma("GCC unroll 8")

#endif
