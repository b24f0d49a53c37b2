// The heroine's status and the run's progress: the status tables, level and EXP, equipment,
// items, chapter, story flags, per-chapter statistics, score, the continue point's snapshot and
// the persistent records. Also the new-game defaults and the level rules.
#pragma once

#include <cstdint>

#include "stage/BootsStatus.h"
#include "stage/WeaponStatus.h"

const int kWeaponRecords = 16;
const int kBootsRecords = 8;
const int kChapterSlots = 16;  // per-chapter arrays, indexed by PlayerStatus::chapter
const int kFlagWords = 32;     // 1,024 story flags
const int kKilledSlots = 256;  // one per agent slot
const int kRecordSlots = 4;
const int kDifficulties = 3;
const int kMaxLevel = 30;
const int kHeroines = 2;

class PlayerStatus {
public:
    PlayerStatus();
    virtual ~PlayerStatus();

    // Frees the explored-map snapshot and clears its size.
    void ReleaseSavedMap();
    // Points bootsWorn and weaponCarried at the records their indexes name (null outside the tables).
    void PointAtEquipment();

    WeaponStatus weapons[kWeaponRecords] = {};
    BootsStatus boots[kBootsRecords] = {};
    char givenName[kStatusNameSize] = {};
    char familyName[kStatusNameSize] = {};
    int32_t level = 0;
    int32_t prevExp = 0;
    int32_t exp = 0;
    int32_t nextExp = 0;
    int32_t maxLife = 0;
    int32_t maxEther = 0;
    int32_t life = 0;
    int32_t ether = 0;
    int32_t bootsIndex = 0;
    BootsStatus* bootsWorn = nullptr;
    uint32_t bootsOwned = 0;
    int32_t weaponIndex = 0;
    WeaponStatus* weaponCarried = nullptr;
    uint32_t weaponsOwned = 0;
    int32_t drinks = 0;
    int32_t drinksEx = 0;
    int32_t etherRefills = 0;
    int32_t etherMaxItems = 0;
    int32_t drinksKnown = 0;
    int32_t drinksExKnown = 0;
    int32_t etherRefillsKnown = 0;
    int32_t chapter = 0;
    int32_t heroine = 0;
    int32_t difficulty = 0;
    uint32_t flags[kFlagWords] = {};
    int32_t reserved[2] = {};
    int32_t continuePoint = 0;
    double playTime[kChapterSlots] = {};
    int32_t kills[kChapterSlots] = {};
    int32_t expKills[kChapterSlots] = {};
    int32_t lightShots[kChapterSlots] = {};
    int32_t heavyShots[kChapterSlots] = {};
    int32_t meleeHits[kChapterSlots] = {};
    int32_t damageDealt[kChapterSlots] = {};
    int32_t damageTaken[kChapterSlots] = {};
    int32_t continues[kChapterSlots] = {};
    int32_t etherUsed[kChapterSlots] = {};
    int32_t itemsUsed[kChapterSlots] = {};
    int32_t quickCount[kChapterSlots] = {};
    int32_t jumpCount[kChapterSlots] = {};
    int32_t boostCount[kChapterSlots] = {};
    int32_t firstBootsFrames[kChapterSlots] = {};
    int32_t playFrames[kChapterSlots] = {};
    int32_t itemsFound[kChapterSlots] = {};
    int32_t itemsTotal[kChapterSlots] = {};
    int64_t score = 0;
    int32_t savedMapWidth = 0;
    int32_t savedMapDepth = 0;
    int32_t savedMapHeight = 0;
    uint8_t* savedMap = nullptr;  // owned; savedMapWidth x savedMapDepth x savedMapHeight bytes
    int32_t savedGauge = 0;
    int32_t area = 0;
    int32_t lastArea = 0;
    uint8_t killed[kKilledSlots] = {};
    uint32_t clearFlags = 0;
    uint32_t bonusBits[2] = {};
    uint32_t seenEvents[2] = {};
    int64_t bestScore[kRecordSlots][kDifficulties] = {};
    double bestTime[kRecordSlots][kDifficulties] = {};

private:
    PlayerStatus(const PlayerStatus&) = delete;
    PlayerStatus& operator=(const PlayerStatus&) = delete;
};

// New-game defaults for heroine 0 or 1 (the heroine field itself is left at 0 for both).
void InitCharacter(int32_t heroine, PlayerStatus* status);
// EXP needed for the next level: the integer part of level^1.5 x 10, -1 from level 30 on.
int32_t NextExp(const PlayerStatus* status);
// Raises the level while the EXP reaches the next threshold; 1 when a level was gained.
int32_t AddLevels(PlayerStatus* status);
