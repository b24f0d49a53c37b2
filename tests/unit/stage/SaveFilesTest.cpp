// Continue.dat and global.dat: exact bytes, older versions, retry, hostile files, failed writes.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "TempFolder.h"
#include "engine/Log.h"
#include "platform/os/FileSystem.h"
#include "stage/PlayerStatus.h"
#include "stage/SaveFiles.h"

namespace {

// Checks the bytes of the two save files and what loading makes of old, damaged or strange ones.
// FillRun and GiveSnapshot build a status with telling values, and EncodeContinue and EncodeGlobal
// give its bytes. The tests compare these with the file, or change them with little-endian pieces
// from Le, write them with PutFile and load them. Comparing two encodings also serves as the
// equality check of two statuses. The fixture points the user data folder into a temporary one, so
// saves and log stay there.
std::string Le(uint64_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Copies the bit pattern without converting it, so NaN and infinity can be put into a file as
// well.
uint64_t DoubleBits(double d) {
    uint64_t b;
    memcpy(&b, &d, sizeof b);
    return b;
}

// A status where every saved field holds a value of its own.
void FillRun(PlayerStatus& s) {
    // This comes first because it resets the run and would wipe the values below.
    InitCharacter(1, &s);
    s.level = 10;
    // The numbers count upward so that two swapped fields differ in the bytes.
    s.exp = 0x101;
    s.prevExp = 0x102;
    s.nextExp = 0x103;
    s.life = 0x104;
    s.ether = 0x105;
    s.maxLife = 0x106;
    s.maxEther = 0x107;
    // InitCharacter leaves 0 here even for heroine 1.
    s.heroine = 1;
    s.bootsIndex = 3;
    // Bits 0, 1, 3 and 31: the worn boots 3 are owned, and the top bit shows whether the word
    // keeps all 32 bits.
    s.bootsOwned = 0x8000000Bu;
    s.weaponIndex = 6;
    s.weaponsOwned = 0x0000FFFEu;
    s.drinks = 0x10E;
    s.drinksEx = 0x10F;
    s.etherRefills = 0x110;
    s.drinksKnown = 0x111;
    s.drinksExKnown = 0x112;
    s.etherRefillsKnown = 0x113;
    s.etherMaxItems = 0x114;
    s.chapter = 5;
    s.difficulty = 2;
    for (int i = 0; i < kFlagWords; ++i) s.flags[i] = 0xF0000000u + static_cast<uint32_t>(i);
    // The offsets checked below follow the order of this list, with 64 bytes for an array. Slot c
    // of array a holds (a + 1) x 1000 + c, so 2001 is slot 1 of expKills.
    int32_t* arrays[] = {s.kills,       s.expKills,    s.lightShots, s.heavyShots,       s.meleeHits,
                         s.damageDealt, s.damageTaken, s.continues,  s.etherUsed,        s.itemsUsed,
                         s.quickCount,  s.jumpCount,   s.boostCount, s.firstBootsFrames, s.playFrames,
                         s.itemsFound,  s.itemsTotal};
    for (int a = 0; a < 17; ++a) {
        for (int c = 0; c < kChapterSlots; ++c) arrays[a][c] = (a + 1) * 1000 + c;
    }
    // Multiples of 1000.25 are exact in binary, so they can be compared with ==: slot 3 is 4001.0.
    for (int c = 0; c < kChapterSlots; ++c) s.playTime[c] = 1000.25 * (c + 1);
    // Negative and wider than 32 bits, so a cut-off or a lost sign changes it.
    s.score = -0x123456789ALL;
    s.reserved[0] = 0x201;
    s.reserved[1] = 0x202;
    s.savedGauge = 0x203;
    s.area = 0x204;
    s.lastArea = 0x205;
    // Slot 0 is 0x5A and slot 255 is 0xA5, so a shifted array shows at both ends.
    for (int i = 0; i < kKilledSlots; ++i) s.killed[i] = static_cast<uint8_t>(i ^ 0x5A);
    // The two equipment pointers still match the indexes from InitCharacter; this sets them to
    // boots 3 and weapon 6.
    s.PointAtEquipment();
}

// Gives the status a new snapshot that it owns. The old one is released first, because its pointer
// and sizes are overwritten here.
void GiveSnapshot(PlayerStatus& s, int w, int d, int h) {
    s.ReleaseSavedMap();
    s.savedMapWidth = w;
    s.savedMapDepth = d;
    s.savedMapHeight = h;
    s.savedMap = new uint8_t[static_cast<size_t>(w * d * h)];
    // The cells run 1, 8, 15 and so on, cut to a byte: cell 37 is 260, stored as 4.
    for (int i = 0; i < w * d * h; ++i) s.savedMap[i] = static_cast<uint8_t>(i * 7 + 1);
}

// "none" keeps a missing snapshot apart from any real one. The explicit length keeps zero bytes in
// the string.
std::string MapBytes(const PlayerStatus& s) {
    if (!s.savedMap)
        return "none";
    return std::string(reinterpret_cast<const char*>(s.savedMap),
                       static_cast<size_t>(s.savedMapWidth * s.savedMapDepth * s.savedMapHeight));
}

class SaveFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The paths below ask for the user data folder on every call, so this has to be set before
        // the first of them.
        setenv("XDG_DATA_HOME", temp_.Path().c_str(), 1);
        OpenLog(temp_.File("log.txt"));
    }
    void TearDown() override {
        // The log is a file in temp_, which is destroyed after TearDown, so it is closed while the
        // folder still exists.
        CloseLog();
        unsetenv("XDG_DATA_HOME");
    }
    std::string ContinuePath() const { return os::UserDataFolder() + "/Continue.dat"; }
    std::string GlobalPath() const { return os::UserDataFolder() + "/global.dat"; }
    // Creates the folder itself, since a test may place a file before any save has been made. A
    // failed ASSERT leaves this helper only, and the calling test goes on.
    void PutFile(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(os::CreateFolders(os::UserDataFolder()));
        ASSERT_TRUE(os::WriteFileAtomic(path, bytes.data(), bytes.size()));
    }
    std::string FileBytes(const std::string& path) {
        std::string bytes;
        // EXPECT, because ASSERT can only be used in a function that returns nothing.
        EXPECT_TRUE(os::ReadWholeFile(path, bytes)) << path;
        return bytes;
    }
    std::string LogText() {
        std::string text;
        // The result is not checked: a log that cannot be read gives an empty or partial text, and
        // the searches in it then fail.
        os::ReadWholeFile(temp_.File("log.txt"), text);
        return text;
    }
    // Counts names that contain ".tmp" anywhere, which includes links a test has planted. A folder
    // that cannot be opened counts as 0.
    int TemporaryFilesLeft() {
        int count = 0;
        DIR* folder = opendir(os::UserDataFolder().c_str());
        if (!folder)
            return 0;
        while (dirent* entry = readdir(folder)) {
            if (strstr(entry->d_name, ".tmp"))
                ++count;
        }
        closedir(folder);
        return count;
    }

