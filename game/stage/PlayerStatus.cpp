// The heroine's status record, the new-game defaults and the level rules.
#include "stage/PlayerStatus.h"

#include <cmath>
#include <cstring>

namespace {

struct HeroineDefaults {
    const char* givenName;
    const char* familyName;
    int32_t maxLife;
    int32_t bootsIndex;
    uint32_t bootsOwned;
    int32_t weaponIndex;
    uint32_t weaponsOwned;
};

// The index must name an owned bit: 0x11 owns boots 0 and 4, with 4 worn; 0x20 owns weapon 5
// alone.
const HeroineDefaults kHeroineDefaults[kHeroines] = {
    {"SERKA", "DRESKO", 100, 1, 0x3, 1, 0x2},
    {"YSA", "TALVEN", 70, 4, 0x11, 5, 0x20},
};

const int32_t kStartMaxEther = 100;
const int32_t kStartDrinks = 2;
const int32_t kStartChapter = 1;
const int32_t kStartDifficulty = 1;  // NORMAL

// strncpy adds no terminator when the text fills the field, so the last byte is set by hand.
void CopyName(char* field, const char* text) {
    strncpy(field, text, kStatusNameSize - 1);
    field[kStatusNameSize - 1] = 0;
}

// Leaves the current life and ether alone; only their maximums are set here.
void ApplyHeroineDefaults(const HeroineDefaults& d, PlayerStatus* s) {
    CopyName(s->givenName, d.givenName);
    CopyName(s->familyName, d.familyName);
    s->level = 1;
    s->exp = 0;
    s->prevExp = 0;
    // Reads the level, so it must follow the assignment above; level 1 gives 10.
    s->nextExp = NextExp(s);
    s->maxLife = d.maxLife;
    s->maxEther = kStartMaxEther;
    s->bootsIndex = d.bootsIndex;
    s->bootsOwned = d.bootsOwned;
    s->weaponIndex = d.weaponIndex;
    s->weaponsOwned = d.weaponsOwned;
    // Needs both indexes in place, since it derives the worn and carried pointers from them.
    s->PointAtEquipment();
    s->drinks = kStartDrinks;
    s->drinksEx = 0;
    s->etherRefills = 0;
    s->etherMaxItems = 0;
    s->drinksKnown = 1;
    s->drinksExKnown = 0;
    s->etherRefillsKnown = 0;
    s->heroine = 0;
}

// Taking the array by reference keeps its full size; as a pointer, sizeof would clear only a few
// bytes.
template <typename T>
void Clear(T& array) {
    memset(&array, 0, sizeof array);
}

// Resets what belongs to one run. The clear flags, bonus bits, seen events and best scores and
// times are not touched, so they carry over.
void ResetRun(PlayerStatus* s) {
    s->chapter = kStartChapter;
    s->difficulty = kStartDifficulty;
    Clear(s->flags);
    Clear(s->playTime);
    Clear(s->kills);
    Clear(s->expKills);
    Clear(s->lightShots);
    Clear(s->heavyShots);
    Clear(s->meleeHits);
    Clear(s->damageDealt);
    Clear(s->damageTaken);
    Clear(s->continues);
    Clear(s->etherUsed);
    Clear(s->itemsUsed);
    Clear(s->quickCount);
    Clear(s->jumpCount);
    Clear(s->boostCount);
    Clear(s->firstBootsFrames);
    Clear(s->playFrames);
    Clear(s->itemsFound);
    Clear(s->itemsTotal);
    s->score = 0;
    Clear(s->reserved);
    s->continuePoint = 0;
    s->ReleaseSavedMap();
    s->savedGauge = 0;
}

}  // namespace

PlayerStatus::PlayerStatus() {}

PlayerStatus::~PlayerStatus() {
    ReleaseSavedMap();
}

// Nulling the pointer makes repeated calls harmless; both ResetRun and the destructor come through
// here.
void PlayerStatus::ReleaseSavedMap() {
    delete[] savedMap;
    savedMap = nullptr;
    savedMapWidth = 0;
    savedMapDepth = 0;
    savedMapHeight = 0;
}

// The pointers lead into this object's own tables and do not follow later index changes, so call
// this again after changing an index.
void PlayerStatus::PointAtEquipment() {
    bootsWorn = (bootsIndex >= 0 && bootsIndex < kBootsRecords) ? &boots[bootsIndex] : nullptr;
    weaponCarried = (weaponIndex >= 0 && weaponIndex < kWeaponRecords) ? &weapons[weaponIndex] : nullptr;
}

// A number outside the table keeps the character's present values but still resets the run.
void InitCharacter(int32_t heroine, PlayerStatus* status) {
    if (heroine >= 0 && heroine < kHeroines) {
        ApplyHeroineDefaults(kHeroineDefaults[heroine], status);
    }
    ResetRun(status);
}

int32_t NextExp(const PlayerStatus* status) {
    if (status->level >= kMaxLevel) {
        return -1;
    }
    // A level below 1 never comes from the game; it must not reach pow as a negative base.
    double level = status->level > 0 ? status->level : 0;
    return static_cast<int32_t>(std::pow(level, 1.5) * 10.0);
}

// EXP is a running total and is not spent. From level 1 with 30 EXP, the thresholds 10 and 28 are
// passed and 51 is not, so the level ends at 3.
int32_t AddLevels(PlayerStatus* status) {
    int32_t gained = 0;
    // The second test ends the loop at the top level, where the -1 threshold would otherwise be
    // reached by any total.
    while (status->exp >= status->nextExp && status->nextExp >= 0) {
        status->level += 1;
        status->prevExp = status->nextExp;
        status->nextExp = NextExp(status);
        status->maxLife += status->heroine == 1 ? 4 : 5;
        // One extra point on reaching levels 2, 5, 8 and so on: with 5 per level, a maximum of 100
        // becomes 106 at level 2 and 111 at level 3.
        if (status->level % 3 == 2) {
            status->maxLife += 1;
        }
        gained = 1;
    }
    return gained;
}
