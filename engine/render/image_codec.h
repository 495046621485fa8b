// PNG encoding and image decoding (libpng, libjpeg) between our RGBA8 pixel rows, bottom row
// first as GL keeps them, and image files, top row first. Decoding writes the rows bottom-up
// straight into the caller's buffer: no flip and no second copy.
#pragma once

#include <cstdint>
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
    /// DecodeInto a new buffer.
    static std::optional<DecodedImage> Decode(std::span<const uint8_t> bytes,
                                              std::string* error = nullptr);
};

}  // namespace engine
