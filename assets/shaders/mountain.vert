#version 300 es
// The mountain: terrain in metres whose far parts sink below the viewer's horizon as the
// earth's curvature (with refraction) sinks them, by _EarthCurvature * d * d for a
// horizontal distance d from the camera (_EarthCurvature = (1 - k) / 2R; 0: a flat earth).
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec3 a_Normal;
uniform mat4 _Model;
uniform mat4 _View;
uniform mat4 _Projection;
uniform mat4 _NormalMatrix;
uniform float _EarthCurvature;
out vec3 v_Local;       // model space: height and noise coordinates
out vec3 v_Normal;      // world space
out vec3 v_ToEye;       // from the sunk point to the camera, world space
out vec4 v_Attributes;  // gully, snow-line noise, forest noise (see the mesh generator)
out vec3 v_Ground;      // horizontal distance to the camera, heights of the point and eye
out float v_ViewDepth;
void main() {
    vec4 world = _Model * vec4(a_Position, 1.0);
    // The view matrix is a rigid motion (with a mirrored z): its inverse is its transpose.
    vec3 eye = -(transpose(mat3(_View)) * _View[3].xyz);
    float d = length(world.xz - eye.xz);
    // Heights above the base, which lies at the model's y = 0.
    v_Ground = vec3(d, world.y - _Model[3].y, eye.y - _Model[3].y);
    world.y -= _EarthCurvature * d * d;
    v_Local = a_Position;
    v_Normal = mat3(_NormalMatrix) * a_Normal;
    v_ToEye = eye - world.xyz;
    v_Attributes = a_Color;
    gl_Position = _Projection * (_View * world);
    v_ViewDepth = gl_Position.w;
}
