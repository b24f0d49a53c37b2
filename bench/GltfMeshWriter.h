// A small converter for the load comparison: the meshes of a model's records as a mesh-only
// glTF 2.0 file (positions, normals, texture coordinates and 32-bit indices in one .bin buffer
// beside it), the form a general importer reads.
#pragma once

#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/model/M3dFormat.h"

// Flattens each mesh's vertices into separate position, normal and texture coordinate arrays,
// packs them with the indices into one binary string, and builds the JSON that describes it piece
// by piece. Each array gets a buffer view and an accessor, and each mesh written gets a node in
// the single scene. The binary file is written before the JSON, which refers to it by binName, so
// binPath should name that same file beside the glTF. False means that a file could not be opened,
// written or closed.
inline bool WriteMeshGltf(const M3dFile& file, const std::string& gltfPath, const std::string& binName,
                          const std::string& binPath) {
    std::string bin;
    std::string views, accessors, meshes, nodes, nodeList;
    int view = 0, accessor = 0, meshCount = 0;
    // Appends a block to bin and returns its view index. The offset is taken after padding and
    // before the append: with 10 bytes in bin, the block starts at 12. Accessor data must be
    // aligned to its component size, 4 bytes here.
    auto addView = [&](const void* data, size_t bytes, int target) {
        while (bin.size() % 4) bin.push_back('\0');
        char text[160];
        snprintf(text, sizeof text, "%s{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu,\"target\":%d}",
                 view ? "," : "", bin.size(), bytes, target);
        views += text;
        bin.append(static_cast<const char*>(data), bytes);
        return view++;
    };
    // extra lands just before the closing brace, so it must be empty or begin with a comma.
    auto addAccessor = [&](int v, int componentType, size_t count, const char* type,
                           const std::string& extra) {
        char text[200];
        snprintf(text, sizeof text,
                 "%s{\"bufferView\":%d,\"componentType\":%d,\"count\":%zu,\"type\":\"%s\"%s}",
                 accessor ? "," : "", v, componentType, count, type, extra.c_str());
        accessors += text;
        return accessor++;
    };
    for (size_t m = 0; m < file.meshes.size(); ++m) {
        const M3dMesh& mesh = file.meshes[m];
        // Skipped meshes use up no number, because nodes refer to meshCount and not to m.
        if (mesh.vertices.empty() || mesh.indices.empty()) {
            continue;
        }
        std::vector<float> positions, normals, uvs;
        // Reversed extremes let the first vertex set both bounds.
        float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (const SkinVertex& v : mesh.vertices) {
            for (int k = 0; k < 3; ++k) {
                positions.push_back(v.position[k]);
                normals.push_back(v.normal[k]);
                lo[k] = v.position[k] < lo[k] ? v.position[k] : lo[k];
                hi[k] = v.position[k] > hi[k] ? v.position[k] : hi[k];
            }
            uvs.push_back(v.uv[0]);
            uvs.push_back(v.uv[1]);
        }
        char bounds[200];
        // Nine significant digits bring a float back exactly; glTF requires these bounds on
        // positions.
        snprintf(bounds, sizeof bounds, ",\"min\":[%.9g,%.9g,%.9g],\"max\":[%.9g,%.9g,%.9g]", lo[0], lo[1],
                 lo[2], hi[0], hi[1], hi[2]);
        size_t n = mesh.vertices.size();
        // addView runs first and hands its index to addAccessor. In glTF 34962 marks vertex data
        // and 5126 floats.
        int p = addAccessor(addView(positions.data(), positions.size() * 4, 34962), 5126, n, "VEC3", bounds);
        int q = addAccessor(addView(normals.data(), normals.size() * 4, 34962), 5126, n, "VEC3", "");
        int t = addAccessor(addView(uvs.data(), uvs.size() * 4, 34962), 5126, n, "VEC2", "");
        // 34963 marks index data and 5125 unsigned 32-bit integers.
        int i = addAccessor(addView(mesh.indices.data(), mesh.indices.size() * 4, 34963), 5125,
                            mesh.indices.size(), "SCALAR", "");
        char text[240];
        // Each mesh takes four accessors, so the second one written uses 4, 5, 6 and 7. With no
        // mode given, glTF reads triangles.
        snprintf(text, sizeof text,
                 "%s{\"primitives\":[{\"attributes\":{\"POSITION\":%d,\"NORMAL\":%d,\"TEXCOORD_0\":%d},"
                 "\"indices\":%d}]}",
                 meshes.empty() ? "" : ",", p, q, t, i);
        meshes += text;
        snprintf(text, sizeof text, "%s{\"mesh\":%d}", nodes.empty() ? "" : ",", meshCount);
        nodes += text;
        snprintf(text, sizeof text, "%s%d", nodeList.empty() ? "" : ",", meshCount);
        nodeList += text;
        ++meshCount;
    }
    FILE* out = fopen(binPath.c_str(), "wb");
    if (!out) {
        return false;
    }
    bool ok = fwrite(bin.data(), 1, bin.size(), out) == bin.size();
    // fclose stands first so the file is closed even after a short write; it can also report a
    // failed flush.
    ok = fclose(out) == 0 && ok;
    std::string json = "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + nodeList +
                       "]}],\"nodes\":[" + nodes + "],\"meshes\":[" + meshes + "],\"accessors\":[" +
                       accessors + "],\"bufferViews\":[" + views + "],\"buffers\":[{\"uri\":\"" + binName +
                       "\",\"byteLength\":" + std::to_string(bin.size()) + "}]}";
    out = fopen(gltfPath.c_str(), "wb");
    if (!out) {
        return false;
    }
    // The JSON is written even if the binary failed, but ok carries that failure to the result.
    ok = fwrite(json.data(), 1, json.size(), out) == json.size() && ok;
    return fclose(out) == 0 && ok;
}
