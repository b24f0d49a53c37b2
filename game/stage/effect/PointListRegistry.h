// The point lists of the effect scripts, behind handles that are registry ids with a generation
// (never addresses): a deleted or unknown handle finds nothing. Lists belong to the type whose
// script made them and are freed with it.
#pragma once

#include <cstddef>
#include <cstdint>

class EffectData;

struct EffectPoint {
    float x, y, z;
    uint32_t color;  // ARGB
};

const int32_t kMaxPointListPoints = 65536;
const int32_t kPointListSlots = 4096;

class PointListRegistry {
public:
    // A zeroed list of n points (1 to kMaxPointListPoints) for owner; 0 when refused or full.
    static double Create(EffectData* owner, int32_t n);
    static void Delete(double handle);
    // The list and its size, or null for a handle no live list bears.
    static EffectPoint* Find(double handle, int32_t& size);
    static void FreeOwnedBy(const EffectData* owner);
    static int32_t LiveCount();
};
