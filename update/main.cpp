// The update program's entry: `update <release folder>`.
#include "UpdateProgram.h"

#ifdef QM_UPDATE_TEST_HOOKS
#include <signal.h>

#include <cstdlib>
#endif

#ifndef QM_RELEASE_PUBLIC_KEY
#error "QM_RELEASE_PUBLIC_KEY (hex) must be set by the build"
#endif

#ifdef QM_UPDATE_TEST_HOOKS
// Only the tests' own copy: dies as a kill -9 would, after the given number of renames.
static long gStopAfter = -1;

static void StopAfterRename(size_t renamed) {
    if (static_cast<long>(renamed) == gStopAfter)
        raise(SIGKILL);
}

static void SetTestHooks(UpdateProgram& program) {
    if (const char* n = getenv("QM_TEST_INSTALL_STOP_AFTER")) {
        gStopAfter = strtol(n, nullptr, 10);
        InstallFolder::afterRename = StopAfterRename;
    }
    if (const char* s = getenv("QM_TEST_STALL_SECONDS"))
        program.SetStallSeconds(strtol(s, nullptr, 10));
}
#endif

int UpdateMain(int argc, char** argv) {
    UpdateProgram program(QM_RELEASE_PUBLIC_KEY);
#ifdef QM_UPDATE_TEST_HOOKS
    SetTestHooks(program);
#endif
    return program.Run(argc, argv);
}

int main(int argc, char** argv) {
    return UpdateMain(argc, argv);
}
