// The stage-clear tally: clear music, the result lines with their points, one revealed every
// 32 frames, the earned bonuses kept in the records file, and the hand-back to the title.
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/input/Input.h"
#include "engine/sound/COggDecoder.h"
#include "engine/sound/Sound.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/ResultBonus.h"
#include "stage/SaveFiles.h"

namespace {

// Used both for the wait before the lines are built and for the gap between two lines.
const int32_t kRevealFrames = 32;
const int32_t kLeaveFrames = 31;
const int32_t kClearMusicChapters = 5;
const int32_t kSeCursorMoveSound = 0;
const int32_t kSeCursorOKSound = 1;

// A per-chapter value of the run, 0 for a chapter outside the arrays.
template <typename T>
T PerChapter(const T (&values)[kChapterSlots], int32_t c) {
    return c >= 0 && c < kChapterSlots ? values[c] : T();
}

// Whole milliseconds of a time held as a double: saves are checked on loading, but a value out
// of range must never reach an integer conversion (NaN or a huge one has no integer value).
int64_t WholeMs(double ms) {
    // Written as a negated >= so that NaN, which fails every comparison, is also turned into 0.
    if (!(ms >= 0.0))
        return 0;
    // The limit is tested before the cast, so an infinite time also ends at the maximum.
    return ms < kMaxSavedTimeMs ? static_cast<int64_t>(ms) : static_cast<int64_t>(kMaxSavedTimeMs);
}

bool FinalChapter(int32_t c) {
    return c == 5 || c == 6 || c == 13 || c == 14;
}

// Every cell with a block has been visited; a map without its explored grid earns nothing.
bool WholeMapVisited(const Map* map) {
    if (!map || !map->explored)
        return false;
    for (int32_t i = 0; i < map->CellCount(); ++i) {
        // Cells marked '*' are left out of the check.
        if (map->blockLetters && map->blockLetters[i] == '*')
            continue;
        uint8_t e = map->explored[i];
        // The top bit marks a visit: 0x81 counts, 0x01 does not.
        if (e != 0xFF && !(e & 0x80))
            return false;
    }
    return true;
}

// Here b is the row in kResultBonusTable and also the bit kept in bonusBits, so renumbering a case
// would change the meaning of records already saved.
bool BonusEarned(int32_t b, const PlayerStatus& s, const Map* map) {
    const int32_t c = s.chapter;
    // Widening the first term makes the whole sum 64-bit.
    int64_t shots =
        int64_t(PerChapter(s.lightShots, c)) + PerChapter(s.heavyShots, c) + PerChapter(s.meleeHits, c);
    switch (b) {
        case 0:
        case 1:
        case 2:
            // The first three bonuses share their numbers with the difficulties.
            return FinalChapter(c) && s.difficulty == b;
        case 3:
            return c == 13 || c == 14;
        case 4:
            return (c == 5 || c == 6) && s.level == 1;
        case 5:
            return (c == 5 || c == 6) && s.level >= 2 && s.level <= 4;
        case 6:
            return (c == 5 || c == 6) && s.level >= 15;
        case 7:
            return c <= 6 && PerChapter(s.continues, c) == 0;
        case 8:
            return c <= 6 && PerChapter(s.damageTaken, c) == 0;
        case 9:
            return c < 5 && WholeMapVisited(map);
        case 10:
            // A chapter with no items to find does not earn this.
            return c < 5 && PerChapter(s.itemsTotal, c) > 0 &&
                   PerChapter(s.itemsFound, c) >= PerChapter(s.itemsTotal, c);
        case 11:
            return c <= 6 && PerChapter(s.itemsUsed, c) == 0;
        case 12:
            return c < 5 && PerChapter(s.expKills, c) == 0;
        case 13:
            return c <= 6 && PerChapter(s.etherUsed, c) < 100;
        case 14:
            // Adding 1 to both sides avoids dividing by zero when no frames were counted. With 899
            // of 999 frames, 900 * 100 / 1000 gives exactly 90 and earns it.
            return c <= 6 && (int64_t(PerChapter(s.firstBootsFrames, c)) + 1) * 100 /
                                     (int64_t(PerChapter(s.playFrames, c)) + 1) >=
                                 90;
        case 15:
            // The shots test must come first, as it guards the division here and in the next two
            // cases. The percentage is rounded down: 799 of 1000 is 79 and misses.
            return c <= 6 && shots > 0 && PerChapter(s.lightShots, c) * int64_t(100) / shots >= 80;
        case 16:
            return c <= 6 && shots > 0 && PerChapter(s.heavyShots, c) * int64_t(100) / shots >= 40;
        case 17:
            return c <= 6 && shots > 0 && PerChapter(s.meleeHits, c) * int64_t(100) / shots >= 90;
        case 18:
            return c < 5 && PerChapter(s.expKills, c) >= 30;
        case 19: {
            double total = 0;
            for (double t : s.playTime) total += t;
            // The run's total is cut to whole seconds, so 900.9 seconds still passes the 15-minute
            // limit.
            return (c == 5 || c == 6) && WholeMs(total) / 1000 <= 900;
        }
        case 20: {
            int64_t total = 0;
            for (int32_t n : s.continues) total += n;
            return FinalChapter(c) && total >= 10;
        }
        case 21:
            return c <= 6 && PerChapter(s.quickCount, c) == 0;
        case 22:
            return c <= 6 && PerChapter(s.jumpCount, c) == 0;
        case 23:
            return c <= 6 && PerChapter(s.boostCount, c) == 0;
        default:
            return false;
    }
}

}  // namespace

