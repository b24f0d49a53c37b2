// The input system: starts SDL's joystick and game-controller support, creates the keyboard
// and controller devices and feeds them SDL's events as they are queued. SDL queues events
// on the main thread (the message loop pumps them); the devices hand out copies of their
// state to the game thread under their own locks.
#pragma once

#include <mutex>

namespace input {

class Keyboard;
class Joypad;
class VirtualJoypad;

class InputSystem {
public:
    InputSystem();
    virtual ~InputSystem();

    // nativeWindow is the game window's SDL_Window* (null without a window: the keyboard then
    // counts as focused). False when SDL's event queue cannot be started. With QM_VIRTUAL_JOYPAD
    // set to 1 a virtual game controller at rest is attached first: a machine without a
    // controller (a test run, a headless server) then starts as one with a pad plugged in.
    bool Init(void* nativeWindow);
    // The system keyboard; null before Init. The caller deletes it before this object.
    Keyboard* CreateKeyboard();
    // Attached controllers; devices 0 to count - 1.
    int JoypadCount() const;
    // Opens controller `index` (through SDL's game-controller mapping when SDL knows the
    // pad); null when it cannot be opened. The caller deletes it before this object.
    Joypad* CreateJoypad(int index);
    // For a program without SDL's event loop: runs SDL's joystick update, which hands the
    // controller its new values through the watch, and drops the queued joystick events.
    void Pump();

    // Called by the devices' destructors.
    void Forget(Keyboard* keyboard);
    void Forget(Joypad* joypad);

private:
    friend struct EventWatch;

    // A standard pad's axes and buttons (see VirtualJoypad::Attach).
    static const int kStandInAxes = 6;
    static const int kStandInButtons = 15;

    void AttachStandIn();

    std::mutex devicesLock_;  // the watch against device creation and deletion
    Keyboard* keyboard_;
    Joypad* joypad_;
    void* window_;
    unsigned windowId_;
    bool watching_;
    bool joysticksStarted_;
    VirtualJoypad* standIn_;  // the controller QM_VIRTUAL_JOYPAD asks for, when it does
};

}  // namespace input
