#version 300 es
// A soft round dab of _Color filling the mesh's uv square: full strength inside _Hardness
// (0..1 of the radius), fading to nothing at the rim. The output is premultiplied, for
// premultiplied blending into a texture that starts transparent and is never cleared:
// later dabs cover earlier ones (white over black is white) and alpha adds up as layers.
precision mediump float;
in vec2 v_UV;
uniform vec4 _Color;
uniform float _Hardness;
out vec4 fragColor;
void main() {
    float r = length(v_UV - vec2(0.5)) * 2.0;
    float inner = clamp(_Hardness, 0.0, 0.99);
    float a = _Color.a * (1.0 - smoothstep(inner, 1.0, r));
    fragColor = vec4(_Color.rgb * a, a);
}
