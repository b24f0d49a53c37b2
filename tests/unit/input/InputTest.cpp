// Input: key names, keyboard bindings over ticks, the focus rule, controller bindings through
// SDL virtual controllers (no display needed) and the binding decision table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "engine/App.h"
#include "engine/Config.h"
#include "engine/input/Input.h"
#include "platform/input/Joypad.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/Keyboard.h"
#include "platform/input/VirtualJoypad.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Resources.h"

namespace {

// SDL scancodes are USB HID usage ids.
enum Scancode {
    kScA = 4,
    kScB = 5,
    kScD = 7,
    kScS = 22,
    kScW = 26,
    kScZ = 29,
    kScReturn = 40,
    kScBackspace = 42,
    kScSpace = 44,
    kScLeftBracket = 47,
    kScRightBracket = 48,
    kScBackslash = 49,
    kScPause = 72,
    kScRight = 79,
    kScLeft = 80,
    kScDown = 81,
    kScUp = 82,
    kScKpEnter = 88,
    // Stands for a key that the bindings have no code for.
    kScF16 = 107,
    kScLCtrl = 224,
    kScLShift = 225,
    kScRCtrl = 228,
    kScRShift = 229,
};

// The default key of each logical button, by position.
const int kDefaultScancodes[kLogicalButtons] = {
    kScBackspace, kScReturn, kScRightBracket, kScLeftBracket, kScLShift, kScLCtrl, kScRShift, kScRCtrl, kScB,
    kScSpace,     kScZ,      kScBackslash,    kScUp,          kScRight,  kScDown,  kScLeft,   kScW,     kScD,
    kScS,         kScA};

// The ends of a raw controller axis. Input scales them to -1024 and 1024, the range the
// expectations below use.
const int16_t kRawMin = -32768;
const int16_t kRawMax = 32767;

// Runs an Input on a real Config, with keys fed straight to its keyboard and a virtual controller
// in pad_. A test writes its settings and attaches the pad before StartInput, since Init is where
// the controller is picked up; after that each Tick is one read.
class InputTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        MakeConfig();
    }
    void TearDown() override {
        // Input holds the config pointer it was given, so it goes before the base fixture is torn
        // down. It is null, and the delete does nothing, when a test never called StartInput.
        delete input_;
        pad_.Detach();
        AppFixture::TearDown();
    }
    // Settings as the settings program stores them, then loaded as at start-up.
    void LoadSettings(const std::string& inputSection) {
        std::string text = "[Input]\r\n" + inputSection;
        ASSERT_TRUE(os::WriteFileAtomic(temp_.File("QM.ini"), text.data(), text.size()));
        app_->config->Load();
    }
    void StartInput() {
        input_ = new Input;
        ASSERT_TRUE(input_->Init(app_->config, nullptr));
    }
    void Tick() {
        // The pad comes first, so that values set since the last tick are in place when Input
        // reads them; the other way round they would arrive a tick late.
        pad_.Update();
        input_->Update();
    }

    Input* input_ = nullptr;
    input::VirtualJoypad pad_;
};

TEST(KeyNames, TextResourceHasOneLinePerKeyCodeAndTheEndMark) {
    size_t size = 0;
    const char* text = os::FindTextResource(102, &size);
    ASSERT_NE(text, nullptr);
    std::string all(text, size);
    std::vector<std::string> lines;
    for (size_t p = 0; p < all.size();) {
        size_t e = all.find("\r\n", p);
        // The assertion must leave the loop here: npos + 2 wraps round to 1, and the search would
        // begin again near the front without end.
        ASSERT_NE(e, std::string::npos) << "every line ends in CR LF";
        lines.push_back(all.substr(p, e - p));
        p = e + 2;
    }
    // One line for each code from 0 to 255, then the end mark at index 256.
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(lines[256], "#Data End");
    for (size_t k = 0; k < 256; ++k) EXPECT_LE(lines[k].size(), 23u) << k;
}

