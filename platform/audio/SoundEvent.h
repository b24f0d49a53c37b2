// Auto-reset events: set by one thread, consumed by the first wait that sees them. Position
// notifications of sound buffers signal them; the sound threads wait on one or several.
#pragma once

namespace audio {

class SoundEvent {
public:
    SoundEvent();
    virtual ~SoundEvent();

    void Signal();
    // True when the event was set within timeoutMs (and clears it).
    bool Wait(unsigned timeoutMs);
    // Index of the first set event among count (cleared), or -1 after timeoutMs.
    static int WaitAny(SoundEvent* const* events, int count, unsigned timeoutMs);

private:
    bool set_;
};

}  // namespace audio
