// Cloth cooking and the cooked cloth mesh. Cooking checks a triangle mesh, welds vertices that
// lie within the welding distance into one node (keeping a map from every original vertex to
// its node) and writes nodes, links and faces into a byte stream; a ClothMesh is read back from
// such a stream and is what cloths are made from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

namespace phys {

struct ClothMeshDesc {
    uint32_t numVertices;
    const void* points;  // numVertices positions of three floats, pointStride bytes apart
    uint32_t pointStride;
    uint32_t numTriangles;
    const uint32_t* triangles;  // 3 x numTriangles vertex indices
    float weldDistance;         // 0: no welding
};

// False (nothing written) when the description is invalid: no vertices or triangles, a null
// array, a stride shorter than a point, a non-finite point or an index at or above the count.
bool CookCloth(const ClothMeshDesc& desc, std::vector<uint8_t>& out);

class ClothMesh {
public:
    ClothMesh();
    virtual ~ClothMesh();

    // Reads a cooked stream; false when it is not one (wrong header, sizes or indices).
    bool Init(const uint8_t* data, size_t size);

    uint32_t NodeCount() const { return uint32_t(nodes_.size()); }
    uint32_t VertexCount() const { return uint32_t(nodeOf_.size()); }
    const std::vector<Vec3>& Nodes() const { return nodes_; }
    // The node each original vertex was welded into.
    const std::vector<uint32_t>& NodeOfVertex() const { return nodeOf_; }
    const std::vector<uint32_t>& Links() const { return links_; }  // node pairs
    const std::vector<uint32_t>& Faces() const { return faces_; }  // node triples

private:
    std::vector<Vec3> nodes_;
    std::vector<uint32_t> nodeOf_;
    std::vector<uint32_t> links_;
    std::vector<uint32_t> faces_;
};

}  // namespace phys