// The three vectors grow together and resultLines matches their size, so one index serves a line's
// name, value and points.
void MainPhase::AddResultLine(const std::string& name, const std::string& value, int64_t points) {
    resultNames.push_back(name);
    resultValues.push_back(value);
    resultPoints.push_back(points);
    ++resultLines;
}

void MainPhase::BuildResultLines() {
    resultNames.clear();
    resultValues.clear();
    resultPoints.clear();
    resultLines = 0;
    // Starts before the first line, so the first reveal moves it to 0.
    resultShown = -1;
    resultScroll = 0;
    PlayerStatus* status = gApp ? gApp->status : nullptr;
    if (!status)
        return;
    const int32_t c = status->chapter;
    char name[96], value[96];
    int64_t ms = WholeMs(PerChapter(status->playTime, c));
    int64_t s = ms / 1000;
    // A time of 125 seconds gives 875 * 50 = 43750 points; from 1000 seconds on it gives none,
    // never a negative score.
    int32_t points = s < 1000 ? static_cast<int32_t>((1000 - s) * 50) : 0;
    // Minutes, seconds and hundredths: 83456 ms prints as 1:23:45.
    snprintf(name, sizeof name, "プレイ時間　　　%d:%02d:%02d", static_cast<int>(s / 60),
             static_cast<int>(s % 60), static_cast<int>(ms / 10 % 100));
    snprintf(value, sizeof value, "( 1000 - %d ) x 50 = %+7d", static_cast<int>(s), points);
    AddResultLine(name, value, points);
    if (c < 5) {
        int32_t k = PerChapter(status->kills, c);
        // The points stop growing at 99 kills, or 14850, while the name line still shows the real
        // number.
        int32_t counted = k < 99 ? k : 99;
        snprintf(name, sizeof name, "撃墜数　　　　　%d", k);
        snprintf(value, sizeof value, "%d x 150 = %+7d", counted, counted * 150);
        AddResultLine(name, value, counted * 150);
    }
    int32_t d = PerChapter(status->damageTaken, c);
    points = d < 300 ? (300 - d) * 100 : 0;
    snprintf(name, sizeof name, "受けたダメージ　%d", d);
    snprintf(value, sizeof value, "( 300 - %d ) x 100 = %+7d", d, points);
    AddResultLine(name, value, points);
    // This is the order in which lines appear, not the numeric order of the bonuses. Being listed
    // is not enough: BonusEarned still decides below.
    std::vector<int32_t> order;
    // A difficulty read from a save counts only when it names one of the three.
    if (status->difficulty >= 0 && status->difficulty <= 2)
        order.push_back(status->difficulty);
    for (int32_t b : {4, 5, 6, 19, 20, 3}) order.push_back(b);
    if (c <= 6) {
        for (int32_t b : {7, 11, 8, 13, 12, 18, 14, 15, 16, 17, 21, 22, 23}) order.push_back(b);
    }
    if (c < 5) {
        order.push_back(9);
        order.push_back(10);
    }
    for (int32_t b : order) {
        if (!BonusEarned(b, *status, map))
            continue;
        const ResultBonus& bonus = kResultBonusTable[b];
        snprintf(value, sizeof value, "%+7d", bonus.points);
        AddResultLine(bonus.name, value, bonus.points);
        // Bits are only ever added, so bonuses from earlier runs stay. Bonus 20 is bit 20 of word
        // 0.
        status->bonusBits[b / 32] |= 1u << (b % 32);
    }
    // Saved once after the loop, before UpdateResultTally has added any line's points to the
    // score.
    SaveGlobal(status);
}

