// Input system over SDL2: subsystem start-up and the event watch that feeds the devices.
#include "platform/input/InputSystem.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/input/Joypad.h"
#include "platform/input/Keyboard.h"
#include "platform/input/VirtualJoypad.h"

namespace input {

// SDL calls the watch on the thread that queues an event: the main thread for the window's
// events and for controllers (the pump runs SDL's joystick update). It only copies values
// into the devices and calls no SDL function, so it cannot deadlock with a game thread
// holding SDL's joystick lock while it waits for a device lock.
struct EventWatch {
    // Alt+Enter switches the window and full screen only: its Enter is no confirm.
    static bool IsFullScreenSwitch(const SDL_Event& ev) {
        SDL_Scancode key = ev.key.keysym.scancode;
        return ev.type == SDL_KEYDOWN && (ev.key.keysym.mod & KMOD_ALT) &&
               (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER);
    }

    static int Call(void* userdata, SDL_Event* ev) {
        InputSystem* self = static_cast<InputSystem*>(userdata);
        std::lock_guard<std::mutex> hold(self->devicesLock_);
        switch (ev->type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (self->keyboard_ && (ev->key.windowID == self->windowId_ || ev->key.windowID == 0) &&
                    !IsFullScreenSwitch(*ev)) {
                    self->keyboard_->OnKey(ev->key.keysym.scancode, ev->type == SDL_KEYDOWN);
                }
                break;
            case SDL_WINDOWEVENT:
                if (self->keyboard_ && self->window_ && ev->window.windowID == self->windowId_) {
                    if (ev->window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                        self->keyboard_->OnFocus(true);
                    if (ev->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                        self->keyboard_->OnFocus(false);
                }
                break;
            default:
                if (self->joypad_ && ev->type >= SDL_JOYAXISMOTION && ev->type < SDL_FINGERDOWN) {
                    self->joypad_->OnEvent(*ev);
                }
                break;
        }
        return 0;
    }
};

InputSystem::InputSystem()
    : keyboard_(nullptr),
      joypad_(nullptr),
      window_(nullptr),
      windowId_(0),
      watching_(false),
      joysticksStarted_(false),
      standIn_(nullptr) {}

InputSystem::~InputSystem() {
    delete standIn_;
    if (watching_) {
        SDL_DelEventWatch(&EventWatch::Call, this);
    }
    if (joysticksStarted_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
    }
    if (watching_) {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
}

bool InputSystem::Init(void* nativeWindow) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        return false;
    }
    window_ = nativeWindow;
    windowId_ = window_ ? SDL_GetWindowID(static_cast<SDL_Window*>(window_)) : 0;
    // The controller is a background device: SDL would drop its events while unfocused.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    joysticksStarted_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    AttachStandIn();
    SDL_AddEventWatch(&EventWatch::Call, this);
    watching_ = true;
    return true;
}

Keyboard* InputSystem::CreateKeyboard() {
    if (!watching_) {
        return nullptr;
    }
    bool focused = !window_ || SDL_GetKeyboardFocus() == static_cast<SDL_Window*>(window_);
    Keyboard* keyboard = new Keyboard(this, focused);
    std::lock_guard<std::mutex> hold(devicesLock_);
    keyboard_ = keyboard;
    return keyboard;
}

void InputSystem::AttachStandIn() {
    const char* wanted = std::getenv("QM_VIRTUAL_JOYPAD");
    if (!joysticksStarted_ || !wanted || std::strcmp(wanted, "1") != 0) {
        return;
    }
    standIn_ = new VirtualJoypad;
    if (!standIn_->Attach(true, kStandInAxes, kStandInButtons, 0)) {
        delete standIn_;
        standIn_ = nullptr;
    }
}

int InputSystem::JoypadCount() const {
    return joysticksStarted_ ? SDL_NumJoysticks() : 0;
}

Joypad* InputSystem::CreateJoypad(int index) {
    if (!joysticksStarted_) {
        return nullptr;
    }
    Joypad* joypad = new Joypad(this);
    if (!joypad->Open(index)) {
        delete joypad;
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(devicesLock_);
    joypad_ = joypad;
    return joypad;
}

void InputSystem::Pump() {
    if (!joysticksStarted_) {
        return;
    }
    SDL_JoystickUpdate();
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_FINGERDOWN - 1);
}

void InputSystem::Forget(Keyboard* keyboard) {
    std::lock_guard<std::mutex> hold(devicesLock_);
    if (keyboard_ == keyboard)
        keyboard_ = nullptr;
}

void InputSystem::Forget(Joypad* joypad) {
    std::lock_guard<std::mutex> hold(devicesLock_);
    if (joypad_ == joypad)
        joypad_ = nullptr;
}

}  // namespace input
