// The weapon and boots tables: records, keys, the end record and values that do not fit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "MountedPacks.h"
#include "TempFolder.h"
#include "engine/PackFile.h"
#include "engine/PackWriter.h"
#include "platform/os/FileSystem.h"
#include "stage/PlayerStatus.h"
#include "stage/SaveFiles.h"
#include "stage/StatusTables.h"

namespace {

class StatusTablesTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_DATA_HOME", temp_.Path().c_str(), 1); }
    void TearDown() override {
        packs_.Unmount();
        unsetenv("XDG_DATA_HOME");
    }
    void Mount(const PackWriter& w) { ASSERT_TRUE(packs_.Mount(w)); }
    void ReadWeapons(const std::string& text, WeaponStatus* weapons) {
        PackWriter w;
        w.Add("Status\\Weapon.txt", text);
        Mount(w);
        PackFile* f = OpenPackFile("Status\\Weapon.txt");
        ASSERT_NE(f, nullptr);
        ReadWeaponTable(f, weapons);
        ClosePackFile(f);
    }

    TempFolder temp_;
    MountedPacks packs_;
};

}  // namespace

TEST_F(StatusTablesTest, RecordsAndKeysAreParsed) {
    WeaponStatus w[kWeaponRecords] = {};
    ReadWeapons(
        "NAME\tbefore any record\n"  // fills record 0
        "#3\n"
        "NAME\tETHER SHOT: mk 2\n"        // spaces and ':' are part of a value
        "\t\tATTACK\t\t\t12\ttrailing\n"  // runs of separators count as one
        "INITVEL\t1.5\n"
        "MP\t-7\r\n"     // CR is dropped by the line reader
        "LIFE\n"         // key without value: ignored
        "SPEED\t9\n"     // unknown key: ignored
        "name\tlower\n"  // keys are case-sensitive
        "\n"
        "#5 the fifth\n"
        "HELP\tline one\n"
        "ATTACK\tabc\n"        // not a number: field stays
        "LIFE\t99999999999\n"  // outside int32: refused
        "INITVEL\t1e39\n"      // outside float: refused
        "MP\t+4\n"
        "#15\n"
        "NAME2\tlast\n"
        "#16\n"  // ends the table
        "#2\n"
        "NAME\tnever read\n",
        w);
    EXPECT_STREQ(w[0].NAME, "before any record");
    EXPECT_STREQ(w[3].NAME, "ETHER SHOT: mk 2");
    EXPECT_EQ(w[3].ATTACK, 12);
    EXPECT_EQ(w[3].INITVEL, 1.5f);
    EXPECT_EQ(w[3].MP, -7);
    EXPECT_EQ(w[3].LIFE, 0);
    EXPECT_STREQ(w[5].HELP, "line one");
    EXPECT_EQ(w[5].ATTACK, 0);
    EXPECT_EQ(w[5].LIFE, 0);
    EXPECT_EQ(w[5].INITVEL, 0.0f);
    EXPECT_EQ(w[5].MP, 4);
    EXPECT_STREQ(w[15].NAME2, "last");
    EXPECT_STREQ(w[2].NAME, "");
}

TEST_F(StatusTablesTest, OverlongTextIsCutAndNeverReachesTheNextField) {
    std::string longName(60, 'N');
    std::string longHelp(120, 'H');
    // 46 bytes and a double-byte character: the character would end past byte 47, so it goes.
    std::string sjis = std::string(46, 'a') + "\x83\x41" + "z";
    WeaponStatus w[kWeaponRecords] = {};
    ReadWeapons("#1\nNAME2\tkeep\nNAME\t" + longName + "\nHELP\t" + longHelp + "\nINITVEL\t2.0\n#2\nNAME\t" +
                    sjis + "\n",
                w);
    EXPECT_EQ(std::string(w[1].NAME), std::string(47, 'N'));
    EXPECT_STREQ(w[1].NAME2, "keep");
    EXPECT_EQ(std::string(w[1].HELP), std::string(95, 'H'));
    EXPECT_EQ(w[1].INITVEL, 2.0f);
    EXPECT_EQ(std::string(w[2].NAME), std::string(46, 'a'));
}

