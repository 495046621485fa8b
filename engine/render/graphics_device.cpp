/*
 * Keeps the one current device that drawing code reaches through a plain, non-owning pointer, and
 * falls back to a lazily made null device while none is set. The rest is device-independent: draw
 * call lists edited by name, and a screen read-back built from the virtual calls each device
 * implements.
 */
#include "engine/render/graphics_device.h"

#include "engine/render/null_device.h"

namespace engine {
namespace {
GraphicsDevice* g_current = nullptr;

NullDevice& FallbackDevice() {
    // Never destroyed: assets released during static destruction may still ask for it.
    static NullDevice* device = new NullDevice();
    return *device;
}

// Linear search by name: a match is overwritten in place, so names stay unique and entries keep
// the order of their first setting.
template <class Vec, class T>
void Upsert(Vec& list, std::string name, T value) {
    for (auto& entry : list) {
        if (entry.first == name) {
            entry.second = std::move(value);
            return;
        }
    }
    list.emplace_back(std::move(name), std::move(value));
}
}  // namespace

int BytesPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBA8:
            return 4;
        case PixelFormat::RGB8:
            return 3;
        case PixelFormat::R8:
            return 1;
    }
    return 4;
}

void DrawCall::SetUniform(std::string name, UniformValue value) {
    Upsert(uniforms, std::move(name), std::move(value));
}

void DrawCall::SetTexture(std::string name, TextureHandle texture) {
    Upsert(textures, std::move(name), texture);
}

void DrawCall::Reset() {
    auto keptUniforms = std::move(uniforms);
    auto keptTextures = std::move(textures);
    auto keptRuns = std::move(runs);
    *this = DrawCall{};
    // clear() drops the entries but keeps the capacity, which assigning a default call alone would
    // lose.
    keptUniforms.clear();
    keptTextures.clear();
    keptRuns.clear();
    uniforms = std::move(keptUniforms);
    textures = std::move(keptTextures);
    runs = std::move(keptRuns);
}

GraphicsDevice::GraphicsDevice() : life_(std::make_shared<int>(0)) {}

GraphicsDevice::~GraphicsDevice() {
    // Another device may have become current since, so only this one's own registration is
    // withdrawn.
    if (g_current == this) g_current = nullptr;
}

GraphicsDevice& GraphicsDevice::Current() {
    return g_current ? *g_current : FallbackDevice();
}

void GraphicsDevice::SetCurrent(GraphicsDevice* device) {
    g_current = device;
}

ScreenPixels GraphicsDevice::ReadScreen() {
    ScreenPixels screen;
    screen.width = screenWidth();
    screen.height = screenHeight();
    const RenderTargetHandle previousTarget = currentTarget();
    const PixelRect previousViewport = viewport();
    BeginTarget({});
    screen.rgba = ReadPixels({0, 0, screen.width, screen.height});
    // The target goes back first, because BeginTarget resets the viewport to the whole target and
    // would overwrite a restored one.
    BeginTarget(previousTarget);
    SetViewport(previousViewport);
    return screen;
}

}  // namespace engine
