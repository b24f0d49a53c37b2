// Binding texts and the detection of fresh controller input.
#include <gtest/gtest.h>

#include <cstring>

#include "BindingDetector.h"
#include "platform/input/Binding.h"

// Checks how binding numbers turn into text, and how new controller input is found by comparing
// two readings. Tables of cases drive the text functions and the static Detect; the last test
// drives Feed, which keeps the previous reading between calls. The tests share one numbering: a
// button is its own number, hat directions start at 128 with four to a hat, and axis directions
// start at 256 with two to an axis.
TEST(BindingText, ButtonAndAxisTexts) {
    struct Case {
        int32_t binding;
        const char* button;
        const char* axis;
    } cases[] = {
        {-1, "----------", "----------"}, {0, "Button:0", "Axis:0"},       {127, "Button:127", "Axis:127"},
        {128, "Button:128", "Axis:128"},  {143, "Button:143", "Axis:143"}, {256, "Axis:0+", "Axis:256"},
        {257, "Axis:0-", "Axis:257"},     {267, "Axis:5-", "Axis:267"},
    };
    // For a button field 267 is 256 + 5 * 2 + 1, the negative side of axis 5, hence "Axis:5-". The
    // axis text does not split the number and prints "Axis:267".
    for (const Case& c : cases) {
        EXPECT_EQ(input::ButtonBindingText(c.binding), c.button) << c.binding;
        EXPECT_EQ(input::AxisBindingText(c.binding), c.axis) << c.binding;
    }
}

namespace {

input::JoyState Resting() {
    input::JoyState s;
    memset(&s, 0, sizeof s);
    // A hat value of 0 means up, so a zeroed reading would have its hats pressed; they must be
    // centred by hand.
    for (uint32_t& p : s.pov) p = input::kHatCentred;
    return s;
}

}  // namespace

TEST(BindingDetector, CandidatesBetweenTwoReadings) {
    input::JoyState rest = Resting();
    struct Case {
        const char* what;
        input::JoyState previous, current;
        bool found;
        int32_t binding, axis;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, input::JoyState prev, input::JoyState cur, bool found, int32_t b,
                   int32_t a) {
        cases.push_back({what, prev, cur, found, b, a});
    };
    input::JoyState pressed = rest;
    pressed.buttons[5] = input::kPressed;
    add("button edge", rest, pressed, true, 5, -1);
    add("button held", pressed, pressed, false, -1, -1);
    struct Hat {
        uint32_t value;
        int32_t binding;
    } hats[] = {{0, 128}, {4500, 129}, {13499, 129}, {13500, 130}, {22500, 131}, {31500, 128}, {35999, 128}};
    // Each direction covers a quarter circle centred on it, in hundredths of a degree: 4500 to
    // 13499 is one direction, and 31500 wraps round to the same one as 0. The readings use the
    // second hat, so 4 is added: 4500 gives 133.
    for (const Hat& h : hats) {
        input::JoyState s = rest;
        s.pov[1] = h.value;
        add("hat direction", rest, s, true, h.binding + 4, -1);
    }
    input::JoyState odd = rest;
    odd.pov[0] = 36000;
    add("hat value past the circle", rest, odd, false, -1, -1);
    input::JoyState centredLow = rest;
    centredLow.pov[0] = 0x0000FFFF;
    add("hat centred by its low half", rest, centredLow, false, -1, -1);
    input::JoyState hatUp = rest;
    hatUp.pov[0] = 0;
    add("hat held", hatUp, hatUp, false, -1, -1);
    input::JoyState left = rest;
    left.lX = -600;
    add("axis crossing to the negative side", rest, left, true, 257, 0);
    input::JoyState rz = rest;
    rz.lRz = 512;
    add("axis reaching half of its range", rest, rz, true, 266, 5);
    // Both readings are past the half-way mark of 512, so there is no crossing to report, though
    // the value moved.
    input::JoyState farther = left;
    farther.lX = -1024;
    add("axis already beyond", left, farther, false, -1, -1);
    // Button 5 and the second axis change in the same reading; the result is 258, which is 256 + 1
    // * 2, and not 5.
    input::JoyState both = pressed;
    both.lY = 900;
    add("button with axis: the axis wins", rest, both, true, 258, 1);

    for (const Case& c : cases) {
        BindingDetector::Candidate got = BindingDetector::Detect(c.previous, c.current);
        EXPECT_EQ(got.found, c.found) << c.what;
        // The -1 values in the cases that find nothing are fillers and are not compared.
        if (c.found) {
            EXPECT_EQ(got.binding, c.binding) << c.what;
            EXPECT_EQ(got.axis, c.axis) << c.what;
        }
    }
}

TEST(BindingDetector, FirstReadingSeedsAndFailedReadsRepeatNothing) {
    input::JoyState rest = Resting();
    input::JoyState held = rest;
    // Input already active when the detector starts must not count as a press.
    held.buttons[2] = input::kPressed;
    held.lRx = -1024;  // a trigger resting at its end

    BindingDetector d;
    EXPECT_FALSE(d.Feed(true, held).found) << "the first reading only seeds";
    EXPECT_FALSE(d.Feed(true, held).found);
    input::JoyState press = held;
    press.buttons[7] = input::kPressed;
    BindingDetector::Candidate c = d.Feed(true, press);
    ASSERT_TRUE(c.found);
    EXPECT_EQ(c.binding, 7);
    // The failed reads carry a resting state on purpose. If Feed stored it, the next good reading
    // would show button 7 as newly pressed again.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(d.Feed(false, rest).found) << "a failed read detects nothing";
    }
    EXPECT_FALSE(d.Feed(true, press).found) << "the press was seen already";
}
