// PNG encoding and image decoding (OpenCV) between our RGBA8 pixel rows, bottom row first
// as GL keeps them, and image files, top row first.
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

class ImageCodec {
public:
    /// PNG bytes of `width` x `height` RGBA8 pixels given bottom row first; empty (and a log
    /// line) when the size does not match or encoding fails.
    static std::vector<uint8_t> EncodePng(std::span<const uint8_t> rgba, int width, int height);
    /// Decodes any format OpenCV reads (PNG, JPEG, ...) to RGBA8, bottom row first; grey and
    /// RGB images get opaque alpha, 16-bit images are scaled to 8 bits. Nullopt with the
    /// reason in `error` on bad data.
    static std::optional<DecodedImage> Decode(std::span<const uint8_t> bytes,
                                              std::string* error = nullptr);
};

}  // namespace engine
