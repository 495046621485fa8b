// A GPU program loaded by name from <shader directory>/<name>.vert and .frag (GLSL ES 3.00),
// compiled on the current device the first time a draw needs it.
//
// Interface every shader shares with the device:
//   attributes  layout(location = 0) in vec3 a_Position;
//               layout(location = 1) in vec2 a_UV;      // 0,0 when the mesh has none
//               layout(location = 2) in vec4 a_Color;   // white when the mesh has none
//               layout(location = 3) in vec3 a_Normal;  // 0,0,-1 when the mesh has none
//   matrices    uniform mat4 _Model, _View, _Projection, _MVP (= projection * view * model),
//               _NormalMatrix (inverse transpose of _Model); set from the DrawCall.
//   textures    uniform sampler2D _MainTex, _MainTex2, ...: by name from the DrawCall or the
//               material; an unbound sampler reads white.
//   values      any other uniform by name (float, vec2/3/4, mat3/4, int/bool). A uniform
//               the draw leaves unset reads zero, except names ending in "Color" (white)
//               and matrices (identity); so `_Color` defaults to white.
// Shipped shaders: unlit_texture (_MainTex * _Color), unlit_color (_Color * vertex colour),
// ui (vertex colour * _MainTex * _Color), text (vertex colour, alpha from the atlas's
// alpha, * _Color), text_sdf (distance in the atlas's alpha, 0.5 at the edge; _FaceColor,
// _OutlineColor, _OutlineWidth (distance units, 0..0.5), _Softness (0..1)), lit
// (_MainTex * _Color lit by _LightDirection (xyz: the way the light travels, world space),
// _LightColor and _AmbientLight (rgb)), mountain (terrain coloured by height and slope, lit
// like lit, hazed by distance and sunk by the earth's curvature; see mountain.frag),
// paint_brush (a soft round dab of _Color, premultiplied; _Hardness 0..1), paint_plane
// (the premultiplied paint texture _MainTex2 times _Color) and impostor (a mesh's picture,
// premultiplied, with the logarithmic depth; see MeshImpostor).
// lit and mountain write a logarithmic depth under a perspective camera: the frame sets
// `_ClipPlanes` (near, far, 1 for perspective, 0) on every draw of a camera.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/core/object.h"
#include "engine/render/graphics_device.h"

namespace engine {

class Shader : public Object {
public:
    /// Where Find looks; changing it empties the cache. Default: the source tree's
    /// assets/shaders.
    static void SetDirectory(std::string path);
    static std::string directory();
    /// The shader `name`, loaded once and cached; null (with the reason in `error`) when its
    /// files cannot be read.
    static std::shared_ptr<Shader> Load(const std::string& name, std::string* error = nullptr);
    /// Like Load, but a missing shader logs and gives a shader that draws nothing.
    static std::shared_ptr<Shader> Find(const std::string& name);
    /// A shader from sources (not cached); `label` names it in logs.
    static std::shared_ptr<Shader> FromSource(std::string label, std::string vertexSource,
                                              std::string fragmentSource);
    /// Forgets cached shaders (their GPU programs go when the last user lets go).
    static void ClearCache();

    Shader(std::string name, std::string label, std::string vertexSource,
           std::string fragmentSource);

    /// Where the sources came from (the path without extension), for logs.
    const std::string& label() const { return label_; }
    /// The program on the current device, compiled on first use; a failed compile yields a
    /// handle that draws nothing (logged once).
    ShaderHandle GetNativeShader();
    /// False when the shader has no sources or fails to compile on the current device.
    bool isSupported();

private:
    std::string label_, vertexSource_, fragmentSource_;
    DeviceBinding<ShaderHandle> gpu_;
};

}  // namespace engine
