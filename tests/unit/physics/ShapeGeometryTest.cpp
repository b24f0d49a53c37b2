// The exact box test for two unturned boxes (every AABB query against a map block) against the
// general separating-axis test of the same boxes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/physics/ShapeGeometry.h"

using namespace phys;

namespace {

// The unit quaternion with w = -1 turns nothing either, but the test takes the general path
// with it: the two must judge every pair alike.
const Quat kUnturned{0, 0, 0, 1};
const Quat kUnturnedOtherSign{0, 0, 0, -1};

ShapeVolume BoxAt(Vec3 at, Vec3 half, Quat q) {
    return ShapeVolume{ShapeType::kBox, Pose{q, at}, half, 0.0f, 0.0f};
}

TEST(UnturnedBoxes, JudgeAsTheGeneralTestAtFacesEdgesAndCorners) {
    struct Case {
        const char* what;
        Vec3 at;
        bool expect;
    } cases[] = {
        {"inside", {0.2f, -0.1f, 0.5f}, true},
        {"touching face x", {1.5f, 0, 0}, true},
        {"within the margin of face x", {1.500001f, 0, 0}, true},
        {"past face x", {1.5001f, 0, 0}, false},
        {"touching face -y", {0, -1.25f, 0}, true},
        {"past face -y", {0, -1.2501f, 0}, false},
        {"touching face z", {0, 0, 3.0f}, true},
        {"past face z", {0, 0, 3.0001f}, false},
        {"touching edge", {1.5f, 1.25f, 0}, true},
        {"past edge", {1.5001f, 1.2501f, 0}, false},
        {"touching corner", {-1.5f, 1.25f, -3.0f}, true},
        {"past corner", {-1.5f, 1.25f, -3.0001f}, false},
    };
    const Vec3 half{0.5f, 0.25f, 2.0f};
    for (const Case& c : cases) {
        for (Vec3 origin : {Vec3{0, 0, 0}, Vec3{1000.0f, -37.5f, 250.0f}}) {
            Box query{origin, {1, 1, 1}, kUnturned};
            Vec3 at{origin.x + c.at.x, origin.y + c.at.y, origin.z + c.at.z};
            bool fast = BoxOverlaps(query, BoxAt(at, half, kUnturned));
            bool general = BoxOverlaps(query, BoxAt(at, half, kUnturnedOtherSign));
            EXPECT_EQ(fast, general) << c.what << " at x " << origin.x;
            if (origin.x == 0) {
                EXPECT_EQ(fast, c.expect) << c.what;
            }
        }
    }
}

TEST(UnturnedBoxes, JudgeAsTheGeneralTestOnAGridAroundTouching) {
    // Offsets on every axis at, just inside and just beyond the touching distance, where the
    // general test's margin decides.
    const Vec3 qa{0.4f, 0.5f, 0.3f};
    const Vec3 half{0.3f, 0.45f, 0.35f};
    auto steps = [](float reach) {
        std::vector<float> out{0.0f};
        for (float d : {-2e-6f, -1e-6f, 0.0f, 1e-6f, 2e-6f, 1e-4f}) {
            out.push_back(reach + d);
            out.push_back(-(reach + d));
        }
        return out;
    };
    int overlaps = 0, apart = 0;
    for (float x : steps(qa.x + half.x)) {
        for (float y : steps(qa.y + half.y)) {
            for (float z : steps(qa.z + half.z)) {
                Box query{{0.1f, 2.0f, -0.3f}, qa, kUnturned};
                Vec3 at{0.1f + x, 2.0f + y, -0.3f + z};
                bool fast = BoxOverlaps(query, BoxAt(at, half, kUnturned));
                EXPECT_EQ(fast, BoxOverlaps(query, BoxAt(at, half, kUnturnedOtherSign)))
                    << x << " " << y << " " << z;
                (fast ? overlaps : apart) += 1;
            }
        }
    }
    // The grid holds both answers, so the comparison means something.
    EXPECT_GT(overlaps, 0);
    EXPECT_GT(apart, 0);
}

}  // namespace
