#version 300 es
// The paint brush: one dab drawn into the paint texture by the draw camera.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec2 a_UV;
uniform mat4 _MVP;
out vec2 v_UV;
void main() {
    v_UV = a_UV;
    gl_Position = _MVP * vec4(a_Position, 1.0);
}
