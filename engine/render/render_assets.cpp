#include "engine/render/render_assets.h"

#include <fstream>
#include <sstream>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/resources.h"
#include "engine/text/font.h"
#include "engine/text/font_asset.h"

namespace engine {

namespace {
namespace fs = std::filesystem;

std::optional<std::string> ReadFile(const fs::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::shared_ptr<Object> LoadTexture(const fs::path& file, const std::string& path,
                                    std::string& error) {
    auto bytes = ReadFile(file, error);
    if (!bytes) return nullptr;
    std::string why;
    auto tex =
        Texture2D::FromPNG({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, &why);
    if (!tex) {
        error = file.string() + ": " + (why.empty() ? "not an image" : why);
        return nullptr;
    }
    tex->SetName(path);
    return tex;
}

std::shared_ptr<Object> LoadSprite(const fs::path& file, const std::string& path,
                                   std::string& error) {
    std::string why;
    auto tex = Resources::Load<Texture2D>(path, &why);
    if (!tex) {
        error = why.empty() ? file.string() + ": not an image" : why;
        return nullptr;
    }
    auto sprite = Sprite::Create(tex);
    sprite->SetName(path);
    fs::path side = file;
    side.replace_extension(".sprite.json");
    std::error_code ec;
    if (fs::is_regular_file(side, ec)) {
        auto text = ReadFile(side, error);
        if (!text) return nullptr;
        if (auto e = sprite->ApplySettings(*text)) {
            error = side.string() + ": " + *e;
            return nullptr;
        }
    }
    return sprite;
}

std::shared_ptr<Object> LoadMaterial(const fs::path& file, const std::string& path,
                                     std::string& error) {
    auto text = ReadFile(file, error);
    if (!text) return nullptr;
    std::string why;
    auto m = Material::FromJson(
        *text,
        [](const std::string& name) -> std::shared_ptr<Texture> {
            return Resources::Load<Texture2D>(name);
        },
        &why);
    if (!m) {
        error = file.string() + ": " + why;
        return nullptr;
    }
    if (m->name().empty()) m->SetName(path);
    return m;
}

std::shared_ptr<Object> LoadFontAsset(const fs::path& file, const std::string& path,
                                      std::string& error) {
    auto text = ReadFile(file, error);
    if (!text) return nullptr;
    std::string why;
    auto f = FontAsset::FromJson(*text, path, &why);
    if (!f) error = file.string() + ": " + why;
    return f;
}

std::shared_ptr<Object> LoadFont(const fs::path& file, const std::string&, std::string& error) {
    auto f = Font::FromFile(file.string(), 0);
    if (!f) error = file.string() + ": not a font FreeType can open";
    return f;
}

std::shared_ptr<Object> LoadMesh(const fs::path& file, const std::string& path,
                                 std::string& error) {
    auto text = ReadFile(file, error);
    if (!text) return nullptr;
    std::string why;
    auto mesh = Mesh::FromObj(*text, &why);
    if (!mesh) {
        error = file.string() + ": " + why;
        return nullptr;
    }
    auto out = std::make_shared<Mesh>(*mesh);
    out->SetName(path);
    return out;
}
}  // namespace

void RegisterRenderAssetLoaders() {
    static bool done = false;
    if (done) return;
    done = true;
    Resources::RegisterLoader<Texture2D>({".png", ".jpg", ".jpeg"}, LoadTexture);
    Resources::RegisterLoader<Texture>({".png", ".jpg", ".jpeg"}, LoadTexture);
    Resources::RegisterLoader<Sprite>({".png", ".jpg", ".jpeg"}, LoadSprite);
    Resources::RegisterLoader<Material>({".mat.json"}, LoadMaterial);
    Resources::RegisterLoader<FontAsset>({".font.json"}, LoadFontAsset);
    Resources::RegisterLoader<Font>({".ttf", ".otf", ".ttc"}, LoadFont);
    Resources::RegisterLoader<Mesh>({".obj"}, LoadMesh);
}

}  // namespace engine
