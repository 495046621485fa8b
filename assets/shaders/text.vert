#version 300 es
// Text from an alpha glyph atlas; vertex colour is the text colour.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec2 a_UV;
layout(location = 2) in vec4 a_Color;
uniform mat4 _MVP;
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_UV = a_UV;
    v_Color = a_Color;
    gl_Position = _MVP * vec4(a_Position, 1.0);
}
