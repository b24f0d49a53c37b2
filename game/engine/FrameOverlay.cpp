// The game thread's overlay text.
#include "engine/FrameOverlay.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Turns one frame's state into positioned text lines and draws nothing itself. View 1 gives the
// full debug page; view 2, or view 0 with the frame-rate setting on, gives the counter alone;
// otherwise the list is empty. Positions are offsets from the render size, so the text keeps to
// its edges at any resolution.
const int kFpsRight = 180;
const int kDebugRight = 260;
const int kTopRow = 16;
const int kTimesRow = 80;
const int kAxisRows = 192;
const int kThreadRows = 128;
const int kThreadColumns = 4;
const int kThreadColumnWidth = 160;
const int kThreadRowHeight = 32;
const double kMaxShownFps = 999.99;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Text beyond 255 characters is cut off.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

double AxisUnits(int value) {
    // An input of 1024 shows as 1.0, and -512 as -0.5.
    return static_cast<float>(value / 1024.0);
}

}  // namespace

std::vector<OverlayLine> ComposeOverlay(const OverlayState& s) {
    std::vector<OverlayLine> lines;
    int rw = s.renderWidth, rh = s.renderHeight;
    if (s.debugView == 2 || (s.debugView == 0 && s.viewFps)) {
        int fps = s.framesPerSecond < kOverlayMaxFps ? s.framesPerSecond : kOverlayMaxFps;
        lines.push_back({rw - kFpsRight, kTopRow, Format("FPS:%02d/60", fps)});
        return lines;
    }
    if (s.debugView != 1)
        return lines;
    // Frames under 1 ms show the fixed maximum, which also avoids dividing by zero; 20 ms gives
    // 50.00.
    double maxFps = s.last < 1.0 ? kMaxShownFps : 1000.0 / s.last;
    lines.push_back({rw - kDebugRight, kTopRow, Format("Max FPS:%06.2lf", maxFps)});
    lines.push_back({0, rh - kAxisRows,
                     Format("X pos:%+5.3lf vel:%+5.3lf\nY pos:%+5.3lf vel:%+5.3lf", AxisUnits(s.axis[0]),
                            AxisUnits(s.axisDelta[0]), AxisUnits(s.axis[1]), AxisUnits(s.axisDelta[1]))});
    lines.push_back(
        {rw - kDebugRight, kTimesRow, Format("Proc:%7.3lf[ms]\nDraw:%7.3lf[ms]", s.updateTime, s.drawTime)});
    lines.push_back({0, rh - kThreadRows, "Threads:"});
    for (size_t k = 0; k < s.threadNames.size(); ++k) {
        // Names fill rows of four: index 5 lands in column 1, row 1, at x 320 and y rh - 96.
        int column = static_cast<int>(k % kThreadColumns), row = static_cast<int>(k / kThreadColumns);
        lines.push_back({kThreadColumnWidth + kThreadColumnWidth * column,
                         rh - kThreadRows + kThreadRowHeight * row, s.threadNames[k]});
    }
    return lines;
}
