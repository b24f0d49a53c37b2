// The rename program's entry: `modify /U|/R|/P|/S`.
#include "ModifyProgram.h"

int ModifyMain(int argc, char** argv) {
    ModifyProgram program;
    return program.Run(argc, argv);
}

int main(int argc, char** argv) {
    return ModifyMain(argc, argv);
}
