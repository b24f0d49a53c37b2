// GL contexts of an SDL window over an X display connection of their own. Sharing SDL's
// connection would put every swap's replies and events on the socket the main thread waits
// on, waking it once a frame for nothing; on this connection they reach only the drawing
// threads. Open fails where the window is not an X11 one (the caller keeps SDL's contexts).
#pragma once

namespace gpu {

class GlxConnection {
public:
    GlxConnection();
    // Closes the connection; the contexts must have been deleted.
    virtual ~GlxConnection();

    // Opens the connection and finds the window's frame-buffer configuration; accelerated
    // refuses configurations the driver marks as slow. An open X Display given as connection
    // is used (and closed with this object) when it reaches the window's server.
    bool Open(void* sdlWindow, bool accelerated, void* connection = nullptr);
    // Closes an X Display handed over for Open but not used; null is allowed.
    static void CloseConnection(void* connection);
    // An OpenGL 3.3 core context sharing objects with share (or none); null on failure.
    void* CreateContext(void* share);
    void DeleteContext(void* context);
    // Makes context current on the calling thread over the window; null releases it.
    bool MakeCurrent(void* context);
    void SetSwapInterval(int interval);
    void Swap();

private:
    GlxConnection(const GlxConnection&) = delete;
    GlxConnection& operator=(const GlxConnection&) = delete;

    void* display_;
    unsigned long window_;
    void* config_;
};

}  // namespace gpu
