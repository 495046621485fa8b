// Draws a sprite in its rect: stretched, nine-sliced, tiled at the sprite's native size, or
// filled partway; with no sprite it is a plain quad of its colour.
#pragma once

#include <memory>

#include "engine/ui/graphic.h"

namespace engine {

class Sprite;

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical };
    /// Horizontal: 0 fills from the left, 1 from the right. Vertical: 0 bottom, 1 top.
    enum class OriginHorizontal { Left = 0, Right = 1 };

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    bool fillCenter = true;
    /// Divides the sprite's pixels-per-unit for borders and tiles (larger: thinner borders).
    float pixelsPerUnitMultiplier = 1;
    /// Simple and Filled: keep the sprite's aspect inside the rect.
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    /// 0..1 of the rect shown (Filled).
    float fillAmount = 1;

    /// Sprite pixels per canvas unit: sprite ppu / canvas reference ppu x multiplier.
    float pixelsPerUnit() const;
    /// Sizes the rect to the sprite's pixels at this pixels-per-unit.
    void SetNativeSize();

    std::shared_ptr<Texture> mainTextureFor(int subMesh) const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    void PopulateSimple(VertexHelper& vh, const Rect& r) const;
    void PopulateSliced(VertexHelper& vh, const Rect& r) const;
    void PopulateTiled(VertexHelper& vh, const Rect& r) const;
    void PopulateFilled(VertexHelper& vh, const Rect& r) const;
    Rect AspectFitted(const Rect& r) const;
};

}  // namespace engine
