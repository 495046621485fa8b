/*
 * Keeps a GPU render target that is made lazily and bound to a graphics device. Create and
 * GetNativeTexture both go through GetNativeTarget, the one place where the target is made.
 * Changing the size only drops the target, and the next use builds it from the stored size and
 * depth.
 */
#include "engine/render/render_texture.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

// Sizes below 1 become 1, and depth is rounded to a supported value: 0 or less gives 0, 8 gives
// 16, 32 gives 24.
RenderTexture::RenderTexture(int width, int height, int depth)
    : Texture("RenderTexture", std::max(width, 1), std::max(height, 1)),
      depth_(depth <= 0 ? 0 : (depth <= 16 ? 16 : 24)) {}

void RenderTexture::SetSize(int width, int height) {
    if (width < 1 || height < 1) {
        LogError("RenderTexture::SetSize(): bad size " + std::to_string(width) + "x" +
                 std::to_string(height));
        return;
    }
    // Returning early for an unchanged size keeps the target and what was drawn into it.
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    Release();
}

bool RenderTexture::Create() {
    return bool(GetNativeTarget());
}

bool RenderTexture::IsCreated() const {
    return bool(gpu_.Get(GraphicsDevice::Current()));
}

void RenderTexture::Release() {
    gpu_.Reset();
}

RenderTargetHandle RenderTexture::GetNativeTarget() {
    GraphicsDevice& device = GraphicsDevice::Current();
    RenderTargetHandle handle = gpu_.Get(device);
    if (handle) return handle;
    handle = device.CreateRenderTarget(width_, height_, depth_);
    // A failed creation is not bound, so the next call tries again.
    if (!handle) return {};
    gpu_.Bind(device, handle);
    // The new target brings a new colour texture, so sampling state remembered for an earlier one
    // no longer applies.
    ForgetSampling();
    return handle;
}

TextureHandle RenderTexture::GetNativeTexture() {
    GraphicsDevice& device = GraphicsDevice::Current();
    const RenderTargetHandle target = GetNativeTarget();
    if (!target) return {};
    const TextureHandle texture = device.RenderTargetTexture(target);
    if (texture) SyncSampling(device, texture, false);
    return texture;
}

}  // namespace engine