// Names are compared exactly, with the trailing space some of them carry. Codes such as 0x54 and
// 0xFF, which have no key name, show their own number.
TEST_F(InputTest, KeyNamesComeFromTheTextResource) {
    StartInput();
    struct {
        int code;
        const char* name;
    } cases[] = {{0x00, "--------"},    {0x01, "ESCAPE"}, {0x02, "1"},           {0x13, "R "},
                 {0x20, "D "},          {0x24, "J "},     {0x2D, "X "},          {0x40, "F6 "},
                 {0x1D, "LCONTROL"},    {0x54, "0x54"},   {0x9C, "NUMPADENTER"}, {0x94, "KANJI"},
                 {0xED, "MEDIASELECT"}, {0xFF, "0xFF"}};
    for (const auto& c : cases) EXPECT_STREQ(input_->keyNames[c.code], c.name) << c.code;
}

TEST(KeyCodes, ScancodesMapToTheBindingsKeyCodes) {
    for (int n = 0; n < kLogicalButtons; ++n) {
        EXPECT_EQ(input::KeyCodeOfScancode(kDefaultScancodes[n]), Config::kDefaultKeys[n]) << "button " << n;
    }
    // The keypad's Enter has its own code, apart from the main Enter key that is bound to button
    // 1.
    EXPECT_EQ(input::KeyCodeOfScancode(kScKpEnter), 0x9C);
    EXPECT_EQ(input::KeyCodeOfScancode(kScPause), 0xC5);
    EXPECT_EQ(input::KeyCodeOfScancode(kScF16), input::kNoKeyCode);
    // Values before and beyond the scancode range must give no key code as well.
    EXPECT_EQ(input::KeyCodeOfScancode(-1), input::kNoKeyCode);
    EXPECT_EQ(input::KeyCodeOfScancode(100000), input::kNoKeyCode);
}

TEST_F(InputTest, DefaultKeysArePushedForOneTickAndDownWhileHeld) {
    StartInput();
    for (int n = 0; n < kLogicalButtons; ++n) {
        SCOPED_TRACE(n);
        input_->keyboard->OnKey(kDefaultScancodes[n], true);
        Tick();
        EXPECT_TRUE(input_->IsPushed(n));
        EXPECT_TRUE(input_->IsDown(n));
        // Shows that no two buttons share a default key and that no press leaks into another
        // button.
        for (int other = 0; other < kLogicalButtons; ++other) {
            if (other != n) {
                EXPECT_FALSE(input_->IsDown(other)) << other;
            }
        }
        Tick();
        EXPECT_FALSE(input_->IsPushed(n));
        EXPECT_TRUE(input_->IsDown(n));
        // The key is let go and read once more, so the next button starts with everything up.
        input_->keyboard->OnKey(kDefaultScancodes[n], false);
        Tick();
        EXPECT_FALSE(input_->IsPushed(n));
        EXPECT_FALSE(input_->IsDown(n));
    }
}

// Each read's (down, pushed) for one logical button, after the events given before that read.
struct ReadStep {
    const char* events;  // 'd' press, 'u' release, in order
    bool down;
    // Judged between the states of two reads, not per event: "dudu" from up gives one push, and
    // "ud" during a hold gives none, because the key was down at the read before.
    bool pushed;
};

// A press and release between two reads is seen down by the next read and pushed once; a hold
// over reads stays down without new pushes.
const ReadStep kShortPressSteps[][3] = {
    {{"du", true, true}, {"", false, false}, {"", false, false}},
    {{"dudu", true, true}, {"", false, false}, {"", false, false}},
    {{"d", true, true}, {"", true, false}, {"u", false, false}},
    {{"d", true, true}, {"ud", true, false}, {"u", false, false}},
    {{"du", true, true}, {"", false, false}, {"d", true, true}},
};

