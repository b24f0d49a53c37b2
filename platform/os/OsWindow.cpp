// Window and message queue over SDL2.
#include "platform/os/OsWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "platform/os/VirtualKey.h"

namespace os {

namespace {

// Turns SDL2's event queue into the Message values the main loop reads, and remembers where the
// window belongs in its normal state. InitVideo comes first because it starts the queue and
// registers the timer and wake event types; Create, Show and the peek or wait calls follow. With a
// window, events pass through Translate, which also records moves and sizes; without one, only
// quit, wake and other are told apart. The timer callback and WakeMessageLoop just push an event,
// so their effect happens on the thread that reads the queue.
SDL_Window* Sdl(void* w) {
    return static_cast<SDL_Window*>(w);
}

// Letters, digits and function keys are mapped by offset, which relies on both numberings having
// no gaps: SDLK_c is two past SDLK_a, so it becomes kVkA + 2. Left and right modifier keys fold
// into one code. A key without a mapping, such as a number pad digit, gives kVkNone.
int VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return kVkF1 + (key - SDLK_F1);
    }
    if (key >= SDLK_a && key <= SDLK_z) {
        return kVkA + (key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return kVk0 + (key - SDLK_0);
    }
    switch (key) {
        case SDLK_BACKSPACE:
            return kVkBack;
        case SDLK_TAB:
            return kVkTab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return kVkReturn;
        case SDLK_ESCAPE:
            return kVkEscape;
        case SDLK_SPACE:
            return kVkSpace;
        case SDLK_LEFT:
            return kVkLeft;
        case SDLK_RIGHT:
            return kVkRight;
        case SDLK_UP:
            return kVkUp;
        case SDLK_DOWN:
            return kVkDown;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return kVkShift;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return kVkControl;
        case SDLK_LALT:
        case SDLK_RALT:
            return kVkMenu;
        default:
            return kVkNone;
    }
}

// Either side's key sets the one bit, so Ctrl+Shift gives 2 | 4 = 6. Caps Lock and Num Lock are
// dropped because TranslateAccelerator compares modifiers for equality, and a lock state would
// spoil the match.
int ModifiersOf(Uint16 mod) {
    int m = kModNone;
    if (mod & KMOD_ALT)
        m |= kModAlt;
    if (mod & KMOD_CTRL)
        m |= kModCtrl;
    if (mod & KMOD_SHIFT)
        m |= kModShift;
    return m;
}

Uint32 gTimerEvent = static_cast<Uint32>(-1);
// Atomic because WakeMessageLoop may read it on another thread while InitVideo stores it; -1 means
// not registered yet.
std::atomic<Uint32> gWakeEvent{static_cast<Uint32>(-1)};

// The message of an event that no window translates: quit, wake or nothing of interest.
MessageType QueueMessageType(const SDL_Event& ev) {
    if (ev.type == SDL_QUIT)
        return kMsgQuit;
    if (ev.type == gWakeEvent.load(std::memory_order_acquire))
        return kMsgWake;
    return kMsgOther;
}

// SDL calls this on its timer thread, so it leaves the handling to the queue's reader. The id
// travels as the pointer's value, not as an address, and Translate takes it back out of user.code.
// Returning the interval keeps the timer repeating; 0 would end it.
Uint32 TimerCallback(Uint32 interval, void* param) {
    SDL_Event ev = {};
    ev.type = gTimerEvent;
    ev.user.code = static_cast<Sint32>(reinterpret_cast<uintptr_t>(param));
    SDL_PushEvent(&ev);
    return interval;
}

}  // namespace

bool OsWindow::InitVideo() {
    // Events and timers first: the message loop runs (and hears a quit request) even when no
    // display can be opened.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    if (SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        return false;
    }
    if (gTimerEvent == static_cast<Uint32>(-1)) {
        gTimerEvent = SDL_RegisterEvents(1);
        gWakeEvent.store(SDL_RegisterEvents(1), std::memory_order_release);
    }
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void OsWindow::ShutdownVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
}

bool OsWindow::ScreenSize(int& width, int& height) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(0, &r) != 0) {
        width = height = 0;
        return false;
    }
    width = r.w;
    height = r.h;
    return true;
}

