#version 300 es
// The quad of a mesh's picture (MeshImpostor): placed in the world at the picture's plane, so
// that perspective-correct texturing warps the picture as a turn of the view warps the mesh.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec2 a_UV;
uniform mat4 _MVP;
out vec2 v_UV;
out float v_ViewDepth;
void main() {
    v_UV = a_UV;
    gl_Position = _MVP * vec4(a_Position, 1.0);
    v_ViewDepth = gl_Position.w;
}
