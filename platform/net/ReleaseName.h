// The name of a release folder: the four numbers of a version joined by dots.
#pragma once

#include <string>

namespace net {

// "%d.%d.%d.%d" of the four numbers as read.
std::string ReleaseName(int a, int b, int c, int d);
// Four runs of 1 to 9 decimal digits joined by single dots, nothing else.
bool IsReleaseName(const std::string& text);

}  // namespace net
