// The debug unlock file and the version resource of the program file.
#include <gtest/gtest.h>
#include <unistd.h>

#include "TempFolder.h"
#include "engine/DebugUnlock.h"
#include "platform/os/FileSystem.h"
#include "platform/os/VersionResource.h"

// Checks two readers of files on disk. The unlock test writes each content in its table to one
// path in a temporary folder and asks DebugUnlock::Matches about it, taking DebugUnlock::Block as
// the reference. The resource tests fill a VersionResource first from text and then from a built
// program file, query it by path, and also give it inputs that it must refuse.
TEST(DebugUnlock, OnlyTheExactBlockUnlocks) {
    TempFolder temp;
    std::string block = DebugUnlock::Block();
    ASSERT_EQ(block.size(), 256u);
    std::string oneOff = block;
    // Flips only the lowest bit of the last byte, so a comparison that stopped one byte early
    // would wrongly unlock on this row.
    oneOff[255] = static_cast<char>(oneOff[255] ^ 1);
    struct Case {
        const char* what;
        std::string content;
        bool present;
        bool unlocks;
    } cases[] = {
        {"missing", "", false, false},
        {"exact", block, true, true},
        {"one byte different", oneOff, true, false},
        {"255 bytes", block.substr(0, 255), true, false},
        {"300 bytes starting with the block", block + std::string(44, 'x'), true, true},
        {"empty", "", true, false},
    };
    for (const Case& c : cases) {
        std::string path = temp.File("QMBoot_Debug.dat");
        // The rows share one path, so the file of the row before is removed first; otherwise a
        // missing row placed after the exact one would find the old block.
        unlink(path.c_str());
        if (c.present)
            os::WriteFileAtomic(path, c.content.data(), c.content.size());
        EXPECT_EQ(DebugUnlock::Matches(path), c.unlocks) << c.what;
    }
}

TEST(VersionResource, TextBlockAndTranslations) {
    os::VersionResource r;
    ASSERT_TRUE(
        r.LoadFromText("Translation=0411 03a4\n\\StringFileInfo\\041103a4\\ProductName=QUELLMOOR\n"
                       "\\StringFileInfo\\041103a4\\ProductVersion=1.1.0.0\n"));
    ASSERT_EQ(r.Translations().size(), 1u);
    EXPECT_EQ(r.Translations()[0].first, 0x0411);
    EXPECT_EQ(r.Translations()[0].second, 0x03a4);
    std::string v;
    EXPECT_TRUE(r.Query("\\StringFileInfo\\041103a4\\ProductVersion", v));
    EXPECT_EQ(v, "1.1.0.0");
    EXPECT_FALSE(r.Query("\\StringFileInfo\\040904b0\\ProductVersion", v));
    EXPECT_TRUE(v.empty());
    EXPECT_FALSE(r.LoadFromText("no translation here\n"));
}

TEST(VersionResource, ReadFromTheGameProgramFile) {
    os::VersionResource r;
    ASSERT_TRUE(r.LoadFromFile(std::string(QM_GAME_DIR) + "/QM"));
    std::string v;
    EXPECT_TRUE(r.Query("\\StringFileInfo\\041103a4\\ProductVersion", v));
    EXPECT_EQ(v, "1.1.0.0");
    EXPECT_TRUE(r.Query("\\StringFileInfo\\041103a4\\InternalName", v));
    EXPECT_EQ(v, "QM");
    // A program without the section, and a file that is no program.
    EXPECT_FALSE(r.LoadFromFile("/bin/true"));
    TempFolder temp;
    os::WriteFileAtomic(temp.File("x"), "hello", 5);
    EXPECT_FALSE(r.LoadFromFile(temp.File("x")));
}
