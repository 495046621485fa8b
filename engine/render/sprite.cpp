/*
 * Builds sprites as a pixel rectangle of a texture, converts that rectangle and its borders to
 * texture coordinates, and applies JSON settings on top. Create supplies usable defaults, which
 * ApplySettings then overrides key by key. The rectangle and borders stay in pixels, and the UV
 * methods divide by the texture size at each call.
 */
#include "engine/render/sprite.h"

#include <nlohmann/json.hpp>

#include "engine/core/json_document.h"
#include "engine/render/texture2d.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, std::optional<Rect> rect,
                                       Vector2 pivot, float pixelsPerUnit, Vector4 border) {
    auto s = std::make_shared<Sprite>();
    if (texture) s->SetName(texture->name());
    // Without a rectangle the sprite covers the whole texture. The size must be read here, before
    // `texture` is moved from below.
    s->rect = rect ? *rect
                   : (texture ? Rect(0, 0, static_cast<float>(texture->width()),
                                     static_cast<float>(texture->height()))
                              : Rect());
    s->texture = std::move(texture);
    s->pivot = pivot;
    // Zero or negative values fall back to 100, so the stored scale is positive.
    s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    s->border = border;
    return s;
}

// Gives min x, min y, max x, max y. In a 256x128 texture, a 64x64 rectangle at (64, 32) gives
// 0.25, 0.25, 0.5, 0.75. Without a usable texture size the full range is returned, which avoids
// dividing by zero.
Vector4 Sprite::outerUV() const {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    return {rect.xMin() / w, rect.yMin() / h, rect.xMax() / w, rect.yMax() / h};
}

// Moves each edge of outerUV inwards by its border: x and y at the minimum edges, z and w at the
// maximum ones. For the 64x64 rectangle at (64, 32) in a 256x128 texture, borders 16, 8, 16, 8
// give 0.3125, 0.3125, 0.4375, 0.6875.
Vector4 Sprite::innerUV() const {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    return {(rect.xMin() + border.x) / w, (rect.yMin() + border.y) / h,
            (rect.xMax() - border.z) / w, (rect.yMax() - border.w) / h};
}

// Returns nothing on success and the reason on failure. Values take effect as their keys are read,
// so after an error the sprite may be partly changed; LoadSprite discards it then.
std::optional<std::string> Sprite::ApplySettings(std::string_view text) {
    std::string why;
    auto parsed = JsonDocument::Parse(text, why);
    if (!parsed) return why;
    const nlohmann::json& j = *parsed;
    if (!j.is_object()) return std::string("expected an object");
    auto numbers = [&](const char* key, float* out, size_t n) -> std::optional<std::string> {
        // Indexing a const JSON object needs the key to exist, which holds because the loop below
        // calls this only for a key it has just met.
        const auto& v = j[key];
        if (!v.is_array() || v.size() != n)
            return "\"" + std::string(key) + "\": expected " + std::to_string(n) + " numbers";
        for (size_t i = 0; i < n; ++i) {
            const auto f = JsonFloat(v[i]);
            if (!f)
                return "\"" + std::string(key) + "\": expected " + std::to_string(n) + " numbers";
            out[i] = *f;
        }
        return std::nullopt;
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k == "pixelsPerUnit") {
            const auto f = JsonFloat(*it);
            if (!f || *f <= 0) return std::string("\"pixelsPerUnit\": expected a positive number");
            pixelsPerUnit = *f;
        } else if (k == "border") {
            float b[4];
            if (auto e = numbers("border", b, 4)) return e;
            for (float v : b)
                if (v < 0) return std::string("\"border\": borders cannot be negative");
            border = {b[0], b[1], b[2], b[3]};
        } else if (k == "pivot") {
            float p[2];
            if (auto e = numbers("pivot", p, 2)) return e;
            pivot = {p[0], p[1]};
        } else if (k == "rect") {
            float r[4];
            if (auto e = numbers("rect", r, 4)) return e;
            if (r[2] <= 0 || r[3] <= 0)
                return std::string("\"rect\": width and height must be positive");
            // Touching the far edge is allowed: x 192 with width 64 fits a texture 256 wide.
            // Without a texture there is nothing to check against.
            if (texture && (r[0] < 0 || r[1] < 0 || r[0] + r[2] > texture->width() ||
                            r[1] + r[3] > texture->height()))
                return std::string("\"rect\": outside the texture");
            rect = {r[0], r[1], r[2], r[3]};
        } else if (k == "filter") {
            // A value that is not a string becomes empty and so gets the same error as an unknown
            // filter name.
            const std::string f = it->is_string() ? it->get<std::string>() : "";
            if (f != "bilinear" && f != "point")
                return std::string("\"filter\": expected \"bilinear\" or \"point\"");
            // The filter belongs to the texture, so it also affects other users of the same
            // texture object.
            if (texture)
                texture->filterMode = f == "point" ? FilterMode::Point : FilterMode::Bilinear;
        } else {
            return "unknown key \"" + k + "\"";
        }
    }
    // Checked after the loop because border and rect depend on each other and either may be set
    // alone. Borders of 40 and 30 fail on a width of 64, while 32 and 32 pass and leave no middle.
    if (border.x + border.z > rect.width || border.y + border.w > rect.height)
        return std::string("\"border\": larger than the sprite");
    return std::nullopt;
}

}  // namespace engine
