/*
 * Replaces the vertex colours of a mesh with a gradient across its bounds. ModifyMesh measures the
 * bounds, reduces the four directions to an axis and a colour for its low end, then blends each
 * vertex by its position between the two ends.
 */
#include "app/ui/gradation_image.h"

#include <algorithm>
#include <vector>

#include "engine/core/type_registry.h"
#include "engine/ui/image.h"
#include "engine/ui/vertex_helper.h"

namespace {

/// Channel by channel in floats, clamped to 0..1 and truncated back to 8 bits.
engine::Color32 Multiply(engine::Color32 c, const engine::Color& m) {
    // 0.5 becomes 127.5 and is cut to 127; clamping first keeps the cast in range for products
    // above 1.
    auto q = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    const engine::Color f = static_cast<engine::Color>(c);
    return {q(f.r * m.r), q(f.g * m.g), q(f.b * m.b), q(f.a * m.a)};
}

// Works in floats so that high may be below low; t must lie in 0..1 for the result to stay between
// the two bytes.
uint8_t Lerp(uint8_t low, uint8_t high, float t) {
    const float v =
        static_cast<float>(low) + (static_cast<float>(high) - static_cast<float>(low)) * t;
    return static_cast<uint8_t>(v);
}

}  // namespace

void GradationImage::ModifyMesh(engine::VertexHelper& vh) {
    if (!isActiveAndEnabled() || vh.currentVertCount() == 0) return;
    const int d = static_cast<int>(direction);
    // A direction outside the enum leaves the mesh as it is.
    if (d < 0 || d > 3) return;

    std::vector<engine::UIVertex> stream;
    vh.GetUIVertexStream(stream);
    if (stream.empty()) return;
    float minX = stream[0].position.x, maxX = minX;
    float minY = stream[0].position.y, maxY = minY;
    for (size_t i = 1; i < stream.size(); ++i) {
        const engine::Vector3& p = stream[i].position;
        // Both limits start at the first vertex, so a value above the maximum cannot also be below
        // the minimum and an else is enough.
        if (p.x > maxX)
            maxX = p.x;
        else if (p.x < minX)
            minX = p.x;
        if (p.y > maxY)
            maxY = p.y;
        else if (p.y < minY)
            minY = p.y;
    }

    engine::Color32 s = startColor, e = endColor;
    // Graphics that are not images use the two colours unscaled.
    if (const auto* image = dynamic_cast<const engine::Image*>(graphic())) {
        s = Multiply(s, image->color);
        e = Multiply(e, image->color);
    }
    const bool alongX = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    const bool startLow =
        direction == Direction::LeftToRight || direction == Direction::BottomToTop;
    // For TopToBottom the low end is the bottom, so it takes endColor.
    const engine::Color32 low = startLow ? s : e, high = startLow ? e : s;
    const float min = alongX ? minX : minY;
    const float extent = alongX ? maxX - minX : maxY - minY;

    engine::UIVertex v;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        vh.PopulateUIVertex(v, i);
        // A mesh flat along the axis shows the low end's colour throughout.
        const float t = extent != 0 ? ((alongX ? v.position.x : v.position.y) - min) / extent : 0;
        // With x running from -50 to 150, a vertex at 0 gets 0.25; a channel going from 255 to 0
        // is then 191.
        const float k = std::clamp(t, 0.0f, 1.0f);
        v.color = {Lerp(low.r, high.r, k), Lerp(low.g, high.g, k), Lerp(low.b, high.b, k),
                   Lerp(low.a, high.a, k)};
        vh.SetUIVertex(v, i);
    }
    vh.MarkColorsFinal();
}

// A new direction needs an entry here and a wider range check in ModifyMesh, which rejects values
// above 3.
void RegisterGradationImageTypes(engine::TypeRegistry& registry) {
    registry.Enum<GradationImage::Direction>(
        {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}});
    registry.Component<GradationImage, engine::BaseMeshEffect>("GradationImage")
        .Field("startColor", &GradationImage::startColor)
        .Field("endColor", &GradationImage::endColor)
        .Field("direction", &GradationImage::direction);
}
