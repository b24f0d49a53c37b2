// Exact ray and overlap tests for spheres, boxes and capsules.
#include "platform/physics/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysMath.h"

namespace phys {

namespace {

const float kParallel = 1e-12f;

float Component(Vec3 v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

Vec3 Axis(int i) {
    return Vec3{i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
}

// Turning by the unit quaternion adds only zeros: what it turns comes out as it went in.
bool IsUnit(const Quat& q) {
    return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
}

// Axis i of a box turned by q; an axis-aligned box's (every map block's) are the axes themselves.
Vec3 TurnedAxis(const Quat& q, int i) {
    return IsUnit(q) ? Axis(i) : Rotate(q, Axis(i));
}

// Squared distance from a point to a box centred at the origin (local frame).
float PointBoxDistanceSq(Vec3 p, Vec3 half) {
    float d = 0.0f;
    for (int i = 0; i < 3; ++i) {
        float v = std::fabs(Component(p, i)) - Component(half, i);
        if (v > 0.0f) {
            d += v * v;
        }
    }
    return d;
}

// Closest point on segment [a, b] to p.
Vec3 ClosestOnSegment(Vec3 a, Vec3 b, Vec3 p) {
    Vec3 ab = Sub(b, a);
    float len2 = Dot(ab, ab);
    float t = len2 > 0.0f ? std::clamp(Dot(Sub(p, a), ab) / len2, 0.0f, 1.0f) : 0.0f;
    return Add(a, Scale(ab, t));
}

void CapsuleEnds(const ShapeVolume& s, Vec3& a, Vec3& b) {
    Vec3 up = Rotate(s.pose.orientation, Vec3{0.0f, s.halfHeight, 0.0f});
    a = Sub(s.pose.position, up);
    b = Add(s.pose.position, up);
}

bool RaySphere(Vec3 center, float radius, Vec3 o, Vec3 d, float& t) {
    Vec3 m = Sub(o, center);
    double mm = double(m.x) * m.x + double(m.y) * m.y + double(m.z) * m.z;
    double rr = double(radius) * radius;
    if (mm <= rr) {
        t = 0.0f;
        return true;
    }
    double b = double(m.x) * d.x + double(m.y) * d.y + double(m.z) * d.z;
    if (b > 0.0) {
        return false;
    }
    // Squared distance of the centre from the line, taken from the perpendicular offset rather
    // than as mm - b * b, which loses everything far from the origin.
    double px = m.x - b * d.x, py = m.y - b * d.y, pz = m.z - b * d.z;
    double disc = rr - (px * px + py * py + pz * pz);
    if (disc < 0.0) {
        return false;
    }
    t = float(std::max(0.0, -b - std::sqrt(disc)));
    return true;
}

bool RayBoxLocal(Vec3 o, Vec3 d, Vec3 half, float& t, int& axis, float& sign) {
    float tmin = 0.0f;
    float tmax = INFINITY;
    axis = -1;
    sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        float oi = Component(o, i), di = Component(d, i), hi = Component(half, i);
        if (std::fabs(di) < kParallel) {
            if (oi < -hi || oi > hi) {
                return false;
            }
            continue;
        }
        float inv = 1.0f / di;
        float t1 = (-hi - oi) * inv;
        float t2 = (hi - oi) * inv;
        float s = -1.0f;  // entering through the -hi face
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1.0f;
        }
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = s;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) {
            return false;
        }
    }
    t = tmin;
    return true;
}

bool RayCapsuleLocal(Vec3 o, Vec3 d, float r, float hh, float& t, Vec3& normal) {
    Vec3 a{0.0f, -hh, 0.0f}, b{0.0f, hh, 0.0f};
    Vec3 c = ClosestOnSegment(a, b, o);
    if (Dot(Sub(o, c), Sub(o, c)) <= r * r) {
        t = 0.0f;
        normal = Scale(d, -1.0f);
        return true;
    }
    bool hit = false;
    float best = INFINITY;
    double qa = double(d.x) * d.x + double(d.z) * d.z;
    if (qa > kParallel) {
        // Against the infinite cylinder around y, in the same perpendicular form as the sphere.
        double s = -(double(o.x) * d.x + double(o.z) * d.z) / qa;  // closest approach to the axis
        double px = o.x + s * d.x, pz = o.z + s * d.z;
        double disc = (double(r) * r - (px * px + pz * pz)) / qa;
        if (disc >= 0.0) {
            double tc = s - std::sqrt(disc);
            double y = o.y + tc * d.y;
            if (tc >= 0.0 && y >= -hh && y <= hh) {
                best = float(tc);
                hit = true;
            }
        }
    }
    for (Vec3 end : {a, b}) {
        float ts;
        if (RaySphere(end, r, o, d, ts) && ts < best) {
            best = ts;
            hit = true;
        }
    }
    if (!hit) {
        return false;
    }
    t = best;
    Vec3 p = Add(o, Scale(d, t));
    Vec3 n = Sub(p, ClosestOnSegment(a, b, p));
    float len = Length(n);
    normal = len > 0.0f ? Scale(n, 1.0f / len) : Scale(d, -1.0f);
    return true;
}

// The separating-axis test below for two unturned boxes (an AABB query against a map block),
// written out: the axes' products are exactly 1 and 0 and the offset's are its components, so
// every sum is the one the general test makes and each axis judges alike (up to the sign of a
// zero, which only an absolute value reads).
bool UnturnedBoxesOverlap(const float (&ae)[3], const float (&be)[3], Vec3 tw, float eps) {
    const float on = std::fabs(1.0f) + eps;
    const float off = std::fabs(0.0f) + eps;
    const float t[3] = {std::fabs(tw.x), std::fabs(tw.y), std::fabs(tw.z)};
    // The faces of a, then of b.
    if (t[0] > ae[0] + (be[0] * on + be[1] * off + be[2] * off) ||
        t[1] > ae[1] + (be[0] * off + be[1] * on + be[2] * off) ||
        t[2] > ae[2] + (be[0] * off + be[1] * off + be[2] * on)) {
        return false;
    }
    if (t[0] > (ae[0] * on + ae[1] * off + ae[2] * off) + be[0] ||
        t[1] > (ae[0] * off + ae[1] * on + ae[2] * off) + be[1] ||
        t[2] > (ae[0] * off + ae[1] * off + ae[2] * on) + be[2]) {
        return false;
    }
    // Edge i of a across edge j of b (i1, i2 and j1, j2 the next axes in turn), in the order
    // the general test takes them: the distance is |t[i2]| where j is i1, |t[i1]| where j is
    // i2 and 0 where j is i; ra = ae[i1] |r[i2][j]| + ae[i2] |r[i1][j]|, rb = be[j1] |r[i][j2]|
    // + be[j2] |r[i][j1]|.
    return !(0.0f > (ae[1] * off + ae[2] * off) + (be[1] * off + be[2] * off) ||
             t[2] > (ae[1] * off + ae[2] * on) + (be[2] * on + be[0] * off) ||
             t[1] > (ae[1] * on + ae[2] * off) + (be[0] * off + be[1] * on) ||
             t[2] > (ae[2] * on + ae[0] * off) + (be[1] * off + be[2] * on) ||
             0.0f > (ae[2] * off + ae[0] * off) + (be[2] * off + be[0] * off) ||
             t[0] > (ae[2] * off + ae[0] * on) + (be[0] * on + be[1] * off) ||
             t[1] > (ae[0] * off + ae[1] * on) + (be[1] * on + be[2] * off) ||
             t[0] > (ae[0] * on + ae[1] * off) + (be[2] * off + be[0] * on) ||
             0.0f > (ae[0] * off + ae[1] * off) + (be[0] * off + be[1] * off));
}

// Separating-axis test of two oriented boxes.
bool BoxesOverlap(const Box& a, const Box& b) {
    const float eps = 1e-6f;
    float ae[3] = {a.extents.x, a.extents.y, a.extents.z};
    float be[3] = {b.extents.x, b.extents.y, b.extents.z};
    float r[3][3], absR[3][3];
    Vec3 tw = Sub(b.center, a.center);
    float t[3];
    if (IsUnit(a.rotation) && IsUnit(b.rotation)) {
        return UnturnedBoxesOverlap(ae, be, tw, eps);
    }
    Vec3 au[3], bu[3];
    for (int i = 0; i < 3; ++i) {
        au[i] = TurnedAxis(a.rotation, i);
        bu[i] = TurnedAxis(b.rotation, i);
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = Dot(au[i], bu[j]);
            absR[i][j] = std::fabs(r[i][j]) + eps;
        }
    }
    t[0] = Dot(tw, au[0]);
    t[1] = Dot(tw, au[1]);
    t[2] = Dot(tw, au[2]);
    for (int i = 0; i < 3; ++i) {
        float rb = be[0] * absR[i][0] + be[1] * absR[i][1] + be[2] * absR[i][2];
        if (std::fabs(t[i]) > ae[i] + rb) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ae[0] * absR[0][j] + ae[1] * absR[1][j] + ae[2] * absR[2][j];
        float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(tj) > ra + be[j]) {
            return false;
        }
    }
    static const int kNext[3] = {1, 2, 0};
    static const int kAfter[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        int i1 = kNext[i], i2 = kAfter[i];
        for (int j = 0; j < 3; ++j) {
            int j1 = kNext[j], j2 = kAfter[j];
            float ra = ae[i1] * absR[i2][j] + ae[i2] * absR[i1][j];
            float rb = be[j1] * absR[i][j2] + be[j2] * absR[i][j1];
            float tl = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
            if (tl > ra + rb) {
                return false;
            }
        }
    }
    return true;
}

