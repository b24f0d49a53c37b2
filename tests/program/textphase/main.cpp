// QM with the program tests' text phase in place of the title: the game's own start-up,
// frame loop, overlay, screenshots and shutdown around a phase that draws known text.
#include <atomic>
#include <thread>

#include "TextPhase.h"
#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/DebugUnlock.h"
#include "engine/PackFile.h"
#include "engine/Random.h"
#include "platform/os/Thread.h"

namespace {

const int kHandshakeWaitMs = 200;
std::atomic<bool> gRunEnded{false};

// Installs the phase once the game thread runs, while it holds the pause handshake.
void InstallPhase(TextPhase* phase) {
    while (gApp->initialized == 0) {
        if (gRunEnded)
            return;
        os::SleepMs(1);
    }
    // The window procedure runs the same handshake for its start-up resets and may clear the
    // request under us: ask again until this request is answered.
    for (;;) {
        if (gRunEnded || gApp->running == 0)
            return;
        gApp->pauseAck = 0;
        gApp->pauseRequest = 1;
        for (int waited = 0; waited < kHandshakeWaitMs && gApp->pauseAck == 0; ++waited) os::SleepMs(1);
        if (gApp->pauseAck != 0 && gApp->pauseRequest != 0)
            break;
    }
    gApp->currentPhase = phase;
    gApp->resetClock = 1;
    gApp->pauseRequest = 0;
}

}  // namespace

int main() {
    SeedRandom(TimeGetTime());
    bool debug = DebugUnlock::Matches("QMBoot_Debug.dat");
    int pack2 = OpenPackStream("QM_Pack2.dat");
    int pack1 = OpenPackStream("QM_Pack.dat");
    if (pack2 < 0 || pack1 < 0 || !ReadPackDirectory(pack2, 2) || !ReadPackDirectory(pack1, 1))
        return 1;
    TextPhase phase;
    gApp = new App;
    gApp->debugMode = debug ? 1 : 0;
    std::thread installer(InstallPhase, &phase);
    gApp->Run();
    gRunEnded = true;
    installer.join();
    delete gApp;
    gApp = nullptr;
    ClearPackDirectory();
    ClosePackStream(pack1);
    ClosePackStream(pack2);
    return 0;
}
