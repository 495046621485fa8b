// The OpenGL ES 3.0 device. It draws with whatever GL context is current on its thread (the
// EGL offscreen context or the SDL window make theirs current before creating it).
//
// A frame's targets, clears and draws are recorded first, with every value they use and the
// versions of the meshes and textures they read. When a frame records exactly what the last
// one did and leaves every pixel it touches the same whatever was there before (what it
// blends over was cleared in the same frame), the target already holds its picture: the
// frame never reaches the rasteriser. Otherwise the commands run at the first point that
// needs them (a read-back, a change to a resource they use, the end of the frame). At most
// two executed frames are in flight: each ends with a fence, and the third waits.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/render/graphics_device.h"
#include "engine/render/program_binary_cache.h"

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
    /// With the per-call checks off, whether a resource's creation is checked once at the end
    /// of its frame (Present) instead of at once, where each check waits for the GPU (on in the
    /// browser). A failure is still logged, but the creation answers as if it succeeded; the
    /// shaders' compile and link status and a target's completeness are still asked at once.
    static void SetCreationChecksAtFrameEnd(bool on);

    /// Called by Present() to show the screen framebuffer (the window sets it).
    void SetPresenter(std::function<void(GlesDevice&)> presenter) {
        presenter_ = std::move(presenter);
    }
    /// Copies the screen framebuffer into the context's default framebuffer at
    /// `width` x `height`, scaled to fit with black bars, keeping the aspect ratio.
    void BlitScreenToDefaultFramebuffer(int width, int height);
    /// "GL_RENDERER" of the context, for logs.
    std::string rendererName() const;
    /// Indices drawn after which the device waits for its draws so far to finish, for a
    /// renderer named `renderer` (0: it never waits): a software rasterizer's binned
    /// triangles are the biggest part of a frame's memory.
    static size_t FinishAfterIndicesFor(std::string_view renderer);
    static constexpr size_t kSoftwareFinishIndices = 20000;
    size_t finishAfterIndices() const { return finishAfterIndices_; }

    /// Frames presented, and of those the ones whose drawing was skipped as unchanged.
    long long framesPresented() const { return framesPresented_; }
    long long framesSkipped() const { return framesSkipped_; }
    /// Clears that reached GL (those that change nothing are left out).
    long long clearsExecuted() const { return clearsExecuted_; }
    /// Passes (a target bound, up to the next) that ran with the target's depth buffer left
    /// off because none of their clears and draws used it.
    long long passesWithoutDepth() const { return passesWithoutDepth_; }
    /// Whether the last presented frame was skipped.
    bool lastFrameSkipped() const { return lastSkipped_; }
    /// Frames whose GPU work may still be running (never more than kMaxFramesInFlight).
    int framesInFlight() const { return static_cast<int>(fences_.size()); }
    static constexpr int kMaxFramesInFlight = 2;
    /// The next frame runs even when it records what the last one did (a window that lost
    /// its picture).
    void InvalidateFrame();

    bool drawsPixels() const override { return true; }

    TextureHandle CreateTexture(int width, int height, PixelFormat format,
                                std::span<const uint8_t> pixels) override;
    void UpdateTexture(TextureHandle texture, int width, int height, PixelFormat format,
                       std::span<const uint8_t> pixels) override;
    bool UpdateTextureFromTop(TextureHandle texture, int width, int height, const uint8_t* topRow,
                              size_t rowBytes) override;
    std::vector<uint8_t> ReadTexture(TextureHandle texture) override;
    void SetTextureSampling(TextureHandle texture, FilterMode filter, WrapMode wrap,
                            bool mipmaps) override;
    void GenerateMipmaps(TextureHandle texture) override;
    bool WriteTextureNatively(TextureHandle texture,
                              const std::function<bool(unsigned native)>& write) override;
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
    void SetProgramCacheDirectory(const std::filesystem::path& dir) override;

    /// Programs of this run taken from the program cache, and compiled.
    int programsFromCache() const { return programsFromCache_; }
    int programsCompiled() const { return programsCompiled_; }

