// A label drawn from a font asset's signed-distance-field atlas with a shared material
// (the "text_sdf" shader: face colour, outline colour and width), sharp at any size.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/text_mesh_cache.h"

namespace engine {

class FontAsset;

enum class TextAlignmentOptions {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};
/// Ellipsis and Masking act as Truncate.
enum class TextOverflowModes { Overflow, Ellipsis, Masking, Truncate };

class MeshText : public Graphic {
public:
    /// Resource paths used when none is set.
    static constexpr const char* kDefaultFontAsset = "fonts/NotoSansJP-Regular";
    static constexpr const char* kDefaultMaterial = "materials/Text Basic";

    float fontSize = 36;
    TextAlignmentOptions alignment = TextAlignmentOptions::TopLeft;
    bool enableWordWrapping = true;
    TextOverflowModes overflow = TextOverflowModes::Overflow;
    float lineSpacing = 1;

    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    /// The asset set, or the default one.
    std::shared_ptr<FontAsset> fontAsset() const;
    void SetFontAsset(std::shared_ptr<FontAsset> asset) { fontAsset_ = std::move(asset); }
    /// The material set, or the default one.
    std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material) {
        sharedMaterial_ = std::move(material);
    }

    float preferredWidth();
    float preferredHeight();

    int subMeshCount() const override;
    std::shared_ptr<Texture> mainTextureFor(int subMesh) const override;
    std::shared_ptr<Material> materialFor(int subMesh) const override;
    const char* defaultShaderName() const override { return "text_sdf"; }

protected:
    void OnPopulateSubMesh(VertexHelper& vh, int subMesh) override;

private:
    friend void RegisterUiTypes();
    const TextLayoutResult* Layout();

    std::string text_;
    std::shared_ptr<FontAsset> fontAsset_;
    std::shared_ptr<Material> sharedMaterial_;
    TextMeshCache cache_;
};

}  // namespace engine
