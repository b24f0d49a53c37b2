// Finding another program's top-level window by its exact title and asking it to close.
#include "platform/os/WindowByTitle.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace os {

namespace {

// Deep enough for frames a window manager puts around client windows.
const int kMaxTreeDepth = 4;

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME, converted to UTF-8, when the
// first is missing, empty or of another type.
std::string TitleOf(Display* display, Window window) {
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so up to 4096 bytes of title are fetched.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == utf8 && format == 8) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data)
        XFree(data);
    if (!title.empty())
        return title;
    XTextProperty text;
    if (XGetWMName(display, window, &text) && text.value) {
        char** list = nullptr;
        int n = 0;
        // A positive result counts characters that could not be converted; the list is still
        // usable then, hence >= rather than ==.
        if (Xutf8TextPropertyToTextList(display, &text, &list, &n) >= Success && list && n > 0)
            title = list[0];
        if (list)
            XFreeStringList(list);
        XFree(text.value);
    }
    return title;
}

// Walks depth first from the root at depth 0 down to depth 4, adding each match to found. A match
// doesn't stop the descent, so a frame and the client window inside it can both be listed.
void Collect(Display* display, Window window, const std::string& title, int depth,
             std::vector<Window>& found) {
    if (TitleOf(display, window) == title)
        found.push_back(window);
    if (depth >= kMaxTreeDepth)
        return;
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &n))
        return;
    for (unsigned int i = 0; i < n; ++i) Collect(display, children[i], title, depth + 1, found);
    if (children)
        XFree(children);
}

// Xlib's default handler ends the process on a protocol error, such as a query on a window that
// has just been destroyed. With this one the failing call simply reports failure.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

std::vector<Window> FindAll(Display* display, const std::string& title) {
    std::vector<Window> found;
    Collect(display, DefaultRootWindow(display), title, 0, found);
    return found;
}

}  // namespace

bool WindowWithTitleExists(const std::string& utf8Title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // Windows can vanish while the tree is walked.
    XErrorHandler old = XSetErrorHandler(IgnoreErrors);
    bool found = !FindAll(display, utf8Title).empty();
    // Waits until the server has answered all requests, so that late errors still reach
    // IgnoreErrors before the old handler returns. The handler is shared by the whole process.
    XSync(display, False);
    XSetErrorHandler(old);
    XCloseDisplay(display);
    return found;
}

// A true result means that requests were sent, not that a window has closed; the other program
// decides what to do with them.
bool CloseWindowByTitle(const std::string& utf8Title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XErrorHandler old = XSetErrorHandler(IgnoreErrors);
    std::vector<Window> windows = FindAll(display, utf8Title);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    for (Window w : windows) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window.
        XSendEvent(display, w, False, NoEventMask, &event);
    }
    XSync(display, False);
    XSetErrorHandler(old);
    XCloseDisplay(display);
    return !windows.empty();
}

}  // namespace os
