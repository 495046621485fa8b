// The OpenGL ES 3.0 device. It draws with whatever GL context is current on its thread (the
// EGL offscreen context or the SDL window make theirs current before creating it).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/render/graphics_device.h"

namespace engine {

class GlesDevice : public GraphicsDevice {
public:
    /// Creates the device and its screen framebuffer on the current GL context; null (and a
    /// logged reason) when the context lacks what the device needs.
    static std::unique_ptr<GlesDevice> Create(int screenWidth, int screenHeight);
    ~GlesDevice() override;

    /// Whether every device call checks glGetError and logs failures with the function name
    /// (on by default in debug builds; resource creation always checks).
    static void SetErrorChecks(bool on);
    static bool errorChecks();

    /// Called by Present() to show the screen framebuffer (the window sets it).
    void SetPresenter(std::function<void(GlesDevice&)> presenter) {
        presenter_ = std::move(presenter);
    }
    /// Copies the screen framebuffer into the context's default framebuffer at
    /// `width` x `height`, scaled to fit with black bars, keeping the aspect ratio.
    void BlitScreenToDefaultFramebuffer(int width, int height);
    /// "GL_RENDERER" of the context, for logs.
    std::string rendererName() const;

    bool drawsPixels() const override { return true; }

    TextureHandle CreateTexture(int width, int height, PixelFormat format,
                                std::span<const uint8_t> pixels) override;
    void UpdateTexture(TextureHandle texture, int width, int height, PixelFormat format,
                       std::span<const uint8_t> pixels) override;
    void SetTextureSampling(TextureHandle texture, FilterMode filter, WrapMode wrap,
                            bool mipmaps) override;
    void GenerateMipmaps(TextureHandle texture) override;
    void DestroyTexture(TextureHandle texture) override;

    RenderTargetHandle CreateRenderTarget(int width, int height, int depthBits) override;
    TextureHandle RenderTargetTexture(RenderTargetHandle target) override;
    void DestroyRenderTarget(RenderTargetHandle target) override;

    MeshHandle CreateMesh(bool streamed) override;
    bool UpdateMesh(MeshHandle mesh, const MeshData& data) override;
    void DestroyMesh(MeshHandle mesh) override;

    ShaderHandle CreateShader(std::string_view vertexSource, std::string_view fragmentSource,
                              std::string_view label) override;
    bool IsShaderUsable(ShaderHandle shader) const override;
    void DestroyShader(ShaderHandle shader) override;

    void ResizeScreen(int width, int height) override;
    int screenWidth() const override { return screenWidth_; }
    int screenHeight() const override { return screenHeight_; }

    void BeginTarget(RenderTargetHandle target) override;
    RenderTargetHandle currentTarget() const override { return target_; }
    void SetViewport(const PixelRect& viewport) override;
    PixelRect viewport() const override { return viewport_; }
    void Clear(bool colour, const Color& colourValue, bool depth) override;
    void Draw(const DrawCall& call) override;
    std::vector<uint8_t> ReadPixels(const PixelRect& rect) override;
    void Present() override;

private:
    struct TextureRecord {
        unsigned gl = 0;
        int width = 0, height = 0;
        PixelFormat format = PixelFormat::RGBA8;
        bool mipmaps = false;
        bool ownedByTarget = false;
    };
    struct TargetRecord {
        unsigned fbo = 0, depth = 0;
        TextureHandle colour;
        int width = 0, height = 0;
    };
    struct MeshRecord {
        unsigned vao = 0, vbo = 0, ibo = 0;
        size_t vboBytes = 0, iboBytes = 0;
        int indexCount = 0;
        bool wideIndices = false;
        bool streamed = false;
    };
    struct UniformSlot {
        std::string name;
        int location = -1;
        unsigned type = 0;
        int unit = -1;  // texture unit for samplers
    };
    struct ShaderRecord {
        unsigned program = 0;  // 0: failed, draws nothing
        std::string label;
        std::vector<UniformSlot> uniforms;
        int model = -1, view = -1, projection = -1, mvp = -1, normalMatrix = -1;
    };
    struct Pending {
        std::vector<TextureHandle> textures;
        std::vector<RenderTargetHandle> targets;
        std::vector<MeshHandle> meshes;
        std::vector<ShaderHandle> shaders;
    };

    GlesDevice() = default;
    bool Init(int width, int height);
    bool OnDeviceThread() const { return std::this_thread::get_id() == thread_; }
    void FlushPending();
    bool CreateScreen(int width, int height);
    void ReleaseScreen();
    void ApplyState(const DrawCall& call);
    void BindFramebuffer();
    void ReleaseTexture(TextureHandle texture);
    void ReleaseTarget(RenderTargetHandle target);
    void ReleaseMesh(MeshHandle mesh);
    void ReleaseShader(ShaderHandle shader);

    std::thread::id thread_ = std::this_thread::get_id();
    uint32_t nextId_ = 1;
    std::unordered_map<uint32_t, TextureRecord> textures_;
    std::unordered_map<uint32_t, TargetRecord> targets_;
    std::unordered_map<uint32_t, MeshRecord> meshes_;
    std::unordered_map<uint32_t, ShaderRecord> shaders_;
    std::mutex pendingMutex_;
    Pending pending_;

    unsigned screenFbo_ = 0, screenColour_ = 0, screenDepth_ = 0;
    int screenWidth_ = 0, screenHeight_ = 0;
    unsigned whiteTexture_ = 0;
    RenderTargetHandle target_;
    PixelRect viewport_;
    std::function<void(GlesDevice&)> presenter_;
};

}  // namespace engine
