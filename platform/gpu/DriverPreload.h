// Loading the OpenGL driver ahead of the window. Making the first GL window loads the
// system's driver (for a software renderer, its whole compiler back end), which is most of
// the window's creation time. A thread started early opens a display connection of its own
// and asks it for its GLX extensions, which loads that same driver; the window's own load
// then finds it in memory. The connection, its driver set up, then serves the device's
// contexts (TakeConnection); the library stays loaded until Finish.
#pragma once

#include <thread>

namespace gpu {

class DriverPreload {
public:
    DriverPreload();
    // Finishes first.
    virtual ~DriverPreload();

    // Starts the load on a thread; false when no thread starts (nothing to finish then).
    bool Start();
    // Waits for the thread and closes its connection; at once when none was started.
    void Finish();
    // Waits for the thread and hands its connection (an X Display, its driver set up) to the
    // caller, who closes it; null when it has none. The contexts can use it rather than set
    // the driver up again on a connection of their own.
    void* TakeConnection();

private:
    void Load();

    std::thread thread_;
    void* display_;
    void* library_;
};

}  // namespace gpu
