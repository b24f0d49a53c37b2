# A 3 x 3 blur of the stage-0 image, one texel apart (fTU, fTV).
parameter float fTU
parameter float fTV
fragment
in vec4 vColor;
in vec2 vTexCoord;
void PixelMain() {
    vec4 sum = vec4(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += texture(tex0, vTexCoord + vec2(float(x) * fTU, float(y) * fTV));
    oColor0 = sum / 9.0;
}
end
technique Render
pass 0
