// Finding another program's top-level window by its exact title and asking it to close.
#pragma once

#include <string>

namespace os {

// True when a window with this exact title (UTF-8) exists on the X display; false without a display.
bool WindowWithTitleExists(const std::string& utf8Title);
// Sends every window with this exact title the window manager's close request (WM_DELETE_WINDOW);
// true when at least one was found.
bool CloseWindowByTitle(const std::string& utf8Title);

}  // namespace os
