// A texture that is drawn into: a colour texture (RGBA8) with an optional depth buffer,
// usable as a render target and as a material texture. Its contents persist between
// frames; nothing clears it unless asked (a camera's clear flags, or GraphicsDevice::Clear).
#pragma once

#include "engine/render/texture.h"

namespace engine {

class RenderTexture : public Texture {
public:
    /// `depth`: bits of the depth buffer, 0 (none), 16 or 24.
    RenderTexture(int width, int height, int depth = 24);

    int depth() const { return depth_; }
    /// Changes the size; the GPU target is remade (with new, cleared contents) at next use.
    void SetSize(int width, int height);
    /// Makes the GPU target on the current device if needed; false on failure.
    bool Create();
    /// True when the target exists on the current device.
    bool IsCreated() const;
    /// Frees the GPU target; the next use makes a new one (transparent black).
    void Release();
    /// The target to pass to GraphicsDevice::BeginTarget, made on first use.
    RenderTargetHandle GetNativeTarget();
    /// The colour texture, to sample what was drawn.
    TextureHandle GetNativeTexture() override;

private:
    int depth_;
    DeviceBinding<RenderTargetHandle> gpu_;
};

}  // namespace engine
