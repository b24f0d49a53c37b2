// The window's GL contexts over Xlib and GLX (through epoxy) on a connection of their own.
#include "platform/gpu/GlxConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/glx.h>

#include <cstring>

namespace gpu {

namespace {

// Makes, switches and swaps GL contexts for an SDL window over a separate X display connection.
// Open has to succeed first: it stores the connection, the window and the frame-buffer
// configuration that the other calls read. CreateContext builds contexts from that configuration,
// MakeCurrent binds one to the stored window, and Swap then presents that window. The display and
// the configuration are held as untyped pointers and cast back to their X types here.
Display* Dpy(void* d) {
    return static_cast<Display*>(d);
}

int ConfigValue(Display* display, GLXFBConfig config, int attribute) {
    int value = 0;
    glXGetFBConfigAttrib(display, config, attribute, &value);
    return value;
}

// A refused context is an X error, whose default handler would end the program.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

GlxConnection::GlxConnection() : display_(nullptr), window_(0), config_(nullptr) {}

GlxConnection::~GlxConnection() {
    if (display_)
        XCloseDisplay(Dpy(display_));
}

void GlxConnection::CloseConnection(void* connection) {
    if (connection)
        XCloseDisplay(Dpy(connection));
}

bool GlxConnection::Open(void* sdlWindow, bool accelerated, void* connection) {
    // Stored before the first check, so that a handed-over connection is closed by the destructor
    // even when Open fails.
    display_ = connection;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    const char* server = DisplayString(info.info.x11.display);
    // A window id means something only on its own server, so a connection to another one (":1"
    // against ":0", say) is closed and replaced.
    if (display_ && std::strcmp(DisplayString(Dpy(display_)), server) != 0) {
        XCloseDisplay(Dpy(display_));
        display_ = nullptr;
    }
    Display* display = display_ ? Dpy(display_) : XOpenDisplay(server);
    if (!display)
        return false;
    display_ = display;
    window_ = info.info.x11.window;
    if (!epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_ARB_create_context_profile"))
        return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window_, &attributes) || !attributes.visual)
        return false;
    // The configuration of the visual SDL made the window with, double-buffered RGBA.
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, XScreenNumberOfScreen(attributes.screen), &count);
    for (int i = 0; configs && i < count && !config_; ++i) {
        GLXFBConfig c = configs[i];
        // The visuals are compared by id; a context whose configuration does not fit the window's
        // visual could not be made current on it.
        if (static_cast<VisualID>(ConfigValue(display, c, GLX_VISUAL_ID)) !=
                XVisualIDFromVisual(attributes.visual) ||
            !ConfigValue(display, c, GLX_DOUBLEBUFFER) ||
            !(ConfigValue(display, c, GLX_RENDER_TYPE) & GLX_RGBA_BIT) ||
            !(ConfigValue(display, c, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT))
            continue;
        // A slow configuration is only passed over: a later one with the same visual can still be
        // taken, and Open fails when none is left.
        if (accelerated && ConfigValue(display, c, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG)
            continue;
        config_ = c;
    }
    // This frees the array alone; the chosen configuration handle stays valid.
    if (configs)
        XFree(configs);
    return config_ != nullptr;
}

void* GlxConnection::CreateContext(void* share) {
    if (!config_)
        return nullptr;
    const int attributes[] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB,    3,   GLX_CONTEXT_MINOR_VERSION_ARB, 3, GLX_CONTEXT_PROFILE_MASK_ARB,
        GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
    Display* display = Dpy(display_);
    // Errors of earlier requests arrive here, while the previous handler is still in place, and
    // are not swallowed.
    XSync(display, False);
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(IgnoreError);
    GLXContext context = glXCreateContextAttribsARB(display, static_cast<GLXFBConfig>(config_),
                                                    static_cast<GLXContext>(share), True, attributes);
    // X reports errors asynchronously: waiting here makes a refusal arrive before the previous
    // handler returns.
    XSync(display, False);
    XSetErrorHandler(previous);
    return context;
}

void GlxConnection::DeleteContext(void* context) {
    if (context)
        glXDestroyContext(Dpy(display_), static_cast<GLXContext>(context));
}

bool GlxConnection::MakeCurrent(void* context) {
    if (!context)
        return glXMakeCurrent(Dpy(display_), None, nullptr) == True;
    return glXMakeCurrent(Dpy(display_), window_, static_cast<GLXContext>(context)) == True;
}

void GlxConnection::SetSwapInterval(int interval) {
    Display* display = Dpy(display_);
    int screen = DefaultScreen(display);
    // The EXT call names the window, while the MESA one takes just the interval and applies to the
    // current context, so make one current first. With neither extension the interval stays as it
    // was.
    if (epoxy_has_glx_extension(display, screen, "GLX_EXT_swap_control"))
        glXSwapIntervalEXT(display, window_, interval);
    else if (epoxy_has_glx_extension(display, screen, "GLX_MESA_swap_control"))
        glXSwapIntervalMESA(static_cast<unsigned>(interval));
}

void GlxConnection::Swap() {
    glXSwapBuffers(Dpy(display_), window_);
}

}  // namespace gpu
