#version 300 es
// Signed-distance-field glyphs: the atlas's alpha is the distance, 0.5 on the glyph edge,
// larger inside. _OutlineWidth (distance units, 0..0.5) grows an outline of _OutlineColor
// outwards from the edge; _Softness (0..1) widens the edge blur for glows and shadows.
precision highp float;
in vec2 v_UV;
in vec4 v_Color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _FaceColor;
uniform vec4 _OutlineColor;
uniform float _OutlineWidth;
uniform float _Softness;
out vec4 fragColor;
void main() {
    float d = texture(_MainTex, v_UV).a;
    // Half a pixel of antialiasing at any scale, plus the requested softness.
    float aa = max(fwidth(d) * 0.5, 1e-4) + clamp(_Softness, 0.0, 1.0) * 0.5;
    float outlineWidth = clamp(_OutlineWidth, 0.0, 0.5);
    vec4 face = _FaceColor * v_Color;
    float faceCover = smoothstep(0.5 - aa, 0.5 + aa, d);
    float cover = smoothstep(0.5 - outlineWidth - aa, 0.5 - outlineWidth + aa, d);
    // Without an outline the edge must not pick up the outline colour.
    vec4 outline = outlineWidth > 0.0 ? _OutlineColor : face;
    vec4 colour = mix(outline, face, faceCover);
    fragColor = vec4(colour.rgb, colour.a * cover) * _Color;
}
