/*
 * Turns asset files into the objects Resources hands out, with one loader function per kind and
 * one function that registers them by type and file ending. A loader gets the file to read and the
 * asset path, which becomes the object's name; on failure it returns null and leaves the reason in
 * `error`. Loaders build on each other through Resources: sprites and materials ask it for their
 * textures, so the texture loader has to be registered for them to work.
 */
#include "engine/render/render_assets.h"

#include <utility>

#include "engine/core/resources.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/procedural_mesh.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"

namespace engine {

namespace {
namespace fs = std::filesystem;

std::shared_ptr<Object> LoadTexture(const fs::path& file, const std::string& path,
                                    std::string& error) {
    auto bytes = Resources::ReadFile(file, error);
    if (!bytes) return nullptr;
    std::string why;
    // Only the header now: the pixels are decoded when the texture is first drawn, so a
    // dialog's pictures cost nothing until it opens.
    auto tex = Texture2D::FromEncoded(std::vector<uint8_t>(bytes->begin(), bytes->end()), &why);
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
    // The texture comes from Resources under the same path but as a Texture2D, so this loader
    // never reads the image itself.
    auto tex = Resources::Load<Texture2D>(path, &why);
    if (!tex) {
        error = why.empty() ? file.string() + ": not an image" : why;
        return nullptr;
    }
    auto sprite = Sprite::Create(tex);
    sprite->SetName(path);
    fs::path side = file;
    // Only the last extension is replaced: "hero.png" looks for "hero.sprite.json" beside it.
    side.replace_extension(".sprite.json");
    std::error_code ec;
    // With the error code overload a failed lookup does not throw and counts as no side file. A
    // side file that exists but cannot be read or applied fails the whole sprite.
    if (fs::is_regular_file(side, ec)) {
        auto text = Resources::ReadFile(side, error);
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
    auto text = Resources::ReadFile(file, error);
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
    // A name given by the material's own JSON wins; the asset path is only the fallback.
    if (m->name().empty()) m->SetName(path);
    return m;
}

std::shared_ptr<Object> LoadMesh(const fs::path& file, const std::string& path,
                                 std::string& error) {
    auto text = Resources::ReadFile(file, error);
    if (!text) return nullptr;
    std::string why;
    // The whole ending is compared because the path's extension() would give just ".json" for
    // "peak.mesh.json".
    const bool generated = file.string().ends_with(".mesh.json");
    auto mesh = generated ? ProceduralMesh::FromJson(*text, &why) : Mesh::FromObj(*text, &why);
    if (!mesh) {
        error = file.string() + ": " + why;
        return nullptr;
    }
    auto out = std::make_shared<Mesh>(std::move(*mesh));
    out->SetName(path);
    // A generated mesh (the mountain's megabytes) is made again from its few settings when
    // it is read or another device needs it, rather than kept twice beside the GPU's copy.
    if (generated)
        out->KeepOnDeviceOnly([settings = std::move(*text)] {
            // The callback owns the settings text, so it does not depend on the file any more. The
            // same text already made a mesh above; the empty mesh only stands in if it ever fails
            // to.
            return ProceduralMesh::FromJson(settings).value_or(Mesh());
        });
    return out;
}
}  // namespace

void RegisterRenderAssetLoaders() {
    static bool done = false;
    if (done) return;
    done = true;
    // The image endings are registered for three types, so the type asked for decides whether a
    // ".png" becomes a texture or a sprite.
    Resources::RegisterLoader<Texture2D>({".png", ".jpg", ".jpeg"}, LoadTexture);
    Resources::RegisterLoader<Texture>({".png", ".jpg", ".jpeg"}, LoadTexture);
    Resources::RegisterLoader<Sprite>({".png", ".jpg", ".jpeg"}, LoadSprite);
    Resources::RegisterLoader<Material>({".mat.json"}, LoadMaterial);
    Resources::RegisterLoader<Mesh>({".obj", ".mesh.json"}, LoadMesh);
    // Meshes every scene may use without a file: the feed quad and the paint plane.
    Resources::RegisterBuiltin(typeid(Mesh), "builtin/Quad", [] {
        auto mesh = std::make_shared<Mesh>(Mesh::Quad(1, 1));
        mesh->SetName("builtin/Quad");
        return mesh;
    });
    Resources::RegisterBuiltin(typeid(Mesh), "builtin/Plane", [] {
        auto mesh = std::make_shared<Mesh>(Mesh::Plane(10, 10, 10));
        mesh->SetName("builtin/Plane");
        return mesh;
    });
}

}  // namespace engine