    TempFolder temp_;
};

}  // namespace

TEST_F(SaveFilesTest, ContinueDataSitsAtTheFixedOffsets) {
    PlayerStatus s;
    FillRun(s);
    GiveSnapshot(s, 10, 8, 2);
    ASSERT_EQ(SaveContinue(0x206, &s), 1);
    // SaveContinue stores its first argument in the status before encoding, so the number also
    // stands at offset 1452.
    EXPECT_EQ(s.continuePoint, 0x206);
    std::string f = FileBytes(ContinuePath());
    ASSERT_EQ(f.size(), 1896u);  // 1,736 + 10 x 8 x 2
    EXPECT_EQ(f, EncodeContinue(s));

    // The layout has no padding. The header and 22 numbers fill 92 bytes, 32 flag words reach 220,
    // 16 play times 348, and 17 arrays of 64 bytes 1436, where the score starts. The snapshot
    // begins at 1472; its 160 bytes put the area at 1632 and the beaten enemies at 1640.
    struct Field {
        size_t offset;
        int bytes;
        uint64_t value;
    } fields[] = {
        {0, 4, 0x3FF},
        {4, 4, 10},
        {8, 4, 0x101},
        {12, 4, 0x102},
        {16, 4, 0x103},
        {20, 4, 0x104},
        {24, 4, 0x105},
        {28, 4, 0x106},
        {32, 4, 0x107},
        {36, 4, 1},
        {40, 4, 3},
        {44, 4, 0x8000000B},
        {48, 4, 6},
        {52, 4, 0xFFFE},
        {56, 4, 0x10E},
        {60, 4, 0x10F},
        {64, 4, 0x110},
        {68, 4, 0x111},
        {72, 4, 0x112},
        {76, 4, 0x113},
        {80, 4, 0x114},
        {84, 4, 5},
        {88, 4, 2},
        {92, 4, 0xF0000000},
        {216, 4, 0xF000001F},
        {220, 8, DoubleBits(1000.25)},
        {340, 8, DoubleBits(16004.0)},
        {348, 4, 1000},
        {348 + 64 + 4, 4, 2001},
        {348 + 64 * 14 + 60, 4, 15015},
        {1308, 4, 16000},
        {1372 + 60, 4, 17015},
        {1436, 8, static_cast<uint64_t>(-0x123456789ALL)},
        {1444, 4, 0x201},
        {1448, 4, 0x202},
        {1452, 4, 0x206},
        {1456, 4, 0x203},
        {1460, 4, 10},
        {1464, 4, 8},
        {1468, 4, 2},
        {1472, 1, 1},
        {1472 + 159, 1, (159 * 7 + 1) & 0xFF},
        {1632, 4, 0x204},
        {1636, 4, 0x205},
        {1640, 1, 0x5A},
        {1895, 1, 255 ^ 0x5A},
    };
    for (const Field& fd : fields) {
        EXPECT_EQ(f.substr(fd.offset, static_cast<size_t>(fd.bytes)), Le(fd.value, fd.bytes))
            << "offset " << fd.offset;
    }

    // Without a snapshot the sizes are written as 0, so the reader finds the tail where it is.
    s.ReleaseSavedMap();
    // A width without a buffer: the encoder has to go by the pointer. If it wrote the 10, the size
    // fields would not be the twelve zero bytes expected here.
    s.savedMapWidth = 10;
    std::string bare = EncodeContinue(s);
    ASSERT_EQ(bare.size(), 1736u);
    EXPECT_EQ(bare.substr(1460, 12), std::string(12, '\0'));
    EXPECT_EQ(bare.substr(1472, 4), Le(0x204, 4));
}

