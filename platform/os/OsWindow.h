// The top-level game window and the main thread's message queue over SDL2.
// SDL events become window messages: a close request is kMsgDestroy (the window's end),
// SDL's quit event without a window close is kMsgQuit, size, focus, key and timer events
// keep their classic meaning.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/os/Resources.h"

namespace os {

enum MessageType {
    kMsgNone,
    kMsgQuit,
    kMsgDestroy,
    kMsgSize,
    kMsgSetFocus,
    kMsgKillFocus,
    kMsgTimer,
    kMsgKeyDown,
    kMsgKeyUp,
    kMsgCommand,
    kMsgOther,
    kMsgWake,  // WakeMessageLoop: something other than the window needs the queue's owner
};

struct Message {
    MessageType type;
    uint32_t param;     // timer id, virtual key, command id
    int32_t modifiers;  // AcceleratorModifier bits for key messages
};

struct WindowRect {
    int left, top, right, bottom;
};

// Placement as the settings store it: outer top-left corner and client size.
struct WindowPlacement {
    int x, y, clientWidth, clientHeight;
};

class OsWindow {
public:
    OsWindow();
    virtual ~OsWindow();

    // Starts the event queue and the video subsystem; false when no display can be opened
    // (the event queue still runs then).
    static bool InitVideo();
    static void ShutdownVideo();
    // Size of the primary screen.
    static bool ScreenSize(int& width, int& height);
    // Whether the rectangle shows at least kMinVisible pixels each way on one of the screens.
    static bool OnAnyScreen(int x, int y, int width, int height);
    static const int kMinVisible = 32;

    // Creates a hidden resizable OpenGL-capable window with the given client size whose outer
    // top-left corner is (x, y); title in UTF-8.
    bool Create(const std::string& titleUtf8, int x, int y, int clientWidth, int clientHeight);
    void SetIcon(const IconImage* icon);
    void Show();
    void Focus();
    // Outer frame thickness on each side (zero without a window manager).
    void FrameExtents(int& left, int& top, int& right, int& bottom) const;
    // Places the outer corner at (x, y) with the given client size.
    void SetPlacement(int x, int y, int clientWidth, int clientHeight);
    // The last placement of the window while it was neither minimised nor of zero size.
    WindowPlacement NormalPlacement() const;
    bool IsMinimized() const;
    void* NativeHandle() const { return window_; }  // SDL_Window*, for the other platform layers

    bool StartTimer(uint32_t id, uint32_t periodMs);
    void StopTimer();

    // Takes one waiting message without blocking; false when none is waiting.
    bool PeekMessage(Message& msg);
    // Takes the next message, waiting for it at most timeoutMs; false when none came.
    bool WaitMessage(Message& msg, int timeoutMs);
    // Takes one waiting message about the window itself (size, focus, placement, close)
    // without blocking; input and quit messages stay queued.
    bool PeekWindowMessage(Message& msg);

private:
    void RememberPlacement();
    void Translate(const void* sdlEvent, Message& msg);

    void* window_;
    int timerHandle_;
    uint32_t timerId_;
    mutable std::mutex placementLock_;
    WindowPlacement normal_;
};

// Takes one waiting message of the main thread's queue, with or without a window.
bool PeekMessage(OsWindow* window, Message& msg);
// Takes the next message, sleeping until one arrives or timeoutMs has passed; false on the
// time-out. The loop that owns the queue wakes for its events without polling.
bool WaitMessage(OsWindow* window, Message& msg, int timeoutMs);

// Wakes the thread waiting in WaitMessage with a kMsgWake message; callable from any thread
// (does nothing before the queue has started).
void WakeMessageLoop();

// The command of the accelerator that matches a key-down message, or 0.
uint16_t TranslateAccelerator(const AcceleratorTable* table, const Message& msg);

}  // namespace os
