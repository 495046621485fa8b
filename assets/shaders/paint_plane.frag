#version 300 es
// The paint texture "_MainTex2" (premultiplied, as the brush leaves it) tinted and faded by
// _Color, for
// premultiplied blending over the picture: white paint shows white, black paint black, and
// where nothing was painted the texture is transparent and the picture shows unchanged.
precision mediump float;
in vec2 v_UV;
uniform sampler2D _MainTex2;
uniform vec4 _Color;
out vec4 fragColor;
void main() {
    vec4 paint = texture(_MainTex2, v_UV);
    // Premultiplied colour never exceeds its alpha: a texture cleared to a colour with no
    // alpha (a camera's default background) must stay invisible, not lighten the picture.
    paint.rgb = min(paint.rgb, vec3(paint.a));
    fragColor = vec4(paint.rgb * _Color.rgb, paint.a) * _Color.a;
}
