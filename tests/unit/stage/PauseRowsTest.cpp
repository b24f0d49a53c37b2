// The pause tabs' row tables over status fixtures: owned bits, key levels, scrolling and name cuts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "stage/PauseRows.h"
#include "stage/PlayerStatus.h"

namespace {

// Fills a PlayerStatus by hand, has BuildPauseRows turn it into the rows of one tab, and compares
// names, counts and scroll offset. The helper returns the row count, while rows and first come
// back through its arguments; debug is off unless a test asks. The table tests keep one status and
// change it between calls, so later checks rest on fields set earlier. Name cutting is tested on
// CopyPauseName directly.
int32_t Rows(const PlayerStatus& s, int32_t tab, int32_t cursor, PauseRow rows[kPauseListRows],
             int32_t& first, bool debug = false) {
    return BuildPauseRows(s, tab, debug, cursor, rows, first);
}

TEST(PauseRows, BootsAndWeaponsListOwnedBitsWithTheWornMark) {
    PlayerStatus s;
    PauseRow rows[kPauseListRows];
    int32_t first = -1;
    s.bootsOwned = 0;
    EXPECT_EQ(Rows(s, 1, 0, rows, first), 0);
    EXPECT_STREQ(PauseHelp(s, 1, 0, false), "");
    // Bits 0 and 4 are owned, so row 1 is boots 4: a row number is not a bit number.
    s.bootsOwned = 0x11;
    std::strcpy(s.boots[4].NAME, "B4");
    s.bootsIndex = 4;
    ASSERT_EQ(Rows(s, 1, 0, rows, first), 2);
    EXPECT_STREQ(rows[1].name, "B4");
    EXPECT_EQ(rows[0].count, kPauseRowNoCount);
    EXPECT_EQ(rows[1].count, kPauseRowWorn);
    s.weaponsOwned = 0x1;
    std::strcpy(s.weapons[0].NAMEEX, "W0");
    s.weaponIndex = 0;
    ASSERT_EQ(Rows(s, 2, 0, rows, first), 1);  // bit 0 is listed
    EXPECT_STREQ(rows[0].name, "W0");
}

TEST(PauseRows, SixteenWeaponsScrollWithTheCursor) {
    PlayerStatus s;
    s.weaponsOwned = 0xFFFF;
    for (int b = 0; b < 16; ++b) std::snprintf(s.weapons[b].NAMEEX, sizeof s.weapons[b].NAMEEX, "W%d", b);
    PauseRow rows[kPauseListRows];
    int32_t first = -1;
    // In these cases first is the larger of 0 and cursor - 9: cursor 15 gives 6, and its name is
    // then in rows[9].
    const struct { int32_t cursor, first; } cases[] = {{0, 0}, {9, 0}, {10, 1}, {15, 6}};
    for (const auto& c : cases) {
        ASSERT_EQ(Rows(s, 2, c.cursor, rows, first), kPauseListRows) << c.cursor;
        EXPECT_EQ(first, c.first) << c.cursor;
        EXPECT_EQ(std::string(rows[c.cursor - first].name), "W" + std::to_string(c.cursor));
    }
}

TEST(PauseRows, KeysSystemRowsAndHelp) {
    PlayerStatus s;
    PauseRow rows[kPauseListRows];
    int32_t first = -1;
    ASSERT_EQ(Rows(s, 3, 0, rows, first), 2);
    EXPECT_STREQ(rows[0].name, "？？？");
    EXPECT_FALSE(rows[0].enabled);
    // Flag n is bit n % 32 of word n / 32, so flag 110 is bit 14 of word 3.
    s.flags[0] = (1u << 16) | (1u << 18);
    s.flags[3] = 1u << (110 - 96);
    Rows(s, 3, 0, rows, first);
    EXPECT_STREQ(rows[0].name, "カードキーＬｖ３");
    EXPECT_STREQ(rows[1].name, "エレベーターキー");
    EXPECT_STREQ(PauseHelp(s, 3, 0, false), "ロックレベル３のドアが開けられます");
    EXPECT_EQ(Rows(s, 5, 0, rows, first, false), 4);
    EXPECT_EQ(Rows(s, 5, 0, rows, first, true), 5);
    EXPECT_STREQ(PauseHelp(s, 5, 4, true), "");
}

TEST(PauseRows, LongNamesAreCutOnACharacterBoundary) {
    char out[kPauseNameSize];
    std::string ascii(40, 'a');
    CopyPauseName(out, ascii.c_str());
    EXPECT_EQ(std::strlen(out), 31u);
    // One byte, then two-byte characters: the 16th would need bytes 30 and 31, so it is left out.
    std::string sjis = "a";
    for (int i = 0; i < 20; ++i) sjis += "\x82\xa0";
    CopyPauseName(out, sjis.c_str());
    EXPECT_EQ(std::strlen(out), 31u);
    // Without the "a", 15 pairs fill 30 bytes; a 31st would be a lead byte without its second
    // half.
    sjis = sjis.substr(1);
    CopyPauseName(out, sjis.c_str());
    EXPECT_EQ(std::strlen(out), 30u);
    EXPECT_EQ(static_cast<uint8_t>(out[28]), 0x82);
}

}  // namespace