TEST_F(SaveFilesTest, ContinueDataLoadsBackEqual) {
    PlayerStatus s;
    FillRun(s);
    GiveSnapshot(s, 3, 4, 5);
    ASSERT_EQ(SaveContinue(2, &s), 1);

    PlayerStatus t;
    // Started as the other heroine, so equal encodings can only come from the file.
    InitCharacter(0, &t);
    // The second argument 0 takes everything from the file; 1 is the retry, which keeps the
    // progress in memory.
    ASSERT_EQ(LoadContinue(&t, 0), 1);
    EXPECT_EQ(EncodeContinue(t), EncodeContinue(s));
    EXPECT_EQ(MapBytes(t), MapBytes(s));
    // The pointers are not in the file, so comparing encodings would miss them; loading has to
    // derive them from the indexes.
    EXPECT_EQ(t.bootsWorn, &t.boots[3]);
    EXPECT_EQ(t.weaponCarried, &t.weapons[6]);
    EXPECT_EQ(t.playTime[3], 4001.0);
    EXPECT_EQ(t.score, -0x123456789ALL);
}

TEST_F(SaveFilesTest, OlderContinueVersionsLoadAsTheyWere) {
    PlayerStatus s;
    FillRun(s);
    GiveSnapshot(s, 2, 2, 2);
    // EncodeContinue writes the status as it stands, so the continue point is set by hand.
    s.continuePoint = 4;
    std::string v3 = EncodeContinue(s);

    // Version 1: no header, ends after the continue point.
    {
        // Bytes 4 to 1455: the header is dropped and the continue point at 1452 is the last field
        // kept.
        std::string v1 = v3.substr(4, 1452);
        PutFile(ContinuePath(), v1);
        PlayerStatus t;
        // Version 1 says nothing about snapshot and gauge, and these must survive the load. Areas
        // and beaten enemies are missing from it too, but they are reset, to 0, -1 and 0.
        GiveSnapshot(t, 1, 1, 3);
        t.savedGauge = 77;
        t.area = 9;
        t.killed[3] = 1;
        ASSERT_EQ(LoadContinue(&t, 0), 1);
        EXPECT_EQ(t.level, 10);
        EXPECT_EQ(t.chapter, 5);
        EXPECT_EQ(t.continuePoint, 4);
        EXPECT_EQ(t.itemsTotal[15], 17015);
        EXPECT_EQ(t.savedGauge, 77);  // not in version 1
        EXPECT_EQ(t.savedMapHeight, 3);
        EXPECT_EQ(MapBytes(t), std::string("\x01\x08\x0F", 3));
        EXPECT_EQ(t.area, 0);
        EXPECT_EQ(t.lastArea, -1);
        EXPECT_EQ(t.killed[3], 0);
    }
    // Version 2: the header and the fields up to the snapshot.
    {
        // Ends right after the 8 snapshot bytes at 1472, before the area.
        std::string v2 = Le(0x2FF, 4) + v3.substr(4, 1472 + 8 - 4);
        PutFile(ContinuePath(), v2);
        PlayerStatus t;
        t.killed[0] = 1;
        ASSERT_EQ(LoadContinue(&t, 0), 1);
        EXPECT_EQ(t.savedGauge, 0x203);
        EXPECT_EQ(t.savedMapWidth, 2);
        EXPECT_EQ(MapBytes(t), MapBytes(s));
        EXPECT_EQ(t.area, 0);
        EXPECT_EQ(t.lastArea, -1);
        EXPECT_EQ(t.killed[0], 0);
    }
    // Version 2 without a snapshot: the old one goes.
    {
        PlayerStatus bare;
        FillRun(bare);
        // Without a snapshot the size fields are 0 and the file ends at 1472. Here the sizes are
        // part of the version, so 0 means that there is no map and the old one is released.
        std::string v2 = Le(0x2FF, 4) + EncodeContinue(bare).substr(4, 1468);
        PutFile(ContinuePath(), v2);
        PlayerStatus t;
        GiveSnapshot(t, 2, 2, 2);
        ASSERT_EQ(LoadContinue(&t, 0), 1);
        EXPECT_EQ(t.savedMap, nullptr);
        EXPECT_EQ(t.savedMapWidth, 0);
    }
}