TEST_F(InputTest, ShortPressesBetweenReadsArePushedOnce) {
    // Keyboard Space (button 9); raw controller button 5 (button 5) and hat 0 up (button 12).
    LoadSettings("Button12=128\r\n");
    // A raw controller with 2 axes, 8 buttons and 1 hat, just enough for button 5 and hat 0.
    ASSERT_TRUE(pad_.Attach(false, 2, 8, 1));
    StartInput();
    ASSERT_NE(input_->joypad, nullptr);
    struct Device {
        const char* name;
        int button;
        // Applies one press or release. The pad versions call Update after each change, so a press
        // and a release between two reads go through as two updates and not just as their final
        // state.
        std::function<void(bool)> set;
    } devices[] = {
        {"key", 9, [this](bool down) { input_->keyboard->OnKey(kScSpace, down); }},
        {"pad button", 5,
         [this](bool down) {
             pad_.SetButton(5, down);
             pad_.Update();
         }},
        {"pad hat", 12,
         [this](bool down) {
             pad_.SetHat(0, down ? input::kHatUpBit : 0);
             pad_.Update();
         }},
    };
    for (const Device& device : devices) {
        for (const auto& steps : kShortPressSteps) {
            for (int r = 0; r < 3; ++r) {
                // All events of the step are played before the single read that judges them.
                for (const char* e = steps[r].events; *e; ++e) device.set(*e == 'd');
                Tick();
                SCOPED_TRACE(std::string(device.name) + " read " + std::to_string(r) + " after \"" +
                             steps[r].events + "\"");
                EXPECT_EQ(input_->IsDown(device.button), steps[r].down);
                EXPECT_EQ(input_->IsPushed(device.button), steps[r].pushed);
            }
            // The last row ends with the button held, so it is let go and read once before the
            // next row or device begins.
            device.set(false);
            Tick();
        }
    }
}

// The same rule for a pad that SDL knows as a game controller, whose d-pad arrives as buttons and
// is turned into a hat angle.
TEST_F(InputTest, KnownPadShortPressesArePushedOnce) {
    ASSERT_TRUE(pad_.Attach(true, 6, 15, 0));
    StartInput();
    ASSERT_NE(input_->joypad, nullptr);
    const int kSouth = 0;
    const int kDpadUp = 11;
    for (int raw : {kSouth, kDpadUp}) {
        SCOPED_TRACE(raw);
        pad_.SetButton(raw, true);
        pad_.Update();
        pad_.SetButton(raw, false);
        pad_.Update();
        // Input is read alone here, since the pad has already been updated after the press and
        // after the release.
        input_->Update();
        if (raw == kSouth) {
            EXPECT_TRUE(input_->IsPushed(0));
        } else {
            // The angle 0 is up, so a tap that is already over must still give 0 for this one read
            // and be centred at the next.
            EXPECT_EQ(input_->joyState.pov[0], 0u) << "the d-pad tap reads as up";
        }
        input_->Update();
        EXPECT_FALSE(input_->IsDown(0));
        EXPECT_EQ(input_->joyState.pov[0], input::kHatCentred);
    }
}

TEST_F(InputTest, RemappedKeyFollowsTheSettings) {
    // The settings hold key codes in decimal, not scancodes: 44 is 0x2C and 57 is 0x39.
    LoadSettings("Key9=44\r\nKey10=57\r\n");  // swap Space (0x39) and Z (0x2C)
    StartInput();
    input_->keyboard->OnKey(kScZ, true);
    Tick();
    EXPECT_TRUE(input_->IsPushed(9));
    EXPECT_FALSE(input_->IsDown(10));
}

