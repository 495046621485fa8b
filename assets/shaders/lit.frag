#version 300 es
// _MainTex times _Color, lit by _LightDirection (the way the light travels, world space)
// in _LightColor plus _AmbientLight. Unset, the light shines straight down.
// Writes a logarithmic depth when _ClipPlanes (near, far, perspective) is set, so that a
// near plane of centimetres and a far plane of hundreds of kilometres keep depth apart.
precision highp float;
in vec2 v_UV;
in vec3 v_Normal;
in float v_ViewDepth;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _LightDirection;
uniform vec4 _LightColor;
uniform vec4 _AmbientLight;
uniform vec4 _ClipPlanes;
out vec4 fragColor;
void main() {
    vec3 toLight = length(_LightDirection.xyz) > 1e-5 ? -normalize(_LightDirection.xyz)
                                                      : vec3(0.0, 1.0, 0.0);
    vec3 n = length(v_Normal) > 1e-5 ? normalize(v_Normal) : vec3(0.0, 0.0, -1.0);
    float diffuse = max(dot(n, toLight), 0.0);
    vec4 albedo = texture(_MainTex, v_UV) * _Color;
    vec3 light = _LightColor.rgb * diffuse + _AmbientLight.rgb;
    fragColor = vec4(albedo.rgb * light, albedo.a);
    if (_ClipPlanes.z > 0.5 && _ClipPlanes.x > 0.0 && _ClipPlanes.y > _ClipPlanes.x)
        gl_FragDepth = clamp(log2(max(v_ViewDepth, _ClipPlanes.x) / _ClipPlanes.x) /
                                 log2(_ClipPlanes.y / _ClipPlanes.x),
                             0.0, 1.0);
    else
        gl_FragDepth = gl_FragCoord.z;
}
