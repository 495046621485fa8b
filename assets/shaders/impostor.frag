#version 300 es
// A mesh's picture, premultiplied (drawn over transparent black, so bilinear sampling keeps
// the edges soft as they are). Where the picture holds nothing it leaves the depth alone;
// elsewhere it writes the logarithmic depth the lit shaders write (_ClipPlanes: near, far,
// 1 for perspective), at the quad's plane.
precision highp float;
in vec2 v_UV;
in float v_ViewDepth;
uniform sampler2D _MainTex;
uniform vec4 _ClipPlanes;
out vec4 fragColor;
void main() {
    vec4 c = texture(_MainTex, v_UV);
    if (c.a <= 0.0) discard;
    fragColor = c;
    if (_ClipPlanes.z > 0.5 && _ClipPlanes.x > 0.0 && _ClipPlanes.y > _ClipPlanes.x)
        gl_FragDepth = clamp(log2(max(v_ViewDepth, _ClipPlanes.x) / _ClipPlanes.x) /
                                 log2(_ClipPlanes.y / _ClipPlanes.x),
                             0.0, 1.0);
    else
        gl_FragDepth = gl_FragCoord.z;
}
