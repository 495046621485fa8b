#version 300 es
// Vertex colour with the atlas's alpha (alpha-only atlases sample as white with alpha).
precision mediump float;
in vec2 v_UV;
in vec4 v_Color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
out vec4 fragColor;
void main() {
    fragColor = vec4(v_Color.rgb, v_Color.a * texture(_MainTex, v_UV).a) * _Color;
}
