// The rename program: moves one pending file over the file it replaces, then starts the game or
// the settings program again.
#include "ModifyProgram.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os/FileSystem.h"
#include "platform/os/ProgramStart.h"
#include "platform/os/Thread.h"
#include "platform/os/WindowByTitle.h"

namespace {

const int kExitCode = 0;
const int kAttempts = 100;
const unsigned kFirstWaitMs = 1000;
const unsigned kRetryMs = 100;
const unsigned kCloseWaitMs = 100;
const mode_t kProgramMode = 0755;
const char kReadme[] = "readme.txt";
// The settings program's window title, as X11 speaks it (UTF-8).
const char kSettingsTitle[] = u8"QUELLMOOR 環境設定";

const ModifySwitch kSwitches[] = {
    {"/U", "update.ex_", "update", "QM", true, false},
    {"/R", "readme.tx_", "readme.txt", "QM", false, false},
    {"/P", "playguide.pd_", "playguide.pdf", "QM", false, false},
    {"/S", "Startup.ex_", "Startup", "Startup", true, true},
};

void PrintError(const std::string& what) {
    std::printf("Error : %s\n", what.c_str());
    std::fflush(stdout);
}

bool CannotWrite(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

ModifyProgram::ModifyProgram() {}

ModifyProgram::~ModifyProgram() {}

const ModifySwitch* ModifyProgram::FindSwitch(const std::string& name) {
    for (const ModifySwitch& sw : kSwitches)
        if (name == sw.name)
            return &sw;
    return nullptr;
}

bool ModifyProgram::PendingFileReady(const ModifySwitch& sw) const {
    struct stat st;
    std::string pending = folder_ + "/" + sw.pending;
    if (lstat(pending.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        PrintError(std::string(sw.pending) + " is not there; nothing is replaced.");
        return false;
    }
    return true;
}

bool ModifyProgram::Replace(const ModifySwitch& sw) {
    std::string pending = folder_ + "/" + sw.pending;
    std::string target = folder_ + "/" + sw.target;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Linux replaces a running program file without complaint, so the settings program is asked
        // to close first and given the retry time to go, before its file is replaced.
        if (sw.settingsProgram && os::WindowWithTitleExists(kSettingsTitle)) {
            os::CloseWindowByTitle(kSettingsTitle);
            os::SleepMs(kCloseWaitMs);
            os::SleepMs(kRetryMs);
            continue;
        }
        // One rename replaces the target atomically; the target is never deleted first.
        if (os::MoveFileOver(pending, target)) {
            if (sw.targetIsProgram)
                chmod(target.c_str(), kProgramMode);
            return true;
        }
        if (CannotWrite(errno)) {
            PrintError("The game folder " + folder_ + " cannot be written by this user (" +
                       std::strerror(errno) + ").");
            return false;
        }
        os::SleepMs(kRetryMs);
    }
    PrintError(std::string(sw.target) + " cannot be replaced; it is left as it was.");
    return false;
}

void ModifyProgram::StartAfterwards(const ModifySwitch& sw) const {
    std::string program = folder_ + "/" + sw.started;
    if (!os::StartProgram(program))
        PrintError("Cannot start " + program + ".");
    if (sw.settingsProgram)
        os::OpenDocument(folder_ + "/" + kReadme);
}

int ModifyProgram::Run(int argc, char** argv) {
    if (argc != 2)
        return kExitCode;
    const ModifySwitch* sw = FindSwitch(argv[1]);
    if (!sw)
        return kExitCode;
    std::printf("Rename : %s -> %s\n", sw->pending, sw->target);
    std::fflush(stdout);
    os::SleepMs(kFirstWaitMs);
    // The program lives in the game folder; work there whatever folder it was started from.
    folder_ = os::FolderOf(os::ProgramPath());
    if (folder_.empty() || !os::SetWorkingFolder(folder_)) {
        PrintError("The game folder cannot be found.");
        return kExitCode;
    }
    // What the switch starts is started whether or not the file moved (a missing pending file
    // included): the game hands a file it finds still pending over only once, so no loop follows.
    if (PendingFileReady(*sw))
        Replace(*sw);
    StartAfterwards(*sw);
    return kExitCode;
}
