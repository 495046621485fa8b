#version 300 es
// Vertex colour times _MainTex (white when none is bound) times _Color.
precision mediump float;
in vec2 v_UV;
in vec4 v_Color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
out vec4 fragColor;
void main() {
    fragColor = v_Color * texture(_MainTex, v_UV) * _Color;
}
