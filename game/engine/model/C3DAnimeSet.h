// One named animation of a model: a bone track per bone and a morph track per mesh.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/model/M3dFormat.h"

class C3DAnimeSet {
public:
    C3DAnimeSet();
    // Frees the key arrays and the track arrays.
    virtual ~C3DAnimeSet();

    // The bone track of bone b, or null when the set has none for it.
    const BoneTrack* BoneTrackOf(int b) const;
    const MorphTrack* MorphTrackOf(int m) const;

    char name[kM3dNameSize];
    int32_t value;
    int32_t numBoneTracks;
    int32_t numMorphTracks;
    std::vector<BoneTrack> boneTracks;
    std::vector<MorphTrack> morphTracks;
};
