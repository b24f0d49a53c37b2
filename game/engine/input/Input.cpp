// Input: keyboard and controller states, binding tests and the key-name table.
#include "engine/input/Input.h"

#include <cstring>
#include <string>

#include "engine/Config.h"
#include "engine/Log.h"
#include "platform/input/Binding.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Joypad.h"
#include "platform/input/Keyboard.h"
#include "platform/os/Resources.h"
#include "platform/os/TextCodec.h"

namespace {

// Turns raw keyboard and controller snapshots into logical buttons and analog values. Init loads
// the key names and opens the devices, then Update moves the current snapshot to the previous one
// and reads a new one. The queries look up a binding in the settings and test it against either
// snapshot, so a push is simply down now and up before. Without settings the queries report
// nothing pressed and centred axes.
const int kKeyNamesResource = 102;
const int kControllerButtons = 16;  // logical buttons 0 to 15 have a controller binding
const int32_t kHatEnd = 144;
const int32_t kAxisThreshold = 512;
const int kButtonUp = 12, kButtonRight = 13, kButtonDown = 14, kButtonLeft = 15;
const uint32_t kHatCentredLow = 0xFFFF;
const uint32_t kFullCircle = 36000;

// Angles are hundredths of a degree, clockwise from up. Neighbouring sectors share their boundary,
// so a diagonal shows two directions: 4500 is both up and right. Up needs two ranges because it
// spans the wrap at 36000.
bool HatShows(uint32_t v, int direction) {
    // Only the low word is compared, so both 0xFFFF and 0xFFFFFFFF count as centred.
    if ((v & 0xFFFF) == kHatCentredLow) {
        return false;
    }
    switch (direction) {
        case 0:
            return v <= 4500 || (v >= 31500 && v < kFullCircle);
        case 1:
            return v >= 4500 && v <= 13500;
        case 2:
            return v >= 13500 && v <= 22500;
        case 3:
            return v >= 22500 && v <= 31500;
        default:
            return false;
    }
}

// An axis number outside 0 to 5 reads as 0, so such a binding behaves like a centred stick.
int32_t AxisValue(const input::JoyState& s, int a) {
    switch (a) {
        case 0:
            return s.lX;
        case 1:
            return s.lY;
        case 2:
            return s.lZ;
        case 3:
            return s.lRx;
        case 4:
            return s.lRy;
        case 5:
            return s.lRz;
        default:
            return 0;
    }
}

// The public button queries check this first, because KeyDown and ControllerDown index the binding
// arrays with n and do not reject negatives.
bool ValidButton(int32_t n) {
    return n >= 0 && n < kLogicalButtons;
}

}  // namespace

Input::Input()
    : directInput(nullptr),
      keyboard(nullptr),
      joypad(nullptr),
      keys{},
      prevKeys{},
      joyState{},
      prevJoyState{},
      keyNames{},
      config_(nullptr) {}

Input::~Input() {
    // The devices go before the input system that created them. Deleting null does nothing, so
    // this also works after an Init that stopped early.
    delete joypad;
    joypad = nullptr;
    delete keyboard;
    keyboard = nullptr;
    delete directInput;
    directInput = nullptr;
}

// Line k of the text names key code k, so an empty line still uses up a code. Once the text runs
// out, the remaining names are empty.
void Input::LoadKeyNames() {
    size_t size = 0;
    const char* text = os::FindTextResource(kKeyNamesResource, &size);
    size_t pos = 0;
    for (int k = 0; k < input::kKeyCodes; ++k) {
        memset(keyNames[k], 0, kKeyNameSize);
        int length = 0;
        while (text && pos < size && text[pos] != '\r' && text[pos] != '\n') {
            // Keeps at most 23 bytes, leaving the last one as the terminator. The rest of a long
            // line is still consumed, or it would become the next key's name.
            if (length < kKeyNameSize - 1)
                keyNames[k][length++] = text[pos];
            ++pos;
        }
        // Accepts CR LF, LF or CR alone as one line end.
        if (pos < size && text[pos] == '\r')
            ++pos;
        if (pos < size && text[pos] == '\n')
            ++pos;
    }
}

// A device that cannot be opened is passed over, so the first one that opens becomes the
// controller and ends the search.
bool EnumJoypadCallback(Input* self, int deviceIndex) {
    input::Joypad* pad = self->directInput->CreateJoypad(deviceIndex);
    if (!pad) {
        return true;
    }
    self->joypad = pad;
    LogPrintf("Joypad      : %s\n", os::Utf8ToCp932(pad->ProductName()).c_str());
    return false;
}

// Needs self->joypad to be set. This range is what makes the threshold of 512 half of full
// deflection.
bool EnumJoypadAxesCallback(Input* self, int axis) {
    return self->joypad->SetAxisRange(axis, -kAxisMax, kAxisMax);
}

