// Virtual controller over SDL's virtual joysticks.
#include "platform/input/VirtualJoypad.h"

#include <SDL.h>

namespace input {

namespace {
// Creates a software joystick inside SDL and feeds it values. Attach starts the SDL subsystems,
// registers the device and opens the handle that the setters write through; Detach undoes this and
// is also run by the destructor and by a new Attach. Values that are set take effect at the next
// Update.
SDL_Joystick* VirtualStick(void* j) {
    return static_cast<SDL_Joystick*>(j);
}
}  // namespace

VirtualJoypad::VirtualJoypad() : joystick_(nullptr), deviceIndex_(-1), started_(false) {}

VirtualJoypad::~VirtualJoypad() {
    Detach();
}

bool VirtualJoypad::Attach(bool gameController, int axes, int buttons, int hats) {
    Detach();
    started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    if (!started_) {
        return false;
    }
    SDL_JoystickType type = gameController ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
    deviceIndex_ = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
    if (deviceIndex_ < 0) {
        return false;
    }
    // The virtual device takes values only through an open handle.
    joystick_ = SDL_JoystickOpen(deviceIndex_);
    return joystick_ != nullptr;
}

// Can be called repeatedly, since each step runs only if its part is present. SDL shuts down last
// because the steps before need it.
void VirtualJoypad::Detach() {
    if (joystick_) {
        SDL_JoystickID id = SDL_JoystickInstanceID(VirtualStick(joystick_));
        // Device indexes shift as devices come and go, so the current one is looked up by instance
        // id.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
        SDL_JoystickClose(VirtualStick(joystick_));
        joystick_ = nullptr;
        Update();
    }
    deviceIndex_ = -1;
    if (started_) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        started_ = false;
    }
}

bool VirtualJoypad::SetAxis(int axis, int16_t value) {
    return joystick_ && SDL_JoystickSetVirtualAxis(VirtualStick(joystick_), axis, value) == 0;
}

bool VirtualJoypad::SetButton(int button, bool down) {
    return joystick_ && SDL_JoystickSetVirtualButton(VirtualStick(joystick_), button, down ? 1 : 0) == 0;
}

bool VirtualJoypad::SetHat(int hat, uint8_t bits) {
    return joystick_ && SDL_JoystickSetVirtualHat(VirtualStick(joystick_), hat, bits) == 0;
}

void VirtualJoypad::Update() {
    SDL_JoystickUpdate();
    // The range covers the joystick and controller events. Event watches have already seen them,
    // as SDL calls those when an event is added.
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_FINGERDOWN - 1);
}

}  // namespace input
