/*
 * Lays out a string against a font asset's glyph atlas and emits it one atlas page at a time. Size
 * queries, the sub-mesh count and the drawing all go through Layout(), which gathers the fields
 * into settings for the cache. The sub-mesh index serves as the page index for both texture and
 * vertices, so the two must keep the same numbering. Without a rect transform or an atlas there is
 * no layout, and sizes and counts are zero.
 */
#include "engine/ui/mesh_text.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/render/material.h"
#include "engine/render/texture2d.h"
#include "engine/text/font_asset.h"
#include "engine/text/glyph_atlas.h"
#include "engine/ui/atlas_textures.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

namespace {
template <class T>
std::shared_ptr<T> LoadDefault(const char* path) {
    std::string error;
    auto asset = Resources::Load<T>(path, &error);
    // Each T has its own flag, so a failing font and a failing material are each logged once,
    // while the load is tried again on every call.
    static bool logged = false;
    if (!asset && !logged) {
        logged = true;
        LogError(std::string("MeshText: default '") + path + "' could not be loaded: " + error);
    }
    return asset;
}

void ApplyAlignment(TextAlignmentOptions a, TextLayoutSettings& s) {
    const int i = static_cast<int>(a);
    static const HorizontalAlignment h[3] = {HorizontalAlignment::Left, HorizontalAlignment::Center,
                                             HorizontalAlignment::Right};
    static const VerticalAlignment v[3] = {VerticalAlignment::Top, VerticalAlignment::Middle,
                                           VerticalAlignment::Bottom};
    // The enum runs in rows of three: Right is 5, so 5 % 3 = 2 picks Right and 5 / 3 = 1 picks
    // Middle. The added 3 and the clamp keep stray values inside the tables.
    s.horizontalAlignment = h[(i % 3 + 3) % 3];
    s.verticalAlignment = v[std::clamp(i / 3, 0, 2)];
}
}  // namespace

std::shared_ptr<FontAsset> MeshText::fontAsset() const {
    return fontAsset_ ? fontAsset_ : LoadDefault<FontAsset>(kDefaultFontAsset);
}

std::shared_ptr<Material> MeshText::sharedMaterial() const {
    if (sharedMaterial_) return sharedMaterial_;
    if (auto m = LoadDefault<Material>(kDefaultMaterial)) return m;
    // Last resort, built on first use and then shared by every label that gets here.
    static std::shared_ptr<Material> fallback = [] {
        auto m = std::make_shared<Material>("text_sdf");
        m->blend = BlendMode::Alpha;
        m->depthTest = m->depthWrite = false;
        m->SetColor("_FaceColor", Color::white());
        return m;
    }();
    return fallback;
}

const TextLayoutResult* MeshText::Layout() {
    const RectTransform* rt = rectTransform();
    auto asset = fontAsset();
    auto atlas = asset ? asset->sharedAtlas() : nullptr;
    if (!rt || !atlas) return nullptr;
    TextLayoutSettings s;
    s.fontSize = fontSize;
    s.rect = rt->rect();
    ApplyAlignment(alignment, s);
    s.horizontalOverflow =
        enableWordWrapping ? HorizontalOverflow::Wrap : HorizontalOverflow::Overflow;
    s.verticalOverflow = overflow == TextOverflowModes::Overflow ? VerticalOverflow::Overflow
                                                                 : VerticalOverflow::Truncate;
    s.lineSpacing = lineSpacing;
    return &cache_.Layout(text_, *atlas, s);
}

float MeshText::preferredWidth() {
    const auto* r = Layout();
    return r ? r->preferredWidth : 0;
}

float MeshText::preferredHeight() {
    const auto* r = Layout();
    return r ? r->preferredHeight : 0;
}

int MeshText::subMeshCount() const {
    if (text_.empty()) return 0;
    // The page count is read only after Layout() has run for the current text and fields; the cast
    // is needed because Layout() is not const.
    const auto* r = const_cast<MeshText*>(this)->Layout();
    return r ? cache_.pagesUsed() : 0;
}

std::shared_ptr<Texture> MeshText::mainTextureFor(int subMesh) const {
    auto asset = fontAsset();
    return asset ? AtlasTextures::Page(asset->sharedAtlas(), subMesh) : nullptr;
}

std::shared_ptr<Material> MeshText::materialFor(int) const {
    return material ? material : sharedMaterial();
}

void MeshText::OnPopulateSubMesh(VertexHelper& vh, int subMesh) {
    if (!Layout()) return;
    cache_.EmitPage(vh, subMesh);
}

}  // namespace engine
