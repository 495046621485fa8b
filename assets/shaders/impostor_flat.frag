#version 300 es
// A mesh's picture, premultiplied, where no other draw tests against its depth: it writes
// none and discards nothing (a transparent texel, blended, leaves the pixel as it was). The
// coordinates stay highp: a picture may be 4096 texels wide.
precision highp float;
in vec2 v_UV;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() {
    fragColor = texture(_MainTex, v_UV);
}
