// The rows and the help line each pause tab shows, built from the player's status.
#pragma once

#include <cstdint>

class PlayerStatus;

const int kPauseListRows = 10;  // rows the screen has room for; longer lists scroll
const int kPauseNameSize = 32;
const int32_t kPauseRowNoCount = -1;
const int32_t kPauseRowWorn = -2;

struct PauseRow {
    char name[kPauseNameSize];
    bool enabled;
    int32_t count;  // kPauseRowNoCount, kPauseRowWorn or the number held
};

// Fills at most kPauseListRows rows of the tab, starting at first (set so the cursor's row is
// shown); returns the number filled.
int32_t BuildPauseRows(const PlayerStatus& status, int32_t tab, bool debugMode, int32_t cursor,
                       PauseRow rows[kPauseListRows], int32_t& first);
// The help text of the tab's row under the cursor ("" for none).
const char* PauseHelp(const PlayerStatus& status, int32_t tab, int32_t cursor, bool debugMode);
// Copies name into a row's slot, cut on a character boundary (never inside a two-byte character).
void CopyPauseName(char out[kPauseNameSize], const char* name);
