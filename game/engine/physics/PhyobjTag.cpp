// Physics tags in mesh names.
#include "engine/physics/PhyobjTag.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Reads physics settings out of mesh names. FindTag looks for the table's tags in a name;
// ParsePhyobjTag then walks the text behind the tag with ReadField, which hands on where the next
// field starts, so the order of the reads is the order of the fields. ResolvePhyobjGroup combines
// the parsed group with the table's defaults and the kind of model. The shape functions turn the
// shape text into a shape and a box's extents into its sizes.
struct TagInfo {
    const char* text;
    PhyobjKind kind;
    int32_t group;       // when none is given
    int32_t enemyGroup;  // the same on an enemy model
};

// In the order the name is tested.
const TagInfo kTags[] = {
    {"[fixed]", kPhyobjFixed, 5, 5},         {"[fixedEx]", kPhyobjFixedEx, 8, 8},
    {"[event_", kPhyobjEvent, 9, 9},         {"[wind_", kPhyobjWind, 12, 12},
    {"[rigid]", kPhyobjRigid, 1, 7},         {"[rigidEx]", kPhyobjRigidEx, 2, 2},
    {"[rigidFlow]", kPhyobjRigidFlow, 1, 7}, {"[cloth]", kPhyobjCloth, -1, -1},
    {"[clothEx]", kPhyobjClothEx, -1, -1},
};

// Offsets count from the opening bracket: "[event_" takes 7 characters, the number 2 and the
// closing bracket 1, so the fields start at 10.
const int kEventNumberOffset = 7;  // the two characters after "[event_"
const int kEventNumberLength = 2;
const int kEventFieldsOffset = 10;
const int kWindTextOffset = 6;  // the text after "[wind_"
const long kGroupCount = 32;
const int32_t kExplicitAttackGroup = 10;
const int32_t kEnemyAttackGroup = 11;

const TagInfo* FindTag(const char* name, const char** at) {
    for (const TagInfo& tag : kTags) {
        // The table order decides, not the place in the name: with "[cloth]" before "[rigid]" the
        // name is still rigid. The closing bracket in the text keeps "[fixed]" from matching
        // "[fixedEx]".
        const char* p = strstr(name, tag.text);
        if (p) {
            *at = p;
            return &tag;
        }
    }
    return nullptr;
}

// Copies up to the next '/' (cut to the buffer); returns the start of the next field.
const char* ReadField(const char* p, char (&out)[kPhyobjFieldSize]) {
    size_t n = 0;
    while (*p && *p != '/') {
        // Characters past the 31st are dropped but still consumed, so a long field does not spill
        // into the next one.
        if (n + 1 < sizeof out) {
            out[n++] = *p;
        }
        ++p;
    }
    out[n] = '\0';
    return *p == '/' ? p + 1 : p;
}

// Advances by at most count characters, never past the end of the text.
const char* Skip(const char* p, int count) {
    while (count-- > 0 && *p) {
        ++p;
    }
    return p;
}

void ReadGroup(const char* text, PhyobjTag& out) {
    out.group = kPhyobjNoGroup;
    out.groupRefused = false;
    // Empty text means that no group was given. A refused number leaves kPhyobjNoGroup as well,
    // but only that case sets groupRefused.
    if (!*text) {
        return;
    }
    // strtol sets errno on overflow but does not clear it, so a stale ERANGE would refuse a good
    // number.
    errno = 0;
    long value = strtol(text, nullptr, 10);
    if (value < 0 || value >= kGroupCount || errno == ERANGE) {
        out.groupRefused = true;
        return;
    }
    out.group = int32_t(value);
}

float ReadDensity(const char* text) {
    if (!*text) {
        return 1.0f;
    }
    float value = strtof(text, nullptr);
    // strtof accepts "inf" and "nan" and turns an overflow into infinity; these fall back to 1.
    return std::isfinite(value) ? value : 1.0f;
}

const char* EventName(const char* tag, PhyobjTag& out) {
    // Skip stops at the NUL, so a name that breaks off inside the tag gives a short or empty
    // number instead of a read past its end.
    const char* p = Skip(tag, kEventNumberOffset);
    int n = 0;
    while (n < kEventNumberLength && p[n]) {
        out.name[n] = p[n];
        ++n;
    }
    out.name[n] = '\0';
    return Skip(tag, kEventFieldsOffset);
}

const char* WindName(const char* tag, PhyobjTag& out) {
    const char* p = Skip(tag, kWindTextOffset);
    size_t n = 0;
    while (*p && *p != ']') {
        if (n + 1 < sizeof out.name) {
            // An underscore stands for a space and 'm' for a minus sign: "[wind_m1_0_2]" gives the
            // name "-1 0 2".
            out.name[n++] = *p == '_' ? ' ' : (*p == 'm' ? '-' : *p);
        }
        ++p;
    }
    out.name[n] = '\0';
    return *p == ']' ? p + 1 : p;
}

