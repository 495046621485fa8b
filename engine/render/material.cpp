/*
 * Stores shader inputs by name and copies them, together with the render state, into a draw call.
 * Each kind of property has its own map, so one name may exist as both a colour and a float.
 * Device handles are not kept here: ApplyTo asks the shader and textures for them on each call.
 * FromJson fills a new material through the public setters and stops at the first bad entry, so a
 * caller gets a complete material or null.
 */
#include "engine/render/material.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/json_document.h"
#include "engine/core/log.h"

namespace engine {

Material::Material(const std::string& shaderName) : Material(Shader::Find(shaderName)) {}

// SetShader also deals with a null argument, so a failed lookup by name leads to its placeholder.
Material::Material(std::shared_ptr<Shader> shader) : Object("Material") {
    SetShader(std::move(shader));
    colors_["_Color"] = Color::white();
}

// Null never replaces a shader already set. ApplyTo dereferences shader_ without a check, which is
// why a material that has none yet gets a placeholder.
void Material::SetShader(std::shared_ptr<Shader> shader) {
    if (!shader) {
        LogError("Material::SetShader(): null shader; keeping '" +
                 (shader_ ? shader_->name() : std::string("none")) + "'");
        if (!shader_) shader_ = Shader::FromSource("none", "", "");
        return;
    }
    shader_ = std::move(shader);
}

// A null texture is stored, not erased: HasProperty then reports the name although GetTexture
// returns null.
void Material::SetTexture(const std::string& name, std::shared_ptr<Texture> texture) {
    textures_[name] = std::move(texture);
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

void Material::SetColor(const std::string& name, const Color& colour) {
    colors_[name] = colour;
}

Color Material::GetColor(const std::string& name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? Color::clear() : it->second;
}

void Material::SetFloat(const std::string& name, float value) {
    floats_[name] = value;
}

float Material::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

void Material::SetVector(const std::string& name, const Vector4& value) {
    vectors_[name] = value;
}

Vector4 Material::GetVector(const std::string& name) const {
    auto it = vectors_.find(name);
    return it == vectors_.end() ? Vector4{} : it->second;
}

bool Material::HasProperty(const std::string& name) const {
    return textures_.count(name) || colors_.count(name) || floats_.count(name) ||
           vectors_.count(name);
}

// Adds to the lists of `call` without clearing them, so entries under other names stay; a reused
// call needs Reset() first to lose them. Uniforms share one list across kinds, so for a name set
// in several maps the vector wins over the float, and the float over the colour.
void Material::ApplyTo(DrawCall& call) const {
    call.shader = shader_->GetNativeShader();
    for (const auto& [name, value] : colors_) call.SetUniform(name, value);
    for (const auto& [name, value] : floats_) call.SetUniform(name, value);
    for (const auto& [name, value] : vectors_) call.SetUniform(name, value);
    // A null texture still writes its name with the empty handle, replacing any texture the call
    // had there.
    for (const auto& [name, texture] : textures_)
        call.SetTexture(name, texture ? texture->GetNativeTexture() : TextureHandle{});
    call.blend = blend;
    call.depthTest = depthTest;
    call.depthWrite = depthWrite;
    call.cull = cull;
}

std::shared_ptr<Material> Material::FromJson(std::string_view text, const TextureResolver& resolve,
                                             std::string* error) {
    using nlohmann::json;
    auto fail = [&](const std::string& reason) -> std::shared_ptr<Material> {
        if (error) *error = reason;
        return nullptr;
    };
    std::string why;
    auto parsed = JsonDocument::Parse(text, why);
    if (!parsed) return fail(why);
    // `doc` and the pointers from section() refer into `parsed`, which must stay alive until the
    // end.
    json& doc = *parsed;
    if (!doc.is_object()) return fail("expected an object");
    // Unknown keys are refused so that a misspelt one is reported instead of ignored; a new
    // setting must be added to this list as well as read below.
    for (const auto& [key, value] : doc.items()) {
        static const char* known[] = {"shader", "colors", "floats",    "vectors",    "textures",
                                      "blend",  "cull",   "depthTest", "depthWrite", "name"};
        if (std::find(std::begin(known), std::end(known), key) == std::end(known))
            return fail(key + ": unknown key");
    }
    // contains() is tested first because operator[] on a mutable object would insert a missing
    // key.
    if (!doc.contains("shader") || !doc["shader"].is_string())
        return fail("shader: expected a shader name");
    std::string shaderError;
    auto shader = Shader::Load(doc["shader"].get<std::string>(), &shaderError);
    if (!shader) return fail("shader: " + shaderError);
    auto material = std::make_shared<Material>(shader);
    if (doc.contains("name")) {
        if (!doc["name"].is_string()) return fail("name: expected a string");
        material->SetName(doc["name"].get<std::string>());
    }

    // Writes only the elements present, so the caller's initial values serve as defaults: [1, 0.5,
    // 0] leaves a colour's alpha at 1. `hi` must not exceed 4, the size of `out`.
    auto numbers = [](const json& value, size_t lo, size_t hi, float out[4]) {
        if (!value.is_array() || value.size() < lo || value.size() > hi) return false;
        for (size_t i = 0; i < value.size(); ++i) {
            const auto f = JsonFloat(value[i]);
            if (!f) return false;
            out[i] = *f;
        }
        return true;
    };
    // Null means the key is absent and the material keeps its default. A key present with a JSON
    // null is not absent and fails the type check that follows.
    auto section = [&](const char* key) -> const json* {
        if (!doc.contains(key)) return nullptr;
        return &doc[key];
    };
    if (const json* colors = section("colors")) {
        if (!colors->is_object()) return fail("colors: expected an object");
        for (const auto& [name, value] : colors->items()) {
            float c[4] = {0, 0, 0, 1};
            if (!numbers(value, 3, 4, c))
                return fail("colors." + name + ": expected 3 or 4 numbers");
            material->SetColor(name, Color(c[0], c[1], c[2], c[3]));
        }
    }
    if (const json* floats = section("floats")) {
        if (!floats->is_object()) return fail("floats: expected an object");
        for (const auto& [name, value] : floats->items()) {
            const auto f = JsonFloat(value);
            if (!f) return fail("floats." + name + ": expected a number");
            material->SetFloat(name, *f);
        }
    }
    if (const json* vectors = section("vectors")) {
        if (!vectors->is_object()) return fail("vectors: expected an object");
        for (const auto& [name, value] : vectors->items()) {
            // Missing components stay 0, so [2, 3] becomes (2, 3, 0, 0).
            float v[4] = {0, 0, 0, 0};
            if (!numbers(value, 2, 4, v))
                return fail("vectors." + name + ": expected 2 to 4 numbers");
            material->SetVector(name, Vector4(v[0], v[1], v[2], v[3]));
        }
    }
    if (const json* textures = section("textures")) {
        if (!textures->is_object()) return fail("textures: expected an object");
        for (const auto& [name, value] : textures->items()) {
            if (!value.is_string()) return fail("textures." + name + ": expected a texture name");
            const std::string ref = value.get<std::string>();
            // Calling an empty std::function would throw; without a resolver, any texture entry is
            // reported as not found.
            std::shared_ptr<Texture> texture = resolve ? resolve(ref) : nullptr;
            if (!texture) return fail("textures." + name + ": texture '" + ref + "' not found");
            material->SetTexture(name, std::move(texture));
        }
    }
    if (const json* blend = section("blend")) {
        static const std::pair<const char*, BlendMode> modes[] = {
            {"opaque", BlendMode::Opaque},
            {"alpha", BlendMode::Alpha},
            {"premultiplied", BlendMode::Premultiplied},
            {"additive", BlendMode::Additive}};
        bool found = false;
        for (const auto& [word, mode] : modes) {
            // The match is exact and case-sensitive, so "Alpha" is refused, as is a value that is
            // not a string.
            if (blend->is_string() && *blend == word) {
                material->blend = mode;
                found = true;
            }
        }
        if (!found) return fail("blend: expected opaque, alpha, premultiplied or additive");
    }
    if (const json* cull = section("cull")) {
        static const std::pair<const char*, CullMode> modes[] = {
            {"off", CullMode::Off}, {"back", CullMode::Back}, {"front", CullMode::Front}};
        bool found = false;
        for (const auto& [word, mode] : modes) {
            if (cull->is_string() && *cull == word) {
                material->cull = mode;
                found = true;
            }
        }
        if (!found) return fail("cull: expected off, back or front");
    }
    // An absent flag keeps the member's initial value, true for both.
    for (const char* key : {"depthTest", "depthWrite"}) {
        if (const json* flag = section(key)) {
            if (!flag->is_boolean()) return fail(std::string(key) + ": expected true or false");
            (std::string(key) == "depthTest" ? material->depthTest : material->depthWrite) =
                flag->get<bool>();
        }
    }
    return material;
}

}  // namespace engine
