// The rename program: moves one pending file over the file it replaces, then starts the game or
// the settings program again.
#pragma once

#include <string>

struct ModifySwitch {
    const char* name;
    const char* pending;
    const char* target;
    const char* started;
    bool targetIsProgram;
    bool settingsProgram;
};

class ModifyProgram {
public:
    ModifyProgram();
    virtual ~ModifyProgram();

    // Always 0, as the game ignores it; failures are printed.
    int Run(int argc, char** argv);

    // The switch's row, or null for anything not in the table (compared case-sensitively).
    static const ModifySwitch* FindSwitch(const std::string& name);

private:
    bool PendingFileReady(const ModifySwitch& sw) const;
    bool Replace(const ModifySwitch& sw);
    void StartAfterwards(const ModifySwitch& sw) const;

    std::string folder_;
};