const TagInfo* InfoFor(PhyobjKind kind) {
    for (const TagInfo& tag : kTags) {
        if (tag.kind == kind) {
            return &tag;
        }
    }
    return nullptr;
}

}  // namespace

PhyobjKind FindPhyobjKind(const char* meshName) {
    const char* at = nullptr;
    const TagInfo* tag = meshName ? FindTag(meshName, &at) : nullptr;
    return tag ? tag->kind : kPhyobjNone;
}

bool ParsePhyobjTag(const char* meshName, PhyobjTag& out) {
    // Filled in before the lookup, so out holds the defaults even when the result is false.
    out = PhyobjTag{kPhyobjNone, {}, {}, {}, kPhyobjNoGroup, false, 1.0f};
    const char* at = nullptr;
    const TagInfo* tag = meshName ? FindTag(meshName, &at) : nullptr;
    if (!tag) {
        return false;
    }
    out.kind = tag->kind;
    char group[kPhyobjFieldSize];
    char density[kPhyobjFieldSize];
    const char* p = at + strlen(tag->text);
    switch (tag->kind) {
        case kPhyobjFixed:
        case kPhyobjFixedEx:
            p = ReadField(p, out.shape);
            p = ReadField(p, out.name);
            break;
        case kPhyobjEvent:
            p = ReadField(EventName(at, out), out.shape);
            break;
        case kPhyobjWind:
            p = ReadField(WindName(at, out), out.shape);
            break;
        case kPhyobjRigid:
        case kPhyobjRigidEx:
        case kPhyobjRigidFlow:
            while (*p == '!') {
                ++p;
            }
            p = ReadField(p, out.name);
            p = ReadField(p, out.shape);
            p = ReadField(p, out.baseText);
            break;
        default:
            return true;  // cloth tags: no physics fields
    }
    // The kinds that get here share their last two fields. "[fixed]box/arm/3/2.5" gives shape
    // "box", name "arm", group 3 and density 2.5.
    p = ReadField(p, group);
    ReadField(p, density);
    ReadGroup(group, out);
    out.density = ReadDensity(density);
    return true;
}

bool IsBaseText(const char* baseText) {
    return strcmp(baseText, "[base]") == 0;
}

int32_t ResolvePhyobjGroup(const PhyobjTag& tag, bool enemyModel) {
    // Tested first, so the base text overrides even an explicit group.
    if (IsBaseText(tag.baseText)) {
        return kPhyobjBaseGroup;
    }
    if (tag.group == kPhyobjNoGroup) {
        const TagInfo* info = InfoFor(tag.kind);
        // A "[rigid]" tag without a group gives 1, or 7 on an enemy model.
        return info ? (enemyModel ? info->enemyGroup : info->group) : kPhyobjNoGroup;
    }
    if (tag.group == kExplicitAttackGroup && enemyModel) {
        return kEnemyAttackGroup;
    }
    return tag.group;
}

PhyobjShape PhyobjShapeFromText(const char* text) {
    struct Entry {
        const char* text;
        PhyobjShape shape;
    } const shapes[] = {{"sphere", PhyobjShape::kSphere},
                        {"capsule", PhyobjShape::kCapsule},
                        {"AABBcapsule", PhyobjShape::kAABBCapsule},
                        {"AABB", PhyobjShape::kAABB},
                        {"box", PhyobjShape::kBox}};
    for (const Entry& e : shapes) {
        if (strcmp(text, e.text) == 0) {
            return e.shape;
        }
    }
    return PhyobjShape::kNone;
}

bool PhyobjShapeUsesModelAxes(PhyobjShape shape) {
    return shape == PhyobjShape::kAABB || shape == PhyobjShape::kAABBCapsule;
}

PhyobjShapeSize PhyobjSizeFor(PhyobjShape shape, const float e[3]) {
    PhyobjShapeSize s{0.0f, 0.0f, {e[0] / 2, e[1] / 2, e[2] / 2}};
    switch (shape) {
        case PhyobjShape::kSphere:
            s.radius = e[0] / 2;
            break;
        case PhyobjShape::kCapsule:
            // The capsule lies along axis 0, the direction of greatest spread when principal axes
            // were fitted. Extents {4, 1, 1} give height 3 and radius 0.5, so the whole length is
            // again 3 + 2 * 0.5 = 4.
            s.height = e[0] - e[1];
            s.radius = e[1] / 2;
            break;
        case PhyobjShape::kAABBCapsule:
            // On model axes the capsule stands along y: extents {1, 3, 1} give height 2 and radius
            // 0.5.
            s.height = e[1] - e[0];
            s.radius = e[0] / 2;
            break;
        default:
            break;
    }
    // Written as a negated test so that a NaN height becomes 0 too.
    if (!(s.height > 0.0f)) {
        s.height = 0.0f;
    }
    return s;
}
