#version 300 es
// The quad of a mesh's picture (MeshImpostor) in a pass where nothing else meets its depth.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec2 a_UV;
uniform mat4 _MVP;
out vec2 v_UV;
void main() {
    v_UV = a_UV;
    gl_Position = _MVP * vec4(a_Position, 1.0);
}