// A keyboard that cannot be acquired (the window in the background) keeps both of its blocks:
// a key pushed in the last read stays pushed, one held over two reads stays held and not
// pushed, until the window is in front again; a release meanwhile is seen only then.
TEST_F(InputTest, KeyboardOutOfFocusKeepsItsLastTwoStates) {
    StartInput();
    const struct {
        // After one read the state before it is still up, so the key counts as pushed; after two
        // reads both states are down and it is merely held.
        int readsHeld;  // reads of the held key before the focus goes
        bool pushed;    // IsPushed while in the background
    } rows[] = {{1, true}, {2, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.readsHeld) + " read(s) before the focus went");
        input_->keyboard->OnKey(kScSpace, true);
        for (int r = 0; r < row.readsHeld; ++r) Tick();
        input_->keyboard->OnFocus(false);
        // Let go in the background: the ticks below must not see it, neither as a release nor as
        // the end of the push.
        input_->keyboard->OnKey(kScSpace, false);
        for (int t = 0; t < 3; ++t) {
            Tick();
            EXPECT_TRUE(input_->IsDown(9)) << "tick " << t;
            EXPECT_EQ(input_->IsPushed(9), row.pushed) << "tick " << t;
        }
        input_->keyboard->OnFocus(true);
        // The first read with the focus back picks up the release, which also leaves the key up
        // for the next row.
        Tick();
        EXPECT_FALSE(input_->IsDown(9));
        EXPECT_FALSE(input_->IsPushed(9));
    }
}

// A failed read must leave both states alone. If the current state were copied into the previous
// one, the push would turn into a hold on the first tick after the unplugging.
TEST_F(InputTest, UnpluggedControllerKeepsItsLastTwoStates) {
    ASSERT_TRUE(pad_.Attach(false, 2, 8, 1));
    StartInput();
    pad_.SetButton(5, true);
    pad_.SetAxis(0, kRawMin);
    Tick();
    ASSERT_TRUE(input_->IsPushed(5));
    pad_.Detach();
    for (int t = 0; t < 3; ++t) {
        Tick();
        EXPECT_TRUE(input_->IsDown(5));
        EXPECT_TRUE(input_->IsPushed(5)) << "the push of the last read stands";
        EXPECT_EQ(input_->GetAxis(0), -1024);
    }
}

TEST_F(InputTest, NoControllerLogsDisableAndReadsNothing) {
    // Binds buttons 12 and 13 to hat 0 up and right. A hat value of 0 means up, so without a
    // controller an all-zero state must not be tested against these bindings.
    LoadSettings("Button12=128\r\nButton13=256\r\n");
    StartInput();
    EXPECT_NE(Log().find("Joypad      : Disable\r\n"), std::string::npos);
    EXPECT_EQ(input_->joypad, nullptr);
    Tick();
    EXPECT_FALSE(input_->IsDown(12)) << "a zeroed hat must not read as up";
    EXPECT_FALSE(input_->IsDown(13));
    for (int n = 0; n < kAnalogInputs; ++n) EXPECT_EQ(input_->GetAxis(n), 0);
}