TEST_F(SaveFilesTest, RetryKeepsTheProgressOfTheFailedAttempt) {
    PlayerStatus file;
    FillRun(file);  // written at level 10
    ASSERT_EQ(SaveContinue(3, &file), 1);

    PlayerStatus s;
    // Stands for the attempt that failed: further on than the file in level and experience, but
    // with equipment and items that must come from the file.
    InitCharacter(1, &s);
    s.heroine = 1;
    s.level = 12;
    s.exp = 900;
    // The curve's own thresholds for level 12, unlike the 0x102 and 0x103 in the file.
    s.prevExp = 364;
    s.nextExp = 415;
    s.life = 5;
    s.maxLife = 150;
    s.playTime[5] = 99.5;
    s.kills[5] = 42;
    s.playFrames[5] = 4321;
    s.score = 777;
    s.reserved[0] = 9;
    // Values the file must replace, to show that a retry keeps some fields and not the whole
    // status.
    s.maxEther = 1;
    s.itemsFound[5] = 1;
    s.chapter = 5;
    ASSERT_EQ(LoadContinue(&s, 1), 1);
    // Kept.
    EXPECT_EQ(s.level, 12);
    EXPECT_EQ(s.exp, 900);
    EXPECT_EQ(s.prevExp, 364);
    EXPECT_EQ(s.nextExp, 415);
    EXPECT_EQ(s.life, 5);
    EXPECT_EQ(s.maxLife, 150);
    EXPECT_EQ(s.playTime[5], 99.5);
    EXPECT_EQ(s.kills[5], 42);
    EXPECT_EQ(s.playFrames[5], 4321);
    EXPECT_EQ(s.score, 777);
    EXPECT_EQ(s.reserved[0], 9);
    // Taken from the continue point.
    EXPECT_EQ(s.ether, 0x105);
    EXPECT_EQ(s.maxEther, 0x107);
    EXPECT_EQ(s.itemsFound[5], 16005);
    EXPECT_EQ(s.itemsTotal[0], 17000);
    EXPECT_EQ(s.flags[0], 0xF0000000u);
    EXPECT_EQ(s.drinks, 0x10E);
    EXPECT_EQ(s.bootsIndex, 3);
    EXPECT_EQ(s.bootsWorn, &s.boots[3]);
    EXPECT_EQ(s.weaponCarried, &s.weapons[6]);
    EXPECT_EQ(s.continuePoint, 3);
    EXPECT_EQ(s.savedGauge, 0x203);
    EXPECT_EQ(s.killed[1], 1 ^ 0x5A);
}