// Smallest squared distance between a segment and a box, both in the box's local frame. Along
// the segment each axis adds nothing while inside the slab and a square beyond either face, so
// the distance is a quadratic between the points where the segment crosses a face plane: the
// minimum of each such piece, clamped to the piece, is exact.
float SegmentBoxDistanceSq(Vec3 a, Vec3 b, Vec3 half) {
    const Vec3 ab = Sub(b, a);
    float cuts[8];
    int n = 0;
    cuts[n++] = 0.0f;
    cuts[n++] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        float d = Component(ab, i);
        if (d == 0.0f) {
            continue;
        }
        for (float face : {-Component(half, i), Component(half, i)}) {
            float t = (face - Component(a, i)) / d;
            if (t > 0.0f && t < 1.0f) {
                cuts[n++] = t;
            }
        }
    }
    for (int k = 1; k < n; ++k) {
        for (int j = k; j > 0 && cuts[j] < cuts[j - 1]; --j) {
            std::swap(cuts[j], cuts[j - 1]);
        }
    }
    float best = std::min(PointBoxDistanceSq(a, half), PointBoxDistanceSq(b, half));
    for (int k = 0; k + 1 < n; ++k) {
        float t0 = cuts[k], t1 = cuts[k + 1];
        if (!(t1 > t0)) {
            continue;
        }
        // Which face each axis lies beyond is fixed inside the piece: read it at the middle.
        float mid = 0.5f * (t0 + t1), qa = 0.0f, qb = 0.0f;
        for (int i = 0; i < 3; ++i) {
            float d = Component(ab, i), p = Component(a, i) + mid * d, h = Component(half, i);
            if (p > h || p < -h) {
                float o = Component(a, i) - (p > h ? h : -h);
                qa += d * d;
                qb += 2.0f * d * o;
            }
        }
        float t = qa > 0.0f ? std::clamp(-qb / (2.0f * qa), t0, t1) : mid;
        best = std::min(best, PointBoxDistanceSq(Add(a, Scale(ab, t)), half));
    }
    return best;
}

