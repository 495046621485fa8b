#include "engine/ui/text_mesh_cache.h"

#include "engine/ui/vertex_helper.h"

namespace engine {

namespace {
bool Same(const TextLayoutSettings& a, const TextLayoutSettings& b) {
    return a.fontSize == b.fontSize && a.rect == b.rect &&
           a.horizontalAlignment == b.horizontalAlignment &&
           a.verticalAlignment == b.verticalAlignment &&
           a.horizontalOverflow == b.horizontalOverflow &&
           a.verticalOverflow == b.verticalOverflow && a.lineSpacing == b.lineSpacing;
}
}  // namespace

const TextLayoutResult& TextMeshCache::Layout(const std::string& text, GlyphAtlas& atlas,
                                              const TextLayoutSettings& settings) {
    // Only the part a layout reads is compared and kept: a huge text costs no more each frame
    // than its laid-out start.
    const std::string_view part = TextLayout::LaidOutPart(text);
    if (valid_ && atlas_ == &atlas && generation_ == atlas.generation() && part == text_ &&
        Same(settings, settings_))
        return result_;
    layout_.Layout(text, atlas, settings, result_);
    text_.assign(part);
    atlas_ = &atlas;
    // Laying out may add glyphs and grow a page: the uvs are those of the generation after it.
    generation_ = atlas.generation();
    settings_ = settings;
    valid_ = result_.atlasGeneration == generation_;
    pagesUsed_ = 0;
    for (const auto& q : result_.quads) pagesUsed_ = std::max(pagesUsed_, q.page + 1);
    return result_;
}

void TextMeshCache::EmitPage(VertexHelper& vh, int page) const {
    for (const auto& g : result_.quads) {
        if (g.page != page) continue;
        UIVertex q[4];
        q[0].position = {g.min.x, g.min.y, 0};
        q[1].position = {g.min.x, g.max.y, 0};
        q[2].position = {g.max.x, g.max.y, 0};
        q[3].position = {g.max.x, g.min.y, 0};
        q[0].uv0 = {g.uvTopLeft.x, g.uvBottomRight.y};
        q[1].uv0 = {g.uvTopLeft.x, g.uvTopLeft.y};
        q[2].uv0 = {g.uvBottomRight.x, g.uvTopLeft.y};
        q[3].uv0 = {g.uvBottomRight.x, g.uvBottomRight.y};
        vh.AddUIVertexQuad(q);
    }
}

}  // namespace engine