void MainPhase::RollShownScore() {
    PlayerStatus* status = gApp ? gApp->status : nullptr;
    if (!status)
        return;
    int64_t d = status->score - shownScore;
    // Negating as unsigned keeps the lowest int64_t value from overflowing.
    uint64_t distance = d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d);
    // The step is the square root of the gap, so the count slows as it closes in: 10000 away moves
    // 100, 3 away moves 1. Any gap left gives at least 1, so it does arrive.
    int64_t step = static_cast<int64_t>(static_cast<float>(std::sqrt(static_cast<double>(distance))));
    shownScore += d < 0 ? -step : step;
}

// State 1 waits and builds the lines, 2 reveals them, 3 waits for confirm and 4 counts down to the
// hand-back. The shown score keeps rolling in all of them.
void MainPhase::UpdateResultTally() {
    RollShownScore();
    PlayerStatus* status = gApp ? gApp->status : nullptr;
    switch (resultState) {
        case 1:
            // True on the first frame of the state alone, since the counter is raised below.
            if (resultCounter == 0) {
                if (status && status->chapter < kClearMusicChapters && gApp->sound) {
                    gApp->sound->PlayBGM("BGM\\StageClear.ogg");
                    // Held over both the test and Play, so code taking the same lock cannot
                    // replace the music in between.
                    std::lock_guard<std::mutex> hold(gApp->sound->musicLock);
                    if (gApp->sound->music)
                        gApp->sound->music->Play();
                }
                gApp->resetClock = 1;
            }
            if (++resultCounter >= kRevealFrames) {
                resultState = 2;
                resultCounter = 0;
                BuildResultLines();
            }
            break;
        case 2:
            // With three lines this fires at counts 32, 64 and 96, and the state ends at 128,
            // giving the last line its full time on screen.
            if (resultCounter >= kRevealFrames && resultCounter <= resultLines * kRevealFrames &&
                resultCounter % kRevealFrames == 0) {
                PlaySystemSound(kSeCursorMoveSound);
                if (resultShown == 7)
                    ++resultScroll;
                else
                    ++resultShown;
                size_t line = static_cast<size_t>(resultScroll + resultShown);
                // Points are added as their line appears, and RollShownScore then chases the new
                // total.
                if (status && line < resultPoints.size())
                    status->score += resultPoints[line];
            }
            if (++resultCounter >= (resultLines + 1) * kRevealFrames) {
                resultState = 3;
                resultCounter = 0;
            }
            break;
        case 3:
            if (gApp->input && gApp->input->IsPushed(1)) {
                PlaySystemSound(kSeCursorOKSound);
                resultState = 4;
                resultCounter = 0;
            }
            break;
        case 4:
            // Leaves on the 32nd call.
            if (++resultCounter > kLeaveFrames) {
                resultState = 0;
                resultCounter = 0;
                HandBack(kHandBackCleared);
            }
            break;
        default:
            break;
    }
}