TEST_F(SaveFilesTest, HostileContinueFilesAreRefusedAndChangeNothing) {
    PlayerStatus good;
    FillRun(good);
    GiveSnapshot(good, 2, 3, 4);
    const std::string v3 = EncodeContinue(good);  // 1,760 bytes
    // A copy of the good file with one 32-bit field replaced; offsets count from the header.
    auto with = [&](size_t offset, uint32_t value) {
        std::string b = v3;
        b.replace(offset, 4, Le(value, 4));
        return b;
    };
    // Play time k of the version-3 layout.
    auto withTime = [&](int k, double t) {
        // Play times are 8 bytes each from 220, so number 5 is at 260.
        std::string b = v3;
        b.replace(220 + 8 * static_cast<size_t>(k), 8, Le(DoubleBits(t), 8));
        return b;
    };
    // The header has 0xFF as its low byte and the version above it: 0x2FF and 0x3FF load, while
    // 0xFF, 0x1FF and 0x4FF are refused. Version 1 cases drop the first 4 bytes. The huge snapshot
    // sets all three sizes to 0x7FFFFFFF, whose product does not fit in 64 bits, so the size check
    // must not rely on a plain multiplication.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"three bytes", v3.substr(0, 3)},
        {"header only", v3.substr(0, 4)},
        {"cut in the flags", v3.substr(0, 100)},
        {"cut before the continue point ends", v3.substr(0, 1455)},
        {"cut before the map size", v3.substr(0, 1471)},
        {"cut in the snapshot", v3.substr(0, 1472 + 23)},
        {"cut in the beaten enemies", v3.substr(0, v3.size() - 1)},
        {"version 2 cut in the snapshot", Le(0x2FF, 4) + v3.substr(4, 1472 + 10)},
        {"version 1 cut short", v3.substr(4, 1451)},
        {"version 0", with(0, 0xFF)},
        {"versioned 1", with(0, 0x1FF)},
        {"version 4", with(0, 0x4FF)},
        {"level 0", with(4, 0)},
        {"level 31", with(4, 31)},
        {"heroine 2", with(36, 2)},
        {"boots 8", with(40, 8)},
        {"boots -1", with(40, 0xFFFFFFFFu)},
        {"weapon 16", with(48, 16)},
        {"chapter 16", with(84, 16)},
        {"chapter -1", with(84, 0xFFFFFFFFu)},
        {"difficulty 3", with(88, 3)},
        {"negative width", with(1460, 0xFFFFFFFEu)},
        {"snapshot larger than the file", with(1468, 5)},
        {"huge snapshot", with(1460, 0x7FFFFFFF).replace(1464, 8, Le(0x7FFFFFFF7FFFFFFFull, 8))},
        {"version 1 chapter 99", with(84, 99).substr(4, 1452)},
        {"NaN play time", withTime(5, std::nan(""))},
        {"infinite play time", withTime(0, HUGE_VAL)},
        {"negative play time", withTime(15, -1.0)},
        {"play time of centuries", withTime(3, 1.0e14)},
        {"version 1 NaN play time", withTime(0, -std::nan("")).substr(4, 1452)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutFile(ContinuePath(), c.bytes);
        PlayerStatus s;
        // The status differs from the file in level and snapshot size, so even a partial load
        // would change its encoding.
        FillRun(s);
        s.level = 20;
        GiveSnapshot(s, 1, 2, 3);
        const std::string before = EncodeContinue(s);
        // The address is compared as well: a snapshot replaced by an equal copy would leave the
        // bytes the same.
        const uint8_t* map = s.savedMap;
        EXPECT_EQ(LoadContinue(&s, 0), 0);
        // The retry goes through the same refusal and must leave the status alone too.
        EXPECT_EQ(LoadContinue(&s, 1), 0);
        EXPECT_EQ(EncodeContinue(s), before);
        EXPECT_EQ(s.savedMap, map);
        EXPECT_EQ(s.bootsWorn, &s.boots[3]);
    }
    EXPECT_NE(LogText().find("Continue.dat: refused (chapter out of range)"), std::string::npos);
    EXPECT_NE(LogText().find("Continue.dat: refused (play time out of range)"), std::string::npos);

    // The unchanged file loads, so every case above differs from it by its fault alone.
    PutFile(ContinuePath(), v3);
    PlayerStatus s;
    EXPECT_EQ(LoadContinue(&s, 0), 1);
    // A missing file changes nothing either.
    ASSERT_EQ(unlink(ContinuePath().c_str()), 0);
    // A value the good file does not hold, so it would be lost if a failed load reset the status.
    s.chapter = 9;
    EXPECT_EQ(LoadContinue(&s, 0), 0);
    EXPECT_EQ(s.chapter, 9);
}

