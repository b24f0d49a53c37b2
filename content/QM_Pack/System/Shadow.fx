# Depth into the shadow-map atlas: 0 opaque, 1 alpha-tested with the stage-0 texture.
parameter float4x4 matWorld
parameter float4x4 matVP
parameter float4 vLight
parameter float fAlphaThreshold
vertex
out vec2 vUV;
out float vLightDepth;
vec4 VertexMain() {
    vec4 clip = mul(mul(inPosition, matWorld), matVP);
    vUV = inTexCoord;
    vLightDepth = clip.z / clip.w;
    return clip;
}
end
fragment
in vec2 vUV;
in float vLightDepth;
void PixelMain() {
#ifdef ALPHA
    float a = texture(tex0, vUV).a;
    if (a < fAlphaThreshold) discard;
#else
    float a = 1.0;
#endif
    oColor0 = vec4(vLightDepth, 0.0, 0.0, a);
}
end
technique Render
pass 0
pass 1 ALPHA
