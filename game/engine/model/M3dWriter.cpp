// .m3d writer, the mirror of M3dReader.
#include "engine/model/M3dWriter.h"

#include <cstdio>

// Serialises an M3dFile by appending its fields to the shared string out_. Write clears that
// string, emits the 16-byte header, then the meshes, materials, bones and anime sets, each list
// behind its count. The record methods must keep the field order of their counterparts in
// M3dReader, because the format has no tags or offsets to resynchronise on.
M3dWriter::M3dWriter() {}

M3dWriter::~M3dWriter() {}

void M3dWriter::Bytes(const void* data, size_t size) {
    out_.append(static_cast<const char*>(data), size);
}

// Shifting an unsigned copy gives the low byte first on any host and is well defined for negative
// values; 258 becomes 02 01 00 00.
void M3dWriter::Int32(int32_t value) {
    uint32_t u = static_cast<uint32_t>(value);
    char b[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                 static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
    Bytes(b, 4);
}

// Floats are copied as they lie in memory, so the little-endian format needs a little-endian host.
void M3dWriter::Floats(const float* values, int count) {
    Bytes(values, sizeof(float) * static_cast<size_t>(count));
}

void M3dWriter::Name(const M3dName& name) {
    Bytes(name.data(), kM3dNameSize);
}

void M3dWriter::Mesh(const M3dMesh& mesh) {
    Name(mesh.name);
    Name(mesh.baseName);
    Int32(static_cast<int32_t>(mesh.vertices.size()));
    for (const SkinVertex& v : mesh.vertices) {
        Floats(v.position, 3);
        Floats(v.blendWeight, kSkinInfluences);
        Bytes(v.boneIndex, kSkinInfluences);
        Floats(v.normal, 3);
        Floats(v.uv, 2);
    }
    Int32(mesh.indexBits);
    // The triangle count comes from the material list, not from the indices, so materials must
    // hold one entry per triangle.
    Int32(static_cast<int32_t>(mesh.materials.size()));
    const size_t width = mesh.indexBits == 16 ? 2 : 4;
    for (size_t i = 0; i < 3 * mesh.materials.size(); ++i) {
        // Missing indices are written as 0 and surplus ones dropped, which keeps the block as long
        // as the count promises: 2 materials with 5 indices still give 6 stored indices.
        uint32_t index = i < mesh.indices.size() ? mesh.indices[i] : 0;
        char b[4] = {static_cast<char>(index & 0xFF), static_cast<char>((index >> 8) & 0xFF),
                     static_cast<char>((index >> 16) & 0xFF), static_cast<char>((index >> 24) & 0xFF)};
        // At width 2 only the low two bytes go out, so indices of a 16-bit mesh must stay below
        // 65536.
        Bytes(b, width);
    }
    Bytes(mesh.materials.data(), mesh.materials.size());
}

void M3dWriter::Material(const M3dMaterial& m) {
    Name(m.textureName);
    Name(m.name);
    Floats(m.color, 4);
    Floats(&m.diffuse, 1);
    Floats(&m.ambient, 1);
    Floats(&m.emissive, 1);
    Floats(&m.specular, 1);
    Floats(&m.power, 1);
}

void M3dWriter::Bone(const M3dBone& bone) {
    Name(bone.name);
    Name(bone.parentName);
    Int32(static_cast<int32_t>(bone.childNames.size()));
    for (const M3dName& child : bone.childNames) {
        Name(child);
    }
    Name(bone.tag);
    Floats(bone.bindPosition, 3);
    Floats(bone.bindExtra1, 3);
    Floats(bone.bindExtra2, 3);
    Int32(bone.bindFlags);
    Floats(bone.matrix, 16);
}

void M3dWriter::AnimeSet(const M3dAnimeSet& set) {
    Name(set.name);
    Int32(set.value);
    Int32(static_cast<int32_t>(set.boneTracks.size()));
    for (const BoneTrack& track : set.boneTracks) {
        Int32(static_cast<int32_t>(track.positionKeys.size()));
        for (const PositionKey& k : track.positionKeys) {
            Int32(k.frame);
            Floats(&k.x, 1);
            Floats(&k.y, 1);
            Floats(&k.z, 1);
        }
        Int32(static_cast<int32_t>(track.rotationKeys.size()));
        for (const RotationKey& k : track.rotationKeys) {
            Int32(k.frame);
            Floats(&k.x, 1);
            Floats(&k.y, 1);
            Floats(&k.z, 1);
            Floats(&k.w, 1);
        }
    }
    Int32(static_cast<int32_t>(set.morphTracks.size()));
    for (const MorphTrack& track : set.morphTracks) {
        Int32(static_cast<int32_t>(track.keys.size()));
        for (const MorphKey& k : track.keys) {
            Int32(k.frame);
            Int32(k.value);
            Floats(&k.weight, 1);
        }
    }
}

std::string M3dWriter::Write(const M3dFile& file) {
    out_.clear();
    char header[3 * kM3dHeaderSize] = {};
    // The minor number is padded to two digits, so 1.5 is stored as "1.05" and reads back as minor
    // 5.
    snprintf(header, sizeof header, "%s%d.%02d", kM3dHeaderPrefix, file.major, file.minor);
    // The text is cut to 15 characters, leaving the last header byte as NUL.
    header[kM3dHeaderSize - 1] = 0;
    Bytes(header, kM3dHeaderSize);
    Int32(static_cast<int32_t>(file.meshes.size()));
    for (const M3dMesh& mesh : file.meshes) {
        Mesh(mesh);
    }
    Int32(static_cast<int32_t>(file.materials.size()));
    for (const M3dMaterial& m : file.materials) {
        Material(m);
    }
    Int32(static_cast<int32_t>(file.bones.size()));
    for (const M3dBone& bone : file.bones) {
        Bone(bone);
    }
    Int32(static_cast<int32_t>(file.animeSets.size()));
    for (const M3dAnimeSet& set : file.animeSets) {
        AnimeSet(set);
    }
    return out_;
}
