#version 300 es
// _Color times the vertex colour (white when the mesh has none).
precision mediump float;
in vec2 v_UV;
in vec4 v_Color;
uniform vec4 _Color;
out vec4 fragColor;
void main() {
    fragColor = _Color * v_Color;
}
