// A sprite: a rectangle of a texture with a pivot, a pixels-per-unit scale and nine-slice
// borders. Loaded from <path>.png with an optional side file <path>.sprite.json.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Texture2D;

class Sprite : public Object {
public:
    std::shared_ptr<Texture2D> texture;
    /// In texture pixels from the bottom-left.
    Rect rect;
    /// Normalised within the rect.
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    /// Nine-slice borders in pixels: left, bottom, right, top.
    Vector4 border;

    Sprite() = default;
    /// A sprite over a whole texture (rect defaults to it).
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture,
                                          std::optional<Rect> rect = std::nullopt,
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100,
                                          Vector4 border = {});

    /// The rect in normalised texture coordinates: xMin, yMin, xMax, yMax.
    Vector4 outerUV() const;
    /// The rect inside the borders, normalised: xMin, yMin, xMax, yMax.
    Vector4 innerUV() const;

    /// Applies a side file's JSON ({"pixelsPerUnit", "border", "pivot", "rect", "filter"});
    /// an error text naming the key on bad data.
    std::optional<std::string> ApplySettings(std::string_view json);
};

}  // namespace engine
