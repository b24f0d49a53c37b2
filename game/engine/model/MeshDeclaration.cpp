// The shared vertex declarations of model meshes.
#include "engine/model/MeshDeclaration.h"

#include "engine/model/M3dFormat.h"

// Describes vertex layouts as elements of byte offset, type and usage, followed by the vertex
// size; each call allocates a new declaration. The offsets must follow the structs in M3dFormat.h:
// in SkinVertex, 12 bytes of position and 16 of weights put the bone indices at 28.
MeshDeclaration* MeshDeclaration::Skin() {
    return new MeshDeclaration{{{0, MeshVertexElement::kFloat3, MeshVertexElement::kPosition},
                                {12, MeshVertexElement::kFloat4, MeshVertexElement::kBlendWeight},
                                {28, MeshVertexElement::kUByte4, MeshVertexElement::kBlendIndices},
                                {32, MeshVertexElement::kFloat3, MeshVertexElement::kNormal},
                                {44, MeshVertexElement::kFloat2, MeshVertexElement::kTexCoord}},
                               kSkinVertexSize};
}

// Matches DrawVertex: two 12-byte vectors, then 8 bytes of texture coordinates ending at 32.
MeshDeclaration* MeshDeclaration::Draw() {
    return new MeshDeclaration{{{0, MeshVertexElement::kFloat3, MeshVertexElement::kPosition},
                                {12, MeshVertexElement::kFloat3, MeshVertexElement::kNormal},
                                {24, MeshVertexElement::kFloat2, MeshVertexElement::kTexCoord}},
                               kDrawVertexSize};
}

// The four-float position pushes the colour to 16.
MeshDeclaration* MeshDeclaration::Color() {
    return new MeshDeclaration{{{0, MeshVertexElement::kFloat4, MeshVertexElement::kPosition},
                                {16, MeshVertexElement::kColor, MeshVertexElement::kDiffuse},
                                {20, MeshVertexElement::kFloat2, MeshVertexElement::kTexCoord}},
                               28};
}
