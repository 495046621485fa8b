/*
 * Implements a graphics device that keeps only bookkeeping: ids from one shared counter, the sizes
 * of render targets, and the current target and viewport. BeginTarget looks up the size stored by
 * CreateRenderTarget to set the viewport, and falls back to the screen for an unknown target.
 * Sizes are raised to at least 1.
 */
#include "engine/render/null_device.h"

#include <algorithm>

namespace engine {

NullDevice::NullDevice(int width, int height)
    : screenWidth_(std::max(width, 1)),
      screenHeight_(std::max(height, 1)),
      viewport_{0, 0, screenWidth_, screenHeight_} {}

NullDevice::~NullDevice() {
    // Called from this body because here the members still exist and virtual calls still reach
    // this class's overrides; in the base destructor neither holds.
    ExpireLifetime();
}

TextureHandle NullDevice::CreateTexture(int, int, PixelFormat, std::span<const uint8_t>) {
    return TextureHandle{nextId_++};
}

void NullDevice::UpdateTexture(TextureHandle, int, int, PixelFormat, std::span<const uint8_t>) {}

RenderTargetHandle NullDevice::CreateRenderTarget(int width, int height, int) {
    const RenderTargetHandle handle{nextId_++};
    // Takes a second id for the colour texture, so the first target on a new device is 1 and its
    // texture 2.
    targets_[handle.id] = Target{std::max(width, 1), std::max(height, 1), TextureHandle{nextId_++}};
    return handle;
}

TextureHandle NullDevice::RenderTargetTexture(RenderTargetHandle target) {
    auto it = targets_.find(target.id);
    return it == targets_.end() ? TextureHandle{} : it->second.colour;
}

void NullDevice::DestroyRenderTarget(RenderTargetHandle target) {
    targets_.erase(target.id);
    if (target_ == target) target_ = {};
}

MeshHandle NullDevice::CreateMesh(bool) {
    return MeshHandle{nextId_++};
}

bool NullDevice::UpdateMesh(MeshHandle mesh, const MeshData&) {
    return bool(mesh);
}

ShaderHandle NullDevice::CreateShader(std::string_view, std::string_view, std::string_view) {
    return ShaderHandle{nextId_++};
}

void NullDevice::ResizeScreen(int width, int height) {
    screenWidth_ = std::max(width, 1);
    screenHeight_ = std::max(height, 1);
    // While a render target is bound the viewport belongs to it, so only the stored screen size
    // changes.
    if (!target_) viewport_ = {0, 0, screenWidth_, screenHeight_};
}

void NullDevice::BeginTarget(RenderTargetHandle target) {
    auto it = targets_.find(target.id);
    if (it == targets_.end()) {
        target_ = {};
        viewport_ = {0, 0, screenWidth_, screenHeight_};
    } else {
        target_ = target;
        viewport_ = {0, 0, it->second.width, it->second.height};
    }
}

std::vector<uint8_t> NullDevice::ReadPixels(const PixelRect& rect) {
    if (rect.width <= 0 || rect.height <= 0) return {};
    // Four zero bytes a pixel, so 2 x 3 gives 24. Widening to size_t first keeps the product from
    // overflowing int.
    return std::vector<uint8_t>(size_t(rect.width) * size_t(rect.height) * 4, 0);
}

}  // namespace engine
