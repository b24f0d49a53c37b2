# Soft shadows: the scene (stage 0) times the blurred shadow term (stage 1).
parameter float fTU
parameter float fTV
fragment
in vec4 vColor;
in vec2 vTexCoord;
void PixelMain() {
    vec4 c = texture(tex0, vTexCoord);
    oColor0 = vec4(c.rgb * texture(tex1, vTexCoord).r, c.a);
}
end
technique Render
pass 0
