// Keeps a label's last text layout and lays out again only when the text, the atlas, its
// generation or the settings change; emits the glyph quads of one atlas page.
#pragma once

#include <memory>
#include <string>

#include "engine/text/text_layout.h"

namespace engine {

class VertexHelper;

class TextMeshCache {
public:
    /// The layout of `text` with these settings (cached while nothing changed).
    const TextLayoutResult& Layout(const std::string& text, GlyphAtlas& atlas,
                                   const TextLayoutSettings& settings);
    /// Glyph quads of atlas page `page`, white, in the settings' rect space.
    void EmitPage(VertexHelper& vh, int page) const;
    /// Highest page used plus one (0 with no glyphs).
    int pagesUsed() const { return pagesUsed_; }
    const TextLayoutResult& result() const { return result_; }
    /// Forgets the layout (the next call lays out again).
    void Invalidate() { valid_ = false; }

private:
    TextLayout layout_;
    TextLayoutResult result_;
    std::string text_;  // the part laid out
    const GlyphAtlas* atlas_ = nullptr;
    uint64_t generation_ = 0;
    TextLayoutSettings settings_;
    bool valid_ = false;
    int pagesUsed_ = 0;
};

}  // namespace engine
