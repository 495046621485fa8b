/*
 * Stores a texture's size, with negative values raised to zero, and sends sampling settings to the
 * device only when something changed.
 */
#include "engine/render/texture.h"

#include <algorithm>

namespace engine {

Texture::Texture(std::string name, int width, int height)
    : Object(std::move(name)), width_(std::max(width, 0)), height_(std::max(height, 0)) {}

void Texture::SyncSampling(GraphicsDevice& device, TextureHandle handle, bool mipmaps) {
    // The handle and device are compared too, as settings sent to one texture say nothing about
    // another.
    if (sampledDevice_ == &device && sampledHandle_ == handle && sampledFilter_ == filterMode &&
        sampledWrap_ == wrapMode && sampledMipmaps_ == mipmaps)
        return;
    device.SetTextureSampling(handle, filterMode, wrapMode, mipmaps);
    sampledDevice_ = &device;
    sampledHandle_ = handle;
    sampledFilter_ = filterMode;
    sampledWrap_ = wrapMode;
    sampledMipmaps_ = mipmaps;
}

}  // namespace engine
