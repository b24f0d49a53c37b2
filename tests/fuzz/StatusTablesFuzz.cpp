// libFuzzer target: the weapon or boots table (the first byte chooses) from a replaced pack.
#include <cstddef>
#include <cstdint>

#include "FuzzPack.h"
#include "engine/PackFile.h"
#include "stage/PlayerStatus.h"
#include "stage/StatusTables.h"

// The low bit of the first byte picks the table, so 0x03 reads Weapon.txt and 0x02 Boots.txt. The
// remaining bytes are mounted under that name, opened as a packed file and parsed into a
// PlayerStatus on the heap, which is then discarded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool weapons = data[0] & 1;
    const char* name = weapons ? "Status\\Weapon.txt" : "Status\\Boots.txt";
    FuzzPack pack;
    if (!pack.MountFile(name, data + 1, size - 1))
        return 0;
    PackFile* file = OpenPackFile(name);
    if (!file)
        return 0;
    PlayerStatus* status = new PlayerStatus;
    if (weapons)
        ReadWeaponTable(file, status->weapons);
    else
        ReadBootsTable(file, status->boots);
    ClosePackFile(file);
    delete status;
    return 0;
}