TEST_F(InputTest, RawControllerAxesButtonsAndHat) {
    // Button3 = hat 0 right, Button4 = axis 1 (Y) above +512, Button6 = axis 0 below -512,
    // Button7 unbound, analog input 2 unbound (255), analog input 3 on axis 5.
    LoadSettings("Button3=129\r\nButton4=258\r\nButton6=257\r\nButton7=-1\r\nAxis2=255\r\n");
    // The pad needs 6 axes, because analog input 3 reads axis 5 through its default setting.
    ASSERT_TRUE(pad_.Attach(false, 6, 16, 1));
    StartInput();
    ASSERT_NE(input_->joypad, nullptr);
    EXPECT_FALSE(input_->joypad->IsGameController());
    EXPECT_NE(Log().find("Joypad      : " + input_->joypad->ProductName() + "\r\n"), std::string::npos);

    pad_.SetAxis(0, kRawMin);
    pad_.SetAxis(1, kRawMax);
    // Axis 2 is fully deflected so that the zero expected from analog input 2 can come only from
    // its being unbound.
    pad_.SetAxis(2, kRawMax);
    pad_.SetAxis(5, kRawMin);
    pad_.SetButton(5, true);
    // Raw button 7 is pressed although logical button 7 is unbound, so IsDown(7) must stay false.
    pad_.SetButton(7, true);
    pad_.SetHat(0, input::kHatRightBit | input::kHatUpBit);
    Tick();
    EXPECT_EQ(input_->GetAxis(0), -1024);
    EXPECT_EQ(input_->GetAxis(1), 1024);
    EXPECT_EQ(input_->GetAxis(2), 0);
    EXPECT_EQ(input_->GetAxis(3), -1024);
    // Hat angles are in hundredths of a degree clockwise from up, so up and right together give
    // 4500. That still counts as right, which is why button 3 is down.
    EXPECT_EQ(input_->joyState.pov[0], 4500u);
    // The pad has one hat; the others must read as centred and not as 0, which would be up.
    EXPECT_EQ(input_->joyState.pov[1], input::kHatCentred);
    EXPECT_TRUE(input_->IsPushed(5));
    EXPECT_TRUE(input_->IsDown(3));
    EXPECT_TRUE(input_->IsDown(4));
    EXPECT_TRUE(input_->IsDown(6));
    EXPECT_FALSE(input_->IsDown(7));
    EXPECT_TRUE(input_->IsDown(14)) << "stick down";
    EXPECT_TRUE(input_->IsDown(15)) << "stick left";
    // IsDownRaw leaves the stick out, and no hat or button bound to 14 is pressed.
    EXPECT_FALSE(input_->IsDownRaw(14));
    EXPECT_EQ(input_->GetAxisDelta(0), 1024) << "previous 0, now -1024";

    Tick();
    EXPECT_FALSE(input_->IsPushed(5));
    EXPECT_TRUE(input_->IsDown(5));
    EXPECT_EQ(input_->GetAxisDelta(0), 0);
    pad_.SetAxis(0, 0);
    pad_.SetButton(5, false);
    Tick();
    EXPECT_FALSE(input_->IsDown(5));
    // The delta is the previous value minus the current one: -1024 - 0 = -1024, the opposite sign
    // of the stick's movement.
    EXPECT_EQ(input_->GetAxisDelta(0), -1024);
}

TEST_F(InputTest, KnownPadReadsLikeTheOriginalPlatformsPad) {
    ASSERT_TRUE(pad_.Attach(true, 6, 15, 0));
    StartInput();
    ASSERT_NE(input_->joypad, nullptr);
    ASSERT_TRUE(input_->joypad->IsGameController());
    // The virtual pad's own order: a b x y back guide start lstick rstick lshoulder rshoulder
    // dpup dpdown dpleft dpright; axes leftx lefty rightx righty ltrigger rtrigger.
    struct {
        // The virtual pad's index on the left, the logical button it must reach on the right. The
        // shoulders move ahead of back and start: raw 9 and 10 become 4 and 5, while raw 4 and 6
        // become 6 and 7.
        int raw;
        int button;
    } buttons[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {9, 4}, {10, 5}, {4, 6}, {6, 7}, {7, 8}, {8, 9}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.raw);
        pad_.SetButton(b.raw, true);
        Tick();
        EXPECT_TRUE(input_->IsPushed(b.button));
        for (int other = 0; other < 12; ++other) {
            if (other != b.button) {
                EXPECT_FALSE(input_->IsDown(other)) << other;
            }
        }
        pad_.SetButton(b.raw, false);
        Tick();
        EXPECT_FALSE(input_->IsDown(b.button));
    }
    pad_.SetButton(5, true);  // guide: not one of the game's buttons
    Tick();
    for (int n = 0; n < 16; ++n) EXPECT_FALSE(input_->IsDown(n)) << n;
    pad_.SetButton(5, false);

    // Two separate d-pad buttons must merge into one angle: up is 0, right is 9000, both together
    // 4500.
    pad_.SetButton(11, true);  // d-pad up and right: the hat's diagonal
    pad_.SetButton(14, true);
    Tick();
    EXPECT_EQ(input_->joyState.pov[0], 4500u);

    pad_.SetAxis(0, kRawMin);  // left stick X
    pad_.SetAxis(1, kRawMax);  // left stick Y
    pad_.SetAxis(2, kRawMax);  // right stick X
    pad_.SetAxis(3, kRawMin);  // right stick Y
    // The raw order and the state's fields differ from here on: right stick X and Y go to lZ and
    // lRz, the triggers to lRx and lRy.
    pad_.SetAxis(4, kRawMax);  // left trigger
    pad_.SetAxis(5, kRawMax);  // right trigger
    Tick();
    EXPECT_EQ(input_->joyState.lX, -1024);
    EXPECT_EQ(input_->joyState.lY, 1024);
    EXPECT_EQ(input_->joyState.lZ, 1024);
    EXPECT_EQ(input_->joyState.lRz, -1024);
    EXPECT_EQ(input_->joyState.lRx, 1024);
    EXPECT_EQ(input_->joyState.lRy, 1024);
    EXPECT_EQ(input_->GetAxis(2), 1024) << "default analog input 2 is the right stick X";
    EXPECT_EQ(input_->GetAxis(3), -1024) << "default analog input 3 is the right stick Y";
}

