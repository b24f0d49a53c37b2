// The 3D listener over the mixer's listener (z turned round: left-handed to right-handed).
#include "platform/audio/SoundListener.h"

#include <AL/al.h>

#include <cmath>

#include "platform/audio/AudioDevice.h"

namespace audio {

// Forwards listener settings to OpenAL under the device lock, negating z on the way. The rolloff
// factor is also kept here, because StartVoice copies it to the source of each 3D buffer it
// starts.
SoundListener::SoundListener(AudioDevice* device) : device_(device), rolloff_(1.0f) {}

SoundListener::~SoundListener() {}

bool SoundListener::SetPosition(float x, float y, float z) {
    std::lock_guard<std::mutex> hold(device_->lock_);
    // Clears any earlier error so that the check below reports on this call alone.
    alGetError();
    alListener3f(AL_POSITION, x, y, -z);
    return alGetError() == AL_NO_ERROR;
}

bool SoundListener::SetVelocity(float x, float y, float z) {
    std::lock_guard<std::mutex> hold(device_->lock_);
    alGetError();
    alListener3f(AL_VELOCITY, x, y, -z);
    return alGetError() == AL_NO_ERROR;
}

bool SoundListener::SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz) {
    float cx = fy * tz - fz * ty;
    float cy = fz * tx - fx * tz;
    float cz = fx * ty - fy * tx;
    // The cross product of front and top is zero when they are parallel or one is zero. Front
    // (0,0,1) with top (0,1,0) gives (-1,0,0) and passes.
    if (!std::isfinite(cx + cy + cz) || cx * cx + cy * cy + cz * cz < 1e-12f) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    alGetError();
    const ALfloat orientation[6] = {fx, fy, -fz, tx, ty, -tz};
    alListenerfv(AL_ORIENTATION, orientation);
    return alGetError() == AL_NO_ERROR;
}

bool SoundListener::SetRolloffFactor(float factor) {
    // Written as a negation so that NaN is refused along with negative values.
    if (!(factor >= 0.0f)) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    rolloff_ = factor;
    alDistanceModel(factor == 0.0f ? AL_NONE : AL_INVERSE_DISTANCE_CLAMPED);
    return alGetError() == AL_NO_ERROR;
}

bool SoundListener::CommitDeferredSettings() {
    return true;
}

}  // namespace audio
