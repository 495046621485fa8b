// A device that draws nothing, for logic tests and code running before a host has a GPU:
// it hands out handles, remembers sizes, and reads back blank pixels of the right size.
#pragma once

#include <unordered_map>

#include "engine/render/graphics_device.h"

namespace engine {

// Stands in for a real device by accepting each call and tracking just enough state to answer
// queries consistently. Texture, mesh and shader contents are dropped, so drawing and clearing do
// nothing, while handles, target sizes and the viewport behave as callers expect.
class NullDevice : public GraphicsDevice {
public:
    /// A null device whose screen is `width` x `height`.
    explicit NullDevice(int width = 1, int height = 1);
    ~NullDevice() override;

    // Lets callers tell that the blank result of ReadPixels is not a rendered image.
    bool drawsPixels() const override { return false; }

    TextureHandle CreateTexture(int width, int height, PixelFormat format,
                                std::span<const uint8_t> pixels) override;
    void UpdateTexture(TextureHandle texture, int width, int height, PixelFormat format,
                       std::span<const uint8_t> pixels) override;
    void SetTextureSampling(TextureHandle, FilterMode, WrapMode, bool) override {}
    void GenerateMipmaps(TextureHandle) override {}
    void DestroyTexture(TextureHandle) override {}

    RenderTargetHandle CreateRenderTarget(int width, int height, int depthBits) override;
    TextureHandle RenderTargetTexture(RenderTargetHandle target) override;
    void DestroyRenderTarget(RenderTargetHandle target) override;

    MeshHandle CreateMesh(bool streamed) override;
    bool UpdateMesh(MeshHandle mesh, const MeshData& data) override;
    void DestroyMesh(MeshHandle) override {}

    ShaderHandle CreateShader(std::string_view, std::string_view, std::string_view) override;
    // There is no compile step that could fail, so having a handle is enough.
    bool IsShaderUsable(ShaderHandle shader) const override { return bool(shader); }
    void DestroyShader(ShaderHandle) override {}

    void ResizeScreen(int width, int height) override;
    int screenWidth() const override { return screenWidth_; }
    int screenHeight() const override { return screenHeight_; }

    void BeginTarget(RenderTargetHandle target) override;
    RenderTargetHandle currentTarget() const override { return target_; }
    // Stored as given, without clamping to the target; the next BeginTarget replaces it.
    void SetViewport(const PixelRect& viewport) override { viewport_ = viewport; }
    PixelRect viewport() const override { return viewport_; }
    void Clear(bool, const Color&, bool) override {}
    void Draw(const DrawCall&) override {}
    std::vector<uint8_t> ReadPixels(const PixelRect& rect) override;
    void Present() override {}

private:
    struct Target {
        int width = 0, height = 0;
        TextureHandle colour;
    };
    // Shared by all kinds of handle, so a texture and a mesh do not get the same number unless the
    // counter wraps. It starts at 1, which keeps the first handles clear of id 0.
    uint32_t nextId_ = 1;
    // These must stay declared before viewport_: members are initialised in declaration order, and
    // the constructor builds the viewport from them.
    int screenWidth_, screenHeight_;
    RenderTargetHandle target_;
    PixelRect viewport_;
    // Keyed by the render target's id. An entry exists from CreateRenderTarget to
    // DestroyRenderTarget, and a missing one makes BeginTarget choose the screen.
    std::unordered_map<uint32_t, Target> targets_;
};

}  // namespace engine
