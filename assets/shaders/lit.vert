#version 300 es
// Models: one directional light plus ambient, per vertex normal interpolated.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec2 a_UV;
layout(location = 3) in vec3 a_Normal;
uniform mat4 _MVP;
uniform mat4 _NormalMatrix;
out vec2 v_UV;
out vec3 v_Normal;
out float v_ViewDepth;
void main() {
    v_UV = a_UV;
    v_Normal = mat3(_NormalMatrix) * a_Normal;
    gl_Position = _MVP * vec4(a_Position, 1.0);
    v_ViewDepth = gl_Position.w;
}
