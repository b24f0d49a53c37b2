// The worker-thread table, the shutdown wait and the pause handshake with a real game thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "AppFixture.h"
#include "engine/App.h"
#include "engine/BasePhase.h"
#include "engine/Config.h"
#include "engine/Window.h"
#include "platform/os/FileSystem.h"
#include "platform/os/OsWindow.h"
#include "platform/os/Thread.h"

namespace {

// Exercises the worker-thread table, shutdown, the message loop, the pause handshake and the
// window commands, using real threads. The worker functions end at once, sleep 200 ms or wait for
// gRelease, which lets a test decide when slots can be reaped. StartThread fills the table and
// raises a counter; ReapThreads clears ended slots and lowers it. Tests that lend the app a local
// config or phase take the pointer back before returning.
std::atomic<int> gRelease{0};

uint32_t WaitForRelease(void*) {
    while (!gRelease) os::SleepMs(1);
    return 0;
}

uint32_t EndAtOnce(void*) {
    return 0;
}

uint32_t Sleep200(void*) {
    os::SleepMs(200);
    return 0;
}

class AppTest : public AppFixture {
protected:
    void SetUp() override {
        gRelease = 0;
        AppFixture::SetUp();
    }
    void TearDown() override {
        // Raised before the base teardown, because a worker still in WaitForRelease would not end
        // without it, and shutdown waits for running workers.
        gRelease = 1;
        AppFixture::TearDown();
    }
    int Occurrences(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
};

// A phase that counts its ticks and marks the time it spends inside one.
class CountingPhase : public BasePhase {
public:
    CountingPhase() : updates(0), inTick(false) {
        state = 0;
        counter = 0;
    }
    void Init() override {}
    void Update() override {
        inTick = true;
        // Spinning for 300 microseconds makes a tick long enough for another thread to catch
        // inTick set.
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
        while (std::chrono::steady_clock::now() < until) {
        }
        ++updates;
        inTick = false;
    }
    void Draw() override {}
    std::atomic<int> updates;
    std::atomic<bool> inTick;
};

}  // namespace

TEST_F(AppTest, AClockResetIsClearedOnlyWhenTheScheduleTookTheOneItSaw) {
    // The second row protects a late request: seen 0 with now 1 means that another thread asked
    // after the read, so the 1 must survive for the next pass. A reset that is still pending stays
    // as well.
    struct Case {
        const char* what;
        int32_t seen, now;
        bool pending;
        int32_t after;
    } cases[] = {
        {"taken", 1, 1, false, 0},
        {"set by another thread after the read", 0, 1, false, 1},
        {"not taken (frozen)", 1, 1, true, 1},
        {"nothing asked", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        app_->resetClock = c.now;
        app_->ClearSeenClockReset(c.seen, c.pending);
        EXPECT_EQ(app_->resetClock, c.after) << c.what;
    }
}

TEST_F(AppTest, ThreadTableFillsInOrderAndRefusesWhenFull) {
    std::atomic<int32_t> counter{0};
    // The workers block on gRelease, so no slot can come free while the table fills; StartThread
    // returns 0 until then and 1 once it is full.
    for (int i = 0; i < kThreadSlots; ++i) {
        ASSERT_EQ(app_->StartThread(&counter, WaitForRelease, nullptr, "W"), 0) << i;
    }
    EXPECT_EQ(counter, kThreadSlots);
    EXPECT_EQ(app_->StartThread(&counter, WaitForRelease, nullptr, "X"), 1);
    EXPECT_EQ(counter, kThreadSlots);  // a refused start leaves the counter
    gRelease = 1;
    // Ended threads are not counted down until the reaper visits them.
    while (true) {
        bool anyActive = false;
        for (const ThreadSlot& s : app_->threads) anyActive = anyActive || (s.handle && s.handle->IsActive());
        if (!anyActive)
            break;
        os::SleepMs(1);
    }
    EXPECT_EQ(counter, kThreadSlots);
    // Ending is not enough to lower the counter: code that waits on one depends on this call being
    // made.
    app_->ReapThreads();
    EXPECT_EQ(counter, 0);
    for (const ThreadSlot& s : app_->threads) {
        EXPECT_EQ(s.handle, nullptr);
        EXPECT_EQ(s.counter, nullptr);
    }
    EXPECT_STREQ(app_->threads[0].name, "W");  // the name stays
}

TEST_F(AppTest, LongNamesAreCutAndTheFirstFreeSlotIsReused) {
    std::string longName(100, 'n');
    ASSERT_EQ(app_->StartThread(nullptr, WaitForRelease, nullptr, longName.c_str()), 0);
    // Slot 0 stays busy with a blocked worker while this one ends and is reaped, so "C" must land
    // in slot 1 and not in slot 2.
    ASSERT_EQ(app_->StartThread(nullptr, EndAtOnce, nullptr, "B"), 0);
    EXPECT_EQ(strlen(app_->threads[0].name), 47u);
    while (app_->threads[1].handle->IsActive()) os::SleepMs(1);
    app_->ReapThreads();
    ASSERT_EQ(app_->StartThread(nullptr, WaitForRelease, nullptr, "C"), 0);
    EXPECT_STREQ(app_->threads[1].name, "C");
}

TEST_F(AppTest, CountersNeverLeakWhenThreadsEndAtOnce) {
    std::atomic<int32_t> counter{0};
    std::atomic<bool> stop{false};
    // Reaping runs without pause while 5000 workers start and end at once, so a worker may be over
    // before its start call returns. Counter and slot must already agree by then, or the count
    // would not come back to 0. A non-zero StartThread result is simply retried until a slot is
    // free.
    std::thread reaper([&] {
        while (!stop) app_->ReapThreads();
    });
    for (int i = 0; i < 5000; ++i) {
        while (app_->StartThread(&counter, EndAtOnce, nullptr, "Q") != 0) os::YieldThread();
    }
    // The deadline turns a leaked count into a failed check instead of an endless wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (counter != 0 && std::chrono::steady_clock::now() < deadline) os::SleepMs(1);
    stop = true;
    reaper.join();
    EXPECT_EQ(counter, 0);
}

TEST_F(AppTest, ShutdownWaitsForLoadersOnceAndLowersTheirCounters) {
    std::atomic<int32_t> counter{0};
    ASSERT_EQ(app_->StartThread(&counter, Sleep200, nullptr, "ML0_0_0"), 0);
    ASSERT_EQ(app_->StartThread(&counter, Sleep200, nullptr, "ML1_0_0"), 0);
    // The delete blocks until both sleeping workers have ended; two of them still give just one
    // pair of wait lines. The pointer is then cleared so that teardown does not delete the app
    // twice.
    delete app_;
    app_ = nullptr;
    std::string log = Log();
    EXPECT_EQ(Occurrences(log, "スレッド終了を待っています．．．\r\n"), 1);
    EXPECT_EQ(Occurrences(log, "スレッドが正常に終了されました．\r\n"), 1);
    EXPECT_LT(log.find("スレッド終了を待っています"), log.find("スレッドが正常に終了されました"));
    EXPECT_EQ(log.substr(log.size() - strlen("アプリケーションが正常に終了しました．\r\n")),
              "アプリケーションが正常に終了しました．\r\n");
    // Whoever deletes a stage later waits on these counters: they must be back at 0.
    EXPECT_EQ(counter, 0);
}

TEST_F(AppTest, AnEndingWorkerWakesTheMessageLoopToReapIt) {
    // The queue runs without a display too; only a wake-up can end this wait in time.
    os::OsWindow::InitVideo();
    // One minute is longer than the watcher's 20 seconds, so the loop's own timeout cannot be
    // mistaken for a wake-up.
    app_->messageWaitMs = 60000;
    app_->running = 1;
    std::atomic<int32_t> counter{0};
    ASSERT_EQ(app_->StartThread(&counter, Sleep200, nullptr, "ML0_0_0"), 0);
    std::atomic<bool> reaped{false};
    std::thread watcher([&] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (counter != 0 && std::chrono::steady_clock::now() < deadline) os::SleepMs(1);
        reaped = counter == 0;
        // This must come before the wake-up: a loop woken first could still see 1 and go back to
        // sleep for up to a minute.
        app_->running = 0;
        os::WakeMessageLoop();
    });
    EXPECT_EQ(app_->RunMessageLoop(), 0);
    watcher.join();
    EXPECT_TRUE(reaped) << "the loop slept past the worker's end without reaping it";
    EXPECT_EQ(app_->threads[0].handle, nullptr);
}

TEST_F(AppTest, NoWaitLinesWhenNoThreadRuns) {
    delete app_;
    app_ = nullptr;
    // Both wait lines contain this word, so one search rules out either.
    EXPECT_EQ(Log().find("スレッド"), std::string::npos);
}

TEST_F(AppTest, PauseHandshakeStopsTicksUntilReleased) {
    Config config(temp_.File("QM.ini"));
    // The game thread uses this local object and the config, so the end of the test stops the
    // thread and waits for it before the pointers are cleared.
    CountingPhase phase;
    app_->config = &config;
    app_->currentPhase = &phase;
    app_->running = 1;
    ASSERT_EQ(app_->StartThread(nullptr, &App::MainLoop, nullptr, "MAIN"), 0);
    while (phase.updates < 3) os::SleepMs(1);
    for (int round = 0; round < 50; ++round) {
        // As the window procedure does it: a stale acknowledgement is cleared first.
        app_->pauseAck = 0;
        // An old 1 in pauseAck would end the wait below at once, while a tick might still be
        // running.
        app_->pauseRequest = 1;
        while (app_->pauseAck == 0) os::YieldThread();
        ASSERT_FALSE(phase.inTick) << "a tick overlaps the reset in round " << round;
        int before = phase.updates;
        if (round == 0) {
            os::SleepMs(100);
            EXPECT_EQ(phase.updates, before);
        }
        app_->pauseRequest = 0;
    }
    int resumed = phase.updates;
    while (phase.updates < resumed + 3) os::SleepMs(1);
    app_->running = 0;
    while (app_->threads[0].handle->IsActive()) os::SleepMs(1);
    app_->ReapThreads();
    app_->currentPhase = nullptr;
    app_->config = nullptr;
}

TEST_F(AppTest, ResizeAfterTheGameThreadEndedDoesNotHang) {
    Config config(temp_.File("QM.ini"));
    Window window;
    app_->config = &config;
    app_->initialized = 1;
    app_->running = 0;
    std::atomic<bool> done{false};
    // The message is handled on a separate thread, so a wait for an acknowledgement that no game
    // thread can give shows as a failed check after 5 seconds.
    std::thread t([&] {
        window.WndProc(os::Message{os::kMsgSize, 0, 0});
        done = true;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < deadline) os::SleepMs(1);
    EXPECT_TRUE(done);
    if (!done)
        app_->pauseAck = 1;  // let the thread end so the test can finish
    t.join();
    app_->config = nullptr;
}

TEST_F(AppTest, DebugAcceleratorsNeedDebugMode) {
    Config config(temp_.File("QM.ini"));
    Window window;
    app_->config = &config;
    // debugView steps through 0, 1, 2 and back to 0 on the third press, freeze toggles, and
    // frameRateMode is back at 0 after three presses. The unknown command 12345 changes none of
    // them.
    struct Case {
        int debugMode;
        uint16_t command;
        int presses;
        int debugView, freeze, frameRateMode;
    } cases[] = {
        {0, kCmdDebugView, 1, 0, 0, 0}, {1, kCmdDebugView, 1, 1, 0, 0}, {1, kCmdDebugView, 2, 2, 0, 0},
        {1, kCmdDebugView, 3, 0, 0, 0}, {1, kCmdFreeze, 1, 0, 1, 0},    {1, kCmdFreeze, 2, 0, 0, 0},
        {0, kCmdFreeze, 1, 0, 0, 0},    {1, kCmdFrameRate, 1, 0, 0, 1}, {1, kCmdFrameRate, 3, 0, 0, 0},
        {0, kCmdFrameRate, 1, 0, 0, 0}, {1, kCmdNothing, 1, 0, 0, 0},   {1, kCmdHandledNothing, 1, 0, 0, 0},
        {1, 12345, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        app_->debugMode = c.debugMode;
        app_->debugView = 0;
        app_->freeze = 0;
        app_->frameRateMode = 0;
        for (int i = 0; i < c.presses; ++i) window.OnCommand(c.command);
        EXPECT_EQ(app_->debugView, c.debugView) << c.command << " x" << c.presses;
        EXPECT_EQ(app_->freeze, c.freeze) << c.command << " x" << c.presses;
        EXPECT_EQ(app_->frameRateMode, c.frameRateMode) << c.command << " x" << c.presses;
    }
    // Outside debug mode a screenshot command does nothing at all, not even a clock reset.
    app_->debugMode = 0;
    app_->resetClock = 0;
    window.OnCommand(kCmdScreenshotPng);
    EXPECT_EQ(app_->resetClock, 0);
    app_->debugMode = 1;
    window.OnCommand(kCmdScreenshotPng);
    EXPECT_EQ(app_->resetClock, 1);
    app_->config = nullptr;
}

TEST_F(AppTest, UnsetPositionCentresTheWindow) {
    Config config(temp_.File("QM.ini"));
    app_->config = &config;
    // INT32_MIN marks an unset coordinate, and one is enough to centre both: (1280 - 1024) / 2 =
    // 128 and (1024 - 576) / 2 = 224. A value of -10 is a real position and is kept.
    struct Case {
        int32_t x, y;
        int wantX, wantY;
    } cases[] = {
        {INT32_MIN, INT32_MIN, 128, 224},
        {INT32_MIN, 40, 128, 224},
        {40, INT32_MIN, 128, 224},
        {40, 50, 40, 50},
        {-10, 0, -10, 0},
    };
    for (const Case& c : cases) {
        config.WindowX = c.x;
        config.WindowY = c.y;
        int x, y;
        Window::PlaceFromConfig(1280, 1024, 1024, 576, x, y);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
    }
    int x, y;
    // WindowY still holds 0 from the last row, yet y becomes (577 - 575) / 2 = 1, because an unset
    // x centres both axes.
    config.WindowX = INT32_MIN;
    Window::PlaceFromConfig(1025, 577, 1024, 575, x, y);  // divisions round toward zero
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);
    app_->config = nullptr;
}

TEST(WindowScreenshot, NameHoldsDateTimeAndTenths) {
    std::string png = Window::ScreenshotName("/cap", false);
    std::string jpg = Window::ScreenshotName("/cap", true);
    // "/cap/yyyymmdd_hhmmsstt.png"
    ASSERT_EQ(png.size(), std::string("/cap/20261215_19393105.png").size());
    EXPECT_EQ(png.substr(0, 5), "/cap/");
    // Five characters of folder and eight of date put the underscore at index 13.
    EXPECT_EQ(png[13], '_');
    EXPECT_EQ(png.substr(png.size() - 4), ".png");
    EXPECT_EQ(jpg.substr(jpg.size() - 4), ".jpg");
}
