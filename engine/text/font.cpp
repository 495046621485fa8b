/*
 * Opens scalable font faces with FreeType, shares them through two process-wide maps, and serves
 * metrics, glyph indices, advances and bitmaps from them. A family name goes from Find through
 * LocateFont to FromFile, the one place a face is created. g_mutex guards the library handle and
 * both maps, while the caches inside a Font are filled by const methods without a lock, so those
 * calls must stay on one thread.
 */
#include "engine/text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <hb.h>

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "engine/core/json_document.h"
#include "engine/core/log.h"
#include "engine/core/regular_file.h"
#include "engine/text/font_lookup.h"

namespace engine {
namespace {

// One FreeType library for the process. Opening and closing faces goes through the
// library, so those calls hold g_mutex; glyph work stays on the main thread.
std::mutex g_mutex;
FT_Library g_library = nullptr;
// The maps keep their fonts alive until process exit. Being declared after g_mutex, they are
// destroyed before it, which ~Font needs because it locks it.
std::map<std::pair<std::string, int>, std::shared_ptr<Font>> g_byFile;
std::map<std::pair<std::string, std::string>, std::shared_ptr<Font>> g_byFamily;

// The caller must hold g_mutex. After a failure the handle stays null, so the next call tries
// again.
FT_Library Library() {
    if (!g_library && FT_Init_FreeType(&g_library) != 0) {
        g_library = nullptr;
        LogError("Font: FreeType failed to initialise");
    }
    return g_library;
}

}  // namespace

// Takes over the face and the blob reference. FreeType may leave the names null, which std::string
// cannot take, and the 1000 fallback keeps the later divisions off zero.
Font::Font(FT_FaceRec_* face, hb_blob_t* file, std::string path, int faceIndex)
    : Object(face->family_name ? face->family_name : ""),
      face_(face),
      file_(file),
      path_(std::move(path)),
      faceIndex_(faceIndex),
      family_(face->family_name ? face->family_name : ""),
      style_(face->style_name ? face->style_name : ""),
      unitsPerEm_(face->units_per_EM > 0 ? face->units_per_EM : 1000) {}

// Locks the non-recursive g_mutex, so a thread already holding it must not drop the last reference
// to a Font.
Font::~Font() {
    hb_font_destroy(shapingFont_);
    {
        std::lock_guard lock(g_mutex);
        FT_Done_Face(face_);
    }
    hb_blob_destroy(file_);  // after the face that reads it
}

hb_font_t* Font::shapingFont() const {
    if (shapingFontTried_) return shapingFont_;
    shapingFontTried_ = true;
    // HarfBuzz reads the tables it shapes with (GSUB, GPOS, hmtx) straight from the mapped
    // file, leaving FreeType's glyph slot alone.
    hb_blob_t* blob =
        file_ ? hb_blob_reference(file_) : hb_blob_create_from_file_or_fail(path_.c_str());
    if (!blob) {
        LogError("Font::shapingFont(): HarfBuzz cannot read '" + path_ +
                 "'; text in it is laid out without shaping");
        return nullptr;
    }
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(faceIndex_));
    // The face holds its own reference to the blob, as the font below does to the face.
    hb_blob_destroy(blob);
    // For unusable data hb_face_create returns an empty face, not null.
    if (hb_face_get_glyph_count(face) == 0) {
        LogError("Font::shapingFont(): HarfBuzz finds no glyphs in face " +
                 std::to_string(faceIndex_) + " of '" + path_ +
                 "'; text in it is laid out without shaping");
        hb_face_destroy(face);
        return nullptr;
    }
    shapingFont_ = hb_font_create(face);
    hb_face_destroy(face);
    // Positions come back in font units; layout scales them to each text's size.
    hb_font_set_scale(shapingFont_, unitsPerEm_, unitsPerEm_);
    return shapingFont_;
}

std::shared_ptr<Font> Font::FromFile(const std::string& path, int faceIndex) {
    // Held from lookup to insertion, so two threads cannot both open one file.
    std::lock_guard lock(g_mutex);
    auto key = std::make_pair(path, faceIndex);
    if (auto it = g_byFile.find(key); it != g_byFile.end()) return it->second;
    FT_Library library = Library();
    if (!library) return nullptr;
    FT_Face face = nullptr;
    // Mapped once for FreeType and HarfBuzz; where it cannot be, FreeType opens it itself.
    hb_blob_t* file = hb_blob_create_from_file_or_fail(path.c_str());
    unsigned length = 0;
    const char* bytes = file ? hb_blob_get_data(file, &length) : nullptr;
    // FreeType reads the blob's memory in place, so the blob must outlive the face; the
    // scalability check below closes the face first for that reason.
    const FT_Error error =
        bytes && length > 0 ? FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes),
                                                 FT_Long(length), faceIndex, &face)
                            : FT_New_Face(library, path.c_str(), faceIndex, &face);
    if (error != 0 || !face) {
        hb_blob_destroy(file);
        LogError("Font::FromFile(): cannot open face " + std::to_string(faceIndex) + " of '" +
                 path + "' (FreeType error " + std::to_string(error) + ")");
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face)) {
        LogError("Font::FromFile(): '" + path + "' is not a scalable font");
        FT_Done_Face(face);
        hb_blob_destroy(file);
        return nullptr;
    }
    std::shared_ptr<Font> font(new Font(face, file, path, faceIndex));
    g_byFile.emplace(std::move(key), font);
    return font;
}

