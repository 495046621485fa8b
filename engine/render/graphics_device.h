// The low-level drawing interface that cameras, renderers and UI drive: GPU resources by
// opaque handles, render targets, draw calls with their state, pixel read-back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/math.h"

namespace engine {

/// Opaque id of one GPU resource on one device; 0 is "none". Ids are never reused by a
/// device, so a stale handle is detected rather than aliasing a newer resource.
template <class Tag>
struct DeviceHandle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const DeviceHandle&) const = default;
};
using TextureHandle = DeviceHandle<struct TextureTag>;
using RenderTargetHandle = DeviceHandle<struct RenderTargetTag>;
using MeshHandle = DeviceHandle<struct MeshTag>;
using ShaderHandle = DeviceHandle<struct ShaderTag>;

/// Texel layouts on the GPU. R8 samples as (1, 1, 1, r): an alpha-only texture.
enum class PixelFormat { RGBA8, RGB8, R8 };
/// Bytes per texel of a format.
int BytesPerPixel(PixelFormat format);

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Clamp, Repeat };
/// Opaque: no blending. Alpha: straight alpha. Premultiplied: colour already times alpha.
/// Additive: source times its alpha added to the target.
enum class BlendMode { Opaque, Alpha, Premultiplied, Additive };
/// Which faces are dropped; front faces wind counter-clockwise on screen.
enum class CullMode { Off, Back, Front };

/// Pixel rectangle, origin bottom-left of the target.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

/// Vertex streams of a mesh upload. Positions are required; every other stream is either
/// empty (the shader reads a default: uv 0, colour white, normal 0,0,-1) or as long as the
/// positions. Indices are triangles, 16 or 32 bit.
struct MeshData {
    std::span<const Vector3> positions;
    std::span<const Vector2> uvs;
    std::span<const Color32> colors;
    std::span<const Vector3> normals;
    std::span<const uint16_t> indices16;
    std::span<const uint32_t> indices32;
};

/// The screen's pixels as drawn: RGBA8, bottom row first.
struct ScreenPixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

/// A value for a named shader uniform.
using UniformValue = std::variant<float, Vector4, Color, Matrix4x4>;

/// One indexed triangle draw and all the state it needs; nothing carries over between
/// draws, so the order of calls is the only coupling.
struct DrawCall {
    MeshHandle mesh;
    int indexStart = 0;
    int indexCount = -1;  ///< -1: up to the end of the mesh's indices
    /// When not empty, the runs of indices (start, count) drawn in place of the range above,
    /// each with the same state: the parts of it that need drawing.
    std::vector<std::pair<int, int>> runs;
    ShaderHandle shader;
    Matrix4x4 model, view, projection;
    std::vector<std::pair<std::string, UniformValue>> uniforms;
    std::vector<std::pair<std::string, TextureHandle>> textures;
    BlendMode blend = BlendMode::Opaque;
    bool depthTest = false;
    bool depthWrite = false;
    CullMode cull = CullMode::Off;
    std::optional<PixelRect> scissor;

    /// Sets (or replaces) a named uniform.
    void SetUniform(std::string name, UniformValue value);
    /// Sets (or replaces) a named texture.
    void SetTexture(std::string name, TextureHandle texture);
    /// Back to a default call, keeping the storage of its lists (a call reused frame after
    /// frame allocates nothing).
    void Reset();
};

class GraphicsDevice {
public:
    GraphicsDevice();
    virtual ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    /// The device logic code draws with; a null device until a host sets one.
    static GraphicsDevice& Current();
    /// Makes `device` current; null restores the null device.
    static void SetCurrent(GraphicsDevice* device);

    /// Expires when the device is destroyed: resources bound to it then count as gone.
    std::weak_ptr<void> lifetime() const { return life_; }
    /// True for a device that really draws (false for the null device).
    virtual bool drawsPixels() const = 0;

    // Textures. Pixel rows start at the bottom row; `pixels` may be empty (undefined
    // contents) or exactly width * height * BytesPerPixel(format) bytes.
    virtual TextureHandle CreateTexture(int width, int height, PixelFormat format,
                                        std::span<const uint8_t> pixels) = 0;
    /// Replaces the contents; reuses the GPU storage when the size and format are unchanged.
    virtual void UpdateTexture(TextureHandle texture, int width, int height, PixelFormat format,
                               std::span<const uint8_t> pixels) = 0;
    /// Replaces the contents of an RGBA8 texture of `width` x `height` with a picture whose
    /// rows run from the top, `rowBytes` apart (a camera frame as it comes), turned upright on
    /// the way, so that no bottom-first copy of it is needed. False (nothing changed) where the
    /// device cannot, or the texture is not of that size and format.
    virtual bool UpdateTextureFromTop(TextureHandle texture, int width, int height,
                                      const uint8_t* topRow, size_t rowBytes) {
        (void)texture, (void)width, (void)height, (void)topRow, (void)rowBytes;
        return false;
    }
    /// The pixels of an RGBA8 or R8 texture, bottom row first, read back from the device;
    /// empty where the device cannot.
    virtual std::vector<uint8_t> ReadTexture(TextureHandle texture) {
        (void)texture;
        return {};
    }
    virtual void SetTextureSampling(TextureHandle texture, FilterMode filter, WrapMode wrap,
                                    bool mipmaps) = 0;
    virtual void GenerateMipmaps(TextureHandle texture) = 0;
    /// Lets the platform write the texture's contents itself (a browser uploads a video
    /// frame from its video element, never through memory of ours): `write` gets the
    /// texture's native name, bound as the current 2D texture, and must keep its size and
    /// format. The texture counts as changed. False where the device has no native
    /// textures, the texture is unknown, or `write` failed.
    virtual bool WriteTextureNatively(TextureHandle texture,
                                      const std::function<bool(unsigned native)>& write) {
        (void)texture;
        (void)write;
        return false;
    }
    /// Safe from any thread: the GPU object is released on the device's thread.
    virtual void DestroyTexture(TextureHandle texture) = 0;

