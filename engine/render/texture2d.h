// A texture with a CPU copy: pixels are edited on the CPU and uploaded by Apply(); live
// camera frames go through Apply into the same GPU texture every frame. A texture made in
// code is readable: it keeps its CPU copy. One loaded from an image file is not: it keeps
// the file's bytes, decodes them when first drawn, and lets the pixels go once they are on
// the GPU (a CPU read decodes them again; a CPU edit makes it readable for good).
// Row 0 of the CPU copy is the bottom row (GL order); PNG files are upright.
#pragma once

#include <future>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace cv {
class Mat;
}

namespace engine {

/// Layouts of a Texture2D's CPU copy. Alpha8 reads back as white with alpha.
enum class TextureFormat { RGBA32, RGB24, Alpha8 };

class Texture2D : public Texture {
public:
    /// A `width` x `height` texture of transparent black (sizes below 1 become 1).
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32,
              bool mipChain = false);

    TextureFormat format() const { return format_; }
    bool hasMipmaps() const { return mipChain_; }
    /// True when the CPU copy is kept after upload (textures made in code, or edited).
    bool isReadable() const { return readable_; }
    /// True while the CPU copy is in memory: for a readable texture from its first use on (a
    /// new texture's transparent black is made then), but after a camera frame that went to
    /// the GPU only.
    bool holdsPixels() const { return !pixels_.empty(); }

    /// Replaces the CPU copy with `bytes` in this texture's format, bottom row first;
    /// false (and a log line) when the length does not match.
    bool LoadRawTextureData(std::span<const uint8_t> bytes);
    /// Uploads `bytes` in this texture's format, bottom row first, straight into its GPU
    /// texture on the current device, keeping no CPU copy (for pixels whose owner keeps them:
    /// a glyph atlas page). The texture stays readable: a read or an edit fetches the pixels
    /// back from the GPU. False (and a log line) when the length does not match.
    bool UploadRawTextureData(std::span<const uint8_t> bytes);
    /// True when the texture is on the current device.
    bool isOnCurrentDevice() const { return bool(gpu_.Get(GraphicsDevice::Current())); }
    /// The CPU copy in this texture's format, bottom row first.
    std::span<const uint8_t> GetRawTextureData() const;
    std::vector<Color32> GetPixels32() const;
    /// Replaces every pixel; false (and a log line) when the count is not width * height.
    bool SetPixels32(std::span<const Color32> pixels);
    /// Pixel at (x, y) from the bottom-left; outside coordinates wrap or clamp by wrapMode.
    Color GetPixel(int x, int y) const;
    /// Sets one pixel of the CPU copy; outside coordinates are ignored.
    void SetPixel(int x, int y, const Color& colour);
    /// Uploads the CPU copy to the current device, into the existing GPU texture when the
    /// size and format are unchanged.
    void Apply(bool updateMipmaps = false);
    /// Loads a camera frame: an 8-bit RGBA matrix (CV_8UC4, rows top-first) of this
    /// texture's size goes into the existing GPU texture with its rows reversed (bottom row
    /// first, so the picture stands upright), building no mipmaps. The first frame goes
    /// through the CPU copy; later ones, where the device turns rows over itself, go to the
    /// GPU only and the CPU copy is let go (a live feed is megabytes a frame that no one
    /// reads): the texture stays readable, a read or an edit fetches the pixels back from the
    /// GPU. False (and a log line) for a frame of another type or size, or a texture that is
    /// not RGBA32.
    bool LoadFrame(const cv::Mat& frame);
    /// Loads a camera frame taken at half size (CV_8UC4, rows top-first, half each of this
    /// texture's sides, which are even): the GPU texture holds it so, and bilinear sampling
    /// scales it up as it is drawn, while the texture keeps its size: a read or an edit gets
    /// the full picture, scaled up then (ScaleUpHalfSize, which is what the sampling shows).
    /// Where the device cannot take it so (one that draws nothing), it is scaled up here and
    /// loaded as by LoadFrame. False (and a log line) for a frame of another type or size, or
    /// a texture that is not RGBA32.
    bool LoadHalfSizeFrame(const cv::Mat& frame);
    /// Changes the size (and format) of the CPU copy; contents become transparent black.
    /// Takes effect on the GPU at the next Apply.
    bool Resize(int width, int height);
    bool Resize(int width, int height, TextureFormat format, bool mipChain);
    /// Copies `source` of the current target (pixels from the bottom-left) into the CPU copy
    /// at (destX, destY). Call Apply to upload.
    void ReadPixels(const Rect& source, int destX, int destY);
    /// PNG bytes of the CPU copy (upright).
    std::vector<uint8_t> EncodeToPNG() const;
    /// Replaces size and contents with a decoded image (PNG, JPEG...) as RGBA32, uploaded at
    /// the next use (safe on a loading thread); false (contents unchanged) on bad data.
    bool LoadImage(std::span<const uint8_t> bytes, std::string* error = nullptr);
    /// A new RGBA32 texture from image bytes, or null (with the reason in `error`).
    static std::shared_ptr<Texture2D> FromPNG(std::span<const uint8_t> bytes,
                                              std::string* error = nullptr);
    /// A texture of an image file that is not readable: only the header is read now (its
    /// size); the pixels are decoded when the texture is first drawn or read. Null (with the
    /// reason in `error`) when the header is no PNG or JPEG one.
    static std::shared_ptr<Texture2D> FromEncoded(std::vector<uint8_t> bytes,
                                                  std::string* error = nullptr);

