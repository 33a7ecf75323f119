/* A floating-point value as rounded on its own: the compiler cannot see
   through the empty statement, so it cannot fuse a product into a
   multiply-add with the sum it enters, whatever its flags. */
#ifndef HUX_rounded_h_
#define HUX_rounded_h_

namespace hux {

/* For a float or a vector of floats (any type held in a vector register). */
template <class F>
[[gnu::always_inline]] inline F Rounded(F v)
{
    asm("" : "+x"(v));
    return v;
}

}  // namespace hux

#endif
