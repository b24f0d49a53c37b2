# The HDR mix: the half-range scene (stage 0) doubled, the blurred glow (stage 1) added,
# saturation and the luminance range applied.
parameter float fTU
parameter float fTV
parameter float fMinLuminance
parameter float fMaxLuminance
parameter float fSaturation
fragment
in vec4 vColor;
in vec2 vTexCoord;
void PixelMain() {
    vec3 c = texture(tex0, vTexCoord).rgb * 2.0 + texture(tex1, vTexCoord).rgb * 2.0;
    float lum = dot(c, vec3(0.299, 0.587, 0.114));
    c = mix(vec3(lum), c, fSaturation);
    float range = fMaxLuminance - fMinLuminance;
    if (range > 0.001) c = (c - vec3(fMinLuminance)) / range;
    oColor0 = vec4(clamp(c, 0.0, 1.0), 1.0);
}
end
technique Render
pass 0
