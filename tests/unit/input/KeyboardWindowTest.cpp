// The keyboard through real X key events to the game window (needs a display: runs under Xvfb).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "AppFixture.h"
#include "engine/App.h"
#include "engine/Config.h"
#include "engine/Window.h"
#include "engine/input/Input.h"
#include "platform/os/OsWindow.h"
#include "platform/os/Thread.h"

namespace {

const int kSpaceButton = 9;
const int kReturnButton = 1;
const int kWaitMs = 3000;

// Each test drives the real path of a key: xdotool sends it to the X server, Pump takes the
// window's messages off the queue, and Input::Update turns the result into button state. IsDown
// and IsPushed are therefore read only after both steps, in that order.
class KeyboardWindowTest : public AppFixture {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY") || system("command -v xdotool >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "needs a display and xdotool";
        }
        AppFixture::SetUp();
        MakeConfig();
        app_->window = new Window;
        ASSERT_TRUE(app_->window->Create());
        input_ = new Input;
        ASSERT_TRUE(input_->Init(app_->config, app_->window->hwnd->NativeHandle()));
        Pump(200);
    }
    void TearDown() override {
        // input_ was initialised with the config and window handle held by app_, so it goes before
        // the base fixture tears down.
        delete input_;
        AppFixture::TearDown();
    }
    // Runs the main thread's message pump for a while.
    void Pump(int ms) {
        // The inner loop empties the queue, then the thread sleeps 5 ms so that waiting does not
        // spin. The clock is checked between rounds only, so a call can run slightly past ms.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            os::Message msg;
            while (os::PeekMessage(app_->window->hwnd, msg)) {
            }
            os::SleepMs(5);
        }
    }
    // Pumps and ticks until the button is down (or up), within a bound.
    bool TickUntilDown(int n, bool down, bool& pushedSeen) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < end) {
            Pump(10);
            input_->Update();
            // A push lasts one tick and could be over before the state matches, so it is
            // accumulated over the ticks. pushedSeen is only ever raised here; the caller clears
            // it first.
            pushedSeen = pushedSeen || input_->IsPushed(n);
            if (input_->IsDown(n) == down)
                return true;
        }
        return false;
    }
    void Xdotool(const std::string& args) { ASSERT_EQ(system(("xdotool " + args).c_str()), 0) << args; }

    // Null until SetUp gets that far: gtest runs TearDown after a skipped SetUp too, and the
    // delete then does nothing.
    Input* input_ = nullptr;
};

TEST_F(KeyboardWindowTest, KeyPressReachesTheBindingOnce) {
    os::WindowPlacement p = app_->window->hwnd->NormalPlacement();
    // The pointer goes to the middle of the client area because, without a window manager, X by
    // default gives keys to the window under the pointer. With x = 100 and a client width of 640
    // that is 420.
    Xdotool("mousemove " + std::to_string(p.x + p.clientWidth / 2) + " " +
            std::to_string(p.y + p.clientHeight / 2));
    Pump(100);
    Xdotool("keydown space");
    bool pushed = false;
    ASSERT_TRUE(TickUntilDown(kSpaceButton, true, pushed));
    EXPECT_TRUE(pushed);
    // A second tick with no pump in between: no new key event, so only the push may end.
    input_->Update();
    EXPECT_FALSE(input_->IsPushed(kSpaceButton)) << "pushed for one tick only";
    EXPECT_TRUE(input_->IsDown(kSpaceButton));
    Xdotool("keyup space");
    pushed = false;
    EXPECT_TRUE(TickUntilDown(kSpaceButton, false, pushed));
    EXPECT_FALSE(pushed);
}

TEST_F(KeyboardWindowTest, ATapBetweenTwoReadsIsPushedOnceAndAltEnterIsNoConfirm) {
    os::WindowPlacement p = app_->window->hwnd->NormalPlacement();
    Xdotool("mousemove " + std::to_string(p.x + p.clientWidth / 2) + " " +
            std::to_string(p.y + p.clientHeight / 2));
    Pump(100);
    // Takes a reading with the key up, so that the whole tap falls between this Update and the
    // next.
    input_->Update();
    // Down and up both arrive before the next read.
    Xdotool("key --delay 20 space");
    // Only pumps: an Update here would split the tap over two reads.
    Pump(200);
    input_->Update();
    EXPECT_TRUE(input_->IsPushed(kSpaceButton));
    input_->Update();
    EXPECT_FALSE(input_->IsDown(kSpaceButton));

    Xdotool("keydown alt keydown Return");
    bool pushed = false;
    // Checks the held state after each of 20 reads, at least 200 ms in all, so even a single tick
    // with the button down is caught.
    for (int read = 0; read < 20; ++read) {
        Pump(10);
        input_->Update();
        pushed = pushed || input_->IsDown(kReturnButton);
    }
    Xdotool("keyup Return keyup alt");
    Pump(100);
    input_->Update();
    EXPECT_FALSE(pushed) << "the Enter of Alt+Enter";
    EXPECT_FALSE(input_->IsDown(kReturnButton));
}

}  // namespace
