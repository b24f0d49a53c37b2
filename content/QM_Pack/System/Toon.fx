# Toon shading of the scene: passes as Lambert.fx (0 plain, 2 shadowed, 4 mirror, 6/8
# second output, odd HDR).
parameter float4x4 matWorld
parameter float4x4 matVP
parameter float4 vEyePos
parameter float4 vLight
parameter float4 vColor
parameter float4 vMaterial
parameter float4 vLightColor
parameter float4 vFogColor
parameter float4 vFogParam
parameter float4x4[4] matLPB
parameter float4 vSplitDist
parameter int nSplit
parameter float fShadowTexel
parameter float fShadowPower
parameter float4 vFogTexel
parameter float4 vFogColor2
parameter float4 vCameraPos
vertex
out vec3 vNormal;
out vec2 vUV;
out vec3 vPos;
out float vDepth;
vec4 VertexMain() {
    vec4 p = mul(inPosition, matWorld);
    vNormal = mul(vec4(inNormal, 0.0), matWorld).xyz;
    vUV = inTexCoord;
    vPos = p.xyz;
    vec4 clip = mul(p, matVP);
    vDepth = clip.w;
    return clip;
}
end
fragment
in vec3 vNormal;
in vec2 vUV;
in vec3 vPos;
in float vDepth;
const float kBias = 0.002;
// 1 where the point sees the light, 0 in shadow; the cascade is chosen by view depth.
float ShadowTerm() {
    for (int i = 0; i < 4; ++i) {
        if (i >= nSplit) break;
        if (vDepth >= vSplitDist[i]) continue;
        vec4 t = mul(vec4(vPos, 1.0), matLPB[i]);
        vec3 c = t.xyz / t.w;
        float lit = 0.0;
        for (int k = 0; k < 4; ++k) {
            vec2 o = vec2(float(k % 2) - 0.5, float(k / 2) - 0.5) * fShadowTexel;
            lit += c.z <= texture(tex1, c.xy + o).r + kBias ? 1.0 : 0.0;
        }
        return lit * 0.25;
    }
    return 1.0;
}
float Shade(float s) { return 1.0 - fShadowPower * (1.0 - s); }
vec3 Fog(vec3 c) {
    // An end before the start, as (0, -100), means no fog.
    float f = vFogParam.y > vFogParam.x ? clamp((vFogParam.y - vDepth) / (vFogParam.y - vFogParam.x), 0.0, 1.0) : 1.0;
    float n = texture(tex2, vPos.xz * 0.02 + vFogTexel.xy).r * texture(tex2, vPos.xz * 0.03 + vFogTexel.zw).r;
    return mix(mix(vFogColor.rgb, vFogColor2.rgb, n), c, f);
}
// Two bands of light: lit above the threshold, the shade band below it or in shadow.
const float kToonThreshold = 0.3;
const float kToonShade = 0.45;
vec3 Lit(vec3 base, float shade) {
    vec3 n = normalize(vNormal);
    float d = max(dot(n, -normalize(vLight.xyz)), 0.0);
    float band = d > kToonThreshold ? 1.0 : kToonShade;
    band = mix(kToonShade, band, shade);
    vec3 light = vec3(vMaterial.w) + vMaterial.x * band * vLightColor.rgb;
    return base * light + vec3(vMaterial.y);
}
void PixelMain() {
    vec4 base = vColor * texture(tex0, vUV);
#ifdef SHADOW
    float s = ShadowTerm();
#else
    float s = 1.0;
#endif
#ifdef SECOND
    vec3 c = Lit(base.rgb, 1.0);
    oColor1 = vec4(vec3(Shade(s)), 1.0);
#else
    vec3 c = Lit(base.rgb, Shade(s));
#endif
    c = Fog(c);
#ifdef HDR
    // Half range: the HDR mix doubles the scene again.
    c *= 0.5;
#endif
    oColor0 = vec4(c, base.a);
}
end
technique Render
pass 0
pass 1 HDR
pass 2 SHADOW
pass 3 SHADOW HDR
pass 4 MIRROR
pass 5 MIRROR HDR
pass 6 SECOND SHADOW
pass 7 SECOND SHADOW HDR
pass 8 SECOND
pass 9 SECOND HDR
