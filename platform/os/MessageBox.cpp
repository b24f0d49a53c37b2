// Message boxes over SDL2.
#include "platform/os/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/TextCodec.h"

namespace os {

// Shows notices and yes/no questions from CP932 text, converted to UTF-8 for SDL. Both functions
// write to stderr first, then ask this test whether a box can appear: it needs a display named in
// the environment and QM_NO_MESSAGEBOX unset, empty or "0". Without a box a notice ends there, and
// a question takes its answer from the environment.
static bool CanShowBox() {
    const char* off = getenv("QM_NO_MESSAGEBOX");
    if (off && off[0] && strcmp(off, "0") != 0) {
        return false;
    }
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (display && display[0]) || (wayland && wayland[0]);
}

void ShowMessageBox(const std::string& text, const std::string& caption, MessageBoxKind kind) {
    std::string utf8Text = Cp932ToUtf8(text);
    std::string utf8Caption = Cp932ToUtf8(caption);
    fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    // Flushed before the box opens, since that call blocks until the user closes it.
    fflush(stderr);
    if (!CanShowBox()) {
        return;
    }
    Uint32 flags = kind == kMessageBoxError     ? SDL_MESSAGEBOX_ERROR
                   : kind == kMessageBoxWarning ? SDL_MESSAGEBOX_WARNING
                                                : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, utf8Caption.c_str(), utf8Text.c_str(), nullptr);
}

bool AskYesNo(const std::string& text, const std::string& caption) {
    std::string utf8Text = Cp932ToUtf8(text);
    std::string utf8Caption = Cp932ToUtf8(caption);
    fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    fflush(stderr);
    if (!CanShowBox()) {
        const char* answer = getenv("QM_MESSAGEBOX_ANSWER");
        // Anything but exactly "yes", or no variable at all, counts as No.
        return answer && strcmp(answer, "yes") == 0;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    SDL_MessageBoxData data = {};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.title = utf8Caption.c_str();
    data.message = utf8Text.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    int pressed = 0;
    // A box that fails to open is also answered No.
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        return false;
    }
    // Only the id of the Yes button counts, so Escape, which picks id 0, means No.
    return pressed == 1;
}

}  // namespace os
