// Draws a frame: every enabled camera in depth order into its target (clear, opaque
// renderers, then blended ones sorted back to front with the nested canvases that sort among
// them, then its camera canvases), then the overlay canvases and the banner placeholders
// over the screen.
#pragma once

#include <vector>

#include "engine/render/graphics_device.h"

namespace engine {

class Camera;
class Renderer;
class World;

class FrameRenderer {
public:
    FrameRenderer() = delete;

    /// Adds the Render hook that draws each frame with the current device; returns its id.
    /// Pair it with UiRenderer::Install (which builds the canvases' draw lists).
    static int Install(World& world);

    /// Draws every camera, then the overlay canvases. When no camera draws to the screen the
    /// screen is cleared to black first.
    static void RenderFrame(GraphicsDevice& device);
    /// Draws one camera into its target texture or the screen, in its viewport.
    static void RenderCamera(Camera& camera, GraphicsDevice& device);
    /// The same, told whether a camera drawn later may read the depth this one leaves
    /// (when none does, a pass of one renderer may draw without depth).
    static void RenderCamera(Camera& camera, GraphicsDevice& device, bool depthReadAfter);

    /// Enabled cameras on active objects in drawing order: increasing depth, ties in wake order.
    static std::vector<Camera*> CamerasInOrder();
    /// The renderers with something to draw that `camera` draws, in drawing order: opaque
    /// ones nearest first, then blended ones by sorting layer, order in layer and distance
    /// (farthest first), sorting groups kept together, ties in hierarchy order.
    static std::vector<Renderer*> DrawOrder(const Camera& camera);
};

}  // namespace engine
