// The 3D listener of the device: position, velocity, orientation and rolloff. Coordinates
// are left-handed (x right, y up, z forward), as the game gives them; settings apply at once.
#pragma once

namespace audio {

class AudioDevice;

class SoundListener {
public:
    explicit SoundListener(AudioDevice* device);
    virtual ~SoundListener();

    bool SetPosition(float x, float y, float z);
    bool SetVelocity(float x, float y, float z);
    // front and top must not be parallel or zero.
    bool SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz);
    // 0 turns distance attenuation off.
    bool SetRolloffFactor(float factor);
    bool CommitDeferredSettings();
    float RolloffFactor() const { return rolloff_; }

private:
    AudioDevice* device_;
    float rolloff_;
};

}  // namespace audio
