// Anime set.
#include "engine/model/C3DAnimeSet.h"

C3DAnimeSet::C3DAnimeSet() : name{}, value(0), numBoneTracks(0), numMorphTracks(0) {}

C3DAnimeSet::~C3DAnimeSet() {}

// A file may hold fewer tracks than bones or meshes: those have no keys.
const BoneTrack* C3DAnimeSet::BoneTrackOf(int b) const {
    return b >= 0 && b < numBoneTracks && static_cast<size_t>(b) < boneTracks.size() ? &boneTracks[b]
                                                                                     : nullptr;
}

const MorphTrack* C3DAnimeSet::MorphTrackOf(int m) const {
    return m >= 0 && m < numMorphTracks && static_cast<size_t>(m) < morphTracks.size() ? &morphTracks[m]
                                                                                       : nullptr;
}