    // Render targets: a colour texture (RGBA8) plus an optional depth buffer (0, 16 or 24).
    virtual RenderTargetHandle CreateRenderTarget(int width, int height, int depthBits) = 0;
    /// The colour texture of a target, to sample it in a later draw.
    virtual TextureHandle RenderTargetTexture(RenderTargetHandle target) = 0;
    virtual void DestroyRenderTarget(RenderTargetHandle target) = 0;

    // Meshes.
    /// `streamed`: contents change most frames (UI, text); otherwise uploaded rarely.
    virtual MeshHandle CreateMesh(bool streamed) = 0;
    /// Uploads vertex streams and indices; returns false (and logs) on inconsistent data.
    virtual bool UpdateMesh(MeshHandle mesh, const MeshData& data) = 0;
    virtual void DestroyMesh(MeshHandle mesh) = 0;

    // Shaders. A failed compile or link logs `label` and the info log and returns a handle
    // that draws nothing.
    virtual ShaderHandle CreateShader(std::string_view vertexSource,
                                      std::string_view fragmentSource, std::string_view label) = 0;
    /// False for a shader whose compile or link failed.
    virtual bool IsShaderUsable(ShaderHandle shader) const = 0;
    /// Where linked programs are kept between runs, for a device whose driver can hand them
    /// out (ProgramBinaryCache); empty, or a device that cannot, keeps none.
    virtual void SetProgramCacheDirectory(const std::filesystem::path&) {}
    virtual void DestroyShader(ShaderHandle shader) = 0;

    // The screen: an offscreen framebuffer of the requested size in every host.
    virtual void ResizeScreen(int width, int height) = 0;
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;

    /// Draws into `target` from now on (a null handle is the screen) and sets the viewport
    /// to the whole target. Never clears.
    virtual void BeginTarget(RenderTargetHandle target) = 0;
    /// The target drawn into (a null handle is the screen).
    virtual RenderTargetHandle currentTarget() const = 0;
    /// Pixels from the bottom-left of the current target.
    virtual void SetViewport(const PixelRect& viewport) = 0;
    virtual PixelRect viewport() const = 0;
    /// Clears the viewport's area of the current target: colour and/or depth.
    virtual void Clear(bool colour, const Color& colourValue, bool depth) = 0;
    virtual void Draw(const DrawCall& call) = 0;
    /// RGBA8 bytes of a rectangle of the current target, bottom row first; parts outside the
    /// target read as zero.
    virtual std::vector<uint8_t> ReadPixels(const PixelRect& rect) = 0;
    /// The whole screen as last drawn (a screenshot, a share), whatever target and viewport
    /// the drawing left bound; both are as they were afterwards.
    ScreenPixels ReadScreen();
    /// Ends the frame: releases resources destroyed on other threads and shows the screen
    /// where the host has a window.
    virtual void Present() = 0;

protected:
    /// Called first thing by a device's destructor so bindings stop using it at once.
    void ExpireLifetime() { life_.reset(); }

private:
    std::shared_ptr<int> life_;
};

/// A device resource owned by an asset: released on its device when the owner goes, and
/// never copied with it (a copied asset makes its own resource on first use).
template <class Handle>
class DeviceBinding {
public:
    DeviceBinding() = default;
    DeviceBinding(const DeviceBinding&) {}
    DeviceBinding& operator=(const DeviceBinding& other) {
        if (this != &other) Reset();
        return *this;
    }
    ~DeviceBinding() { Reset(); }

    /// The handle if it belongs to `device` (and the device is alive), else none.
    Handle Get(const GraphicsDevice& device) const {
        if (device_ != &device || life_.expired()) return {};
        return handle_;
    }
    GraphicsDevice* device() const { return life_.expired() ? nullptr : device_; }
    /// Releases the current resource (if its device lives) and takes `handle` of `device`.
    void Bind(GraphicsDevice& device, Handle handle) {
        Reset();
        device_ = &device;
        life_ = device.lifetime();
        handle_ = handle;
    }
    void Reset();

private:
    GraphicsDevice* device_ = nullptr;
    std::weak_ptr<void> life_;
    Handle handle_;
};

template <class Handle>
void DeviceBinding<Handle>::Reset() {
    if (handle_ && !life_.expired()) {
        if constexpr (std::is_same_v<Handle, TextureHandle>) device_->DestroyTexture(handle_);
        if constexpr (std::is_same_v<Handle, RenderTargetHandle>)
            device_->DestroyRenderTarget(handle_);
        if constexpr (std::is_same_v<Handle, MeshHandle>) device_->DestroyMesh(handle_);
        if constexpr (std::is_same_v<Handle, ShaderHandle>) device_->DestroyShader(handle_);
    }
    device_ = nullptr;
    life_.reset();
    handle_ = {};
}

}  // namespace engine
