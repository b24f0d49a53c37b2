/*
 * Turns the player's status into the rows and help text of one pause tab. A tab is first expanded
 * into its full list of entries, then a window of that list around the cursor is copied into
 * fixed-size rows for the screen. The help lookup does not use that list: it works from the status
 * again, so the cursor picks the right text only while both number the rows in the same order. No
 * state is kept between calls, and the status is only read.
 */
#include "stage/PauseRows.h"

#include <cstring>
#include <vector>

#include "stage/BootsStatus.h"
#include "stage/PlayerStatus.h"
#include "stage/WeaponStatus.h"

namespace {

// Stands in for things not found yet, so their row keeps its place and the cursor numbering stays
// fixed.
const char* const kUnknown = "？？？";
const char* const kItemNames[3] = {"エナジードリンク", "エナジードリンクＥＸ", "【燃輝注入剤】"};
const char* const kItemHelp[3] = {"ＬＩＦＥを最大の５０％回復します", "ＬＩＦＥを全回復します",
                                  "ＥＴＨＥＲを完全補充状態にします"};
const char* const kKeyNames[3] = {"カードキーＬｖ１", "カードキーＬｖ２", "カードキーＬｖ３"};
const char* const kKeyHelp[3] = {"ロックレベル１のドアが開けられます", "ロックレベル２のドアが開けられます",
                                 "ロックレベル３のドアが開けられます"};
// The fifth name is listed in debug mode only and has no entry in kSystemHelp.
const char* const kSystemNames[5] = {"グラフィックの設定", "カメラ操作の設定", "サウンドの設定",
                                     "タイトルに戻る", "デバッグの設定"};
const char* const kSystemHelp[4] = {"グラフィックに関する設定を行います", "カメラ操作に関する設定を行います",
                                    "サウンドに関する設定を行います",
                                    "ゲームを中断してタイトル画面に戻ります"};
// Key card levels 1 to 3 use the consecutive flags 16, 17 and 18.
const int32_t kFlagKey1 = 16, kFlagElevator = 110;

// Flags are packed 32 to a word: flag 110 is bit 14 of word 3. n must lie within the flag table,
// as nothing checks it here.
bool Flag(const PlayerStatus& s, int32_t n) {
    return (s.flags[n / 32] >> (n % 32)) & 1u;
}

// The highest key card level held (1 to 3), 0 for none.
int32_t KeyLevel(const PlayerStatus& s) {
    for (int32_t level = 3; level >= 1; --level)
        if (Flag(s, kFlagKey1 + level - 1))
            return level;
    return 0;
}

// The name is borrowed from the constants above or from the status tables, so an entry must not
// outlive the status.
struct Entry {
    const char* name;
    bool enabled;
    int32_t count;
};

// Builds the whole list of a tab, unscrolled. An unknown tab number gives an empty list.
std::vector<Entry> Entries(const PlayerStatus& s, int32_t tab, bool debugMode) {
    std::vector<Entry> e;
    switch (tab) {
        case 0: {
            const int32_t counts[3] = {s.drinks, s.drinksEx, s.etherRefills};
            const int32_t known[3] = {s.drinksKnown, s.drinksExKnown, s.etherRefillsKnown};
            for (int i = 0; i < 3; ++i) {
                // A known item with none left keeps its name but is disabled; an unknown one also
                // hides its count.
                if (known[i])
                    e.push_back({kItemNames[i], counts[i] > 0, counts[i]});
                else
                    e.push_back({kUnknown, false, kPauseRowNoCount});
            }
            break;
        }
        case 1:
            // Only owned records get a row, so a row number is not a record index. PauseHelp maps
            // it back with NthBit.
            for (int32_t b = 0; b < 8; ++b)
                if ((s.bootsOwned >> b) & 1u)
                    e.push_back(
                        {s.boots[b].NAME, true, b == s.bootsIndex ? kPauseRowWorn : kPauseRowNoCount});
            break;
        case 2:
            for (int32_t b = 0; b < 16; ++b)
                if ((s.weaponsOwned >> b) & 1u)
                    e.push_back(
                        {s.weapons[b].NAMEEX, true, b == s.weaponIndex ? kPauseRowWorn : kPauseRowNoCount});
            break;
        case 3: {
            // One row stands for all key cards and shows the best one held.
            int32_t level = KeyLevel(s);
            e.push_back({level ? kKeyNames[level - 1] : kUnknown, level > 0, kPauseRowNoCount});
            bool lift = Flag(s, kFlagElevator);
            e.push_back({lift ? "エレベーターキー" : kUnknown, lift, kPauseRowNoCount});
            break;
        }
        case 4:
            if (s.etherMaxItems >= 1)
                e.push_back({"【燃輝補填】", true, s.etherMaxItems});
            else
                e.push_back({kUnknown, false, kPauseRowNoCount});
            break;
        case 5:
            for (int i = 0; i < (debugMode ? 5 : 4); ++i)
                e.push_back({kSystemNames[i], true, kPauseRowNoCount});
            break;
        default:
            break;
    }
    return e;
}

// Tells whether a byte opens a two-byte Shift_JIS character.
bool LeadByte(uint8_t c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The n-th set bit among the low bits, or -1.
int32_t NthBit(uint32_t owned, int32_t bits, int32_t n) {
    // n counts down on set bits only, thanks to the short-circuit: owned 0x11 with n = 1 passes
    // bit 0 and returns 4. A negative n finds nothing.
    for (int32_t b = 0; b < bits; ++b)
        if (((owned >> b) & 1u) && n-- == 0)
            return b;
    return -1;
}

}  // namespace

void CopyPauseName(char out[kPauseNameSize], const char* name) {
    size_t i = 0;
    while (name[i] && i < kPauseNameSize - 1) {
        // A lead byte right before the terminator counts as one byte, so the copy never steps over
        // the end of name.
        size_t width = LeadByte(static_cast<uint8_t>(name[i])) && name[i + 1] ? 2 : 1;
        // With 30 bytes written, a two-byte character would take the terminator's place, so the
        // name ends there.
        if (i + width > kPauseNameSize - 1)
            break;
        std::memcpy(out + i, name + i, width);
        i += width;
    }
    out[i] = '\0';
}

int32_t BuildPauseRows(const PlayerStatus& status, int32_t tab, bool debugMode, int32_t cursor,
                       PauseRow rows[kPauseListRows], int32_t& first) {
    std::vector<Entry> e = Entries(status, tab, debugMode);
    int32_t total = static_cast<int32_t>(e.size());
    // Past the first screen the cursor sits on the last visible row: cursor 12 gives first = 3,
    // showing rows 3 to 12.
    first = cursor >= kPauseListRows ? cursor - (kPauseListRows - 1) : 0;
    // Pulls the window back when the cursor lies beyond the list: 12 entries with cursor 15 give
    // 6, cut to 2. Short lists start at 0.
    if (first > total - kPauseListRows)
        first = total > kPauseListRows ? total - kPauseListRows : 0;
    int32_t n = 0;
    for (int32_t i = first; i < total && n < kPauseListRows; ++i, ++n) {
        CopyPauseName(rows[n].name, e[i].name);
        rows[n].enabled = e[i].enabled;
        rows[n].count = e[i].count;
    }
    return n;
}

// Each case must follow the row order of the same tab in Entries.
const char* PauseHelp(const PlayerStatus& s, int32_t tab, int32_t cursor, bool debugMode) {
    (void)debugMode;
    switch (tab) {
        case 0: {
            const int32_t known[3] = {s.drinksKnown, s.drinksExKnown, s.etherRefillsKnown};
            return cursor >= 0 && cursor < 3 && known[cursor] ? kItemHelp[cursor] : "";
        }
        case 1: {
            int32_t b = NthBit(s.bootsOwned, 8, cursor);
            return b >= 0 ? s.boots[b].HELP : "";
        }
        case 2: {
            int32_t b = NthBit(s.weaponsOwned, 16, cursor);
            return b >= 0 ? s.weapons[b].HELP : "";
        }
        case 3:
            if (cursor == 0) {
                int32_t level = KeyLevel(s);
                return level ? kKeyHelp[level - 1] : "";
            }
            return Flag(s, kFlagElevator) ? "エレベーターが使えるようになります" : "";
        case 4:
            return cursor == 0 && s.etherMaxItems > 0 ? "補充できるＥＴＨＥＲの最大値が増えます" : "";
        case 5:
            // The debug row, cursor 4, falls outside the table and gets an empty help line.
            return cursor >= 0 && cursor < 4 ? kSystemHelp[cursor] : "";
        default:
            return "";
    }
}