bool OsWindow::OnAnyScreen(int x, int y, int width, int height) {
    // Wide sums: a stored corner can be any number.
    int64_t left = x, top = y, right = left + width, bottom = top + height;
    int screens = SDL_GetNumVideoDisplays();
    for (int i = 0; i < screens; ++i) {
        SDL_Rect screen;
        if (SDL_GetDisplayBounds(i, &screen) != 0)
            continue;
        // The overlap on an axis is the nearer far edge less the farther near edge, negative when
        // the two do not meet. A window 640 wide at x = 1900 on a 1920-wide screen at 0 shows
        // min(2540, 1920) - max(1900, 0) = 20 pixels, too few for kMinVisible. Each screen is
        // judged alone; overlaps are not added up.
        int64_t visibleW = std::min<int64_t>(right, screen.x + screen.w) - std::max<int64_t>(left, screen.x);
        int64_t visibleH = std::min<int64_t>(bottom, screen.y + screen.h) - std::max<int64_t>(top, screen.y);
        if (visibleW >= kMinVisible && visibleH >= kMinVisible)
            return true;
    }
    return false;
}

OsWindow::OsWindow() : window_(nullptr), timerHandle_(0), timerId_(0), normal_{0, 0, 0, 0} {}

OsWindow::~OsWindow() {
    StopTimer();
    if (window_) {
        SDL_DestroyWindow(Sdl(window_));
    }
}

bool OsWindow::Create(const std::string& titleUtf8, int x, int y, int clientWidth, int clientHeight) {
    // The frame is unknown until the window manager has decorated the window; place the
    // client area first, then correct by the frame once it is known.
    window_ = SDL_CreateWindow(titleUtf8.c_str(), x, y, clientWidth, clientHeight,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL);
    if (!window_) {
        return false;
    }
    // Kept as the outer corner although SDL has just put the client area there; Show applies it
    // again through SetPlacement.
    normal_ = {x, y, clientWidth, clientHeight};
    return true;
}

void OsWindow::SetIcon(const IconImage* icon) {
    if (!window_ || !icon) {
        return;
    }
    // The surface borrows the icon's pixels, with rows of width * 4 bytes. SDL_SetWindowIcon makes
    // its own copy, so the surface can be freed straight after.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon->argb), icon->width, icon->height, 32,
                                           icon->width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (s) {
        SDL_SetWindowIcon(Sdl(window_), s);
        SDL_FreeSurface(s);
    }
}

void OsWindow::Show() {
    if (!window_) {
        return;
    }
    // Shown first, placed second: SetPlacement needs the frame's thickness, which cannot be
    // measured before the window is decorated.
    WindowPlacement wanted = NormalPlacement();
    SDL_ShowWindow(Sdl(window_));
    SetPlacement(wanted.x, wanted.y, wanted.clientWidth, wanted.clientHeight);
}

void OsWindow::Focus() {
    if (window_) {
        SDL_RaiseWindow(Sdl(window_));
    }
}

void OsWindow::FrameExtents(int& left, int& top, int& right, int& bottom) const {
    left = top = right = bottom = 0;
    // SDL reports the borders in the order top, left, bottom, right, unlike this method's
    // parameters.
    if (window_ && SDL_GetWindowBordersSize(Sdl(window_), &top, &left, &bottom, &right) != 0) {
        left = top = right = bottom = 0;
    }
}

void OsWindow::SetPlacement(int x, int y, int clientWidth, int clientHeight) {
    if (!window_) {
        return;
    }
    int l, t, r, b;
    FrameExtents(l, t, r, b);
    SDL_SetWindowSize(Sdl(window_), clientWidth, clientHeight);
    // SDL positions the client area, callers give the outer corner. With a 4-pixel left edge and a
    // 30-pixel title bar, an outer corner of (100, 100) puts the client area at (104, 130).
    // RememberPlacement subtracts the same amounts.
    SDL_SetWindowPosition(Sdl(window_), x + l, y + t);
    // Taken after the SDL calls, so a thread in NormalPlacement never waits on the window system,
    // yet reads four numbers that belong together.
    std::lock_guard<std::mutex> hold(placementLock_);
    normal_ = {x, y, clientWidth, clientHeight};
}

bool OsWindow::IsMinimized() const {
    return window_ && (SDL_GetWindowFlags(Sdl(window_)) & SDL_WINDOW_MINIMIZED) != 0;
}

WindowPlacement OsWindow::NormalPlacement() const {
    std::lock_guard<std::mutex> hold(placementLock_);
    return normal_;
}

void OsWindow::RememberPlacement() {
    Uint32 flags = SDL_GetWindowFlags(Sdl(window_));
    // In these states the reported geometry is not the one to come back to, so the last good
    // placement stays. The caller must make sure that window_ exists, as Translate does.
    if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN)) {
        return;
    }
    int x, y, w, h, l, t, r, b;
    SDL_GetWindowPosition(Sdl(window_), &x, &y);
    SDL_GetWindowSize(Sdl(window_), &w, &h);
    if (w <= 0 || h <= 0) {
        return;
    }
    FrameExtents(l, t, r, b);
    std::lock_guard<std::mutex> hold(placementLock_);
    normal_ = {x - l, y - t, w, h};
}

