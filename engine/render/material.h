// A shader plus named properties (textures, colours, floats, vectors) and render state;
// a renderer turns it into a DrawCall with ApplyTo. A copy is an independent instance.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/graphics_device.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {

class Material : public Object {
public:
    /// Finds a texture by the name a material file gives; null when there is none.
    using TextureResolver = std::function<std::shared_ptr<Texture>(const std::string&)>;

    /// A material drawing with the shader of that name (looked up with Shader::Find);
    /// `_Color` starts white.
    explicit Material(const std::string& shaderName = "unlit_texture");
    explicit Material(std::shared_ptr<Shader> shader);

    BlendMode blend = BlendMode::Opaque;
    bool depthTest = true;
    bool depthWrite = true;
    CullMode cull = CullMode::Off;

    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void SetShader(std::shared_ptr<Shader> shader);

    void SetTexture(const std::string& name, std::shared_ptr<Texture> texture);
    /// The texture of that name, or null.
    std::shared_ptr<Texture> GetTexture(const std::string& name) const;
    void SetColor(const std::string& name, const Color& colour);
    /// The colour of that name, or clear (0, 0, 0, 0) when unset.
    Color GetColor(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    /// The float of that name, or 0 when unset.
    float GetFloat(const std::string& name) const;
    void SetVector(const std::string& name, const Vector4& value);
    /// The vector of that name, or zero when unset.
    Vector4 GetVector(const std::string& name) const;
    /// True if any property (of any kind) has that name.
    bool HasProperty(const std::string& name) const;

    /// `_Color`.
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& colour) { SetColor("_Color", colour); }
    /// `_MainTex`.
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> texture) {
        SetTexture("_MainTex", std::move(texture));
    }

    /// Sets the shader, properties and render state of `call` for the current device
    /// (making GPU textures and the program on first use). Mesh, matrices and scissor are
    /// the caller's.
    void ApplyTo(DrawCall& call) const;

    /// Reads a material file:
    ///   {"shader": "text_sdf", "colors": {"_FaceColor": [1, 1, 1, 1]},
    ///    "floats": {"_OutlineWidth": 0.1}, "vectors": {"_Tiling": [1, 1, 0, 0]},
    ///    "textures": {"_MainTex": "<name for resolve>"}, "blend": "alpha",
    ///    "depthTest": true, "depthWrite": false, "cull": "back", "name": "..."}
    /// Colours take 3 or 4 numbers (alpha 1), vectors 2 to 4 (the rest 0). Null with the
    /// JSON path and reason in `error` on bad data.
    static std::shared_ptr<Material> FromJson(std::string_view text, const TextureResolver& resolve,
                                              std::string* error = nullptr);

private:
    std::shared_ptr<Shader> shader_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
    std::map<std::string, Vector4> vectors_;
};

}  // namespace engine
