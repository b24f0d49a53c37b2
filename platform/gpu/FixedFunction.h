// The fixed-function pipeline of the game's device for untransformed vertices: world, view
// and projection transforms, one directional light with a material (vertex colours as the
// diffuse source), linear range fog and stage 0 modulating the texture. One shared
// instance; its program is made on the context thread at the first draw.
#pragma once

#include <cstdint>

#include "platform/gpu/Matrix.h"

namespace gpu {

class Device;
class VertexDeclaration;

struct FixedLight {
    Vector3 direction;
    Vector4 diffuse;
    Vector4 ambient;
    bool enabled;
};

struct FixedMaterial {
    Vector4 diffuse;
    Vector4 ambient;
    Vector4 specular;
    Vector4 emissive;
    float power;
};

struct FixedFog {
    bool enabled;
    uint32_t color;  // 0xAARRGGBB
    float start;
    float end;
};

class FixedFunction {
public:
    static FixedFunction& Shared();
    virtual ~FixedFunction() {}

    Matrix world;
    Matrix view;
    Matrix projection;
    bool lighting;
    FixedLight light;
    FixedMaterial material;
    FixedFog fog;

    // Back to the device's defaults: identity transforms, lighting on with light 0 off, a
    // white material, no fog.
    void Reset();
    // Makes the device draw declaration's vertices with these states until Finish; false
    // when the program cannot be built (nothing is drawn then).
    bool Prepare(Device* device, const VertexDeclaration* declaration);
    void Finish(Device* device);

private:
    FixedFunction();
    bool BuildProgram();

    unsigned program_;
    int uWorld_, uView_, uProjection_, uTarget_, uLighting_, uLightDir_, uLightDiffuse_, uLightAmbient_;
    int uMatDiffuse_, uMatAmbient_, uMatEmissive_, uHasColor_, uHasNormal_, uFog_, uFogColor_;
    int uHasTexture_, uAlphaFunc_, uAlphaRef_;
};

}  // namespace gpu
