// Controller over SDL2's game-controller and joystick interfaces.
#include "platform/input/Joypad.h"

#include <SDL.h>

#include <cstring>

#include "platform/input/InputSystem.h"

namespace input {

namespace {

// Turns one SDL controller or joystick into readings in JoyState's layout. Open chooses the
// game-controller or the raw joystick interface and takes a full snapshot; after that OnEvent
// applies changes to the same raw_ state, and GetDeviceState scales and converts it on request.
// Short presses are latched beside raw_, so a read sees them even after the release. lock_ guards
// this shared state between events and reads, and GetDeviceState takes it only after SDL's
// joystick lock.
const int kNoSlot = -1;
// With this default range Scale returns the shifted SDL value unchanged: -32768 gives 0, 0 gives
// 32768 and 32767 gives 65535.
const int32_t kDefaultRangeMin = 0;
const int32_t kDefaultRangeMax = 65535;
const int kRawSpan = 65535;  // SDL axes run from -32768 to 32767
const int kPadButtons = 10;

// The header keeps its handles as void*, so code that includes it needs no SDL header; these casts
// restore the type.
SDL_Joystick* Stick(void* j) {
    return static_cast<SDL_Joystick*>(j);
}
SDL_GameController* Pad(void* c) {
    return static_cast<SDL_GameController*>(c);
}

// ReadCurrent and OnEvent both go through this mapping, so the snapshot and later events land in
// the same slot. SDL's axis numbers can't be used directly: right stick Y belongs in slot 5, after
// the triggers.
int SlotOfPadAxis(int axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return 0;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return 1;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return 2;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return 3;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return 4;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return 5;
        default:
            return kNoSlot;
    }
}

// Buttons 0 to 9 of a known pad, in the order the game's button numbers expect.
const SDL_GameControllerButton kPadButtonOrder[kPadButtons] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};

// The position in kPadButtonOrder is the game's button number, so BACK gives 6. Buttons outside
// the table, such as the d-pad and guide, give kNoSlot and must not be used as an index.
int SlotOfPadButton(int button) {
    for (int i = 0; i < kPadButtons; ++i) {
        if (kPadButtonOrder[i] == button)
            return i;
    }
    return kNoSlot;
}

// Returns 0 for a button outside the d-pad, so callers can OR or mask the result without testing
// it first.
uint8_t HatBitOfPadButton(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return SDL_HAT_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return SDL_HAT_RIGHT;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return SDL_HAT_DOWN;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return SDL_HAT_LEFT;
        default:
            return 0;
    }
}

// Hundredths of a degree clockwise from up; centred (or an impossible mix) is kHatCentred.
uint32_t HatAngle(uint8_t bits) {
    // SDL's diagonals are two direction bits together: up (1) with right (2) is 3, which gives
    // 4500.
    switch (bits) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return kHatCentred;
    }
}

// Maps the full SDL span linearly onto minimum to maximum, both ends reachable. The arithmetic is
// 64-bit because the offset times a wide range overflows 32 bits. For -1000 to 1000, a value of 0
// gives offset 32768, then 32768 * 2000 / 65535 = 1000, so the result is 0.
int32_t Scale(int16_t value, int32_t minimum, int32_t maximum) {
    int64_t offset = static_cast<int64_t>(value) + 32768;
    return static_cast<int32_t>(minimum + offset * (static_cast<int64_t>(maximum) - minimum) / kRawSpan);
}

}  // namespace

Joypad::Joypad(InputSystem* system)
    : system_(system),
      joystick_(nullptr),
      controller_(nullptr),
      instanceId_(-1),
      axisCount_(0),
      raw_{},
      pressedSinceRead_{},
      hatSinceRead_{},
      attached_(false) {
    for (int a = 0; a < kJoyAxes; ++a) {
        rangeMin_[a] = kDefaultRangeMin;
        rangeMax_[a] = kDefaultRangeMax;
    }
}

Joypad::~Joypad() {
    // Leaves the input system's care before the SDL handle goes away.
    if (system_) {
        system_->Forget(this);
    }
    // A controller handle owns the joystick obtained from it, so only one of the two is closed.
    if (controller_) {
        SDL_GameControllerClose(Pad(controller_));
    } else if (joystick_) {
        SDL_JoystickClose(Stick(joystick_));
    }
}