    TextureHandle GetNativeTexture() override;
    /// About to be drawn: a texture whose file is still to be decoded for its first upload
    /// starts decoding on a worker thread, so that the textures a frame shows for the first
    /// time decode side by side; the upload waits for it.
    void PrepareForDrawing();

private:
    PixelFormat devicePixelFormat() const;
    size_t OffsetOf(int x, int y) const;
    /// Decodes the kept file bytes when the CPU copy is not in memory; false when it cannot.
    bool EnsurePixels() const;
    /// The CPU copy is about to be edited: it is kept from now on.
    void MakeReadable();
    /// Lets the CPU copy go once it is on the GPU, unless the texture is readable.
    void ReleaseUploadedPixels();
    /// Whether `bytes` are the texture's size in its format; logs for `caller` when not.
    bool FitsRawData(size_t bytes, const char* caller) const;
    /// The GPU texture is now the pixels: no CPU copy or file bytes kept, readable (a read
    /// fetches them back).
    void KeepPixelsOnDeviceOnly();
    /// Whether the GPU texture was last given pixels of this size and format.
    bool UploadedAt(int width, int height, TextureFormat format) const;
    /// Records the size the GPU texture now holds, in the texture's format.
    void NoteUploaded(int width, int height, bool halfSize);
    /// Makes the GPU texture on `device` with `pixels` (empty: undefined contents).
    TextureHandle CreateOnDevice(GraphicsDevice& device, std::span<const uint8_t> pixels);

    TextureFormat format_;
    bool mipChain_;
    bool readable_ = true;
    mutable std::vector<uint8_t> pixels_;
    std::shared_ptr<const std::vector<uint8_t>> encoded_;  // the file, while not readable
    DeviceBinding<TextureHandle> gpu_;
    int uploadedWidth_ = 0, uploadedHeight_ = 0;
    // The GPU texture holds a half-size frame (LoadHalfSizeFrame), uploadedWidth_ x
    // uploadedHeight_, that stands for the whole texture: a read scales it up.
    bool halfSizeOnDevice_ = false;
    TextureFormat uploadedFormat_ = TextureFormat::RGBA32;
    bool uploadPending_ = false;  // LoadImage replaced the pixels; the next use uploads them
    // The last camera frame went to the GPU only (LoadFrame): the CPU copy is read back on use.
    mutable bool pixelsOnDevice_ = false;
    // A decode of encoded_ on a worker (PrepareForDrawing). A copy of the texture starts
    // without one (it decodes its own file when it needs to); an assignment waits for it and
    // drops it.
    struct Decoding {
        std::vector<uint8_t> pixels;
        std::string error;
        std::future<bool> done;  // last: waited for before the buffers go
        Decoding() = default;
        Decoding(const Decoding&) {}
        Decoding& operator=(const Decoding&) {
            if (done.valid()) done.wait();
            done = {};
            std::vector<uint8_t>().swap(pixels);
            return *this;
        }
        ~Decoding() {
            if (done.valid()) done.wait();
        }
    };
    mutable Decoding decoding_;
};

}  // namespace engine
