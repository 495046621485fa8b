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
uniform float _EyeHeight;
uniform vec4 _HazeDistance;
out vec3 v_Local;       // model space: height and noise coordinates
out vec3 v_Normal;      // world space
out vec3 v_Keep;        // the share of each channel's colour the air keeps (see the haze)
out vec4 v_Attributes;  // gully, snow-line noise, forest noise (see the mesh generator)
out vec3 v_Ground;      // horizontal distance to the camera, height of the point, horizon
// What varies smoothly over a triangle is worked out here once a vertex rather than once a
// pixel: the haze, the horizon's distance. The GL driver keeps every output of every
// triangle of a frame until it is drawn, so what is the same over the whole draw (the way
// to the light) or known to the fragment anyway (the view depth, 1 / gl_FragCoord.w) is
// not passed down: each output less is megabytes less for a mountain of 100,000 triangles.
void main() {
    vec4 world = _Model * vec4(a_Position, 1.0);
    // The view matrix is a rigid motion (with a mirrored z): its inverse is its transpose.
    vec3 eye = -(transpose(mat3(_View)) * _View[3].xyz);
    float d = length(world.xz - eye.xz);
    // Heights above the base, which lies at the model's y = 0; the horizon of an eye
    // _EyeHeight above the base, beyond which the bulge hides the foot.
    float eyeHeight = max(eye.y - _Model[3].y + _EyeHeight, 0.0);
    float horizon = _EarthCurvature > 0.0 ? sqrt(eyeHeight / _EarthCurvature) : 0.0;
    v_Ground = vec3(d, world.y - _Model[3].y, horizon);
    world.y -= _EarthCurvature * d * d;
    v_Local = a_Position;
    v_Normal = mat3(_NormalMatrix) * a_Normal;
    // Through the air: each channel keeps exp(-distance / _HazeDistance) of its colour.
    float distance = length(eye - world.xyz);
    v_Keep = vec3(1.0);
    for (int c = 0; c < 3; ++c)
        if (_HazeDistance[c] > 0.0) v_Keep[c] = exp(-distance / _HazeDistance[c]);
    v_Attributes = a_Color;
    gl_Position = _Projection * (_View * world);
}
