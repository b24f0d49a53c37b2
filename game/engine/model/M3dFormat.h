// The .m3d model file: little-endian records read strictly in order. These record types are
// shared by M3dReader (the game's loader) and M3dWriter (the content tools and tests).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

const int kM3dNameSize = 48;    // every name field, NUL-terminated
const int kM3dHeaderSize = 16;  // "MOR-3D:v%d.%d" padded with NULs
const char kM3dHeaderPrefix[] = "MOR-3D:v";
const int kSkinVertexSize = 52;
const int kDrawVertexSize = 32;
const int kM3dMaterialSize = 132;
const uint32_t kSkinVertexFvf = 0x111E;  // XYZB5 | LASTBETA_UBYTE4 | NORMAL | TEX1
const uint32_t kDrawVertexFvf = 0x112;   // XYZ | NORMAL | TEX1
const int kSkinInfluences = 4;           // stored per vertex; skinning uses the first two

// Smallest possible size of each record in the file, used to bound counts before allocating.
const size_t kM3dMinMeshSize = 2 * kM3dNameSize + 3 * 4;
const size_t kM3dMinBoneSize = 3 * kM3dNameSize + 4 + 9 * 4 + 4 + 16 * 4;
const size_t kM3dMinAnimeSetSize = kM3dNameSize + 3 * 4;
const size_t kM3dPositionKeySize = 16;
const size_t kM3dRotationKeySize = 20;
const size_t kM3dMorphKeySize = 12;

// The vertex as stored in the file and in a mesh's source buffer.
struct SkinVertex {
    float position[3];
    float blendWeight[kSkinInfluences];
    uint8_t boneIndex[kSkinInfluences];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(SkinVertex) == kSkinVertexSize, "SkinVertex is 52 bytes");

// The vertex a skinned mesh is drawn from.
struct DrawVertex {
    float position[3];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(DrawVertex) == kDrawVertexSize, "DrawVertex is 32 bytes");

struct PositionKey {
    int32_t frame;
    float x, y, z;
};

struct RotationKey {
    int32_t frame;
    float x, y, z, w;  // quaternion
};

struct MorphKey {
    int32_t frame;
    int32_t value;  // stored, plays no part in the weight
    float weight;
};

struct BoneTrack {
    std::vector<PositionKey> positionKeys;
    std::vector<RotationKey> rotationKeys;
};

struct MorphTrack {
    std::vector<MorphKey> keys;
};

using M3dName = std::array<char, kM3dNameSize>;

struct M3dMesh {
    M3dName name{};
    M3dName baseName{};
    std::vector<SkinVertex> vertices;
    int32_t indexBits = 16;
    std::vector<uint32_t> indices;   // 3 per triangle, whatever the stored width
    std::vector<uint8_t> materials;  // one per triangle
};

struct M3dMaterial {
    M3dName textureName{};
    M3dName name{};
    float color[4] = {1, 1, 1, 1};
    float diffuse = 1, ambient = 0, emissive = 0, specular = 0, power = 0;
};

struct M3dBone {
    M3dName name{};
    M3dName parentName{};
    std::vector<M3dName> childNames;
    M3dName tag{};
    float bindPosition[3] = {0, 0, 0};
    float bindExtra1[3] = {0, 0, 0};
    float bindExtra2[3] = {0, 0, 0};
    int32_t bindFlags = 0;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // as stored: row after row
};

struct M3dAnimeSet {
    M3dName name{};
    int32_t value = 0;
    std::vector<BoneTrack> boneTracks;    // one per bone, in bone order
    std::vector<MorphTrack> morphTracks;  // one per mesh, in mesh order
};

struct M3dFile {
    int32_t major = 1;
    int32_t minor = 0;
    std::vector<M3dMesh> meshes;
    std::vector<M3dMaterial> materials;
    std::vector<M3dBone> bones;
    std::vector<M3dAnimeSet> animeSets;
};

// Copies text into a name field (cut to 47 bytes, NUL-filled).
M3dName MakeM3dName(const char* text);
