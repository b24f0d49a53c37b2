// Reads a .m3d file image into M3dFile records. The image is outside input (a pack can be
// replaced by a download): every field is bounds-checked, every count is checked against the
// bytes left before anything is allocated, names must be NUL-terminated, indices must lie
// inside their arrays and the bone links must form a tree. Any fault refuses the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/model/M3dFormat.h"
#include "platform/os/ByteReader.h"

class M3dReader {
public:
    M3dReader(const uint8_t* data, size_t size);
    virtual ~M3dReader();

    // Parses and checks the whole image; false (with Error() set) on the first fault.
    bool Read(M3dFile& out);
    const std::string& Error() const { return error_; }

    // "MOR-3D:v%d.%d" in the 16 header bytes; false unless both numbers are read.
    static bool ParseHeader(const char* text, size_t size, int32_t& major, int32_t& minor);
    // Index of the first bone other than self whose name equals name, or -1.
    static int FindBone(const std::vector<M3dBone>& bones, const char* name, int self);

private:
    bool Fail(const char* what);
    bool Bytes(void* out, size_t size);
    bool Int32(int32_t& out);
    bool Floats(float* out, int count);
    bool Name(M3dName& out);
    // A stored count: 0 or less means none; more records than the bytes left could hold fails.
    bool Count(size_t minRecordSize, size_t& out);

    bool ReadMesh(M3dMesh& mesh);
    bool ReadMaterial(M3dMaterial& material);
    bool ReadBone(M3dBone& bone);
    bool ReadAnimeSet(M3dAnimeSet& set);
    bool ReadBoneTrack(BoneTrack& track);
    bool ReadMorphTrack(MorphTrack& track);

    bool CheckMeshes(const M3dFile& file);
    bool CheckBones(const M3dFile& file);

    const uint8_t* data_;
    size_t size_;
    os::ByteReader in_;
    std::string error_;
};