private:
    /// The program of these sources from the cache, 0 when there is none the driver takes.
    unsigned LoadCachedProgram(std::string_view vertexSource, std::string_view fragmentSource);
    /// Keeps the linked `program` of these sources in the cache.
    void StoreCachedProgram(unsigned program, std::string_view vertexSource,
                            std::string_view fragmentSource);

    /// Records the draw of `indexCount` indices from `indexStart` (-1: to the end).
    void DrawRange(const DrawCall& call, int indexStart, int indexCount);

    struct TextureRecord {
        unsigned gl = 0;
        uint32_t version = 0;  // bumped by every change of contents or sampling
        int width = 0, height = 0;
        PixelFormat format = PixelFormat::RGBA8;
        bool mipmaps = false;
        bool ownedByTarget = false;
    };
    struct TargetRecord {
        /// `colourFbo` has the colour only, for passes that use no depth (`fbo` itself when
        /// the target has no depth buffer).
        unsigned fbo = 0, colourFbo = 0, depth = 0;
        TextureHandle colour;
        int width = 0, height = 0;
    };
    struct MeshRecord {
        unsigned vao = 0, vbo = 0, ibo = 0;
        uint32_t version = 0;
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
        bool leftOut = false;  // its draws are left out (a measurement asked for it)
        std::vector<UniformSlot> uniforms;
        int model = -1, view = -1, projection = -1, mvp = -1, normalMatrix = -1;
    };
    struct Pending {
        std::vector<TextureHandle> textures;
        std::vector<RenderTargetHandle> targets;
        std::vector<MeshHandle> meshes;
        std::vector<ShaderHandle> shaders;
    };

    /// One recorded step of a frame; plain data, compared member by member.
    struct Command {
        enum class Kind : uint32_t { Target, Viewport, Clear, Draw };
        Kind kind = Kind::Target;
        uint32_t id = 0;       // Target: target id; Draw: shader id
        uint32_t mesh = 0;     // Draw
        uint32_t version = 0;  // Draw: mesh version
        uint32_t bits = 0;     // Clear: GL bits; Draw: state bits
        int32_t start = 0, count = 0;
        PixelRect rect;  // Viewport, Clear: viewport; Draw: scissor
        float colour[4] = {0, 0, 0, 0};
        uint32_t floats = 0, floatCount = 0;      // Draw: into floats_
        uint32_t textures = 0, textureCount = 0;  // Draw: into textures_ of the frame
        bool operator==(const Command&) const = default;
    };
    struct Frame {
        std::vector<Command> commands;
        std::vector<float> floats;
        std::vector<uint64_t> textures;  // texture id << 32 | version, per sampler
        void Clear() {
            commands.clear();
            floats.clear();
            textures.clear();
        }
        bool operator==(const Frame&) const = default;
    };

    GlesDevice() = default;
    void Record(const Command& c);
    void Execute(const Command& c, const Frame& frame);
    /// Runs (or skips, when unchanged) the commands recorded so far; later ones run at once.
    /// `frameEnd`: nothing more draws in this frame, so a depth clear that no later draw
    /// of the frame reads is left out.
    void FlushRecorded(bool frameEnd = false);
    /// Into plannedBits_ (one entry a command): for a clear the GL bits it still needs once
    /// the clears that change nothing are left out (0: left out); for a target, kNoDepth
    /// when nothing up to the next target uses depth.
    void PlanClears(bool frameEnd);
    void BeginFrameRecording();
    bool CoveredBy(const std::vector<std::pair<uint32_t, PixelRect>>& rects,
                   const PixelRect& area) const;
    void WaitForFramesInFlight(int keep);
    /// Runs the recorded commands first when they use the resource about to change (a mesh,
    /// texture, target or shader id; 0 for none of that kind).
    void BeforeChange(uint32_t mesh, uint32_t texture, uint32_t target, uint32_t shader);
    bool Init(int width, int height);
    bool OnDeviceThread() const { return std::this_thread::get_id() == thread_; }
    void FlushPending();
    bool CreateScreen(int width, int height);
    void ReleaseScreen();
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
    std::unique_ptr<ProgramBinaryCache> programCache_;
    int programsFromCache_ = 0, programsCompiled_ = 0;
    std::mutex pendingMutex_;
    Pending pending_;

    unsigned screenFbo_ = 0, screenColourFbo_ = 0, screenColour_ = 0, screenDepth_ = 0;
    int screenWidth_ = 0, screenHeight_ = 0;
    unsigned whiteTexture_ = 0;
    RenderTargetHandle target_;
    PixelRect viewport_;
    std::function<void(GlesDevice&)> presenter_;

    Frame frame_, last_;
    bool recording_ = true;       // commands wait in frame_; false: they run as they come
    bool lastValid_ = false;      // last_ holds the previous frame, executed or skipped
    bool frameSkippable_ = true;  // idempotent so far, and fully recorded
    bool frameExecuted_ = false;  // some command of this frame reached GL
    bool frameComplete_ = true;   // frame_ holds all of the frame (not cut for its length)
    std::vector<std::pair<uint32_t, PixelRect>> colourCleared_, depthCleared_;
    std::vector<uint32_t> plannedBits_;
    /// Per target while planning clears: the last clear whose colour nothing has drawn over
    /// since, and the last depth clear no draw has tested against since (-1: none). A draw
    /// without the depth test leaves the depth as it is, whatever its depth write says.
    struct OpenClears {
        int colourAt = -1, depthAt = -1;
        int depthPass = -1;  // the target command of depthAt's pass
    };
    std::unordered_map<uint32_t, OpenClears> openClears_;
    std::vector<void*> fences_;
    size_t finishAfterIndices_ = 0, indicesSinceFinish_ = 0;
    long long framesPresented_ = 0, framesSkipped_ = 0, clearsExecuted_ = 0;
    long long passesWithoutDepth_ = 0;
    bool lastSkipped_ = false;
};

}  // namespace engine
