// A screenshot or shared picture read back from its PNG file, for tests that look at what the
// program drew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "engine/render/image_codec.h"
#include "tests/support/program.h"

namespace testing_support {

/// The image in a PNG or JPEG file; none when the file is missing or does not decode.
inline std::optional<engine::DecodedImage> DecodeImageFile(const std::filesystem::path& file) {
    const std::string bytes = ReadFile(file);
    return engine::ImageCodec::Decode(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

struct Rgb {
    int r = 0, g = 0, b = 0;
    int brightness() const { return (r + g + b) / 3; }
    bool operator==(const Rgb&) const = default;
};

/// A decoded picture read as a user sees the screen (rows from the top).
struct Picture {
    engine::DecodedImage image;
    int width() const { return image.width; }
    int height() const { return image.height; }
    /// The pixel at (x, y) counted from the top-left.
    Rgb At(int x, int y) const {
        const size_t i = (static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4;
        return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    }
};

inline std::optional<Picture> LoadPicture(const std::filesystem::path& file) {
    auto image = DecodeImageFile(file);
    if (!image) return std::nullopt;
    return Picture{std::move(*image)};
}

}  // namespace testing_support
