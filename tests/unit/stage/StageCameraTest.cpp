// The stage camera worked as arithmetic: the stick and held keys, the orbit, the lock-on turn,
// the floor, the wall casts (through a stand-in cast) and the easing.
#include <gtest/gtest.h>

#include <cmath>

#include "stage/StageCamera.h"

namespace {

const float kPi = 3.14159265358979f;

CameraControls Still() {
    return CameraControls{0, 0, false, false, false, false, false, false};
}

CameraHeroine At(float x, float y, float z, float half = 1) {
    CameraHeroine h{};
    h.pos[0] = x;
    h.pos[1] = y;
    h.pos[2] = z;
    h.halfHeight = half;
    h.lock = LockState::None;
    return h;
}

const CameraCast kNoWalls;

TEST(StageCameraTest, StickFromAxesAndHeldKeys) {
    struct Row {
        int32_t ax, ay;
        bool up, right, down, left;
        float x, y;
    } rows[] = {
        {512, -1024, false, false, false, false, 0.5f, -1.0f},
        {0, 0, true, false, false, false, 0, -1},
        {0, 0, false, false, true, false, 0, 1},
        {0, 512, true, false, true, false, 0, 0},  // both keys: centred, the axis is overridden
        {0, 0, false, true, false, false, 1, 0},
        {0, 0, false, false, false, true, -1, 0},
        {300, 0, false, true, false, true, 0, 0},
        {0, 0, true, true, false, false, 0.7071f, -0.7071f},  // a diagonal is shortened
        {1024, 1024, false, false, false, false, 0.7071f, 0.7071f},
    };
    for (const Row& r : rows) {
        float x = 9, y = 9;
        StageCamera::ReadStick(r.ax, r.ay, r.up, r.right, r.down, r.left, x, y);
        EXPECT_NEAR(x, r.x, 1e-5f) << r.ax << " " << r.ay;
        EXPECT_NEAR(y, r.y, 1e-5f) << r.ax << " " << r.ay;
    }
}

TEST(StageCameraTest, HeightFactorAndStartEye) {
    EXPECT_NEAR(StageCamera::HeightFactor(10), 1.375f, 1e-6f);
    EXPECT_NEAR(StageCamera::HeightFactor(1), 1.75f, 1e-6f);
    // The start: distance 6, yaw -pi/2, pitch 15 degrees around a heroine at the origin with
    // no height.
    StageCamera cam;
    CameraHeroine h = At(0, 0, 0, 0);
    cam.PlayStep(Still(), &h, kNoWalls);
    EXPECT_NEAR(cam.eyeDest[0], 0, 1e-4f);
    EXPECT_NEAR(cam.eyeDest[1], 1.553f, 1e-3f);
    EXPECT_NEAR(cam.eyeDest[2], -6, 1e-4f);
}

TEST(StageCameraTest, TurningAndPitch) {
    struct Row {
        float sx, sy;
        bool reverseX, reverseY;
        float pitch0;
        float dYaw, pitch;
    } rows[] = {
        {0.7071f, 0.7071f, false, false, 0.2f, -0.04f * 0.7071f, 0.2f},  // diagonal: turn only
        {1, 0, true, false, 0.2f, 0.04f, 0.2f},
        {0, 1, false, false, 1.2f, 0, std::asin(0.95f)},  // capped at asin 0.95
        {0, -1, false, false, 0.01f, 0, 0},               // not below 0
        {0, 1, false, true, 0.3f, 0, std::asin(std::sin(0.3f) - 0.05f)},
        {0.4f, 0.4f, false, false, 0.3f, 0, 0.3f},  // inside the dead zone
    };
    for (const Row& r : rows) {
        StageCamera cam;
        cam.pitch = r.pitch0;
        float yaw0 = cam.yaw;
        CameraControls in = Still();
        in.stickX = r.sx;
        in.stickY = r.sy;
        in.reverseX = r.reverseX;
        in.reverseY = r.reverseY;
        CameraHeroine h = At(0, 0, 0);
        cam.PlayStep(in, &h, kNoWalls);
        EXPECT_NEAR(cam.yaw - yaw0, r.dYaw, 1e-5f) << r.sx << " " << r.sy;
        EXPECT_NEAR(cam.pitch, r.pitch, 1e-5f) << r.sx << " " << r.sy;
    }
}

TEST(StageCameraTest, ZoomWrapBehindAndFloor) {
    StageCamera cam;
    CameraControls in = Still();
    in.zoomHeld = true;
    in.stickY = -1;
    cam.distance = 1.05f;
    cam.PlayStep(in, nullptr, kNoWalls);  // zoom works without the heroine
    EXPECT_FLOAT_EQ(cam.distance, 1);
    in.stickY = 1;
    cam.distance = 9.95f;
    cam.PlayStep(in, nullptr, kNoWalls);
    EXPECT_FLOAT_EQ(cam.distance, 10);

    cam.yaw = -7;
    CameraHeroine h = At(0, 0, 0);
    cam.PlayStep(Still(), &h, kNoWalls);
    EXPECT_NEAR(cam.yaw, std::fmod(-7.0f, 2 * kPi), 1e-5f);
    EXPECT_LT(cam.yaw, 0);

    CameraControls behind = Still();
    behind.behindPushed = true;
    h.yaw = 0.5f;
    cam.PlayStep(behind, &h, kNoWalls);
    EXPECT_NEAR(cam.yaw, 0.5f + kPi, 1e-5f);
    EXPECT_EQ(cam.pitch, 0);
    EXPECT_EQ(cam.distance, 8);

    // An event's negative pitch: the look-at point rises by -sin(pitch) x 4 and the eye is kept
    // above the floor unless the camera is free.
    cam.pitch = -0.5f;
    CameraHeroine low = At(0, 0, 0, 0);
    cam.PlayStep(Still(), &low, kNoWalls);
    EXPECT_NEAR(cam.targetDest[1], -std::sin(-0.5f) * 4, 1e-5f);
    cam.pitch = -1.2f;
    cam.distance = 10;
    cam.PlayStep(Still(), &low, kNoWalls);
    EXPECT_EQ(cam.eyeDest[1], 0);
    CameraControls free = Still();
    free.zoomHeld = free.switchHeld = true;
    cam.PlayStep(free, &low, kNoWalls);
    EXPECT_LT(cam.eyeDest[1], 0);
}

TEST(StageCameraTest, LockOn) {
    struct Row {
        LockState lock;
        float point[3];
        bool lockPushed;
        float yaw;  // NAN: unchanged
        float eyeY;
    } rows[] = {
        // A target 10 away along +x at her height: yaw turns to face it, pitch 15 degrees.
        {LockState::Target, {10, 1.5f, 0}, false, kPi, 1.5f + std::sin(0.261799f) * 6},
        // High above: pitch clamped to -30 degrees, the eye then held at the floor.
        {LockState::Target, {0, 100, 5}, false, std::atan2(5.0f, 0.00001f) + kPi, 0},
        // Far below: 60 degrees.
        {LockState::Target, {2, -100, 0}, false, kPi, 1.5f + std::sin(1.047198f) * 6},
        // Within 1 horizontally: nothing changes.
        {LockState::Target, {0.5f, 3, 0}, false, NAN, 1.5f + std::sin(0.261799f) * 6},
        // An empty slot: neither the turn nor the behind-reset.
        {LockState::Missing, {0, 0, 0}, true, NAN, 1.5f + std::sin(0.261799f) * 6},
        // No lock: pushed 7 puts the camera behind her (pitch 0 from the next frame).
        {LockState::None, {0, 0, 0}, true, 0.25f + kPi, 1.5f + std::sin(0.261799f) * 6},
    };
    for (const Row& r : rows) {
        StageCamera cam;
        float yaw0 = cam.yaw;
        CameraHeroine h = At(0, 0, 0, 1);
        h.yaw = 0.25f;
        h.lock = r.lock;
        for (int i = 0; i < 3; ++i) h.lockPoint[i] = r.point[i];
        h.halfHeight = 1.5f / StageCamera::HeightFactor(6);
        CameraControls in = Still();
        in.lockPushed = r.lockPushed;
        cam.PlayStep(in, &h, kNoWalls);
        EXPECT_NEAR(cam.yaw, std::isnan(r.yaw) ? yaw0 : r.yaw, 1e-4f) << r.point[0] << " " << r.point[1];
        EXPECT_NEAR(cam.eyeDest[1], r.eyeY, 1e-4f) << r.point[0] << " " << r.point[1];
        EXPECT_NEAR(cam.pitch, r.lock == LockState::None ? 0 : 0.261799f, 1e-5f);
    }
}

TEST(StageCameraTest, WallCasts) {
    // The heroine at the origin with no height: the look-at point at y 0, the eye 6 away at -z
    // (pitch 0 for a level segment).
    struct Row {
        float wallAt;    // distance of a group-5 hit, < 0 none
        float insideAt;  // distance of a group-14 hit, < 0 none
        float eyeZ, targetZ, targetY;
    } rows[] = {
        {-1, -1, -6, 0, 0},
        {3, -1, -3, 0, StageCamera::HeightFactor(3) * 0.75f},
        {0.5f, -1, -1, 0, StageCamera::HeightFactor(1) * 0.75f},  // never nearer than 1
        {7, -1, -6, 0, 0},                                        // beyond the segment
        {-1, 2, -6, -2, 0},                                       // group 14 moves the look-at point
        {-1, 6.5f, -6, 0, 0},                                     // ... only inside the segment
    };
    for (const Row& r : rows) {
        StageCamera cam;
        cam.pitch = 0;
        CameraHeroine h = At(0, 0, 0, 0);
        CameraCast cast = [&](const float*, const float*, uint32_t mask, float& d) {
            float at = mask == kCameraWallMask ? r.wallAt : mask == kCameraInsideMask ? r.insideAt : -1;
            d = at;
            return at >= 0;
        };
        cam.PlayStep(Still(), &h, cast);
        EXPECT_NEAR(cam.eyeDest[2], r.eyeZ, 1e-4f) << r.wallAt << " " << r.insideAt;
        EXPECT_NEAR(cam.targetDest[2], r.targetZ, 1e-4f) << r.wallAt << " " << r.insideAt;
        EXPECT_NEAR(cam.targetDest[1], r.targetY, 1e-4f) << r.wallAt << " " << r.insideAt;
    }
    // Free camera and no heroine: no casts at all.
    int casts = 0;
    CameraCast counting = [&](const float*, const float*, uint32_t, float&) {
        ++casts;
        return false;
    };
    StageCamera cam;
    CameraControls free = Still();
    free.zoomHeld = free.switchHeld = true;
    CameraHeroine h = At(0, 0, 0);
    cam.PlayStep(free, &h, counting);
    cam.PlayStep(Still(), nullptr, counting);
    EXPECT_EQ(casts, 0);
    cam.PlayStep(Still(), &h, counting);
    EXPECT_EQ(casts, 2);
}

TEST(StageCameraTest, EasingAndEventMode) {
    StageCamera cam;
    for (int i = 0; i < 3; ++i) {
        cam.eye[i] = 10;
        cam.eyeDest[i] = 0;
    }
    for (int n = 0; n < 5; ++n) cam.Ease(kCameraEase);
    EXPECT_NEAR(cam.eye[0], 10 * std::pow(0.93f, 5), 1e-4f);

    cam.targetDest[0] = 1;
    cam.yaw = 0;
    cam.pitch = kPi / 2;
    cam.distance = 2;
    cam.EventStep();
    EXPECT_NEAR(cam.eyeDest[0], 3, 1e-5f);
    EXPECT_NEAR(cam.eyeDest[1], 2, 1e-5f);
}

}  // namespace
