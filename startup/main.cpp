// The settings program's entry.
#include <wx/app.h>

#include <cstdlib>

#include "StartupApp.h"

int main(int argc, char** argv) {
    // An X11 client also on a Wayland desktop, so the game and the rename program, which close
    // this window by its title through X11, can reach it.
    setenv("GDK_BACKEND", "x11", 1);
    wxApp::SetInstance(new CStartupApp());
    return wxEntry(argc, argv);
}
