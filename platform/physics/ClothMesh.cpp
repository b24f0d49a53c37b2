// Cooking of our own (Bullet has none): index checks, welding, links, and the byte stream.
#include "platform/physics/ClothMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace phys {

namespace {

const uint32_t kMagic = 0x4D4C4351u;  // "QCLM"
const uint32_t kVersion = 1;

struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct CellHash {
    // Two cells that hash alike only cost time, as the map still compares all three coordinates.
    size_t operator()(const CellKey& k) const {
        return size_t(k.x * 73856093) ^ size_t(k.y * 19349663) ^ size_t(k.z * 83492791);
    }
};

// Welds each point into the first earlier node within distance (the cell grid keeps it near
// linear); distance 0 welds nothing.
void Weld(const std::vector<Vec3>& points, float distance, std::vector<Vec3>& nodes,
          std::vector<uint32_t>& nodeOf) {
    // With a distance above zero, nodes must come in empty, since new nodes are numbered by its
    // size. A node stays where its first point lay, so welding does not chain: at distance 0.1,
    // points at 0, 0.08 and 0.16 along a line give nodes at 0 and 0.16, the third being out of the
    // first one's reach.
    nodeOf.resize(points.size());
    if (!(distance > 0.0f)) {
        nodes = points;
        for (uint32_t i = 0; i < nodeOf.size(); ++i) {
            nodeOf[i] = i;
        }
        return;
    }
    std::unordered_map<CellKey, std::vector<uint32_t>, CellHash> cells;
    const double d2 = double(distance) * distance;
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec3& p = points[i];
        CellKey key{int64_t(std::floor(p.x / distance)), int64_t(std::floor(p.y / distance)),
                    int64_t(std::floor(p.z / distance))};
        uint32_t found = UINT32_MAX;
        // Cells are as wide as the distance, so a node in reach lies in the point's own cell or
        // one of the 26 around it. Where several are in reach, the first met in this scan wins,
        // not the nearest.
        for (int dx = -1; dx <= 1 && found == UINT32_MAX; ++dx) {
            for (int dy = -1; dy <= 1 && found == UINT32_MAX; ++dy) {
                for (int dz = -1; dz <= 1 && found == UINT32_MAX; ++dz) {
                    auto it = cells.find(CellKey{key.x + dx, key.y + dy, key.z + dz});
                    if (it == cells.end()) {
                        continue;
                    }
                    for (uint32_t n : it->second) {
                        double ex = nodes[n].x - p.x, ey = nodes[n].y - p.y, ez = nodes[n].z - p.z;
                        if (ex * ex + ey * ey + ez * ez <= d2) {
                            found = n;
                            break;
                        }
                    }
                }
            }
        }
        if (found == UINT32_MAX) {
            found = uint32_t(nodes.size());
            nodes.push_back(p);
            cells[key].push_back(found);
        }
        nodeOf[i] = found;
    }
}

// Words go out in the machine's own byte order, and Reader takes them back the same way.
void Put(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

void PutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put(out, v);
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool Get(uint32_t& v) {
        // at never passes size, so the subtraction cannot wrap. A failed read leaves both v and
        // the position as they were.
        if (size - at < 4) {
            return false;
        }
        std::memcpy(&v, data + at, 4);
        at += 4;
        return true;
    }
    bool GetFloat(float& f) {
        uint32_t v;
        if (!Get(v)) {
            return false;
        }
        std::memcpy(&f, &v, 4);
        // An infinite or NaN value counts as a failed read, though its four bytes are already
        // consumed.
        return std::isfinite(f);
    }
    // A count of items of itemWords words each that the rest of the stream can hold.
    bool GetCount(uint32_t& n, size_t itemWords) {
        // Dividing what is left avoids overflow in the product and keeps a false count from
        // causing a huge allocation: with 24 bytes left and 3 words an item, at most 2 items pass.
        return Get(n) && size_t(n) <= (size - at) / (4 * itemWords);
    }
};

}  // namespace

