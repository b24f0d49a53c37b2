# Unlit vertex colours (effects and orb trails): 0 plain, 1 HDR, 2 mirror, 3 mirror HDR.
parameter float4x4 matWorld
parameter float4x4 matVP
parameter float4 vFogParam
vertex
out vec4 vTint;
out vec2 vUV;
out float vDepth;
vec4 VertexMain() {
    vec4 clip = mul(mul(inPosition, matWorld), matVP);
    vTint = inColor;
    vUV = inTexCoord;
    vDepth = clip.w;
    return clip;
}
end
fragment
in vec4 vTint;
in vec2 vUV;
in float vDepth;
void PixelMain() {
    vec4 c = vTint * texture(tex0, vUV);
    // Effects fade out in the fog instead of taking its colour.
    float f = vFogParam.y > vFogParam.x ? clamp((vFogParam.y - vDepth) / (vFogParam.y - vFogParam.x), 0.0, 1.0) : 1.0;
    c.a *= f;
#ifdef HDR
    c.rgb *= 0.5;
#endif
    oColor0 = c;
}
end
technique Render
pass 0
pass 1 HDR
pass 2 MIRROR
pass 3 MIRROR HDR
