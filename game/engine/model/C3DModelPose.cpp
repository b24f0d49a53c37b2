// Animation: the four blended tracks, key lookup, the skeleton pose and the morph weights.
#include <cstring>
#include <vector>

#include "engine/model/C3DModel.h"

namespace {

const int32_t kLocalBoneStack = 64;

// The keys around time t: value = keys[lo] blended towards keys[hi] by s. False for no keys.
template <typename Key>
bool KeySpan(const std::vector<Key>& keys, float t, size_t& lo, size_t& hi, float& s) {
    const size_t n = keys.size();
    s = 0;
    if (n == 0) {
        return false;
    }
    if (t < static_cast<float>(keys[0].frame)) {
        lo = hi = 0;
        return true;
    }
    if (!(t < static_cast<float>(keys[n - 1].frame))) {
        lo = hi = n - 1;
        return true;
    }
    for (size_t i = 1; i < n; ++i) {
        float f1 = static_cast<float>(keys[i].frame);
        float f0 = static_cast<float>(keys[i - 1].frame);
        if (f1 > t && f1 != f0) {
            lo = i - 1;
            hi = i;
            s = 1.0f - (f1 - t) / (f1 - f0);
            return true;
        }
    }
    lo = hi = n - 1;  // keys out of order: the last key
    return true;
}

gpu::Quaternion LookupRotation(const BoneTrack* track, float t) {
    size_t lo, hi;
    float s;
    if (!track || !KeySpan(track->rotationKeys, t, lo, hi, s)) {
        return gpu::Quaternion::Identity();
    }
    const RotationKey& a = track->rotationKeys[lo];
    const RotationKey& b = track->rotationKeys[hi];
    gpu::Quaternion qa = {a.x, a.y, a.z, a.w};
    if (lo == hi) {
        return qa;
    }
    return gpu::Slerp(qa, gpu::Quaternion{b.x, b.y, b.z, b.w}, s);
}

void LookupPosition(const BoneTrack* track, float t, float out[3]) {
    size_t lo, hi;
    float s;
    out[0] = out[1] = out[2] = 0;
    if (!track || !KeySpan(track->positionKeys, t, lo, hi, s)) {
        return;
    }
    const PositionKey& a = track->positionKeys[lo];
    const PositionKey& b = track->positionKeys[hi];
    out[0] = a.x * (1 - s) + b.x * s;
    out[1] = a.y * (1 - s) + b.y * s;
    out[2] = a.z * (1 - s) + b.z * s;
}

float LookupWeight(const MorphTrack* track, float t) {
    size_t lo, hi;
    float s;
    if (!track || !KeySpan(track->keys, t, lo, hi, s)) {
        return 0;
    }
    return track->keys[lo].weight * (1 - s) + track->keys[hi].weight * s;
}

}  // namespace

bool C3DModel::SetAnime(int track, const char* setName, float time, float weight) {
    if (track < 0 || track >= kAnimeTracks || !setName) {
        return true;
    }
    for (int32_t i = 0; i < numAnimeSets; ++i) {
        if (strcmp(animeSets[i].name, setName) == 0) {
            trackTime[track] = time;
            trackSet[track] = i;
            trackWeight[track] = weight;
            break;
        }
    }
    return true;
}

// Track 0 always plays; tracks 1 to 3 only with a set index above 0 (0 switches them off).
bool C3DModel::TrackEvaluated(int track) const {
    int32_t set = trackSet[track];
    if (set < 0 || set >= numAnimeSets) {
        return false;
    }
    return track == 0 || set > 0;
}

void C3DModel::UpdatePose() {
    // A bone no root reaches keeps the identity.
    for (int32_t b = 0; b < numBones; ++b) {
        bones[b].posed = 0;
    }
    skinMatricesStale = true;
    for (int32_t b = 0; b < numBones; ++b) {
        if (!bones[b].parent) {
            EvalBone(b);
        }
    }
    // Every target's weight is made anew; no other mesh's weight is read, and none is ever
    // set, so the pose visits no other mesh.
    for (int32_t m : morphMeshes_) {
        EvalMorph(m);
    }
}

