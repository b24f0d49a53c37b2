// Entry of the game program: random seed, debug unlock, pack directories, then the
// application object's run.
#include <unistd.h>

#include <cstdio>

#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/DebugUnlock.h"
#include "engine/PackFile.h"
#include "engine/Random.h"
#include "platform/os/FileSystem.h"
#include "platform/os/MessageBox.h"
#include "update/InstallRecord.h"

static int OpenPack(const char* path, int32_t source, const char* failure) {
    int stream = OpenPackStream(path);
    if (stream < 0 || !ReadPackDirectory(stream, source)) {
        ClosePackStream(stream);
        os::ShowMessageBox(failure, "QUELLMOOR", os::kMessageBoxError);
        return -1;
    }
    return stream;
}

// An update install that died half-way is finished or undone before any file of a release is
// read, so the game never runs on two releases at once; when it touched this program's own
// file, the program that is now in place is started instead.
static bool SettleInstall(char** argv) {
    std::string folder = os::FolderOf(os::ProgramPath());
    InstallRecord record(folder);
    std::string message;
    InstallRecord::Outcome outcome = record.Resolve(message);
    if (outcome == InstallRecord::kNoRecord) {
        return true;
    }
    printf("%s\n", message.c_str());
    fflush(stdout);
    if (outcome == InstallRecord::kFailed) {
        os::ShowMessageBox(message, "QUELLMOOR", os::kMessageBoxError);
        return false;
    }
    for (const InstallRecord::Entry& e : record.Entries()) {
        if (e.local == "QM") {
            std::string program = folder + "/QM";
            execv(program.c_str(), argv);
        }
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc < 1 || !SettleInstall(argv)) {
        return 1;
    }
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
