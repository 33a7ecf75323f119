// Surfaces that the test owns, freed when they go out of scope.
#pragma once

#include <memory>

#include "HUX_internal.h"

namespace hux_test {

struct SurfaceDeleter {
    void operator()(HUX_Surface *s) const { HUX_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<HUX_Surface, SurfaceDeleter>;

inline SurfacePtr MakeSurface(int w, int h, uint32_t format)
{
    return SurfacePtr(HUX_CreateRGBSurfaceWithFormat(0, w, h, 0, format));
}

}  // namespace hux_test
