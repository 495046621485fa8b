// The desktop's stand-in for banner ads: a plainly fake slot drawn at every shown banner's
// rectangle, over the canvases.
#pragma once

#include "engine/render/graphics_device.h"

namespace engine {

/// Draws every shown banner's placeholder into the screen; the target and viewport are
/// restored afterwards.
void DrawBannerPlaceholders(GraphicsDevice& device);

}  // namespace engine