bool Joypad::Open(int index) {
    if (SDL_IsGameController(index)) {
        controller_ = SDL_GameControllerOpen(index);
        joystick_ = controller_ ? SDL_GameControllerGetJoystick(Pad(controller_)) : nullptr;
    }
    // Reached by devices without a mapping and by pads that failed to open as controllers; both
    // are then read raw, with controller_ null as the mark of that mode.
    if (!joystick_) {
        controller_ = nullptr;
        joystick_ = SDL_JoystickOpen(index);
    }
    if (!joystick_) {
        return false;
    }
    // Events name a device by instance id, not by the index passed to Open, so OnEvent needs this
    // id to pick out its own.
    instanceId_ = SDL_JoystickInstanceID(Stick(joystick_));
    const char* name =
        controller_ ? SDL_GameControllerName(Pad(controller_)) : SDL_JoystickName(Stick(joystick_));
    name_ = name ? name : "";
    if (controller_) {
        axisCount_ = kJoyAxes;
    } else {
        int axes = SDL_JoystickNumAxes(Stick(joystick_));
        // An SDL error (negative) counts as no axes, and a device with eight axes is cut to the
        // six slots available.
        axisCount_ = axes < 0 ? 0 : (axes > kJoyAxes ? kJoyAxes : axes);
    }
    ReadCurrent();
    return true;
}

// Polls the whole device, so inputs already held when it is opened are known without waiting for
// an event. The snapshot is built in a local and the SDL calls finish before lock_ is taken;
// calling SDL under lock_ could reverse the lock order used by GetDeviceState.
void Joypad::ReadCurrent() {
    RawState raw = {};
    if (controller_) {
        SDL_GameController* pad = Pad(controller_);
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
            int slot = SlotOfPadAxis(a);
            if (slot != kNoSlot)
                raw.axes[slot] = SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(a));
        }
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
            SDL_GameControllerButton button = static_cast<SDL_GameControllerButton>(b);
            if (!SDL_GameControllerGetButton(pad, button))
                continue;
            int slot = SlotOfPadButton(b);
            if (slot != kNoSlot)
                raw.buttons[slot] = kPressed;
            // Each held d-pad button adds its bit, so two held together form a diagonal.
            raw.hats[0] |= HatBitOfPadButton(b);
        }
    } else {
        SDL_Joystick* stick = Stick(joystick_);
        for (int a = 0; a < axisCount_; ++a) raw.axes[a] = SDL_JoystickGetAxis(stick, a);
        int hats = SDL_JoystickNumHats(stick);
        for (int h = 0; h < hats && h < kJoyHats; ++h) raw.hats[h] = SDL_JoystickGetHat(stick, h);
        int buttons = SDL_JoystickNumButtons(stick);
        for (int b = 0; b < buttons && b < kJoyButtons; ++b) {
            raw.buttons[b] = SDL_JoystickGetButton(stick, b) ? kPressed : 0;
        }
    }
    std::lock_guard<std::mutex> hold(lock_);
    raw_ = raw;
    // Held inputs are already in raw_; the latches start empty so that they record only what
    // happens after this snapshot.
    memset(pressedSinceRead_, 0, sizeof pressedSinceRead_);
    memset(hatSinceRead_, 0, sizeof hatSinceRead_);
    attached_ = true;
}

