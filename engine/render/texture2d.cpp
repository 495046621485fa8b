/*
 * Keeps one picture in up to three places (CPU bytes, the bytes of an image file, a GPU texture)
 * and moves it between them only when a call needs it elsewhere. Reads go through EnsurePixels,
 * which fetches, decodes or clears until pixels_ is full; edits go through MakeReadable, which
 * also gives up the file. Uploads run through Apply or CreateOnDevice, and both record what size
 * the GPU texture holds, so that a later call can tell whether it must be reshaped. Camera frames
 * take a shorter way: where the device accepts them they replace the GPU contents directly and
 * leave pixels_ empty, with pixelsOnDevice_ marking the GPU as the only copy.
 */
#include "engine/render/texture2d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <opencv2/core/mat.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/log.h"
#include "engine/render/half_size_picture.h"
#include "engine/render/image_codec.h"

namespace engine {
namespace {

// These sizes must agree with devicePixelFormat(), because the same packed bytes are handed to the
// device under that format.
int BytesOf(TextureFormat format) {
    switch (format) {
        case TextureFormat::RGB24:
            return 3;
        case TextureFormat::Alpha8:
            return 1;
        case TextureFormat::RGBA32:
            break;
    }
    return 4;
}

// The remainder of a negative number is negative in C++, hence the second step: with size 4, v =
// -1 gives -1, then 3, then 3; v = 5 gives 1, then 5, then 1. The size must be at least 1, or the
// remainder and the clamp are both undefined.
int WrapCoordinate(int v, int size, WrapMode mode) {
    if (mode == WrapMode::Repeat) return ((v % size) + size) % size;
    return std::clamp(v, 0, size - 1);
}

/// Copies one row of a frame. The rows of a frame of megabytes are streamed past the caches
/// (rows of whole 64-byte blocks at 16-byte alignment): that beats memcpy, whose stores
/// first read each line they write, and the upload that follows reads no slower for it
/// (bench/camera_feed_bench.cpp). Smaller frames, and other rows, take memcpy.
void CopyRow(uint8_t* to, const uint8_t* from, size_t bytes, bool stream) {
#if defined(__SSE2__)
    // The aligned loads and the streaming stores need 16-byte addresses on both sides, and the
    // loop below has no tail for leftover bytes. A row 1280 pixels wide is 5120 bytes, 80 whole
    // blocks, and qualifies; one 1270 wide is 5080 bytes and goes to memcpy.
    if (stream && bytes % 64 == 0 && reinterpret_cast<uintptr_t>(to) % 16 == 0 &&
        reinterpret_cast<uintptr_t>(from) % 16 == 0) {
        auto* d = reinterpret_cast<__m128i*>(to);
        const auto* s = reinterpret_cast<const __m128i*>(from);
        // The index counts 16-byte units, so each pass moves 64 bytes: 5120 bytes are 320 units in
        // 80 passes.
        for (size_t i = 0; i < bytes / 16; i += 4) {
            const __m128i a = _mm_load_si128(s + i), b = _mm_load_si128(s + i + 1);
            const __m128i c = _mm_load_si128(s + i + 2), e = _mm_load_si128(s + i + 3);
            _mm_stream_si128(d + i, a);
            _mm_stream_si128(d + i + 1, b);
            _mm_stream_si128(d + i + 2, c);
            _mm_stream_si128(d + i + 3, e);
        }
        return;
    }
#endif
    (void)stream;
    std::memcpy(to, from, bytes);
}

/// Frames above this many bytes are streamed (1280 x 720 RGBA is 3.5 MiB).
constexpr size_t kStreamedFrameBytes = size_t(2) << 20;

std::string SizeText(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

}  // namespace

// Nothing is allocated here: pixels_ stays empty until EnsurePixels fills it. Sides of at least 1
// keep the full byte count above zero, so an empty pixels_ can mean "not in memory".
Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : Texture("Texture2D", std::max(width, 1), std::max(height, 1)),
      format_(format),
      mipChain_(mipChain) {}  // the transparent black is made when first used

PixelFormat Texture2D::devicePixelFormat() const {
    switch (format_) {
        case TextureFormat::RGB24:
            return PixelFormat::RGB8;
        case TextureFormat::Alpha8:
            return PixelFormat::R8;
        case TextureFormat::RGBA32:
            break;
    }
    return PixelFormat::RGBA8;
}

// Rows are packed without padding: in an RGB24 texture 4 wide, (1, 2) lies at (2 * 4 + 1) * 3 =
// 27. The coordinates are not checked here, so callers wrap, test or clip them first.
size_t Texture2D::OffsetOf(int x, int y) const {
    return (size_t(y) * size_t(width_) + size_t(x)) * size_t(BytesOf(format_));
}

#ifdef __EMSCRIPTEN__
// In the browser a thread asked for starts only once the main thread is back in the page's
// event loop, and the main thread may wait for this decoding in the same frame: there the
// picture is decoded where it is first needed.
constexpr auto kDecodeLaunch = std::launch::deferred;
#else
// Asking for async alone forces a thread for each decode; the default policy would let the library
// put the work off until the result is wanted, and decodes would then run one after another.
constexpr auto kDecodeLaunch = std::launch::async;
#endif

// Does nothing when the pixels are in memory, when there is no file, or when a decode was already
// started and not yet collected, so it may be called on each draw.
void Texture2D::PrepareForDrawing() {
    if (!pixels_.empty() || !encoded_ || decoding_.done.valid()) return;
    if (gpu_.Get(GraphicsDevice::Current())) return;  // on the GPU already
    const size_t bytes = size_t(width_) * size_t(height_) * size_t(BytesOf(format_));
    Decoding& d = decoding_;
    // The worker holds its own reference to the file bytes and copies of the size, so the texture
    // may drop or change its own meanwhile. It writes only into decoding_, whose pixels and error
    // must not be touched until the future has been waited for; EnsurePixels collects them.
    d.done = std::async(kDecodeLaunch, [&d, encoded = encoded_, bytes, w = width_, h = height_] {
        ImageInfo info;
        const bool ok = ImageCodec::DecodeInto(*encoded, d.pixels, info, &d.error) &&
                        info.width == w && info.height == h && d.pixels.size() == bytes;
        if (!ok) std::vector<uint8_t>().swap(d.pixels);
        return ok;
    });
}

// Tries the sources in order: the GPU if it holds the only copy, then a decode already started,
// then the bytes in memory, then the file, then zeros. Even when it returns false it leaves a
// zero-filled buffer of the full size, which is why callers index pixels_ without looking at the
// result.
bool Texture2D::EnsurePixels() const {
    if (pixelsOnDevice_ && pixels_.empty()) {
        // Cleared before the fetch, so a failed one is not tried again: the zeros stored below
        // become the contents.
        pixelsOnDevice_ = false;
        const TextureHandle handle = gpu_.Get(GraphicsDevice::Current());
        if (handle) pixels_ = GraphicsDevice::Current().ReadTexture(handle);
        const size_t bytes = size_t(width_) * size_t(height_) * size_t(BytesOf(format_));
        // The device returns the size it holds: for a 1280 x 720 texture showing a 640 x 360 frame
        // that is 921600 bytes, not the 3686400 the CPU copy needs, so the picture is scaled up
        // before the length test below.
        if (halfSizeOnDevice_ && !pixels_.empty() &&
            pixels_.size() == size_t(uploadedWidth_) * size_t(uploadedHeight_) * 4) {
            // Bottom row first, as the frame's rows were turned: with even sides the
            // scale-up is the same either way up.
            const std::vector<uint8_t> small = std::move(pixels_);
            pixels_.assign(bytes, 0);
            std::vector<uint16_t> row;
            // Both matrices only wrap the vectors' memory, so pixels_ must have its final size
            // before this line and must not be resized while they are in use.
            cv::Mat full(height_, width_, CV_8UC4, pixels_.data());
            ScaleUpHalfSize(cv::Mat(uploadedHeight_, uploadedWidth_, CV_8UC4,
                                    const_cast<uint8_t*>(small.data())),
                            full, 0, height_, row);
        }
        // A missing handle ends up here as well: pixels_ is then still empty and fails the test.
        if (pixels_.size() == bytes) return true;
        LogError("Texture2D: '" + name() + "' could not be read back from the GPU");
        pixels_.assign(bytes, 0);
        return false;
    }
    if (decoding_.done.valid()) {
        // Blocks until the worker is done, or runs the decode now if it was deferred. It also
        // makes the future invalid, so the result is collected once.
        const bool decoded = decoding_.done.get();
        // Pixels already in memory are newer than the file, as after a Resize or LoadImage during
        // the decode, so the decoded ones are then dropped.
        if (decoded && pixels_.empty()) pixels_.swap(decoding_.pixels);
        std::vector<uint8_t>().swap(decoding_.pixels);
        if (!decoded && encoded_ && pixels_.empty()) {
            LogError("Texture2D: '" + name() + "' could not be decoded: " +
                     (decoding_.error.empty() ? "its size changed" : decoding_.error));
            decoding_.error.clear();
            pixels_.assign(size_t(width_) * size_t(height_) * size_t(BytesOf(format_)), 0);
            return false;
        }
    }
    if (!pixels_.empty()) return true;
    const size_t bytes = size_t(width_) * size_t(height_) * size_t(BytesOf(format_));
    // With no file and nothing on the GPU this is a new texture, whose transparent black is made
    // here.
    if (!encoded_) {
        pixels_.assign(bytes, 0);
        return true;
    }
    ImageInfo info;
    std::string why;
    // The size is checked again because width_ and height_ came from the header alone. If decoding
    // works but the size differs, `why` stays empty and the log names the size instead.
    if (!ImageCodec::DecodeInto(*encoded_, pixels_, info, &why) || info.width != width_ ||
        info.height != height_ || pixels_.size() != bytes) {
        LogError("Texture2D: '" + name() +
                 "' could not be decoded: " + (why.empty() ? "its size changed" : why));
        pixels_.assign(bytes, 0);
        return false;
    }
    return true;
}

// The pixels must be brought in before the file is dropped, since the file may be their only
// source. Together with the other methods this keeps a rule: encoded_ is set exactly while
// readable_ is false.
void Texture2D::MakeReadable() {
    EnsurePixels();
    if (readable_) return;
    readable_ = true;
    encoded_.reset();
}

// Swapping with an empty vector gives the memory back, which clear() would not. Pixels without a
// file behind them stay, as they could not be decoded again.
void Texture2D::ReleaseUploadedPixels() {
    if (readable_ || !encoded_) return;
    std::vector<uint8_t>().swap(pixels_);
}

// The span points into pixels_, so it holds only until a call that edits, resizes, uploads or
// releases them. For a texture that is not readable, even being drawn for the first time on a
// device lets them go.
std::span<const uint8_t> Texture2D::GetRawTextureData() const {
    EnsurePixels();
    return pixels_;
}

bool Texture2D::FitsRawData(size_t bytes, const char* caller) const {
    const size_t expected = size_t(width_) * size_t(height_) * size_t(BytesOf(format_));
    if (bytes == expected) return true;
    LogError(std::string(caller) + ": " + std::to_string(bytes) + " bytes given, " +
             std::to_string(expected) + " expected for " + SizeText(width_, height_));
    return false;
}

// The old contents are dropped without being fetched, so this is only for callers that replace
// every pixel on the GPU. Afterwards the GPU texture is the sole copy.
void Texture2D::KeepPixelsOnDeviceOnly() {
    readable_ = true;
    encoded_.reset();
    std::vector<uint8_t>().swap(pixels_);
    pixelsOnDevice_ = true;
}

bool Texture2D::UploadedAt(int width, int height, TextureFormat format) const {
    return uploadedWidth_ == width && uploadedHeight_ == height && uploadedFormat_ == format;
}

// Must follow each change of the GPU texture's size. After a half-size frame a 1280 x 720 texture
// is noted as 640 x 360, so the next full LoadFrame sees a mismatch and goes through Apply, which
// reshapes it.
void Texture2D::NoteUploaded(int width, int height, bool halfSize) {
    uploadedWidth_ = width;
    uploadedHeight_ = height;
    uploadedFormat_ = format_;
    halfSizeOnDevice_ = halfSize;
}

// MakeReadable leaves pixels_ at its full size, so the copy has room. If a GPU texture exists
// already, it shows the new bytes only after Apply.
bool Texture2D::LoadRawTextureData(std::span<const uint8_t> bytes) {
    if (!FitsRawData(bytes.size(), "Texture2D::LoadRawTextureData()")) return false;
    MakeReadable();
    std::copy(bytes.begin(), bytes.end(), pixels_.begin());
    return true;
}

bool Texture2D::UploadRawTextureData(std::span<const uint8_t> bytes) {
    GraphicsDevice& device = GraphicsDevice::Current();
    if (!device.drawsPixels()) {  // nothing to fetch back from: the copy is the pixels
        if (!LoadRawTextureData(bytes)) return false;
        Apply(false);
        return true;
    }
    if (!FitsRawData(bytes.size(), "Texture2D::UploadRawTextureData()")) return false;
    KeepPixelsOnDeviceOnly();
    const TextureHandle handle = gpu_.Get(device);
    // CreateOnDevice records the size and builds mipmaps itself; the sampling settings are applied
    // by the next GetNativeTexture.
    if (!handle) return bool(CreateOnDevice(device, bytes));
    device.UpdateTexture(handle, width_, height_, devicePixelFormat(), bytes);
    uploadPending_ = false;
    // Compared before NoteUploaded overwrites the recorded size, or a change of shape would go
    // unseen.
    const bool reshaped = !UploadedAt(width_, height_, format_);
    NoteUploaded(width_, height_, false);
    if (mipChain_) device.GenerateMipmaps(handle);
    if (reshaped) ForgetSampling();
    SyncSampling(device, handle, mipChain_);
    return true;
}

// The source pointer moves on by the format's own pixel size, which works because rows are packed.
// RGB24 has no alpha, so its pixels come out opaque.
std::vector<Color32> Texture2D::GetPixels32() const {
    const size_t n = size_t(width_) * size_t(height_);
    EnsurePixels();
    std::vector<Color32> out(n);
    const uint8_t* p = pixels_.data();
    for (size_t i = 0; i < n; ++i) {
        switch (format_) {
            case TextureFormat::RGBA32:
                out[i] = {p[0], p[1], p[2], p[3]};
                p += 4;
                break;
            case TextureFormat::RGB24:
                out[i] = {p[0], p[1], p[2], 255};
                p += 3;
                break;
            case TextureFormat::Alpha8:
                out[i] = {255, 255, 255, p[0]};
                p += 1;
                break;
        }
    }
    return out;
}

// The count is checked first, so the writes below cannot run past pixels_. RGB24 drops each
// colour's alpha, and Alpha8 keeps nothing but the alpha.
bool Texture2D::SetPixels32(std::span<const Color32> pixels) {
    const size_t n = size_t(width_) * size_t(height_);
    if (pixels.size() != n) {
        LogError("Texture2D::SetPixels32(): " + std::to_string(pixels.size()) + " pixels given, " +
                 std::to_string(n) + " expected for " + SizeText(width_, height_));
        return false;
    }
    MakeReadable();
    uint8_t* p = pixels_.data();
    for (const Color32& c : pixels) {
        switch (format_) {
            case TextureFormat::RGBA32:
                *p++ = c.r;
                *p++ = c.g;
                *p++ = c.b;
                *p++ = c.a;
                break;
            case TextureFormat::RGB24:
                *p++ = c.r;
                *p++ = c.g;
                *p++ = c.b;
                break;
            case TextureFormat::Alpha8:
                *p++ = c.a;
                break;
        }
    }
    return true;
}

// The first call may decode the file or read the whole picture back from the GPU; later calls find
// it in memory until it is released.
Color Texture2D::GetPixel(int x, int y) const {
    x = WrapCoordinate(x, width_, wrapMode);
    y = WrapCoordinate(y, height_, wrapMode);
    EnsurePixels();
    const uint8_t* p = &pixels_[OffsetOf(x, y)];
    switch (format_) {
        case TextureFormat::RGB24:
            return Color(Color32(p[0], p[1], p[2], 255));
        case TextureFormat::Alpha8:
            return Color(Color32(255, 255, 255, p[0]));
        case TextureFormat::RGBA32:
            break;
    }
    return Color(Color32(p[0], p[1], p[2], p[3]));
}

void Texture2D::SetPixel(int x, int y, const Color& colour) {
    // Tested before MakeReadable, so an ignored pixel neither decodes the file nor makes the
    // texture readable.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    MakeReadable();
    const Color32 c(colour);
    uint8_t* p = &pixels_[OffsetOf(x, y)];
    switch (format_) {
        case TextureFormat::RGBA32:
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            break;
        case TextureFormat::RGB24:
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
            break;
        case TextureFormat::Alpha8:
            p[0] = c.a;
            break;
    }
}

// Without a handle on the current device the texture is made from the CPU pixels; with one, a
// pending upload is done first; otherwise only the sampling is brought up to date.
TextureHandle Texture2D::GetNativeTexture() {
    GraphicsDevice& device = GraphicsDevice::Current();
    TextureHandle handle = gpu_.Get(device);
    if (!handle) {
        EnsurePixels();
        handle = CreateOnDevice(device, pixels_);
        ReleaseUploadedPixels();
        if (!handle) return {};
    } else if (uploadPending_) {
        // Apply and this method call each other, but not in a loop: Apply comes back here only
        // without a handle, and that branch uploads through CreateOnDevice instead.
        Apply(mipChain_);
        return gpu_.Get(device);
    }
    SyncSampling(device, handle, mipChain_);
    return handle;
}

// Given no pixels, the caller must fill the texture at once, because it is already recorded as
// holding the full size.
TextureHandle Texture2D::CreateOnDevice(GraphicsDevice& device, std::span<const uint8_t> pixels) {
    const TextureHandle handle = device.CreateTexture(width_, height_, devicePixelFormat(), pixels);
    if (!handle) return {};
    gpu_.Bind(device, handle);
    ForgetSampling();
    NoteUploaded(width_, height_, false);
    uploadPending_ = false;
    if (mipChain_) device.GenerateMipmaps(handle);
    return handle;
}

void Texture2D::Apply(bool updateMipmaps) {
    GraphicsDevice& device = GraphicsDevice::Current();
    const TextureHandle handle = gpu_.Get(device);
    if (!handle) {
        GetNativeTexture();  // a first upload makes the texture with the pixels
        return;
    }
    const bool reshaped = !UploadedAt(width_, height_, format_);
    // Must come before NoteUploaded: if the GPU holds a half-size frame, the recorded size is what
    // tells EnsurePixels to scale it up. The update below then gives the GPU texture its full
    // size.
    EnsurePixels();
    device.UpdateTexture(handle, width_, height_, devicePixelFormat(), pixels_);
    ReleaseUploadedPixels();
    uploadPending_ = false;
    NoteUploaded(width_, height_, false);
    // A reshaped texture lost its old mip levels, so it needs new ones whatever was asked.
    if (mipChain_ && (updateMipmaps || reshaped)) device.GenerateMipmaps(handle);
    if (reshaped) ForgetSampling();
    SyncSampling(device, handle, mipChain_);
}

bool Texture2D::LoadFrame(const cv::Mat& frame) {
    if (frame.type() != CV_8UC4 || frame.cols != width_ || frame.rows != height_ ||
        format_ != TextureFormat::RGBA32) {
        LogError(
            "Texture2D::LoadFrame(): a " + SizeText(frame.cols, frame.rows) + " frame of type " +
            std::to_string(frame.type()) + " does not fit the " + SizeText(width_, height_) +
            (format_ == TextureFormat::RGBA32 ? " RGBA texture" : " texture, which is not RGBA"));
        return false;
    }
    // Into the GPU texture the last frame went to, turned upright by the device on the way:
    // a camera frame is megabytes, and no one reads a live feed on the CPU. A read fetches
    // the picture back from the device.
    GraphicsDevice& device = GraphicsDevice::Current();
    TextureHandle handle = gpu_.Get(device);
    // A first frame makes the GPU texture without contents: the frame fills it below, and
    // the texture's transparent black is never made.
    if (!handle && pixels_.empty() && !pixelsOnDevice_ && device.drawsPixels())
        handle = CreateOnDevice(device, {});
    // This path leaves uploadPending_ alone, so with an upload pending the next draw would fetch
    // the frame back just to upload it again; such a frame takes the CPU path, whose Apply clears
    // the flag. The step is the distance in bytes between rows, which may exceed the row's own
    // length.
    if (handle && !uploadPending_ && UploadedAt(width_, height_, TextureFormat::RGBA32) &&
        device.UpdateTextureFromTop(handle, width_, height_, frame.ptr(0), frame.step[0])) {
        // Readable from now on, as after any frame; what the CPU copy held is not fetched
        // back, the frame replaced all of it.
        KeepPixelsOnDeviceOnly();
        SyncSampling(device, handle, mipChain_);
        return true;
    }
    const size_t rowBytes = size_t(width_) * 4;
    if (pixels_.empty()) {  // every pixel is written here: nothing to fetch back or clear
        pixelsOnDevice_ = false;
        pixels_.resize(rowBytes * size_t(height_));
    }
    // As pixels_ already has its size, this neither decodes the file nor clears the buffer; it
    // marks the texture readable, drops the file and discards a decode still under way.
    MakeReadable();
    // Straight into the CPU copy, row by row from the bottom: no second buffer.
    const bool stream = pixels_.size() > kStreamedFrameBytes;
    // The frame's top row goes last: at 1280 x 720, y = 0 is written to row 719, at byte 719 *
    // 5120 = 3681280.
    for (int y = 0; y < height_; ++y)
        CopyRow(&pixels_[size_t(height_ - 1 - y) * rowBytes], frame.ptr(y), rowBytes, stream);
#if defined(__SSE2__)
    _mm_sfence();  // streamed stores are seen before the upload reads the rows
#endif
    Apply(false);
    return true;
}

bool Texture2D::LoadHalfSizeFrame(const cv::Mat& frame) {
    // These halves round down, so 1281 would give 640 and match a frame it is not twice as wide
    // as; odd sides are therefore refused separately.
    const int w = width_ / 2, h = height_ / 2;
    if (frame.type() != CV_8UC4 || width_ % 2 || height_ % 2 || frame.cols != w ||
        frame.rows != h || format_ != TextureFormat::RGBA32) {
        LogError(
            "Texture2D::LoadHalfSizeFrame(): a " + SizeText(frame.cols, frame.rows) +
            " frame of type " + std::to_string(frame.type()) + " is not half of the " +
            SizeText(width_, height_) +
            (format_ == TextureFormat::RGBA32 ? " RGBA texture" : " texture, which is not RGBA"));
        return false;
    }
    GraphicsDevice& device = GraphicsDevice::Current();
    TextureHandle handle = gpu_.Get(device);
    if (device.drawsPixels() && !uploadPending_) {
        // The GPU texture at half size, with no contents: the frame fills it below.
        if (!handle) {
            // CreateOnDevice would use the texture's full size, so the half-size one is made and
            // bound here.
            handle = device.CreateTexture(w, h, PixelFormat::RGBA8, {});
            if (handle) {
                gpu_.Bind(device, handle);
                ForgetSampling();
            }
        } else if (!UploadedAt(w, h, TextureFormat::RGBA32)) {
            device.UpdateTexture(handle, w, h, PixelFormat::RGBA8, {});
            ForgetSampling();
        }
        // Recorded before the frame is sent, because the GPU texture has the half size whether or
        // not the device takes the frame. If it does not, LoadFrame below sees the mismatch and
        // uploads at full size.
        if (handle) NoteUploaded(w, h, true);  // format_ is RGBA32, checked above
        if (handle && device.UpdateTextureFromTop(handle, w, h, frame.ptr(0), frame.step[0])) {
            KeepPixelsOnDeviceOnly();
            if (mipChain_) device.GenerateMipmaps(handle);
            SyncSampling(device, handle, mipChain_);
            return true;
        }
    }
    // The scaled picture keeps the frame's top-first order, as LoadFrame turns the rows itself.
    cv::Mat full(height_, width_, CV_8UC4);
    std::vector<uint16_t> row;
    ScaleUpHalfSize(frame, full, 0, height_, row);
    return LoadFrame(full);
}

bool Texture2D::Resize(int width, int height) {
    return Resize(width, height, format_, mipChain_);
}

// Only the CPU side changes: the GPU texture keeps its old size until Apply finds that UploadedAt
// no longer matches. Clearing pixelsOnDevice_ keeps the old picture from being read back into the
// new size. The largest RGBA32 texture allowed takes 1 GiB.
bool Texture2D::Resize(int width, int height, TextureFormat format, bool mipChain) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        LogError("Texture2D::Resize(): bad size " + SizeText(width, height));
        return false;
    }
    readable_ = true;
    encoded_.reset();
    pixelsOnDevice_ = false;
    width_ = width;
    height_ = height;
    format_ = format;
    mipChain_ = mipChain;
    pixels_.assign(size_t(width) * size_t(height) * size_t(BytesOf(format)), 0);
    return true;
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
    const int sx = int(std::lround(source.x)), sy = int(std::lround(source.y));
    int w = int(std::lround(source.width)), h = int(std::lround(source.height));
    if (w <= 0 || h <= 0) return;
    if (destX < 0 || destY < 0 || destX >= width_ || destY >= height_) {
        LogError("Texture2D::ReadPixels(): destination (" + std::to_string(destX) + ", " +
                 std::to_string(destY) + ") is outside the " + SizeText(width_, height_) +
                 " texture");
        return;
    }
    // Clipping cuts the right and top edges, as the source corner stays put: 100 pixels at destX =
    // 200 in a texture 256 wide become 56.
    if (destX + w > width_ || destY + h > height_) {
        LogWarning("Texture2D::ReadPixels(): " + SizeText(w, h) + " at (" + std::to_string(destX) +
                   ", " + std::to_string(destY) + ") does not fit the " +
                   SizeText(width_, height_) + " texture; clipped");
        w = std::min(w, width_ - destX);
        h = std::min(h, height_ - destY);
    }
    const std::vector<uint8_t> rgba = GraphicsDevice::Current().ReadPixels({sx, sy, w, h});
    // A failed read returns before MakeReadable, leaving the texture as it was.
    if (rgba.size() != size_t(w) * size_t(h) * 4) return;
    MakeReadable();
    const int bpp = BytesOf(format_);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = &rgba[size_t(y) * size_t(w) * 4];
        // Source and destination both start at the bottom row, so rows are copied in order without
        // turning.
        uint8_t* dst = &pixels_[OffsetOf(destX, destY + y)];
        if (format_ == TextureFormat::RGBA32) {
            std::copy(src, src + size_t(w) * 4, dst);
            continue;
        }
        for (int x = 0; x < w; ++x, src += 4, dst += bpp) {
            if (format_ == TextureFormat::RGB24) {
                dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
            } else {
                // Alpha8 takes the target's alpha, not its brightness.
                dst[0] = src[3];
            }
        }
    }
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<uint8_t> png;
    if (format_ == TextureFormat::RGBA32) {
        EnsurePixels();
        png = ImageCodec::EncodePng(pixels_, width_, height_);
    } else {
        // Other formats are widened to four channels first. The cast below relies on Color32 being
        // exactly four bytes in r, g, b, a order.
        const std::vector<Color32> pixels = GetPixels32();
        const auto* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
        png = ImageCodec::EncodePng({bytes, pixels.size() * 4}, width_, height_);
    }
    // A texture that is not readable decoded its file for this: let the pixels go again.
    if (!readable_ && encoded_) std::vector<uint8_t>().swap(pixels_);
    return png;
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes, std::string* error) {
    std::string reason;
    // Decoded in full before anything is changed, so bad data leaves the texture as it was; Resize
    // likewise refuses a size before touching any member.
    std::optional<DecodedImage> image = ImageCodec::Decode(bytes, &reason);
    if (!image) {
        if (error) *error = reason;
        return false;
    }
    // Used for its size limits and for resetting the state; the zeros it fills in are replaced by
    // the decoded pixels just below.
    if (!Resize(image->width, image->height, TextureFormat::RGBA32, mipChain_)) {
        if (error) *error = "image of " + SizeText(image->width, image->height) + " is too large";
        return false;
    }
    pixels_ = std::move(image->rgba);
    readable_ = true;
    encoded_.reset();
    // No GL here: images are decoded on loading threads. The next use uploads.
    uploadPending_ = true;
    return true;
}

std::shared_ptr<Texture2D> Texture2D::FromEncoded(std::vector<uint8_t> bytes, std::string* error) {
    const auto info = ImageCodec::ReadInfo(bytes, error);
    if (!info) return nullptr;
    // Starts as a 1 x 1 texture and takes its real size from the header, with pixels_ left empty
    // so that EnsurePixels knows to decode.
    auto texture = std::make_shared<Texture2D>(1, 1);
    texture->width_ = info->width;
    texture->height_ = info->height;
    texture->format_ = TextureFormat::RGBA32;
    texture->readable_ = false;
    std::vector<uint8_t>().swap(texture->pixels_);
    // The bytes are shared and constant, so copies of the texture and a decoding worker use the
    // same block without copying it.
    texture->encoded_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    texture->uploadPending_ = true;
    return texture;
}

// Accepts whatever ImageCodec::Decode does. Unlike FromEncoded it decodes at once, and the texture
// is readable and keeps its pixels.
std::shared_ptr<Texture2D> Texture2D::FromPNG(std::span<const uint8_t> bytes, std::string* error) {
    auto texture = std::make_shared<Texture2D>(1, 1);
    if (!texture->LoadImage(bytes, error)) return nullptr;
    return texture;
}

}  // namespace engine