bool CookCloth(const ClothMeshDesc& desc, std::vector<uint8_t>& out) {
    // The finite test is needed beside the sign test, because NaN is not below zero and would pass
    // it.
    if (desc.numVertices == 0 || desc.numTriangles == 0 || !desc.points || !desc.triangles ||
        desc.pointStride < 3 * sizeof(float) || !std::isfinite(desc.weldDistance) ||
        desc.weldDistance < 0.0f) {
        return false;
    }
    std::vector<Vec3> points(desc.numVertices);
    const uint8_t* base = static_cast<const uint8_t*>(desc.points);
    for (uint32_t i = 0; i < desc.numVertices; ++i) {
        float p[3];
        // Copied bytewise, so points may sit at a stride that does not align floats.
        std::memcpy(p, base + size_t(i) * desc.pointStride, sizeof(p));
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            return false;
        }
        points[i] = Vec3{p[0], p[1], p[2]};
    }
    const size_t indexCount = size_t(desc.numTriangles) * 3;
    for (size_t i = 0; i < indexCount; ++i) {
        // Must come before the faces are built, where these indices look up nodeOf unchecked.
        if (desc.triangles[i] >= desc.numVertices) {
            return false;
        }
    }
    std::vector<Vec3> nodes;
    std::vector<uint32_t> nodeOf;
    Weld(points, desc.weldDistance, nodes, nodeOf);

    // Faces over nodes (those collapsed by welding are dropped) and their unique edges.
    std::vector<uint32_t> faces;
    std::vector<uint64_t> edges;
    for (size_t t = 0; t < desc.numTriangles; ++t) {
        uint32_t n[3] = {nodeOf[desc.triangles[3 * t]], nodeOf[desc.triangles[3 * t + 1]],
                         nodeOf[desc.triangles[3 * t + 2]]};
        if (n[0] == n[1] || n[1] == n[2] || n[0] == n[2]) {
            continue;
        }
        faces.insert(faces.end(), n, n + 3);
        for (int e = 0; e < 3; ++e) {
            // The smaller node goes in the high half, so an edge gives one key whichever way a
            // triangle runs along it. Triangles (0,1,2) and (2,1,3) push six keys, and five remain
            // once the doubled 1-2 is removed.
            uint32_t a = std::min(n[e], n[(e + 1) % 3]), b = std::max(n[e], n[(e + 1) % 3]);
            edges.push_back((uint64_t(a) << 32) | b);
        }
    }
    // Every triangle may have collapsed when the welding distance is large for the mesh.
    if (faces.empty()) {
        return false;
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    // First touch of out, so each refusal above leaves it unchanged. Init reads the sections in
    // this same order, each behind its count; a lone unwelded triangle takes 27 words, 108 bytes.
    out.clear();
    Put(out, kMagic);
    Put(out, kVersion);
    Put(out, uint32_t(nodes.size()));
    for (const Vec3& p : nodes) {
        PutFloat(out, p.x);
        PutFloat(out, p.y);
        PutFloat(out, p.z);
    }
    Put(out, uint32_t(nodeOf.size()));
    for (uint32_t n : nodeOf) {
        Put(out, n);
    }
    Put(out, uint32_t(edges.size()));
    for (uint64_t e : edges) {
        Put(out, uint32_t(e >> 32));
        Put(out, uint32_t(e & 0xFFFFFFFFu));
    }
    Put(out, uint32_t(faces.size() / 3));
    for (uint32_t n : faces) {
        Put(out, n);
    }
    return true;
}

ClothMesh::ClothMesh() = default;
ClothMesh::~ClothMesh() = default;

bool ClothMesh::Init(const uint8_t* data, size_t size) {
    nodes_.clear();
    nodeOf_.clear();
    links_.clear();
    faces_.clear();
    if (!data) {
        return false;
    }
    Reader r{data, size, 0};
    uint32_t magic = 0, version = 0, count = 0;
    // The chain stops at the first failure, and ok then keeps all later reads from running.
    bool ok = r.Get(magic) && magic == kMagic && r.Get(version) && version == kVersion &&
              r.GetCount(count, 3) && count > 0;
    for (uint32_t i = 0; ok && i < count; ++i) {
        Vec3 p;
        ok = r.GetFloat(p.x) && r.GetFloat(p.y) && r.GetFloat(p.z);
        nodes_.push_back(p);
    }
    const uint32_t numNodes = uint32_t(nodes_.size());
    // Needs the nodes read first, as each index is checked against their number. words is the
    // indices per item: 1 for a vertex, 2 for a link, 3 for a face.
    auto readIndices = [&](std::vector<uint32_t>& to, size_t words) {
        uint32_t n = 0;
        if (!ok || !r.GetCount(n, words)) {
            ok = false;
            return;
        }
        to.resize(size_t(n) * words);
        for (uint32_t& v : to) {
            ok = ok && r.Get(v) && v < numNodes;
        }
    };
    readIndices(nodeOf_, 1);
    readIndices(links_, 2);
    readIndices(faces_, 3);
    // Bytes left over after the faces also make the stream invalid. An empty link list is
    // accepted.
    ok = ok && !nodeOf_.empty() && !faces_.empty() && r.at == size;
    // A failed read leaves an empty mesh, never a partly filled one.
    if (!ok) {
        nodes_.clear();
        nodeOf_.clear();
        links_.clear();
        faces_.clear();
    }
    return ok;
}

}  // namespace phys
