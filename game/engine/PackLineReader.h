// Line reader over a PackFile for every text format of the game (map descriptions,
// status tables, lists, glyph lists, loop sidecars). It follows PackGets' rules and stops
// as soon as a call makes no progress (a zero byte inside the text), so no reader loops
// for ever on a corrupt file.
#pragma once

#include <string>

#include "engine/PackFile.h"

class PackLineReader {
public:
    explicit PackLineReader(PackFile* file, int capacity = 1024);
    virtual ~PackLineReader();

    // The next line without its line feed; false at the end or when stuck.
    bool Next(std::string& line);
    // The next line as PackGets returns it (line feed kept).
    bool NextRaw(std::string& line);

private:
    PackFile* file_;
    int capacity_;
};
