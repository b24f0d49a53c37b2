// Per-frame vertices: cloth copies, the motion-blur history, morphing and skinning.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/model/C3DModel.h"
#include "engine/model/MeshBuffer.h"
#include "engine/model/ModelContext.h"

namespace {

// Copies count records of size bytes between two buffers, never past either one.
template <typename Buffer>
void CopyBuffer(Buffer* from, Buffer* to, size_t bytes) {
    // Either buffer may be absent, as with a history slot that was never created. The caller then
    // needs no test of its own and the copy is simply left out.
    if (!from || !to) {
        return;
    }
    void* src = from->Lock();
    void* dst = to->Lock();
    // The smallest of the three sizes wins: asked for 4000 bytes with buffers of 3200 and 3600, it
    // copies 3200 and leaves the tail of the target as it was.
    size_t n = std::min(bytes, std::min(from->Size(), to->Size()));
    if (src && dst && n > 0) {
        memcpy(dst, src, n);
    }
    to->Unlock();
    from->Unlock();
}

// Like CopyBuffer, but from plain memory. Only the target's size can be checked here, so the
// caller must know that from really holds the given number of bytes.
template <typename Buffer>
void FillBuffer(Buffer* to, const void* from, size_t bytes) {
    if (!to || !from) {
        return;
    }
    void* dst = to->Lock();
    size_t n = std::min(bytes, to->Size());
    if (dst && n > 0) {
        memcpy(dst, from, n);
    }
    to->Unlock();
}

// Only the first two blend weights and bone indices of a vertex take part.
const int kUsedInfluences = 2;

// A negative count becomes 0. Cast directly to size_t it would turn into a huge number and defeat
// the size checks that multiply it.
size_t Count(int32_t n) {
    return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace

void C3DMesh::UpdateVertices(int shiftHistory) {
    // A mesh with a morphBase is never skinned itself. Its source vertices are read as offsets
    // when the base mesh goes through SkinVertices.
    if (hasPhyobj || visible == 0 || morphBase || !model) {
        return;
    }
    const bool blur = ModelMotionBlurOn() && model->motionBlur != 0;
    if (isCloth) {
        ShiftClothHistory(blur, shiftHistory);
        return;
    }
    // The shift has to come before the skinning: history slot 0 still holds the vertices of the
    // previous skinning here, and SkinVertices then overwrites it with the new ones.
    if (blur && shiftHistory && model->numBones > 0) {
        ShiftSkinHistory();
    }
    if (model->numBones == 0) {
        return;  // drawn from the source buffer
    }
    SkinVertices(blur);
}

// drawVB[0] and drawIB[0] take the cloth as it is now. The history sits one place higher, so the
// counts of slot j describe buffer j + 1, and both arrays need kHistorySlots + 1 entries.
void C3DMesh::ShiftClothHistory(bool blur, int shiftHistory) {
    if (!cloth) {
        return;
    }
    ClothData& c = *cloth;
    // Counts the simulation wrote never exceed the receive buffers.
    c.numVertices = std::min(std::max(c.numVertices, 0), c.maxVertices);
    c.numIndices = std::min(std::max(c.numIndices, 0), c.maxIndices);
    if (blur) {
        c.historyVertexCount[0] = c.numVertices;
        c.historyIndexCount[0] = c.numIndices;
    }
    if (shiftHistory) {
        for (int j = kHistorySlots - 1; j >= 1; --j) {
            c.historyVertexCount[j] = c.historyVertexCount[j - 1];
            c.historyIndexCount[j] = c.historyIndexCount[j - 1];
        }
        // Runs from the oldest slot down, so each buffer is read before it is overwritten. With
        // three slots, buffer 2 goes to 3 and then 1 to 2; the other way round, buffer 1 would end
        // up in both.
        for (int j = kHistorySlots - 1; j >= 1; --j) {
            if (c.historyVertexCount[j] != 0 && c.historyIndexCount[j] != 0) {
                CopyBuffer(c.drawVB[j], c.drawVB[j + 1], Count(c.historyVertexCount[j]) * kDrawVertexSize);
                CopyBuffer(c.drawIB[j], c.drawIB[j + 1], Count(c.historyIndexCount[j]) * sizeof(uint32_t));
            }
        }
    }
    const size_t vertexBytes = Count(c.numVertices) * kDrawVertexSize;
    const size_t indexBytes = Count(c.numIndices) * sizeof(uint32_t);
    FillBuffer(c.drawVB[0], c.vertices, vertexBytes);
    FillBuffer(c.drawIB[0], c.indices, indexBytes);
    if (blur) {
        // The newest history entry is filled only after the shift above has moved its old contents
        // on to buffer 2.
        FillBuffer(c.drawVB[1], c.vertices, vertexBytes);
        FillBuffer(c.drawIB[1], c.indices, indexBytes);
    }
}

// Moves vertices, offset and centroid together, because a slot's vertices belong with the offset
// and centroid of the same frame. Going from the last slot down keeps slot 0 from being smeared
// over all the others.
void C3DMesh::ShiftSkinHistory() {
    for (int j = kHistorySlots - 1; j >= 1; --j) {
        CopyBuffer(historyVB[j - 1], historyVB[j], Count(numVertices) * kDrawVertexSize);
        memcpy(historyOffset[j], historyOffset[j - 1], sizeof historyOffset[j]);
        memcpy(historyCentroid[j], historyCentroid[j - 1], sizeof historyCentroid[j]);
    }
    // Slot 0 gets only its offset and centroid here. Its vertices follow in the same update, when
    // SkinVertices copies its result into historyVB[0].
    memcpy(historyOffset[0], offset, sizeof offset);
    memcpy(historyCentroid[0], centroid, sizeof centroid);
}

namespace {

// True when every bone's skinning matrix is affine (last column 0, 0, 0, 1): then the
// homogeneous divide of each influence is by exactly one and a normal keeps a zero w, so the
// fast loop below gives what the general transform gives.
bool AllAffine(const C3DBone* bones, int32_t count) {
    for (int32_t b = 0; b < count; ++b) {
        const gpu::Matrix& m = bones[b].skinMatrix;
        // The comparison is exact, and a NaN also fails it. A single bone that fails sends the
        // whole mesh through SkinGeneral, even if no vertex uses that bone.
        if (m.m[0][3] != 0.0f || m.m[1][3] != 0.0f || m.m[2][3] != 0.0f || m.m[3][3] != 1.0f) {
            return false;
        }
    }
    return true;
}

// Four floats in one register; the compiler emits vector arithmetic for these operators.
typedef float Float4 __attribute__((vector_size(16)));

struct BoneRows {
    Float4 row[4];
};

// Affine skinning: each bone's rows loaded once, then per vertex both influences in one pass,
// position and normal together, four lanes at a time. Morph targets of weight zero add nothing
// and are skipped.
void SkinAffine(const SkinVertex* source, const std::vector<const SkinVertex*>& targets,
                const std::vector<float>& weights, const C3DBone* bones, int32_t boneCount, size_t count,
                DrawVertex* out) {
    std::vector<BoneRows> rows(Count(boneCount));
    for (size_t b = 0; b < rows.size(); ++b) {
        const float(*m)[4] = bones[b].skinMatrix.m;
        for (int r = 0; r < 4; ++r) {
            rows[b].row[r] = Float4{m[r][0], m[r][1], m[r][2], m[r][3]};
        }
    }
    // morphs and morphWeights stay parallel: entry t of one belongs to entry t of the other,
    // though t no longer matches the index in targets.
    std::vector<const SkinVertex*> morphs;
    std::vector<float> morphWeights;
    for (size_t t = 0; t < targets.size(); ++t) {
        if (weights[t] != 0.0f) {
            morphs.push_back(targets[t]);
            morphWeights.push_back(weights[t]);
        }
    }
    for (size_t v = 0; v < count; ++v) {
        const SkinVertex& in = source[v];
        float px = in.position[0], py = in.position[1], pz = in.position[2];
        float nx = in.normal[0], ny = in.normal[1], nz = in.normal[2];
        // Morphing comes before the bones, so the offsets turn with the skeleton. A target holds
        // differences, not positions: an offset of 2 at weight 0.25 moves the vertex by 0.5.
        // Target vertex v applies to source vertex v, so both meshes must list their vertices in
        // the same order.
        for (size_t t = 0; t < morphs.size(); ++t) {
            const SkinVertex& d = morphs[t][v];
            const float w = morphWeights[t];
            px += d.position[0] * w;
            py += d.position[1] * w;
            pz += d.position[2] * w;
            nx += w * d.normal[0];
            ny += w * d.normal[1];
            nz += w * d.normal[2];
        }
        Float4 position = {0, 0, 0, 0};
        Float4 normal = {0, 0, 0, 0};
        for (int i = 0; i < kUsedInfluences; ++i) {
            const BoneRows& m = rows[in.boneIndex[i]];
            const float w = in.blendWeight[i];
            // Row vector times matrix: row 3 is the translation, added once because a position has
            // an implied w of 1. The normal below leaves that row out, since a direction must not
            // move with the bone.
            Float4 tp = px * m.row[0] + py * m.row[1] + pz * m.row[2] + m.row[3];
            Float4 tn = nx * m.row[0] + ny * m.row[1] + nz * m.row[2];
            // Weights are used as stored and not rescaled, so the two should add up to 1. If both
            // bones put a vertex at x = 8, weights 0.5 and 0.25 would give 6.
            position += tp * w;
            normal += w * tn;
        }
        float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        // Opposed influences can cancel to a zero normal, which stays zero instead of becoming NaN
        // through the division. Otherwise (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
        if (length > 0) {
            normal /= length;
        }
        DrawVertex& o = out[v];
        o.position[0] = position[0];
        o.position[1] = position[1];
        o.position[2] = position[2];
        o.normal[0] = normal[0];
        o.normal[1] = normal[1];
        o.normal[2] = normal[2];
        o.uv[0] = in.uv[0];
        o.uv[1] = in.uv[1];
    }
}

// Any matrices: each influence through the full homogeneous transform.
void SkinGeneral(const SkinVertex* source, const std::vector<const SkinVertex*>& targets,
                 const std::vector<float>& weights, const C3DBone* bones, size_t count, DrawVertex* out) {
    for (size_t v = 0; v < count; ++v) {
        const SkinVertex& in = source[v];
        gpu::Vector3 p = {in.position[0], in.position[1], in.position[2]};
        // With w at 0 the matrix's translation row adds nothing to the normal.
        gpu::Vector4 n = {in.normal[0], in.normal[1], in.normal[2], 0};
        for (size_t t = 0; t < targets.size(); ++t) {
            const SkinVertex& d = targets[t][v];
            const float w = weights[t];
            p = p + gpu::Vector3{d.position[0], d.position[1], d.position[2]} * w;
            n = {n.x + w * d.normal[0], n.y + w * d.normal[1], n.z + w * d.normal[2], n.w};
        }
        gpu::Vector3 position = {0, 0, 0};
        gpu::Vector4 normal = {0, 0, 0, 0};
        for (int i = 0; i < kUsedInfluences; ++i) {
            const gpu::Matrix& m = bones[in.boneIndex[i]].skinMatrix;
            const float w = in.blendWeight[i];
            // The divide by w happens for each influence before the blend: x = 8 with w = 2 at
            // weight 0.5 contributes 2. Blending first and dividing once would give another result
            // when the bones' w differ.
            position = position + gpu::TransformCoord(p, m) * w;
            gpu::Vector4 tn = gpu::Transform(n, m);
            normal = {normal.x + w * tn.x, normal.y + w * tn.y, normal.z + w * tn.z, normal.w + w * tn.w};
        }
        normal = PoseNormalize4(normal);
        DrawVertex& o = out[v];
        o.position[0] = position.x;
        o.position[1] = position.y;
        o.position[2] = position.z;
        o.normal[0] = normal.x;
        o.normal[1] = normal.y;
        o.normal[2] = normal.z;
        memcpy(o.uv, in.uv, sizeof o.uv);
    }
}

}  // namespace

// Locks everything, skins into drawVB and returns false, with drawVB unwritten, when a needed lock
// fails or the source or draw buffer is too small for numVertices.
bool C3DMesh::SkinVertices(bool blur) {
    // Must run before AllAffine and the loops, which read skinMatrix directly; the pose does not
    // bring those matrices up to date by itself.
    model->UpdateSkinMatrices();
    const size_t count = Count(numVertices);
    const SkinVertex* source = static_cast<const SkinVertex*>(sourceVB->Lock());
    DrawVertex* out = static_cast<DrawVertex*>(drawVB->Lock());
    DrawVertex* history = blur && historyVB[0] ? static_cast<DrawVertex*>(historyVB[0]->Lock()) : nullptr;
    std::vector<const SkinVertex*> targets(Count(morphTargetCount), nullptr);
    std::vector<float> weights(targets.size(), 0.0f);
    bool ok = source && out && sourceVB->Size() >= count * kSkinVertexSize &&
              drawVB->Size() >= count * kDrawVertexSize;
    // Each target is locked even after an earlier failure, so that the unlock loop at the end
    // always has a matching lock.
    for (size_t i = 0; i < targets.size(); ++i) {
        targets[i] = static_cast<const SkinVertex*>(morphTargets[i]->sourceVB->Lock());
        weights[i] = morphTargets[i]->morphWeight;
        ok = ok && targets[i];
    }
    // A history buffer that is too small costs only the blur copy; the mesh itself is still
    // skinned.
    if (history && historyVB[0]->Size() < count * kDrawVertexSize) {
        history = nullptr;
    }
    if (ok) {
        if (AllAffine(model->bones, model->numBones)) {
            SkinAffine(source, targets, weights, model->bones, model->numBones, count, out);
        } else {
            SkinGeneral(source, targets, weights, model->bones, count, out);
        }
        if (history) {
            memcpy(history, out, count * kDrawVertexSize);
        }
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        morphTargets[i]->sourceVB->Unlock();
    }
    // Tests the buffer and not the history pointer, which may have been set to null above while
    // the buffer is still locked.
    if (blur && historyVB[0]) {
        historyVB[0]->Unlock();
    }
    drawVB->Unlock();
    sourceVB->Unlock();
    return ok;
}