Box VolumeAsBox(const ShapeVolume& s) {
    return Box{s.pose.position, s.halfSizes, s.pose.orientation};
}

void Expand(Bounds& b, Vec3 p) {
    b.min = Vec3{std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
    b.max = Vec3{std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
}

}  // namespace

namespace {

// The ray in the shape's own frame (o, d): the distance t and the local normal n, not unit.
bool RaycastLocal(const ShapeVolume& s, Vec3 o, Vec3 d, float& t, Vec3& n) {
    t = 0.0f;
    n = Vec3{0.0f, 0.0f, 0.0f};
    switch (s.type) {
        case ShapeType::kSphere:
            if (!RaySphere(Vec3{0.0f, 0.0f, 0.0f}, s.radius, o, d, t)) {
                return false;
            }
            n = Add(o, Scale(d, t));
            return true;
        case ShapeType::kBox: {
            int axis;
            float sign;
            if (!RayBoxLocal(o, d, s.halfSizes, t, axis, sign)) {
                return false;
            }
            n = axis < 0 ? Scale(d, -1.0f) : Scale(Axis(axis), sign);
            return true;
        }
        case ShapeType::kCapsule:
            return RayCapsuleLocal(o, d, s.radius, s.halfHeight, t, n);
    }
    return false;
}

}  // namespace

bool RaycastVolume(const ShapeVolume& s, Vec3 origin, Vec3 dir, float maxDistance, float& distance,
                   Vec3& normal) {
    const Quat& q = s.pose.orientation;
    Vec3 d = InverseRotate(q, dir);
    float t;
    Vec3 n;
    if (!RaycastLocal(s, InverseRotate(q, Sub(origin, s.pose.position)), d, t, n) || t > maxDistance) {
        return false;
    }
    float len = Length(n);
    if (t == 0.0f || !(len > 0.0f)) {
        n = Scale(d, -1.0f);
        len = 1.0f;
    }
    distance = t;
    normal = Rotate(q, Scale(n, 1.0f / len));
    return true;
}

bool RaycastVolumeDistance(const ShapeVolume& s, Vec3 origin, Vec3 dir, float maxDistance, float& distance) {
    const Quat& q = s.pose.orientation;
    // An unturned shape (every map block) needs no turn: the unit quaternion would change at
    // most the sign of a zero, which no distance reads.
    Vec3 o = Sub(origin, s.pose.position);
    Vec3 d = dir;
    if (s.type != ShapeType::kBox || !IsUnit(q)) {
        o = InverseRotate(q, o);
        d = InverseRotate(q, d);
    }
    float t;
    Vec3 n;
    if (!RaycastLocal(s, o, d, t, n) || t > maxDistance) {
        return false;
    }
    distance = t;
    return true;
}

bool SphereOverlaps(const Sphere& sphere, const ShapeVolume& s) {
    switch (s.type) {
        case ShapeType::kSphere: {
            Vec3 d = Sub(sphere.center, s.pose.position);
            float r = sphere.radius + s.radius;
            return Dot(d, d) <= r * r;
        }
        case ShapeType::kBox: {
            Vec3 p = InverseRotate(s.pose.orientation, Sub(sphere.center, s.pose.position));
            return PointBoxDistanceSq(p, s.halfSizes) <= sphere.radius * sphere.radius;
        }
        case ShapeType::kCapsule: {
            Vec3 a, b;
            CapsuleEnds(s, a, b);
            Vec3 d = Sub(sphere.center, ClosestOnSegment(a, b, sphere.center));
            float r = sphere.radius + s.radius;
            return Dot(d, d) <= r * r;
        }
    }
    return false;
}

namespace {

// A point in the box's frame; an axis-aligned box (every AABB query) needs no turn.
Vec3 IntoBox(const Box& box, Vec3 p) {
    Vec3 d = Sub(p, box.center);
    return IsUnit(box.rotation) ? d : InverseRotate(box.rotation, d);
}

}  // namespace

bool BoxOverlaps(const Box& box, const ShapeVolume& s) {
    switch (s.type) {
        case ShapeType::kSphere: {
            Vec3 p = IntoBox(box, s.pose.position);
            return PointBoxDistanceSq(p, box.extents) <= s.radius * s.radius;
        }
        case ShapeType::kBox:
            return BoxesOverlap(box, VolumeAsBox(s));
        case ShapeType::kCapsule: {
            Vec3 a, b;
            CapsuleEnds(s, a, b);
            Vec3 la = IntoBox(box, a);
            Vec3 lb = IntoBox(box, b);
            return SegmentBoxDistanceSq(la, lb, box.extents) <= s.radius * s.radius;
        }
    }
    return false;
}

Bounds BoxBounds(const Box& box) {
    Bounds b{box.center, box.center};
    for (int i = 0; i < 8; ++i) {
        Vec3 corner{(i & 1) ? box.extents.x : -box.extents.x, (i & 2) ? box.extents.y : -box.extents.y,
                    (i & 4) ? box.extents.z : -box.extents.z};
        Expand(b, Add(box.center, Rotate(box.rotation, corner)));
    }
    return b;
}

Bounds VolumeBounds(const ShapeVolume& s) {
    switch (s.type) {
        case ShapeType::kSphere: {
            Vec3 r{s.radius, s.radius, s.radius};
            return Bounds{Sub(s.pose.position, r), Add(s.pose.position, r)};
        }
        case ShapeType::kBox:
            return BoxBounds(VolumeAsBox(s));
        case ShapeType::kCapsule: {
            Vec3 a, b;
            CapsuleEnds(s, a, b);
            Vec3 r{s.radius, s.radius, s.radius};
            Bounds out{Sub(a, r), Add(a, r)};
            Expand(out, Sub(b, r));
            Expand(out, Add(b, r));
            return out;
        }
    }
    return Bounds{s.pose.position, s.pose.position};
}

}  // namespace phys
