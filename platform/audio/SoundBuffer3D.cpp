// 3D controls of a sound buffer.
#include "platform/audio/SoundBuffer3D.h"

#include "platform/audio/AudioDevice.h"
#include "platform/audio/SoundBuffer.h"

namespace audio {

// Passes position and velocity to a sound buffer, on which it holds one reference from
// construction to Release. The setters store the values in the buffer under the device lock and
// apply them to its voice; without a voice they wait there for the next start.
SoundBuffer3D::SoundBuffer3D(SoundBuffer* buffer) : buffer_(buffer) {
    buffer_->AddRef();
}

SoundBuffer3D::~SoundBuffer3D() {}

bool SoundBuffer3D::SetPosition(float x, float y, float z) {
    AudioDevice* device = buffer_->device_;
    if (!device) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device->lock_);
    buffer_->position_[0] = x;
    buffer_->position_[1] = y;
    buffer_->position_[2] = z;
    buffer_->Apply3D();
    return true;
}

bool SoundBuffer3D::SetVelocity(float x, float y, float z) {
    AudioDevice* device = buffer_->device_;
    if (!device) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device->lock_);
    buffer_->velocity_[0] = x;
    buffer_->velocity_[1] = y;
    buffer_->velocity_[2] = z;
    buffer_->Apply3D();
    return true;
}

// Dropping the reference may delete the buffer, and this object deletes itself too, so neither
// pointer may be used afterwards. The destructor drops no reference, so the object has to end
// through here.
void SoundBuffer3D::Release() {
    buffer_->Release();
    delete this;
}

}  // namespace audio