void C3DModel::EvalBone(int boneIndex) {
    if (boneIndex < 0 || boneIndex >= numBones) {
        return;
    }
    // The bone, then each child in child order, depth first: an explicit stack in place of
    // recursion, so a deep skeleton cannot exhaust the thread's stack. The loader only
    // accepts child links that form a tree, so every bone is visited at most once.
    // Every bone is pushed at most once, so the stack never holds more than numBones; small
    // skeletons (every agent's, every frame) keep it on the thread's stack.
    skinMatricesStale = true;
    C3DBone* local[kLocalBoneStack];
    std::vector<C3DBone*> heap;
    C3DBone** pending = local;
    if (numBones > kLocalBoneStack) {
        heap.resize(static_cast<size_t>(numBones));
        pending = heap.data();
    }
    int32_t depth = 0;
    pending[depth++] = &bones[boneIndex];
    for (int32_t budget = numBones; depth > 0 && budget > 0; --budget) {
        C3DBone& bone = *pending[--depth];
        const int b = static_cast<int>(&bone - bones);
        gpu::Quaternion q = gpu::Quaternion::Identity();
        float translation[3] = {0, 0, 0};
        for (int t = 0; t < kAnimeTracks; ++t) {
            // A track of weight 0 turns by the identity and moves by nothing: skipping it
            // leaves the pose exactly as it was (a breath layer is off most of the time).
            if (!TrackEvaluated(t) || trackWeight[t] == 0) {
                continue;
            }
            const BoneTrack* track = animeSets[trackSet[t]].BoneTrackOf(b);
            gpu::Quaternion key = LookupRotation(track, trackTime[t]);
            q = gpu::Multiply(q, gpu::Slerp(gpu::Quaternion::Identity(), key, trackWeight[t]));
            float p[3];
            LookupPosition(track, trackTime[t], p);
            for (int k = 0; k < 3; ++k) {
                translation[k] += trackWeight[t] * p[k];
            }
        }
        for (int k = 0; k < 3; ++k) {
            bone.position[k] = bone.bindPosition[k] + translation[k];
        }
        bone.rotation = q;
        if (bone.parent) {
            const C3DBone& parent = *bone.parent;
            gpu::Vector3 local = {bone.position[0] - parent.bindPosition[0],
                                  bone.position[1] - parent.bindPosition[1],
                                  bone.position[2] - parent.bindPosition[2]};
            gpu::Vector3 turned = PoseRotate(local, parent.rotation);
            bone.position[0] = parent.position[0] + turned.x;
            bone.position[1] = parent.position[1] + turned.y;
            bone.position[2] = parent.position[2] + turned.z;
            bone.rotation = gpu::Multiply(q, parent.rotation);
        }
        bone.posed = 1;
        for (int32_t c = bone.childCount - 1; c >= 0 && depth < numBones; --c) {
            if (bone.children[c]) {
                pending[depth++] = bone.children[c];
            }
        }
    }
}

void C3DModel::UpdateSkinMatrices() {
    if (!skinMatricesStale) {
        return;
    }
    for (int32_t b = 0; b < numBones; ++b) {
        C3DBone& bone = bones[b];
        bone.skinMatrix = bone.posed ? PoseSkinMatrix(bone.bindPosition, bone.rotation, bone.position)
                                     : gpu::Matrix::Identity();
    }
    skinMatricesStale = false;
}

void C3DModel::EvalMorph(int meshIndex) {
    if (meshIndex < 0 || meshIndex >= numMeshes) {
        return;
    }
    float weight = 0;
    for (int t = 0; t < kAnimeTracks; ++t) {
        if (TrackEvaluated(t)) {
            weight +=
                trackWeight[t] * LookupWeight(animeSets[trackSet[t]].MorphTrackOf(meshIndex), trackTime[t]);
        }
    }
    meshes[meshIndex].morphWeight = weight;
}

void C3DModel::SetMorphWeight(const char* meshName, float weight) {
    for (int32_t m = 0; meshName && m < numMeshes; ++m) {
        if (meshes[m].morphBase && strcmp(meshes[m].name, meshName) == 0) {
            meshes[m].morphWeight = weight;
        }
    }
}

void C3DModel::SetMeshVisible(const char* meshName, int32_t visible) {
    for (int32_t m = 0; meshName && m < numMeshes; ++m) {
        if (strcmp(meshes[m].name, meshName) == 0) {
            meshes[m].visible = visible;
        }
    }
}

void C3DModel::MoveMesh(const char* meshName, float dx, float dy, float dz) {
    for (int32_t m = 0; meshName && m < numMeshes; ++m) {
        if (strcmp(meshes[m].name, meshName) == 0) {
            meshes[m].offset[0] += dx;
            meshes[m].offset[1] += dy;
            meshes[m].offset[2] += dz;
        }
    }
}