// Crafted controller states against the binding rules.
class BindingTest : public InputTest {
protected:
    // The pad is attached because bindings are tested only when there is a joypad. The tests then
    // write both states by hand and never call Tick, which would overwrite them.
    void SetUp() override {
        InputTest::SetUp();
        ASSERT_TRUE(pad_.Attach(false, 6, 16, 4));
        StartInput();
        ASSERT_NE(input_->joypad, nullptr);
        memset(&input_->joyState, 0, sizeof input_->joyState);
        // After the memset each hat holds 0, which means up, so the hats are centred explicitly.
        // The previous state is then made equal, so no button starts out as pushed.
        for (uint32_t& p : input_->joyState.pov) p = input::kHatCentred;
        input_->prevJoyState = input_->joyState;
    }
    // Writes the live config that Input was started with, so a new binding counts from the next
    // query.
    void Bind(int n, int32_t binding) { app_->config->Button[n] = binding; }
    input::JoyState& Now() { return input_->joyState; }
    input::JoyState& Before() { return input_->prevJoyState; }
};

// Each direction covers 90 degrees with both bounds included, so a diagonal belongs to two: 4500
// is up and right. Up wraps past zero, from 31500 to 35999 and from 0 to 4500; 36000 is already no
// direction.
TEST_F(BindingTest, HatDirectionsIncludeTheirBounds) {
    struct {
        uint32_t v;
        bool up, right, down, left;
    } cases[] = {
        {0, true, false, false, false},           {4500, true, true, false, false},
        {9000, false, true, false, false},        {13500, false, true, true, false},
        {22500, false, false, true, true},        {31500, true, false, false, true},
        {35999, true, false, false, false},       {36000, false, false, false, false},
        {0xFFFFFFFF, false, false, false, false}, {0x0000FFFF, false, false, false, false},
    };
    // Hat bindings are 128 + 4 * hat + direction, so hat 2 takes 136 to 139 for up, right, down
    // and left.
    for (int d = 0; d < 4; ++d) Bind(d, 128 + 4 * 2 + d);  // hat 2
    for (const auto& c : cases) {
        Now().pov[2] = c.v;
        EXPECT_EQ(input_->IsDown(0), c.up) << c.v;
        EXPECT_EQ(input_->IsDown(1), c.right) << c.v;
        EXPECT_EQ(input_->IsDown(2), c.down) << c.v;
        EXPECT_EQ(input_->IsDown(3), c.left) << c.v;
    }
}