// Fails only when the input system or the keyboard cannot be opened; having no controller still
// counts as success. Whatever was created before a failure stays until the destructor.
bool Input::Init(const Config* config, void* nativeWindow) {
    config_ = config;
    LoadKeyNames();
    directInput = new input::InputSystem;
    if (!directInput->Init(nativeWindow)) {
        LogPrintf("DirectInputの初期化に失敗しました．\n");
        return false;
    }
    keyboard = directInput->CreateKeyboard();
    if (!keyboard) {
        LogPrintf("DirectInputデバイスの作成に失敗しました．\n");
        return false;
    }
    int count = directInput->JoypadCount();
    for (int i = 0; i < count; ++i) {
        if (!EnumJoypadCallback(this, i))
            break;
    }
    if (!joypad) {
        LogPrintf("Joypad      : Disable\n");
        return true;
    }
    for (int a = 0; a < joypad->AxisCount(); ++a) {
        if (!EnumJoypadAxesCallback(this, a))
            break;
    }
    return true;
}

void Input::Update() {
    // A device that cannot be acquired (the keyboard while the window is in the background, an
    // unplugged controller) keeps both of its blocks: its last transitions stand until it is read
    // again.
    if (keyboard && keyboard->Acquire()) {
        // The old state must be saved before the read overwrites it, or no key would show a
        // transition. A second Update within a tick would likewise lose that tick's pushes.
        memcpy(prevKeys, keys, sizeof keys);
        keyboard->GetDeviceState(keys);
    }
    if (joypad && joypad->Acquire()) {
        joypad->Poll();
        prevJoyState = joyState;
        joypad->GetDeviceState(joyState);
    }
}

// n must already be valid. The setting holds a key code, which is the index into the snapshot.
bool Input::KeyDown(int32_t n, bool previous) const {
    const Config* c = Settings();
    if (!c)
        return false;
    const uint8_t* state = previous ? prevKeys : keys;
    return (state[c->Key[n]] & input::kPressed) != 0;
}

bool Input::ControllerDown(int32_t n, bool previous) const {
    const Config* c = Settings();
    // Without a controller the zeroed state would read as a hat pushed up.
    if (!c || !joypad || n >= kControllerButtons)
        return false;
    const input::JoyState& s = previous ? prevJoyState : joyState;
    // The binding is one number split into ranges: negative for none, then plain buttons, hat
    // directions and axis halves.
    int32_t b = c->Button[n];
    if (b < 0)
        return false;
    if (b < input::kHatBase)
        return (s.buttons[b] & input::kPressed) != 0;
    // Each hat takes four codes. For example kHatBase + 5 is hat 1, direction 1 (right).
    if (b < kHatEnd)
        return HatShows(s.pov[(b - input::kHatBase) / 4], (b - input::kHatBase) % 4);
    if (b < input::kAxisBase)
        return false;
    // Each axis takes two codes, even for the positive half and odd for the negative. For example
    // kAxisBase + 3 is axis 1 (lY) below -512.
    int32_t a = (b - input::kAxisBase) / 2;
    if (a >= input::kJoyAxes)
        return false;
    int32_t v = AxisValue(s, a);
    return (b - input::kAxisBase) % 2 == 0 ? v > kAxisThreshold : v < -kAxisThreshold;
}

// Analog inputs 0 and 1 act as the stick's x and y, with negative y as up. At x = 600, y = -600
// both up and right are down, while a value of exactly 512 presses nothing.
bool Input::StickDown(int32_t n, bool previous) const {
    int32_t x = previous ? GetPrevAxis(0) : GetAxis(0);
    int32_t y = previous ? GetPrevAxis(1) : GetAxis(1);
    switch (n) {
        case kButtonUp:
            return y < -kAxisThreshold;
        case kButtonDown:
            return y > kAxisThreshold;
        case kButtonLeft:
            return x < -kAxisThreshold;
        case kButtonRight:
            return x > kAxisThreshold;
        default:
            return false;
    }
}

bool Input::IsDown(int32_t n) const {
    return IsDownRaw(n) || (ValidButton(n) && StickDown(n, false));
}

bool Input::IsDownRaw(int32_t n) const {
    return ValidButton(n) && (KeyDown(n, false) || ControllerDown(n, false));
}

// Each source is compared with its own past, so pressing the key while the bound controller button
// is already held still counts as a push.
bool Input::IsPushed(int32_t n) const {
    if (!ValidButton(n))
        return false;
    return (KeyDown(n, false) && !KeyDown(n, true)) ||
           (ControllerDown(n, false) && !ControllerDown(n, true)) ||
           (StickDown(n, false) && !StickDown(n, true));
}

int32_t Input::GetAxis(int32_t n) const {
    const Config* c = Settings();
    if (!c || n < 0 || n >= kAnalogInputs)
        return 0;
    return AxisValue(joyState, c->Axis[n]);
}

int32_t Input::GetPrevAxis(int32_t n) const {
    const Config* c = Settings();
    if (!c || n < 0 || n >= kAnalogInputs)
        return 0;
    return AxisValue(prevJoyState, c->Axis[n]);
}

// A rise gives a negative result: from 300 to 500 is -200.
int32_t Input::GetAxisDelta(int32_t n) const {
    return GetPrevAxis(n) - GetAxis(n);
}
