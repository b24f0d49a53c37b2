// Physics tags in mesh names: the kind, the '/'-separated fields, the collision group rules and
// the shape texts with the sizes they take from a fitted box.
#pragma once

#include <cstdint>

enum PhyobjKind : int32_t {
    kPhyobjNone = -1,
    kPhyobjFixed = 0,
    kPhyobjFixedEx = 1,
    kPhyobjEvent = 2,
    kPhyobjWind = 3,
    kPhyobjRigid = 10,
    kPhyobjRigidEx = 11,
    kPhyobjRigidFlow = 12,
    kPhyobjCloth = 20,
    kPhyobjClothEx = 21,
};

enum class PhyobjShape { kNone, kSphere, kCapsule, kAABBCapsule, kAABB, kBox };

const int kPhyobjFieldSize = 32;  // every field buffer, NUL included: longer fields are cut
const int32_t kPhyobjNoGroup = -1;
const int32_t kPhyobjBaseGroup = 6;

struct PhyobjTag {
    PhyobjKind kind;
    char shape[kPhyobjFieldSize];
    char name[kPhyobjFieldSize];  // bone name, event number or wind text
    char baseText[kPhyobjFieldSize];
    int32_t group;      // kPhyobjNoGroup when empty or outside 0..31
    bool groupRefused;  // a group was given but lies outside 0..31
    float density;      // 1.0 when empty or not a finite number
};

// The first tag the name holds (in the table's order of testing); kPhyobjNone without one.
PhyobjKind FindPhyobjKind(const char* meshName);
// Kind and fields of a tagged name. The fields are counted from where the tag starts.
// False for a name without tag.
bool ParsePhyobjTag(const char* meshName, PhyobjTag& out);
// The group rules: base objects 6, then the kind's own group when none was given, then 10 on an
// enemy model becomes 11.
int32_t ResolvePhyobjGroup(const PhyobjTag& tag, bool enemyModel);
bool IsBaseText(const char* baseText);

PhyobjShape PhyobjShapeFromText(const char* text);
bool PhyobjShapeUsesModelAxes(PhyobjShape shape);

// Physics shape sizes from the box's full extents. Capsule heights are never negative (a
// capsule shorter than its own thickness becomes a sphere-like capsule of height 0).
struct PhyobjShapeSize {
    float radius;
    float height;
    float halfSizes[3];
};
PhyobjShapeSize PhyobjSizeFor(PhyobjShape shape, const float extents[3]);