bool OsWindow::StartTimer(uint32_t id, uint32_t periodMs) {
    // One timer per window: a new one replaces the old. Events the old timer has already pushed
    // stay queued, so a kMsgTimer with the previous id can still arrive.
    StopTimer();
    timerId_ = id;
    timerHandle_ = SDL_AddTimer(periodMs, TimerCallback, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
    return timerHandle_ != 0;
}

void OsWindow::StopTimer() {
    if (timerHandle_) {
        SDL_RemoveTimer(timerHandle_);
        timerHandle_ = 0;
    }
}

bool PeekMessage(OsWindow* window, Message& msg) {
    if (window) {
        return window->PeekMessage(msg);
    }
    SDL_Event ev;
    if (!SDL_WasInit(SDL_INIT_EVENTS) || !SDL_PollEvent(&ev)) {
        return false;
    }
    msg = {QueueMessageType(ev), 0, 0};
    return true;
}

bool WaitMessage(OsWindow* window, Message& msg, int timeoutMs) {
    if (window) {
        return window->WaitMessage(msg, timeoutMs);
    }
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
        // With no queue to wait on, sleeping out the time-out keeps a caller's loop from spinning.
        SDL_Delay(static_cast<Uint32>(timeoutMs));
        return false;
    }
    SDL_Event ev;
    if (!SDL_WaitEventTimeout(&ev, timeoutMs)) {
        return false;
    }
    msg = {QueueMessageType(ev), 0, 0};
    return true;
}

void WakeMessageLoop() {
    Uint32 type = gWakeEvent.load(std::memory_order_acquire);
    if (type == static_cast<Uint32>(-1) || !SDL_WasInit(SDL_INIT_EVENTS)) {
        return;
    }
    SDL_Event ev = {};
    ev.type = type;
    SDL_PushEvent(&ev);
}

bool OsWindow::PeekMessage(Message& msg) {
    SDL_Event ev;
    if (!SDL_PollEvent(&ev)) {
        return false;
    }
    Translate(&ev, msg);
    return true;
}

bool OsWindow::WaitMessage(Message& msg, int timeoutMs) {
    SDL_Event ev;
    if (!SDL_WaitEventTimeout(&ev, timeoutMs)) {
        return false;
    }
    Translate(&ev, msg);
    return true;
}

bool OsWindow::PeekWindowMessage(Message& msg) {
    // SDL_PeepEvents sees just what is already queued, so new events must be pumped in first. The
    // type range below holds SDL_WINDOWEVENT alone, which leaves the other events in their order.
    SDL_PumpEvents();
    SDL_Event ev;
    if (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) < 1) {
        return false;
    }
    Translate(&ev, msg);
    return true;
}

void OsWindow::Translate(const void* sdlEvent, Message& msg) {
    const SDL_Event& ev = *static_cast<const SDL_Event*>(sdlEvent);
    // This default stands for whatever the branches below do not claim, including events of
    // another SDL window. Moves, restores and maximising update the placement but are still
    // reported as kMsgOther.
    msg = {QueueMessageType(ev), 0, 0};
    if (ev.type == gTimerEvent) {
        msg.type = kMsgTimer;
        msg.param = static_cast<uint32_t>(ev.user.code);
    } else if (ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) {
        msg.type = ev.type == SDL_KEYDOWN ? kMsgKeyDown : kMsgKeyUp;
        msg.param = static_cast<uint32_t>(VirtualKeyOf(ev.key.keysym.sym));
        msg.modifiers = ModifiersOf(ev.key.keysym.mod);
    } else if (ev.type == SDL_WINDOWEVENT && window_ && ev.window.windowID == SDL_GetWindowID(Sdl(window_))) {
        switch (ev.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                // A report only: the SDL window exists until the destructor destroys it.
                msg.type = kMsgDestroy;
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                RememberPlacement();
                msg.type = kMsgSize;
                break;
            case SDL_WINDOWEVENT_MOVED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                RememberPlacement();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                msg.type = kMsgSetFocus;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                msg.type = kMsgKillFocus;
                break;
            default:
                break;
        }
    }
}

uint16_t TranslateAccelerator(const AcceleratorTable* table, const Message& msg) {
    // Unmapped keys all arrive as kVkNone, so that value must not match a table entry.
    if (!table || msg.type != kMsgKeyDown || msg.param == kVkNone) {
        return 0;
    }
    for (int i = 0; i < table->count; ++i) {
        const Accelerator& a = table->entries[i];
        // The first match wins, and modifiers must be equal, not merely included: an entry for
        // Ctrl (2) ignores Ctrl+Shift (6).
        if (a.virtualKey == static_cast<int>(msg.param) && a.modifiers == msg.modifiers) {
            return a.command;
        }
    }
    return 0;
}

}  // namespace os
