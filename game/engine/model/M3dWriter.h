// Writes M3dFile records as a .m3d image, field for field in the order M3dReader reads them.
// Used by the model generator and the tests; the output is deterministic.
#pragma once

#include <string>

#include "engine/model/M3dFormat.h"

class M3dWriter {
public:
    M3dWriter();
    virtual ~M3dWriter();

    // The whole file image. Indices are stored 16 bits wide when indexBits is 16, else 32.
    std::string Write(const M3dFile& file);

private:
    void Bytes(const void* data, size_t size);
    void Int32(int32_t value);
    void Floats(const float* values, int count);
    void Name(const M3dName& name);
    void Mesh(const M3dMesh& mesh);
    void Material(const M3dMaterial& material);
    void Bone(const M3dBone& bone);
    void AnimeSet(const M3dAnimeSet& set);

    std::string out_;
};
