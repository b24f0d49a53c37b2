// The benchmarks' large model: the heroine's file with its first mesh replaced by a 23.5k-vertex
// grid (100 x 235, two influences each), written by the model writer.
#pragma once

#include <string>

#include "engine/model/M3dFormat.h"
#include "engine/model/M3dReader.h"
#include "engine/model/M3dWriter.h"

// The records of the large model; false when the heroine's image does not read.
inline bool LargeMeshFile(const std::string& heroine, M3dFile& file) {
    M3dReader reader(reinterpret_cast<const uint8_t*>(heroine.data()), heroine.size());
    if (heroine.empty() || !reader.Read(file) || file.meshes.empty() || file.bones.size() < 2) {
        return false;
    }
    const int columns = 100, rows = 235;
    M3dMesh& mesh = file.meshes[0];
    mesh.vertices.clear();
    mesh.indices.clear();
    mesh.materials.clear();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            SkinVertex v{};
            v.position[0] = static_cast<float>(c) * 0.01f;
            v.position[1] = static_cast<float>(r) * 0.01f;
            v.blendWeight[0] = 0.75f;
            v.blendWeight[1] = 0.25f;
            v.boneIndex[0] = 0;
            v.boneIndex[1] = 1;
            v.normal[2] = 1;
            v.uv[0] = static_cast<float>(c) / columns;
            v.uv[1] = static_cast<float>(r) / rows;
            mesh.vertices.push_back(v);
        }
    }
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            uint32_t a = static_cast<uint32_t>(r * columns + c);
            mesh.indices.insert(mesh.indices.end(),
                                {a, a + 1, a + columns, a + 1, a + columns + 1, a + columns});
            mesh.materials.insert(mesh.materials.end(), {0, 0});
        }
    }
    return true;
}

// The large model's .m3d image (made once); empty when the heroine's image does not read.
inline const std::string& LargeMeshImage(const std::string& heroine) {
    static std::string image;
    M3dFile file;
    if (image.empty() && LargeMeshFile(heroine, file)) {
        M3dWriter writer;
        image = writer.Write(file);
    }
    return image;
}
