// The update program's entry: `update <release folder>`.
#include "UpdateProgram.h"

#ifndef QM_RELEASE_PUBLIC_KEY
#error "QM_RELEASE_PUBLIC_KEY (hex) must be set by the build"
#endif

int UpdateMain(int argc, char** argv) {
    UpdateProgram program(QM_RELEASE_PUBLIC_KEY);
    return program.Run(argc, argv);
}

int main(int argc, char** argv) {
    return UpdateMain(argc, argv);
}
