// Entry of the game program: random seed, debug unlock, pack directories, then the
// application object's run.
#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/DebugUnlock.h"
#include "engine/PackFile.h"
#include "engine/Random.h"
#include "platform/os/MessageBox.h"

static int OpenPack(const char* path, int32_t source, const char* failure) {
    int stream = OpenPackStream(path);
    if (stream < 0 || !ReadPackDirectory(stream, source)) {
        ClosePackStream(stream);
        os::ShowMessageBox(failure, "QUELLMOOR", os::kMessageBoxError);
        return -1;
    }
    return stream;
}

int main(int argc, char** argv) {
    SeedRandom(TimeGetTime());
    bool debug = DebugUnlock::Matches("QMBoot_Debug.dat");
    int pack2 = OpenPack("QM_Pack2.dat", 2, "QM_Pack2.datの読み込みに失敗しました．");
    if (pack2 < 0) {
        return 1;
    }
    int pack1 = OpenPack("QM_Pack.dat", 1, "QM_Pack.datの読み込みに失敗しました．");
    if (pack1 < 0) {
        ClearPackDirectory();
        ClosePackStream(pack2);
        return 1;
    }
    gApp = new App;
    gApp->debugMode = debug ? 1 : 0;
    int32_t result = gApp->Run();
    delete gApp;
    gApp = nullptr;
    ClearPackDirectory();
    ClosePackStream(pack1);
    ClosePackStream(pack2);
    return result == kRunNoWindow ? 1 : 0;
}
