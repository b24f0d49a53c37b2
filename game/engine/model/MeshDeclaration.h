// A vertex declaration as a plain descriptor: the elements of one stream with their offsets,
// types and usages. The three shared declarations of the model meshes are made and released
// with the meshes (C3DMesh); the drawing code turns them into the device's vertex layouts.
#pragma once

#include <cstdint>
#include <vector>

struct MeshVertexElement {
    enum Type { kFloat2, kFloat3, kFloat4, kUByte4, kColor };  // kColor: D3DCOLOR bytes B, G, R, A
    enum Usage { kPosition, kBlendWeight, kBlendIndices, kNormal, kTexCoord, kDiffuse };
    uint16_t offset;
    Type type;
    Usage usage;
};

struct MeshDeclaration {
    std::vector<MeshVertexElement> elements;
    uint32_t stride;

    // SkinVertex: position, blend weights, blend indices, normal, texture coordinates.
    static MeshDeclaration* Skin();
    // DrawVertex: position, normal, texture coordinates.
    static MeshDeclaration* Draw();
    // Position (4 floats), colour, texture coordinates.
    static MeshDeclaration* Color();
};
