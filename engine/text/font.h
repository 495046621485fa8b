// A font face opened with FreeType: vertical metrics, glyph lookup, advances and glyph
// rasterisation, and the same face for HarfBuzz to shape with. Faces are found by LocateFont
// (font_lookup.h) and shared per (file, face index).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"

struct FT_FaceRec_;
struct hb_blob_t;
struct hb_font_t;

namespace engine {

/// Vertical metrics of a face at one pixel size (y up: descender is negative).
struct FontMetrics {
    float ascender = 0;
    float descender = 0;
    /// Baseline-to-baseline distance the face recommends.
    float lineHeight = 0;
};

/// An 8-bit coverage bitmap of one glyph, rows top to bottom.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    /// From the pen position to the bitmap's left edge, in pixels.
    int left = 0;
    /// From the baseline up to the bitmap's top edge, in pixels.
    int top = 0;
    std::vector<uint8_t> pixels;  // width * height, tightly packed
};

/// One FreeType face. Use it from the main thread only (Find/FromFile may run anywhere).
class Font : public Object {
public:
    /// Glyph index of the face's .notdef glyph, which stands in for missing characters.
    static constexpr uint32_t kNotDefGlyph = 0;

    /// Finds a font by family and style (LocateFont). Null (with a log line naming
    /// the family) if no installed font has that family.
    static std::shared_ptr<Font> Find(std::string_view family, std::string_view style = "Regular");
    /// Opens face `faceIndex` of a font file; null (with a log line naming the file) on failure.
    /// The same (file, index) gives the same Font for the life of the process.
    static std::shared_ptr<Font> FromFile(const std::string& path, int faceIndex = 0);
    /// Reads the font lookup's configuration (PrepareFontLookup), then finds and opens the
    /// fonts that the font assets in `folder` (its *.font.json) name, so that a start does
    /// both on a worker while the GL driver loads rather than in the first scene's load (a
    /// few milliseconds for large faces). Says nothing of what it cannot find or open: the
    /// asset's own load reports that.
    static void OpenNamedIn(const std::filesystem::path& folder);

    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& path() const { return path_; }
    int faceIndex() const { return faceIndex_; }
    const std::string& familyName() const { return family_; }
    const std::string& styleName() const { return style_; }
    int unitsPerEm() const { return unitsPerEm_; }

    /// Metrics scaled linearly to `pixelSize` (the em size in pixels).
    FontMetrics Metrics(float pixelSize) const;
    /// Glyph for a code point, or kNotDefGlyph if the face lacks it.
    uint32_t GlyphIndex(char32_t codepoint) const;
    /// Horizontal advance in pixels at `pixelSize`, unhinted so that it scales linearly.
    float Advance(uint32_t glyph, float pixelSize) const;
    /// The face for HarfBuzz, scaled to font units (made on first use from the same file and
    /// face index, so its glyph indices are FreeType's). Null, logged once, if HarfBuzz
    /// cannot read the file.
    hb_font_t* shapingFont() const;
    /// Rasterises one glyph as anti-aliased coverage at an integer pixel size; an empty
    /// bitmap for blank glyphs such as the space, nullopt if FreeType fails.
    std::optional<GlyphBitmap> RenderGlyph(uint32_t glyph, int pixelSize, bool hinted = true) const;

private:
    Font(FT_FaceRec_* face, hb_blob_t* file, std::string path, int faceIndex);

    FT_FaceRec_* face_;
    // The file mapped once, read by FreeType and HarfBuzz alike (two mappings would each
    // count the pages both read); null when FreeType opened the file itself.
    hb_blob_t* file_;
    std::string path_;
    int faceIndex_;
    std::string family_;
    std::string style_;
    int unitsPerEm_ = 1000;
    mutable hb_font_t* shapingFont_ = nullptr;
    mutable bool shapingFontTried_ = false;
    // Lookups are cached because layout asks for the same few characters every frame.
    mutable std::unordered_map<char32_t, uint32_t> glyphIndices_;
    mutable std::unordered_map<uint32_t, int> advances_;  // font units
    mutable int renderedSize_ = 0;
};

}  // namespace engine
