// The stage camera's arithmetic, kept apart from the phase so it can be worked through by hand:
// the stick read from the held keys, the orbit around the heroine, the lock-on turn, the two wall
// casts and the easing of eye and look-at point.
#pragma once

#include <cstdint>
#include <functional>

// What the camera reads of the player's controls in one frame.
struct CameraControls {
    float stickX, stickY;
    bool zoomHeld;      // button 5
    bool switchHeld;    // button 3; with zoom held the camera is free
    bool behindPushed;  // button 11
    bool lockPushed;    // button 7
    bool reverseX, reverseY;
};

// Where the lock-on id led.
enum class LockState { None, Target, Missing };

// What the camera reads of the heroine.
struct CameraHeroine {
    float pos[3];
    float halfHeight;  // y of the bounds' half extent
    float yaw;
    LockState lock;
    float lockPoint[3];
};

// Casts from origin along the unit direction against the groups of the mask; true with the
// distance to the nearest hit.
using CameraCast =
    std::function<bool(const float origin[3], const float dir[3], uint32_t mask, float& distance)>;

const uint32_t kCameraWallMask = 0x20;      // group 5
const uint32_t kCameraInsideMask = 0x4000;  // group 14
const float kCameraEase = 0.07f;

class StageCamera {
public:
    StageCamera();
    virtual ~StageCamera();

    // The stick from the analog axes (-1024..1024) overridden by the held keys 16 to 19.
    static void ReadStick(int32_t axisX, int32_t axisY, bool up, bool right, bool down, bool left,
                          float& stickX, float& stickY);
    static float HeightFactor(float distance);

    // Play mode: zoom, then (with a heroine) the orbit, lock-on, floor and the wall casts.
    void PlayStep(const CameraControls& in, const CameraHeroine* heroine, const CameraCast& cast);
    // Event mode: the destinations from the script's parameters.
    void EventStep();
    // Moves eye and look-at point toward their destinations by c.
    void Ease(float c);

    float distance, yaw, pitch;
    float eye[3], target[3], eyeDest[3], targetDest[3];

private:
    void Collide(float heightLift, const CameraCast& cast);
};
