/*
 * Lays out a label's string with a glyph atlas matched to its font, style and on-screen size, and
 * emits the glyph quads one atlas page at a time. Layout collects the rect and settings, takes the
 * atlas from Atlas and passes both to the cache, which does the work again only after a change.
 * mainTextureFor reads the atlas that this leaves behind, so a layout has to run before it.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/render/texture2d.h"
#include "engine/text/font.h"
#include "engine/text/glyph_atlas.h"
#include "engine/ui/atlas_textures.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

namespace {
std::shared_ptr<Font> StyledFont(const std::shared_ptr<Font>& set, FontStyle style) {
    // Looked up once per family and style: fontconfig queries cost far more than a frame.
    static std::map<std::pair<std::string, std::string>, std::shared_ptr<Font>> found;
    const bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
    // Normal and Italic both use the font that was set, without any lookup.
    if (set && !bold) return set;
    const std::string family = set ? set->familyName() : Text::kDefaultFamily;
    const std::string styleName = bold ? "Bold" : "Regular";
    auto key = std::make_pair(family, styleName);
    auto it = found.find(key);
    // A failed lookup is stored as null too, so it is not repeated for that family and style.
    if (it == found.end()) it = found.emplace(key, Font::Find(family, styleName)).first;
    if (!it->second && set) return set;
    return it->second;
}
}  // namespace

void ApplyAnchor(TextAnchor anchor, TextLayoutSettings& s) {
    // The enum runs row by row, three to a row: MiddleRight is 5, so 5 % 3 = 2 picks Right and 5 /
    // 3 = 1 picks Middle.
    const int i = static_cast<int>(anchor);
    static const HorizontalAlignment h[3] = {HorizontalAlignment::Left, HorizontalAlignment::Center,
                                             HorizontalAlignment::Right};
    static const VerticalAlignment v[3] = {VerticalAlignment::Top, VerticalAlignment::Middle,
                                           VerticalAlignment::Bottom};
    s.horizontalAlignment = h[(i % 3 + 3) % 3];
    s.verticalAlignment = v[std::clamp(i / 3, 0, 2)];
}

std::shared_ptr<GlyphAtlas> Text::Atlas() const {
    if (styledStyle_ != static_cast<int>(fontStyle) || styledFrom_ != font_ || !styled_) {
        styled_ = StyledFont(font_, fontStyle);
        styledFrom_ = font_;
        styledStyle_ = static_cast<int>(fontStyle);
    }
    const std::shared_ptr<Font>& font = styled_;
    if (!font) return nullptr;
    const Canvas* c = canvas();
    // The atlas renders at the size the text covers on screen, so overlay text stays sharp.
    const float scale = c ? c->scaleFactor() : 1.0f;
    // Size 14 at scale 1.5 gives a 21 pixel atlas; the lower bound keeps tiny scales from asking
    // for size 0.
    const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)));
    if (!atlas_ || atlas_->font() != font || atlas_->pixelSize() != px)
        atlas_ = GlyphAtlas::Shared(font, px, GlyphAtlasMode::Alpha);
    return atlas_;
}

const TextLayoutResult* Text::Layout() {
    const RectTransform* rt = rectTransform();
    auto atlas = Atlas();
    if (!rt || !atlas) return nullptr;
    TextLayoutSettings s;
    // The layout works in the rect's units, so it takes the unscaled size; only the atlas uses the
    // canvas scale.
    s.fontSize = static_cast<float>(fontSize);
    s.rect = rt->rect();
    ApplyAnchor(alignment, s);
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    s.lineSpacing = lineSpacing;
    // Points into the cache, so the next layout overwrites what the caller holds.
    return &cache_.Layout(text_, *atlas, s);
}

float Text::preferredWidth() {
    const auto* r = Layout();
    return r ? r->preferredWidth : 0;
}

float Text::preferredHeight() {
    const auto* r = Layout();
    return r ? r->preferredHeight : 0;
}

int Text::subMeshCount() const {
    if (text_.empty()) return 0;
    // The count depends on which atlas pages the glyphs landed on, so even this const query has to
    // lay out first.
    const auto* r = const_cast<Text*>(this)->Layout();
    return r ? cache_.pagesUsed() : 0;
}

std::shared_ptr<Texture> Text::mainTextureFor(int subMesh) const {
    return AtlasTextures::Page(atlas_, subMesh);
}

void Text::OnPopulateSubMesh(VertexHelper& vh, int subMesh) {
    // Called once per page; when nothing changed, the cache answers without a new layout.
    if (!Layout()) return;
    cache_.EmitPage(vh, subMesh);
}

}  // namespace engine
