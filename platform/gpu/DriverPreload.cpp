// The driver's load ahead of the window over Xlib and the GL library's GLX entry points.
#include "platform/gpu/DriverPreload.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <system_error>

#include "platform/os/Thread.h"

namespace gpu {

namespace {

typedef const char* (*QueryExtensionsString)(Display*, int);

}  // namespace

DriverPreload::DriverPreload() : display_(nullptr), library_(nullptr) {}

DriverPreload::~DriverPreload() {
    Finish();
}

bool DriverPreload::Start() {
    if (thread_.joinable())
        return false;
    try {
        thread_ = std::thread([this] {
            os::NameCurrentThread("GLLOAD");
            Load();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void DriverPreload::Load() {
    // The library the window's creation loads; only its GLX query is used here.
    library_ = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!library_)
        return;
    QueryExtensionsString query =
        reinterpret_cast<QueryExtensionsString>(dlsym(library_, "glXQueryExtensionsString"));
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    display_ = display;
    if (query) {
        // The first GLX request on a connection sets up its screens, loading their driver.
        query(display, DefaultScreen(display));
    }
}

void* DriverPreload::TakeConnection() {
    if (thread_.joinable())
        thread_.join();
    void* display = display_;
    display_ = nullptr;
    return display;
}

void DriverPreload::Finish() {
    if (thread_.joinable())
        thread_.join();
    if (display_) {
        XCloseDisplay(static_cast<Display*>(display_));
        display_ = nullptr;
    }
    if (library_) {
        dlclose(library_);
        library_ = nullptr;
    }
}

}  // namespace gpu