std::shared_ptr<Font> Font::Find(std::string_view family, std::string_view style) {
    const auto key = std::make_pair(std::string(family), std::string(style));
    {
        // Released before FromFile, which takes the same mutex and would deadlock. Two threads may
        // look up one name together; when both reach the same file they share its Font, and the
        // second emplace changes nothing.
        std::lock_guard lock(g_mutex);
        if (auto it = g_byFamily.find(key); it != g_byFamily.end()) return it->second;
    }
    const auto location = LocateFont(key.first, key.second);
    if (!location) {
        LogError("Font::Find(): no installed font of family '" + key.first + "' (style '" +
                 key.second + "')");
        return nullptr;
    }
    auto font = FromFile(location->file, location->faceIndex);
    if (font) {
        std::lock_guard lock(g_mutex);
        g_byFamily.emplace(key, font);
    }
    return font;
}

// Returns nothing: the fonts stay in the maps for a later Find. Files that cannot be parsed or
// lack a family string are skipped, and a directory error ends the loop.
void Font::OpenNamedIn(const std::filesystem::path& folder) {
    PrepareFontLookup();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.ends_with(".font.json")) continue;
        std::string why;
        const auto text = RegularFile::Open(it->path()).ReadAll(64 * 1024);
        const auto json = text ? JsonDocument::Parse(*text, why) : std::nullopt;
        if (!json || !json->is_object()) continue;
        const auto family = json->find("family"), style = json->find("style");
        if (family == json->end() || !family->is_string()) continue;
        // Regular is also Find's default style, so both routes build the same g_byFamily key.
        const std::string styleName =
            style != json->end() && style->is_string() ? style->get<std::string>() : "Regular";
        // Only what is there: a missing family is said once, by its asset.
        if (LocateFont(family->get<std::string>(), styleName))
            Find(family->get<std::string>(), styleName);
    }
}

// With 1000 units per em, ascender 800, descender -200 and pixelSize 20, scale is 0.02, giving 16
// and -4; if the face's height is 0, lineHeight becomes 16 + 4 = 20.
FontMetrics Font::Metrics(float pixelSize) const {
    const float scale = pixelSize / static_cast<float>(unitsPerEm_);
    FontMetrics m;
    m.ascender = static_cast<float>(face_->ascender) * scale;
    m.descender = static_cast<float>(face_->descender) * scale;
    m.lineHeight = static_cast<float>(face_->height) * scale;
    if (m.lineHeight <= 0) m.lineHeight = m.ascender - m.descender;
    return m;
}

uint32_t Font::GlyphIndex(char32_t codepoint) const {
    if (auto it = glyphIndices_.find(codepoint); it != glyphIndices_.end()) return it->second;
    const uint32_t glyph = FT_Get_Char_Index(face_, codepoint);
    glyphIndices_.emplace(codepoint, glyph);
    return glyph;
}

// Caches the advance in font units, so one entry serves every size: 600 units of 1000 at 20 pixels
// give 12. A glyph FreeType cannot measure is cached as 0.
float Font::Advance(uint32_t glyph, float pixelSize) const {
    auto it = advances_.find(glyph);
    if (it == advances_.end()) {
        FT_Fixed advance = 0;
        if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &advance) != 0) advance = 0;
        it = advances_.emplace(glyph, static_cast<int>(advance)).first;
    }
    return static_cast<float>(it->second) * pixelSize / static_cast<float>(unitsPerEm_);
}

std::optional<GlyphBitmap> Font::RenderGlyph(uint32_t glyph, int pixelSize, bool hinted) const {
    if (pixelSize <= 0) {
        LogError("Font::RenderGlyph(): pixel size must be positive, got " +
                 std::to_string(pixelSize));
        return std::nullopt;
    }
    // The size is state on the face, so it is recorded only once FreeType has accepted it.
    if (renderedSize_ != pixelSize) {
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize)) != 0) return std::nullopt;
        renderedSize_ = pixelSize;
    }
    // Light hinting only moves outlines vertically, which keeps small text crisp without
    // changing the linear advances that layout uses.
    const FT_Int32 flags = hinted ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING;
    if (FT_Load_Glyph(face_, glyph, flags) != 0) return std::nullopt;
    FT_GlyphSlot slot = face_->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return std::nullopt;
    const FT_Bitmap& bitmap = slot->bitmap;
    GlyphBitmap out;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    // Only 8-bit grey data fits the one-byte-per-pixel copy below. Anything else returns with zero
    // size but with its offsets filled in.
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return out;
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        // Rows are pitch bytes apart and may carry filler: at width 5 and pitch 8, five of each
        // eight bytes are copied. The pixels must be copied out because the next glyph load reuses
        // the slot.
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        std::memcpy(out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width),
                    row, static_cast<size_t>(out.width));
    }
    return out;
}

}  // namespace engine