TEST_F(BindingTest, AxisHalvesAndTheirTransitions) {
    // Axis bindings are 256 + 2 * axis, plus 1 for the lower half: 257 is axis 0 below the
    // threshold, and 266 on the next line is axis 5 above it.
    Bind(0, 257);          // X below -512
    Bind(1, 256 + 2 * 5);  // RZ above +512
    Bind(2, 256 + 2 * 6);  // no such axis
    // 200 lies past the pad's hat codes and below the axis codes that start at 256.
    Bind(3, 200);          // none
    Now().lX = -513;
    EXPECT_TRUE(input_->IsDown(0));
    // The threshold itself does not count: -513 is down, -512 is not.
    Now().lX = -512;
    EXPECT_FALSE(input_->IsDown(0));
    // A push needs the previous state on the near side of the threshold and the current one beyond
    // it: -512 to -513 is a push, -513 to -513 is a hold.
    Before().lX = -512;
    Now().lX = -513;
    EXPECT_TRUE(input_->IsPushed(0));
    Before().lX = -513;
    EXPECT_FALSE(input_->IsPushed(0));
    Before().lRz = 512;
    Now().lRz = 513;
    EXPECT_TRUE(input_->IsPushed(1));
    // Every axis, button and hat is now active, so a binding that wrongly fell back to some other
    // control would read as down.
    Now().lX = Now().lY = Now().lZ = Now().lRx = Now().lRy = Now().lRz = 1024;
    memset(Now().buttons, 0x80, sizeof Now().buttons);
    for (uint32_t& p : Now().pov) p = 0;
    EXPECT_FALSE(input_->IsDown(2));
    EXPECT_FALSE(input_->IsDown(3));
}

TEST_F(BindingTest, StickDirectionsAndRawTests) {
    // Takes away the bindings of the four direction buttons, so that only the left stick can press
    // them.
    for (int n = 12; n < 16; ++n) Bind(n, -1);
    // 512 is still inside the dead range and 600 is outside, so button 14 is both down and newly
    // pushed.
    Before().lY = 512;
    Now().lY = 600;
    EXPECT_TRUE(input_->IsDown(14));
    EXPECT_TRUE(input_->IsPushed(14));
    EXPECT_FALSE(input_->IsDownRaw(14));
    Before().lY = 600;
    EXPECT_FALSE(input_->IsPushed(14));
    // Negative Y is up (button 12) and positive Y is down (button 14), with the same strict
    // threshold as the axis bindings.
    Now().lY = -513;
    EXPECT_TRUE(input_->IsDown(12));
    Now().lX = 513;
    EXPECT_TRUE(input_->IsDown(13));
    Now().lX = -513;
    EXPECT_TRUE(input_->IsDown(15));
    EXPECT_FALSE(input_->IsDown(11)) << "only 12 to 15 follow the stick";
}

TEST_F(BindingTest, ButtonsAboveFifteenHaveNoControllerBinding) {
    // Both buttons get raw button 0, which is then pressed; 15 follows it and 17 does not, so the
    // limit lies in the button number and not in the binding.
    Bind(17, 0);
    Bind(15, 0);
    Now().buttons[0] = 0x80;
    EXPECT_FALSE(input_->IsDown(17));
    EXPECT_TRUE(input_->IsDown(15));
    // The previous state from SetUp has the button up, so this is a push as well.
    EXPECT_TRUE(input_->IsPushed(15));
}

TEST_F(BindingTest, UnboundAnalogInputReadsZero) {
    app_->config->Axis[2] = 255;
    // The axes are numbered 0 to 5, so 6 is the first number past the end and must read like the
    // unbound 255.
    app_->config->Axis[1] = 6;
    // Both fields are at full deflection, so a read that ignored the unbound setting would give
    // 1024 and not 0.
    Now().lZ = 1024;
    Now().lY = 1024;
    EXPECT_EQ(input_->GetAxis(2), 0);
    EXPECT_EQ(input_->GetAxis(1), 0);
    // Only the setting changes, not the controller state: GetAxis looks the axis up on each call,
    // and axis 2 is lZ.
    app_->config->Axis[2] = 2;
    EXPECT_EQ(input_->GetAxis(2), 1024);
}

}  // namespace
