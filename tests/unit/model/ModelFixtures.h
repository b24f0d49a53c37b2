// Small .m3d fixtures built in memory for the model tests.
#pragma once

#include <cstring>
#include <string>

#include "engine/model/M3dFormat.h"
#include "engine/model/M3dWriter.h"

namespace fixtures {

inline SkinVertex Vertex(float x, float y, float z, uint8_t bone0 = 0, float w0 = 1, uint8_t bone1 = 0,
                         float w1 = 0) {
    SkinVertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.blendWeight[0] = w0;
    v.blendWeight[1] = w1;
    v.boneIndex[0] = bone0;
    v.boneIndex[1] = bone1;
    v.normal[1] = 1;
    v.uv[0] = x;
    v.uv[1] = z;
    return v;
}

// A mesh of one triangle per material byte, over three vertices.
inline M3dMesh Mesh(const char* name, std::vector<uint8_t> materials = {0}, int32_t indexBits = 16) {
    M3dMesh m;
    m.name = MakeM3dName(name);
    m.vertices = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 0, 1)};
    m.indexBits = indexBits;
    for (size_t t = 0; t < materials.size(); ++t) {
        m.indices.insert(m.indices.end(), {0, 1, 2});
    }
    m.materials = materials;
    return m;
}

inline M3dMaterial Material(const char* texture, const char* name = "mat") {
    M3dMaterial m;
    m.textureName = MakeM3dName(texture);
    m.name = MakeM3dName(name);
    return m;
}

inline M3dBone Bone(const char* name, const char* parent, std::vector<const char*> children, float x, float y,
                    float z) {
    M3dBone b;
    b.name = MakeM3dName(name);
    b.parentName = MakeM3dName(parent);
    for (const char* c : children) b.childNames.push_back(MakeM3dName(c));
    b.bindPosition[0] = x;
    b.bindPosition[1] = y;
    b.bindPosition[2] = z;
    return b;
}

// Two bones (root at the origin, child at (0, 1, 0)), one skinned mesh, one material, and one
// anime set with a rotation and a position key per bone and a morph track per mesh.
inline M3dFile TwoBoneModel() {
    M3dFile f;
    M3dMesh body = Mesh("body", {0, 0, 1});
    body.vertices = {Vertex(0, 0, 0, 0, 1), Vertex(0, 2, 0, 1, 1), Vertex(1, 1, 0, 0, 0.5f, 1, 0.5f)};
    f.meshes.push_back(body);
    f.materials.push_back(Material("skin.png"));
    f.materials.push_back(Material(""));
    f.bones.push_back(Bone("Hips", "", {"Spine"}, 0, 0, 0));
    f.bones.push_back(Bone("Spine", "Hips", {}, 0, 1, 0));
    for (int i = 0; i < 16; ++i) f.bones[1].matrix[i] = static_cast<float>(i);
    f.bones[1].tag = MakeM3dName("tag");
    f.bones[1].bindFlags = 7;
    f.bones[1].bindExtra1[2] = 3;
    M3dAnimeSet set;
    set.name = MakeM3dName("Stand");
    set.value = 5;
    BoneTrack t;
    t.positionKeys = {{0, 0, 0, 0}, {10, 1, 2, 3}};
    t.rotationKeys = {{0, 0, 0, 0, 1}};
    set.boneTracks = {t, t};
    set.morphTracks = {MorphTrack{{{0, 9, 0.25f}}}};
    f.animeSets.push_back(set);
    return f;
}

inline std::string Image(const M3dFile& f) {
    M3dWriter w;
    return w.Write(f);
}

inline bool NamesEqual(const M3dName& a, const char* b) {
    return strcmp(a.data(), b) == 0;
}

}  // namespace fixtures
