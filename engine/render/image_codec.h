// PNG encoding and image decoding (libpng, libjpeg) between our RGBA8 pixel rows, bottom row
// first as GL keeps them, and image files, top row first. Decoding writes the rows bottom-up
// straight into the caller's buffer: no flip and no second copy.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

/// Decoded pixels: RGBA8, bottom row first.
struct DecodedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

/// The size of an encoded image, read from its header alone.
struct ImageInfo {
    int width = 0, height = 0;
};

/// A part of a picture, in pixels from its top-left.
struct ImageRect {
    int x = 0, y = 0, width = 0, height = 0;
};

/// How DecodeReduced reads a picture that may be far larger than it is to be shown.
struct ReducedDecode {
    /// Given the file's size, the size the reduced picture must at least have: the picture is
    /// reduced by the largest whole factor that leaves it that big (unset: the full size).
    std::function<ImageInfo(ImageInfo original)> minSize;
    /// Given the reduced size, the part of the reduced picture that is kept (clipped to it;
    /// unset or empty: all of it). The rest is decoded but never stored.
    std::function<ImageRect(ImageInfo reduced)> part;
    /// Pictures beyond these are refused before any pixel is decoded.
    int maxSide = 65535;
    long long maxPixels = 1LL << 30;
    /// When set and raised (by another thread), decoding stops with an error.
    const std::atomic<bool>* cancel = nullptr;
};

class ImageCodec {
public:
    /// PNG bytes of `width` x `height` RGBA8 pixels given bottom row first; empty (and a log
    /// line) when the size does not match or encoding fails.
    static std::vector<uint8_t> EncodePng(std::span<const uint8_t> rgba, int width, int height);
    /// The size of a PNG or JPEG image from its header, without decoding its pixels; nullopt
    /// with the reason in `error` when the bytes are neither.
    static std::optional<ImageInfo> ReadInfo(std::span<const uint8_t> bytes,
                                             std::string* error = nullptr);
    /// Decodes a PNG or JPEG image into `rgba` (resized to width * height * 4), bottom row
    /// first; grey and RGB images get opaque alpha, 16-bit images are scaled to 8 bits.
    /// False with the reason in `error` on bad data (`rgba` then holds nothing useful).
    static bool DecodeInto(std::span<const uint8_t> bytes, std::vector<uint8_t>& rgba,
                           ImageInfo& info, std::string* error = nullptr);
    /// Decodes a PNG or JPEG image at a whole fraction of its size (1/2, 1/3, ...) as its rows
    /// arrive, averaging the pixels it drops, so that a huge picture never lives in memory at
    /// full size (JPEG is also scaled by the decoder itself). `rgba` gets RGBA8 rows, top row
    /// first as files keep them (only `how.part` of them when set); `reduced` its size (the
    /// part's), `original` (if given) the file's. False
    /// with the reason in `error` on bad data, a refused size, or a cancel.
    static bool DecodeReduced(std::span<const uint8_t> bytes, const ReducedDecode& how,
                              std::vector<uint8_t>& rgba, ImageInfo& reduced,
                              ImageInfo* original = nullptr, std::string* error = nullptr);
    /// DecodeInto a new buffer.
    static std::optional<DecodedImage> Decode(std::span<const uint8_t> bytes,
                                              std::string* error = nullptr);
};

}  // namespace engine