bool Joypad::SetAxisRange(int axis, int32_t minimum, int32_t maximum) {
    // axisCount_ is 0 until Open succeeds, so ranges can be set only afterwards. An empty or
    // reversed range is refused.
    if (axis < 0 || axis >= axisCount_ || minimum >= maximum) {
        return false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    rangeMin_[axis] = minimum;
    rangeMax_[axis] = maximum;
    return true;
}

bool Joypad::Acquire() {
    std::lock_guard<std::mutex> hold(lock_);
    return attached_;
}

bool Joypad::GetDeviceState(JoyState& state) {
    // SDL re-centres a controller just before it reports it removed; both happen under SDL's
    // joystick lock, so holding it here means a reading never falls between the two.
    SDL_LockJoysticks();
    bool ok;
    {
        std::lock_guard<std::mutex> hold(lock_);
        ok = attached_;
        // When the device is detached, the caller's state is left untouched.
        if (ok) {
            state = Convert(TakeReading());
        }
    }
    SDL_UnlockJoysticks();
    return ok;
}

// The current state with the short presses since the last read added; clears those. Called
// under the lock.
Joypad::RawState Joypad::TakeReading() {
    RawState reading = raw_;
    // Both arrays hold 0 or kPressed, so the OR reports a button that is down now or was pressed
    // since the last read.
    for (int b = 0; b < kJoyButtons; ++b) reading.buttons[b] |= pressedSinceRead_[b];
    for (int h = 0; h < kJoyHats; ++h) {
        // The direction held now wins; the latched one fills in only for a centred hat. A tap up
        // and back to centre therefore reads as up once, then as centred.
        if (reading.hats[h] == SDL_HAT_CENTERED)
            reading.hats[h] = hatSinceRead_[h];
    }
    memset(pressedSinceRead_, 0, sizeof pressedSinceRead_);
    memset(hatSinceRead_, 0, sizeof hatSinceRead_);
    return reading;
}

JoyState Joypad::Convert(const RawState& raw) const {
    JoyState s;
    // The order here defines which field each slot number means, slot 5 being lRz. Slots the
    // device lacks report 0, whatever their range.
    int32_t* slots[kJoyAxes] = {&s.lX, &s.lY, &s.lZ, &s.lRx, &s.lRy, &s.lRz};
    for (int a = 0; a < kJoyAxes; ++a) {
        *slots[a] = a < axisCount_ ? Scale(raw.axes[a], rangeMin_[a], rangeMax_[a]) : 0;
    }
    for (int h = 0; h < kJoyHats; ++h) s.pov[h] = HatAngle(raw.hats[h]);
    // The raw buttons already use JoyState's form, 128 bytes with bit 7 for down, so they are
    // copied as they are.
    memcpy(s.buttons, raw.buttons, sizeof s.buttons);
    return s;
}

void Joypad::SetButton(int button, bool down) {
    raw_.buttons[button] = down ? kPressed : 0;
    // A release leaves the latch set; only TakeReading or a new snapshot clears it.
    if (down)
        pressedSinceRead_[button] = kPressed;
}

void Joypad::SetHat(int hat, uint8_t bits) {
    raw_.hats[hat] = bits;
    if (bits != SDL_HAT_CENTERED)
        hatSinceRead_[hat] = bits;
}

// Changes raw_ and the latches under lock_, so a reader never sees half an event. Once the device
// is removed, later events are dropped.
void Joypad::OnEvent(const SDL_Event& ev) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!attached_) {
        return;
    }
    switch (ev.type) {
        case SDL_JOYDEVICEREMOVED:
            if (ev.jdevice.which == instanceId_)
                attached_ = false;
            break;
        case SDL_JOYAXISMOTION:
            // SDL also sends plain joystick events for a mapped pad. Taking them only without
            // controller_ keeps raw numbering from overwriting the mapped slots.
            if (!controller_ && ev.jaxis.which == instanceId_ && ev.jaxis.axis < kJoyAxes) {
                raw_.axes[ev.jaxis.axis] = ev.jaxis.value;
            }
            break;
        case SDL_JOYHATMOTION:
            if (!controller_ && ev.jhat.which == instanceId_ && ev.jhat.hat < kJoyHats) {
                SetHat(ev.jhat.hat, ev.jhat.value);
            }
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (!controller_ && ev.jbutton.which == instanceId_ && ev.jbutton.button < kJoyButtons) {
                SetButton(ev.jbutton.button, ev.type == SDL_JOYBUTTONDOWN);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (controller_ && ev.caxis.which == instanceId_) {
                int slot = SlotOfPadAxis(ev.caxis.axis);
                if (slot != kNoSlot)
                    raw_.axes[slot] = ev.caxis.value;
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (controller_ && ev.cbutton.which == instanceId_) {
                bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
                int slot = SlotOfPadButton(ev.cbutton.button);
                if (slot != kNoSlot)
                    SetButton(slot, down);
                uint8_t bit = HatBitOfPadButton(ev.cbutton.button);
                // The d-pad arrives as separate buttons, so the hat is rebuilt from its current
                // bits. With up (1) held, pressing right (2) gives 3; releasing up then leaves 2.
                // Other buttons have bit 0 and change nothing in raw_.hats[0].
                SetHat(0, down ? (raw_.hats[0] | bit) : (raw_.hats[0] & ~bit));
            }
            break;
        default:
            break;
    }
}

}  // namespace input
