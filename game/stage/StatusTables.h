// The weapon and boots tables: "Status\Weapon.txt" and "Status\Boots.txt" read from the packs.
// A line is split at TAB and LF; "#n" selects the record the following lines fill, a key is
// followed by its value. Reading ends at a line that starts while the selected record lies
// outside the table, so "#16" ends the weapons and "#8" the boots.
#pragma once

#include "engine/PackFile.h"
#include "stage/PlayerStatus.h"

// Zeroes the weapons and reads Weapon.txt, zeroes the boots and reads Boots.txt (a missing file
// leaves its table zeroed), then reads the records file (LoadGlobal).
void LoadStatusFiles(PlayerStatus* status);

// Fill the table from an open text; the table is not zeroed first.
void ReadWeaponTable(PackFile* file, WeaponStatus* weapons);
void ReadBootsTable(PackFile* file, BootsStatus* boots);
