// A plain label: text in a font at an integer size, laid out in its rect with an alignment,
// wrapping and truncation, drawn from a coverage atlas rendered at the canvas's pixel size.
#pragma once

#include <memory>
#include <string>

#include "engine/text/text_layout.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_mesh_cache.h"

namespace engine {

class Font;
class GlyphAtlas;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Text : public Graphic {
public:
    /// The family used when no font is set.
    static constexpr const char* kDefaultFamily = "Noto Sans CJK JP";

    int fontSize = 14;
    /// Bold picks the family's Bold style; italics are drawn upright.
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
    float lineSpacing = 1;
    /// Accepted; markup is shown as written.
    bool supportRichText = true;

    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    /// The font set, or null (the default family is used).
    const std::shared_ptr<Font>& font() const { return font_; }
    void SetFont(std::shared_ptr<Font> font) { font_ = std::move(font); }

    /// Width and height the text takes without wrapping / as wrapped in the rect.
    float preferredWidth();
    float preferredHeight();

    int subMeshCount() const override;
    std::shared_ptr<Texture> mainTextureFor(int subMesh) const override;
    const char* defaultShaderName() const override { return "text"; }

protected:
    void OnPopulateSubMesh(VertexHelper& vh, int subMesh) override;

private:
    friend void RegisterUiTypes();
    std::shared_ptr<GlyphAtlas> Atlas() const;
    const TextLayoutResult* Layout();

    std::string text_;
    std::shared_ptr<Font> font_;
    TextMeshCache cache_;
    mutable std::shared_ptr<GlyphAtlas> atlas_;
    // The styled font of font_ and fontStyle, found once: looking it up builds names.
    mutable std::shared_ptr<Font> styledFrom_, styled_;
    mutable int styledStyle_ = -1;
};

/// Alignment settings of a layout for a text anchor.
void ApplyAnchor(TextAnchor anchor, TextLayoutSettings& settings);

}  // namespace engine
