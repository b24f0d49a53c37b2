// Orbit, lock-on, wall casts and easing of the stage camera.
#include "stage/StageCamera.h"

#include <algorithm>
#include <cmath>

namespace {
// Works out where the camera should stand and eases it there. PlayStep or EventStep sets the
// destinations from yaw, pitch and distance, and Ease then moves eye and target part of the way.
// The eye circles at the full distance in x and z while pitch only adds height: distance 6 and
// pitch 15 degrees put it 6 away and about 1.55 up. Angles are in radians, and steps apply per
// call.
const float kPi = 3.14159265358979f;
const float kTwoPi = 2 * kPi;
const float kDiagonal = 0.7071f;
const float kTurnStep = 0.04f;
const float kPitchStep = 0.05f;
const float kMaxPitchSine = 0.95f;
const float kZoomStep = 0.1f;
const float kMinDistance = 1, kMaxDistance = 10;
const float kBehindDistance = 8;
// These are -30, 60 and 15 degrees.
const float kLockMinPitch = -0.523599f, kLockMaxPitch = 1.047198f, kLockPitchBase = 0.261799f;
const float kHitSlack = 1.01f;

float Length3(const float v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Unit direction and length from a to b; a zero segment keeps its zero direction.
float Segment(const float a[3], const float b[3], float dir[3]) {
    for (int i = 0; i < 3; ++i) dir[i] = b[i] - a[i];
    float len = Length3(dir);
    if (len > 0) {
        for (int i = 0; i < 3; ++i) dir[i] /= len;
    }
    return len;
}
}  // namespace

StageCamera::StageCamera()
    : distance(6), yaw(-kPi / 2), pitch(0.261799f), eye{}, target{}, eyeDest{}, targetDest{} {}

StageCamera::~StageCamera() {}

void StageCamera::ReadStick(int32_t axisX, int32_t axisY, bool up, bool right, bool down, bool left,
                            float& stickX, float& stickY) {
    stickX = axisX / 1024.0f;
    stickY = axisY / 1024.0f;
    // A held key replaces the axis, and two opposite keys give 0 even when the axis is tilted.
    if (up || down)
        stickY = up && down ? 0.0f : up ? -1.0f : 1.0f;
    if (left || right)
        stickX = left && right ? 0.0f : left ? -1.0f : 1.0f;
    // Full tilt on both axes would have length 1.41; scaling brings it back to about 1.
    if (std::fabs(stickX) >= 0.999f && std::fabs(stickY) >= 0.999f) {
        stickX *= kDiagonal;
        stickY *= kDiagonal;
    }
}

float StageCamera::HeightFactor(float d) {
    // Falls as the camera moves away: 1.75 at distance 1, 1.5 at 7 and 1.375 at 10.
    return ((7 - d) / 6) * 0.25f + 1.5f;
}

void StageCamera::PlayStep(const CameraControls& in, const CameraHeroine* heroine, const CameraCast& cast) {
    if (in.zoomHeld && !in.switchHeld) {
        if (in.stickY < -0.5f)
            distance = std::max(kMinDistance, distance - kZoomStep);
        else if (in.stickY > 0.5f)
            distance = std::min(kMaxDistance, distance + kZoomStep);
    }
    // Without the heroine the destinations stay; casting from them would lift the look-at point
    // a little more every frame.
    if (!heroine)
        return;
    float hf = HeightFactor(distance);
    if (!in.zoomHeld) {
        // Sideways tilt wins: pitch changes only while stickX is within the dead zone of 0.5.
        if (std::fabs(in.stickX) > 0.5f) {
            yaw += in.stickX * kTurnStep * (in.reverseX ? 1.0f : -1.0f);
        } else if (std::fabs(in.stickY) > 0.5f) {
            // Pitch moves by its sine, at most 0.05 a step. The clamp keeps asin in its domain and
            // stops the pitch near 72 degrees.
            float s = std::sin(pitch) + in.stickY * kPitchStep * (in.reverseY ? -1.0f : 1.0f);
            pitch = std::asin(std::min(std::max(s, 0.0f), kMaxPitchSine));
        }
    }
    if (in.behindPushed) {
        yaw = heroine->yaw + kPi;
        pitch = 0;
        distance = kBehindDistance;
    }
    // A negative pitch lifts the look-at point: -30 degrees adds 2.
    float raise = pitch < 0 ? -std::sin(pitch) * 4 : 0.0f;
    if (yaw >= kTwoPi || yaw <= -kTwoPi)
        yaw = std::fmod(yaw, kTwoPi);
    float ox = std::cos(yaw) * distance, oz = std::sin(yaw) * distance;
    float lift = hf * heroine->halfHeight;
    targetDest[0] = heroine->pos[0];
    targetDest[1] = heroine->pos[1] + lift + raise;
    targetDest[2] = heroine->pos[2];
    eyeDest[0] = targetDest[0] + ox;
    eyeDest[1] = targetDest[1] + std::sin(pitch) * distance;
    eyeDest[2] = targetDest[2] + oz;
    if (heroine->lock == LockState::Target) {
        float d[3] = {heroine->lockPoint[0] - heroine->pos[0],
                      heroine->lockPoint[1] - (heroine->pos[1] + lift),
                      heroine->lockPoint[2] - heroine->pos[2]};
        float h = std::sqrt(d[0] * d[0] + d[2] * d[2]);
        // Closer than this on the ground plane, the direction to the lock point is too unsteady to
        // turn by.
        if (h > 1) {
            // Adding pi puts the eye on the far side of the heroine from the lock point. eyeDest x
            // and z are already set, so the turn shows from the next step.
            yaw = std::atan2(d[2], d[0] == 0 ? 0.00001f : d[0]) + kPi;
            // A lock point 10 away and 10 higher gives 15 - 45 = -30 degrees, so the eye sinks and
            // looks up. The pitch member is not changed.
            float p = kLockPitchBase - std::atan2(d[1], h);
            p = std::min(std::max(p, kLockMinPitch), kLockMaxPitch);
            eyeDest[1] = targetDest[1] + std::sin(p) * distance;
        }
    } else if (heroine->lock == LockState::None && in.lockPushed) {
        yaw = heroine->yaw + kPi;
        pitch = 0;
    }
    // The free camera skips both the floor and the wall casts.
    bool free = in.zoomHeld && in.switchHeld;
    if (free)
        return;
    eyeDest[1] = std::max(eyeDest[1], 0.0f);
    Collide(lift, cast);
}

// A wall between the look-at point and the eye pulls the eye in front of it (never nearer than 1)
// and lowers the look-at point; a group-14 surface moves the look-at point up to it.
void StageCamera::Collide(float lift, const CameraCast& cast) {
    if (!cast)
        return;
    float dir[3];
    float len = Segment(targetDest, eyeDest, dir);
    if (len <= 0)
        return;
    float d = 0;
    // The slack counts walls just behind the eye: with length 6, a hit at 6.05 still pulls it in.
    if (cast(targetDest, dir, kCameraWallMask, d) && len * kHitSlack > d) {
        float dc = std::min(std::max(d, 1.0f), 7.0f);
        // Takes the lift back out and puts in a lower height: 1.3125 for a wall at 1, 1.125 from 7
        // on.
        targetDest[1] += -lift + HeightFactor(dc) * 0.75f;
        float reach = std::max(d, 1.0f);
        for (int i = 0; i < 3; ++i) eyeDest[i] = targetDest[i] + dir[i] * reach;
    }
    // Both points may have moved, so direction and length are measured again.
    len = Segment(targetDest, eyeDest, dir);
    if (len <= 0)
        return;
    if (cast(targetDest, dir, kCameraInsideMask, d) && len * kHitSlack > d) {
        for (int i = 0; i < 3; ++i) targetDest[i] += dir[i] * d;
    }
}

void StageCamera::EventStep() {
    eyeDest[0] = targetDest[0] + std::cos(yaw) * distance;
    eyeDest[1] = targetDest[1] + std::sin(pitch) * distance;
    eyeDest[2] = targetDest[2] + std::sin(yaw) * distance;
}

void StageCamera::Ease(float c) {
    for (int i = 0; i < 3; ++i) {
        // With c = 0.07 each call leaves 93 percent of the gap, so about half remains after ten
        // calls; c = 1 jumps straight there.
        target[i] = c * targetDest[i] + (1 - c) * target[i];
        eye[i] = c * eyeDest[i] + (1 - c) * eye[i];
    }
}
