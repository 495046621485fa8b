// Base of every texture asset: size, sampling settings and the device texture a draw
// binds, created on the current device when first needed.
#pragma once

#include "engine/core/object.h"
#include "engine/render/graphics_device.h"

namespace engine {

class Texture : public Object {
public:
    /// Sampling, applied to the device texture the next time it is fetched.
    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Clamp;

    int width() const { return width_; }
    int height() const { return height_; }
    /// The texture on the current device, made (and uploaded) when needed; none on failure.
    virtual TextureHandle GetNativeTexture() = 0;

protected:
    Texture(std::string name, int width, int height);
    /// Applies filterMode and wrapMode to `handle` when they, the handle or the device
    /// changed since the last call.
    void SyncSampling(GraphicsDevice& device, TextureHandle handle, bool mipmaps);
    /// Makes the next SyncSampling apply the settings (call after making a new handle).
    void ForgetSampling() { sampledDevice_ = nullptr; }

    int width_ = 0, height_ = 0;

private:
    const GraphicsDevice* sampledDevice_ = nullptr;
    TextureHandle sampledHandle_;
    FilterMode sampledFilter_ = FilterMode::Bilinear;
    WrapMode sampledWrap_ = WrapMode::Clamp;
    bool sampledMipmaps_ = false;
};

}  // namespace engine