TEST_F(SaveFilesTest, GlobalRecordsRoundTripAtTheFixedOffsets) {
    PlayerStatus s;
    s.clearFlags = 0xB;
    s.bonusBits[0] = 0x00ABCDEF;
    s.bonusBits[1] = 0x11;
    s.seenEvents[0] = 0x80000001u;
    s.seenEvents[1] = 0x40000000u;
    // Twelve records of 16 bytes from offset 16, a score and then a time, row by row: k = 5 is
    // [1][2] at offset 96. The scores need more than 32 bits.
    for (int k = 0; k < 12; ++k) {
        s.bestScore[k / 3][k % 3] = 1000000000000LL * (k + 1) + k;
        s.bestTime[k / 3][k % 3] = 60000.5 + k;
    }
    ASSERT_EQ(SaveGlobal(&s), 1);
    std::string f = FileBytes(GlobalPath());
    ASSERT_EQ(f.size(), 216u);
    EXPECT_EQ(f.substr(0, 4), Le(3, 4));
    EXPECT_EQ(f.substr(4, 4), Le(0xB, 4));
    // Two 32-bit words read as one number, so the second word is the upper half.
    EXPECT_EQ(f.substr(8, 8), Le(0x00000011'00ABCDEFull, 8));
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(f.substr(16 + 16 * k, 8), Le(static_cast<uint64_t>(1000000000000LL * (k + 1) + k), 8)) << k;
        EXPECT_EQ(f.substr(24 + 16 * k, 8), Le(DoubleBits(60000.5 + k), 8)) << k;
    }
    EXPECT_EQ(f.substr(208, 8), Le(0x40000000'80000001ull, 8));

    PlayerStatus t;
    ASSERT_EQ(LoadGlobal(&t), 1);
    EXPECT_EQ(EncodeGlobal(t), f);

    // Version 2 (208 bytes) has no seen events: they stay cleared.
    PutFile(GlobalPath(), Le(2, 4) + f.substr(4, 204));
    // A leftover value, to show that loading version 2 clears the events and does not just skip
    // them.
    t.seenEvents[0] = 5;
    ASSERT_EQ(LoadGlobal(&t), 1);
    EXPECT_EQ(t.seenEvents[0], 0u);
    EXPECT_EQ(t.seenEvents[1], 0u);
    EXPECT_EQ(t.bestScore[3][2], s.bestScore[3][2]);
}

// Unlike a continue file, a refused records file does not leave the status alone: its records are
// cleared.
TEST_F(SaveFilesTest, HostileOrMissingGlobalRecordsLeaveThemCleared) {
    PlayerStatus s;
    s.clearFlags = 1;
    std::string good = EncodeGlobal(s);
    struct Case {
        const char* what;
        std::string bytes;
        bool present;
    } cases[] = {
        {"missing", "", false},
        {"three bytes", good.substr(0, 3), true},
        {"version 3 cut short", good.substr(0, 215), true},
        {"version 2 cut short", Le(2, 4) + good.substr(4, 203), true},
        {"version 4", Le(4, 4) + good.substr(4), true},
        {"version 0", Le(0, 4) + good.substr(4), true},
        {"NaN best time", good.substr(0, 24) + Le(DoubleBits(std::nan("")), 8) + good.substr(32), true},
        {"infinite best time", good.substr(0, 200) + Le(DoubleBits(HUGE_VAL), 8) + good.substr(208), true},
        {"negative best time", good.substr(0, 40) + Le(DoubleBits(-5.0), 8) + good.substr(48), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's file, which the missing case would otherwise load.
        unlink(GlobalPath().c_str());
        if (c.present)
            PutFile(GlobalPath(), c.bytes);
        PlayerStatus t;
        // Non-zero before the call, so a load that merely returned 0 would fail the checks.
        t.clearFlags = 7;
        t.bestTime[0][0] = 5.0;
        EXPECT_EQ(LoadGlobal(&t), 0);
        EXPECT_EQ(t.clearFlags, 0u);
        EXPECT_EQ(t.bestTime[0][0], 0.0);
    }
}

// A save file that is a link to a device or a huge sparse file is refused unread: at once and
// without taking memory for it.
TEST_F(SaveFilesTest, DevicesAndHugeFilesAreRefusedUnread) {
    // symlink and open below do not create folders.
    ASSERT_TRUE(os::CreateFolders(os::UserDataFolder()));
    for (const std::string& path : {ContinuePath(), GlobalPath()}) {
        for (bool device : {true, false}) {
            SCOPED_TRACE(path + (device ? " -> /dev/zero" : " of 1 GiB"));
            // The device case comes first; opening the path while that link still stood would
            // reach /dev/zero and not a new file.
            unlink(path.c_str());
            if (device) {
                // /dev/zero never ends, so a loader that read to the end would not return.
                ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
            } else {
                int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
                ASSERT_GE(fd, 0);
                // Sets the length without writing data, so the file looks like 1 GiB but takes
                // almost no disk space.
                ASSERT_EQ(ftruncate(fd, off_t(1) << 30), 0);
                close(fd);
            }
            PlayerStatus s;
            s.chapter = 9;
            s.clearFlags = 3;
            int32_t loaded = path == ContinuePath() ? LoadContinue(&s, 0) : LoadGlobal(&s);
            EXPECT_EQ(loaded, 0);
            EXPECT_EQ(s.chapter, 9);
        }
    }
    EXPECT_NE(LogText().find("Continue.dat: refused (not a regular file"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("global.dat: refused (not a regular file"), std::string::npos) << LogText();
}

TEST_F(SaveFilesTest, FailedWritesAreReportedAndKeepThePreviousSave) {
    PlayerStatus old;
    FillRun(old);
    ASSERT_EQ(SaveContinue(1, &old), 1);
    ASSERT_EQ(SaveGlobal(&old), 1);
    const std::string oldContinue = FileBytes(ContinuePath());
    const std::string oldGlobal = FileBytes(GlobalPath());

    PlayerStatus now;
    FillRun(now);
    now.level = 20;
    now.clearFlags = 3;

    // The temporary file cannot be created: no file descriptor is left.
    {
        // dup returns the lowest free descriptor number. With that number as the limit, the ones
        // below it are all taken and no file can be opened, while those already open, such as the
        // log, go on working.
        int lowestFree = dup(0);
        ASSERT_GE(lowestFree, 0);
        close(lowestFree);
        rlimit saved;
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit none = saved;
        none.rlim_cur = static_cast<rlim_t>(lowestFree);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
        // The results are kept and checked after the limit is restored; an ASSERT that returned in
        // between would leave later tests without descriptors.
        int32_t continueResult = SaveContinue(2, &now);
        int32_t globalResult = SaveGlobal(&now);
        setrlimit(RLIMIT_NOFILE, &saved);
        EXPECT_EQ(continueResult, 0);
        EXPECT_EQ(globalResult, 0);
    }
    EXPECT_EQ(FileBytes(ContinuePath()), oldContinue);
    EXPECT_EQ(FileBytes(GlobalPath()), oldGlobal);

    // The disk fills up in the middle of the write.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered, and the hard one stays as it was, so the process may raise
    // it again afterwards.
    rlimit small = saved;
    // Less than the 1736 bytes of the save, so the write breaks off partway. With SIGXFSZ ignored
    // it fails with an error; the default action would end the process.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int32_t result = SaveContinue(2, &now);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(FileBytes(ContinuePath()), oldContinue);
    EXPECT_EQ(TemporaryFilesLeft(), 0) << "the failed write removes its temporary file";
    EXPECT_NE(LogText().find("Continue.dat: could not be written (File too large)"), std::string::npos);
    EXPECT_NE(LogText().find("global.dat: could not be written"), std::string::npos);

    PlayerStatus back;
    ASSERT_EQ(LoadContinue(&back, 0), 1);
    // Level 10 is the old save; the failed ones carried 20.
    EXPECT_EQ(back.level, 10);
}

TEST_F(SaveFilesTest, ALinkPlantedAtTheTemporaryNameIsNotFollowed) {
    ASSERT_TRUE(os::CreateFolders(os::UserDataFolder()));
    const std::string victim = temp_.File("victim.txt");
    PutFile(victim, "keep me");
    // A fixed temporary name and an unfilled mkstemp pattern. If either were opened through its
    // link, the save would overwrite the victim file.
    for (const char* name : {"/Continue.dat.tmp", "/Continue.dat.tmp.XXXXXX"}) {
        ASSERT_EQ(symlink(victim.c_str(), (os::UserDataFolder() + name).c_str()), 0) << name;
    }
    PlayerStatus s;
    FillRun(s);
    ASSERT_EQ(SaveContinue(1, &s), 1);
    EXPECT_EQ(FileBytes(victim), "keep me");
    EXPECT_EQ(FileBytes(ContinuePath()), EncodeContinue(s));
    struct stat st;
    // lstat looks at the name itself, so a link renamed into place would be seen as a link.
    ASSERT_EQ(lstat(ContinuePath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the save is a file of its own";
    // The links have ".tmp" in their names and are counted; a third entry would be a leftover of
    // the save.
    EXPECT_EQ(TemporaryFilesLeft(), 2) << "only the two planted links";
}

TEST_F(SaveFilesTest, TwoGamesSavingAtOnceNeverLeaveARefusedFile) {
    // Each thread stands in for one running copy of the game.
    PlayerStatus first;
    FillRun(first);
    first.level = 11;
    PlayerStatus second;
    FillRun(second);
    second.level = 22;
    // 1736 + 30 x 20 x 4 = 4136 bytes against 1736 for the first status.
    GiveSnapshot(second, 30, 20, 4);  // a different length, so a mix would be refused
    // One save before the threads start, so the first read finds a file.
    ASSERT_EQ(SaveContinue(1, &first), 1);
    std::atomic<int> failed{0};
    std::atomic<bool> stop{false};
    // Each thread has a status of its own, since SaveContinue also writes the continue point into
    // it.
    auto writer = [&](PlayerStatus* status) {
        while (!stop) {
            if (SaveContinue(1, status) != 1)
                ++failed;
        }
    };
    std::thread a(writer, &first);
    std::thread b(writer, &second);
    int refused = 0;
    for (int read = 0; read < 300; ++read) {
        PlayerStatus back;
        // A good read is one writer's whole file, level 11 or 22.
        if (LoadContinue(&back, 0) != 1 || (back.level != 11 && back.level != 22))
            ++refused;
    }
    // The threads must be stopped and joined before the checks: the failure count is then final
    // and no temporary file is still in use.
    stop = true;
    a.join();
    b.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(refused, 0);
    // The loader logs a refusal, so this catches one from another angle than its return value.
    EXPECT_EQ(LogText().find("refused"), std::string::npos) << LogText();
    EXPECT_EQ(TemporaryFilesLeft(), 0);
}

TEST_F(SaveFilesTest, WritersCreateTheDataFolder) {
    PlayerStatus s;
    InitCharacter(0, &s);
    // The fixture creates the temporary folder and the log but not the data folder; without this
    // check the test could pass without anything being created.
    ASSERT_FALSE(os::FileExists(os::UserDataFolder()));
    EXPECT_EQ(SaveGlobal(&s), 1);
    EXPECT_EQ(SaveContinue(0, &s), 1);
    // A new status has no snapshot, so the file is the bare 1736 bytes.
    EXPECT_EQ(FileBytes(ContinuePath()).size(), 1736u);
}
