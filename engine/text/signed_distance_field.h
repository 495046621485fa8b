// Turns a glyph's coverage bitmap, rendered at a multiple of the atlas size, into an 8-bit
// signed distance field at the atlas size.
#pragma once

#include "engine/text/font.h"

namespace engine {

/// Builds the distance field of `coverage` (rendered at `supersample` times the target
/// size) with a margin of `spread` target pixels on every side. A value of 127.5 lies on
/// the outline, 255 is `spread` pixels or more inside, 0 as far outside. The result's
/// left/top are in target pixels; an empty coverage gives an empty field.
GlyphBitmap BuildSignedDistanceField(const GlyphBitmap& coverage, int supersample, int spread);

}  // namespace engine