TEST_F(StatusTablesTest, ReadingEndsWhenTheSelectedRecordLeavesTheTable) {
    struct Case {
        const char* end;
    } cases[] = {{"#16"}, {"#-1"}, {"#99999999999999999999"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        std::string text;
        for (int r = 0; r < kWeaponRecords; ++r) {
            text += "#" + std::to_string(r) + "\nATTACK\t" + std::to_string(r + 100) + "\n";
        }
        text += std::string(c.end) + "\n#0\nATTACK\t1\n";
        WeaponStatus w[kWeaponRecords] = {};
        ReadWeapons(text, w);
        for (int r = 0; r < kWeaponRecords; ++r) EXPECT_EQ(w[r].ATTACK, r + 100);
        TearDown();
    }
}

TEST_F(StatusTablesTest, LoadStatusFilesZeroesBothTablesReadsThemAndTheRecords) {
    PackWriter w;
    w.Add("Status\\Boots.txt",
          "#4\nNAME\twind\nWALK\t0.25\nRUN\t0.5\nJUMP\t2\nBOOST\t1\nFLOW\t0.06\nEDFLOW\t0.9\nQBOOST\t1.4\n"
          "MPBOOST\t1\nMPQB\t12\nCOUNT\t2\nHELP\tfast\n#8\n#5\nNAME\tnot read\n");
    Mount(w);
    PlayerStatus saved;
    saved.clearFlags = 5;
    std::string global = EncodeGlobal(saved);
    ASSERT_TRUE(os::CreateFolders(os::UserDataFolder()));
    ASSERT_TRUE(os::WriteFileAtomic(os::UserDataFolder() + "/global.dat", global.data(), global.size()));

    PlayerStatus s;
    s.weapons[3].ATTACK = 9;  // Weapon.txt is missing: its table stays zeroed
    s.boots[5].COUNT = 9;
    LoadStatusFiles(&s);
    EXPECT_EQ(s.weapons[3].ATTACK, 0);
    EXPECT_EQ(s.boots[5].COUNT, 0);
    const BootsStatus& b = s.boots[4];
    EXPECT_STREQ(b.NAME, "wind");
    EXPECT_STREQ(b.HELP, "fast");
    EXPECT_EQ(b.WALK, 0.25f);
    EXPECT_EQ(b.RUN, 0.5f);
    EXPECT_EQ(b.JUMP, 2.0f);
    EXPECT_EQ(b.BOOST, 1.0f);
    EXPECT_EQ(b.FLOW, 0.06f);
    EXPECT_EQ(b.EDFLOW, 0.9f);
    EXPECT_EQ(b.QBOOST, 1.4f);
    EXPECT_EQ(b.MPBOOST, 1);
    EXPECT_EQ(b.MPQB, 12);
    EXPECT_EQ(b.COUNT, 2);
    EXPECT_EQ(s.clearFlags, 5u);
}

TEST_F(StatusTablesTest, ShippedTablesHoldEveryRecordTheGameUses) {
    PackWriter w;
    for (const char* name : {"Weapon.txt", "Boots.txt"}) {
        std::string text;
        ASSERT_TRUE(os::ReadWholeFile(std::string(QM_SOURCE_DIR) + "/content/QM_Pack/Status/" + name, text));
        w.Add(std::string("Status\\") + name, text);
    }
    Mount(w);
    PlayerStatus s;
    LoadStatusFiles(&s);
    // Weapons 1 and 5 start the heroines; 2, 3 and 6 have charge rules of their own.
    for (int i : {0, 1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(i);
        const WeaponStatus& r = s.weapons[i];
        EXPECT_GT(r.INITVEL * r.LIFE, 0.0f);
        EXPECT_GT(r.ATTACK, 0);
        EXPECT_GT(r.MP, 0);
        EXPECT_GT(strlen(r.NAMEEX), 0u);
        EXPECT_GT(strlen(r.HELP), 0u);
        // The HUD draws NAME and NAME2 with the ASCII font.
        for (const char* text : {r.NAME, r.NAME2}) {
            ASSERT_GT(strlen(text), 0u);
            for (const char* p = text; *p; ++p)
                EXPECT_TRUE(strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -", *p)) << text;
        }
    }
    // Boots 0 (the bonus for plain shoes), 1 and 4 (the heroines' own), 3 (halves the shot cost).
    for (int i : {1, 2, 3, 4}) {
        SCOPED_TRACE(i);
        EXPECT_GT(s.boots[i].WALK, 0.0f);
        EXPECT_GT(s.boots[i].RUN, s.boots[i].WALK);
        EXPECT_GT(s.boots[i].JUMP, 0.0f);
        EXPECT_GT(s.boots[i].COUNT, 0);
    }
    EXPECT_GT(s.boots[0].WALK, 0.0f);
    for (int i = 0; i <= 4; ++i) {
        EXPECT_GT(strlen(s.boots[i].NAME), 0u);
        EXPECT_LT(strlen(s.boots[i].NAME), 32u);  // the menu's name slots hold 31 bytes
        EXPECT_GT(strlen(s.boots[i].HELP), 0u);
    }
    EXPECT_EQ(s.boots[0].NAME[0] & 0xFF, 0x8Au);  // stored as Shift-JIS: the first byte of 革
}
