#version 300 es
// The mountain's surface: snow above a ragged snow line (lower in gullies, shed by steep
// faces), bare rock and ash below it, scrub, then forest at the foot; lit by one
// directional light (_LightDirection: the way the light travels, world space) plus
// ambient, then seen through the air: each channel keeps exp(-distance / _HazeDistance) of
// its colour and takes the rest from _HazeColor, so far mountains turn pale and blue.
// Parts hidden behind the earth's bulge for an eye _EyeHeight above the base are dropped.
// Writes a logarithmic depth when _ClipPlanes (near, far, perspective) is set.
precision highp float;
in vec3 v_Local;
in vec3 v_Normal;
in vec3 v_Keep;
in vec4 v_Attributes;
in vec3 v_Ground;
uniform vec4 _Color;
uniform vec4 _SnowColor;
uniform vec4 _RockColor;
uniform vec4 _AshColor;
uniform vec4 _ScrubColor;
uniform vec4 _ForestColor;
uniform float _SnowLine;
uniform float _SnowRagged;
uniform float _GullySnow;
uniform float _TreeLine;
uniform vec4 _LightDirection;
uniform vec4 _LightColor;
uniform vec4 _AmbientLight;
uniform vec4 _HazeColor;
uniform float _EarthCurvature;
uniform vec4 _ClipPlanes;
out vec4 fragColor;

float Hash(vec2 p) {
    p = fract(p * vec2(0.1031, 0.1030));
    p += dot(p, p.yx + 33.33);
    return fract((p.x + p.y) * p.x);
}

float ValueNoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), u.x),
               mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

void main() {
    // Hidden by the bulge: below the line of sight that grazes the earth from the eye.
    if (_EarthCurvature > 0.0) {
        float beyond = max(v_Ground.x - v_Ground.z, 0.0);
        if (v_Ground.y < _EarthCurvature * beyond * beyond) discard;
    }

    vec3 n = normalize(v_Normal);
    float level = clamp(n.y, 0.0, 1.0);  // 1 on level ground, 0 on a wall
    float height = v_Local.y;
    float fine = ValueNoise(v_Local.xz / 35.0) * 0.6 + ValueNoise(v_Local.xz / 9.0) * 0.4;

    float snowLine = _SnowLine + (v_Attributes.g - 0.5) * 2.0 * _SnowRagged +
                     (fine - 0.5) * 0.25 * _SnowRagged - v_Attributes.r * _GullySnow;
    float snow = smoothstep(snowLine - 25.0, snowLine + 25.0, height);
    snow *= smoothstep(0.42, 0.62, level + v_Attributes.r * 0.15);
    // Below the solid cap the wind strips the ridges between the gullies here and there.
    float bareRidge = (1.0 - v_Attributes.r) *
                      (1.0 - smoothstep(snowLine + 150.0, snowLine + 550.0, height)) *
                      smoothstep(0.5, 0.38, v_Attributes.g + (fine - 0.5) * 0.3);
    snow *= 1.0 - bareRidge;

    float treeLine = _TreeLine + (v_Attributes.b - 0.5) * 700.0;
    float forest = 1.0 - smoothstep(treeLine - 120.0, treeLine + 120.0, height);
    float scrub = 1.0 - smoothstep(treeLine + 250.0, treeLine + 700.0, height + fine * 200.0);
    vec3 ground = mix(_RockColor.rgb, _AshColor.rgb, smoothstep(0.35, 0.75, fine));
    ground = mix(ground, _ScrubColor.rgb, scrub * 0.8);
    // Stands of darker and lighter trees, and clearings.
    float stands = ValueNoise(v_Local.xz / 650.0) * 0.65 + ValueNoise(v_Local.xz / 210.0) * 0.35;
    vec3 trees = _ForestColor.rgb * (0.7 + 0.35 * fine + 0.5 * stands);
    trees = mix(trees, _ScrubColor.rgb * 1.1, smoothstep(0.72, 0.9, stands) * 0.6);
    ground = mix(ground, trees, forest);
    vec3 albedo = mix(ground, _SnowColor.rgb, snow) * _Color.rgb;

    vec3 toLight = length(_LightDirection.xyz) > 1e-5 ? -normalize(_LightDirection.xyz)
                                                      : vec3(0.0, 1.0, 0.0);
    float diffuse = max(dot(n, toLight), 0.0);
    vec3 lit = albedo * (_LightColor.rgb * diffuse + _AmbientLight.rgb);
    fragColor = vec4(lit * v_Keep + _HazeColor.rgb * (1.0 - v_Keep), _Color.a);

    if (_ClipPlanes.z > 0.5 && _ClipPlanes.x > 0.0 && _ClipPlanes.y > _ClipPlanes.x)
        gl_FragDepth = clamp(log2(max(1.0 / gl_FragCoord.w, _ClipPlanes.x) / _ClipPlanes.x) /
                                 log2(_ClipPlanes.y / _ClipPlanes.x),
                             0.0, 1.0);
    else
        gl_FragDepth = gl_FragCoord.z;
}
