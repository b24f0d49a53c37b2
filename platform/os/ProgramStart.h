// Starting a program and opening a document, as the shell does: no shell, no path search for programs.
#pragma once

#include <string>
#include <vector>

namespace os {

// Starts the program file at an absolute path with no arguments, in its own session, inheriting the
// working folder; false when the path is not absolute, not executable or cannot be started.
bool StartProgram(const std::string& absolutePath);
// Starts a console program (absolute path) with arguments, as StartProgram does; inside
// x-terminal-emulator when one is installed, so the player sees its progress, else with its output
// going to this program's standard output.
bool StartConsoleProgram(const std::string& absolutePath, const std::vector<std::string>& args);
// Opens a document (absolute path) with the desktop's opener, xdg-open.
bool OpenDocument(const std::string& absolutePath);

}  // namespace os
