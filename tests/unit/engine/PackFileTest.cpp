// Pack directories, packed-file reads, listings and the script loader.
#include <gtest/gtest.h>

#include <cstring>
#include <lua.hpp>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "engine/PackFile.h"
#include "engine/PackLineReader.h"
#include "engine/PackWriter.h"
#include "engine/ScriptLoader.h"
#include "platform/os/FileSystem.h"

namespace {

// Builds pack images in memory, writes them to temporary files and reads them back through the
// pack functions. Well-formed images come from PackWriter, broken ones are joined by hand from
// names and Le32 numbers, lowest byte first. PackTest mounts an image into the global
// PackDirectory, from which the tests open files by name to check bytes, line reads, seeks,
// listings, parallel opens and Lua scripts. Its TearDown empties the directory again, so no test
// sees the entries of another.
std::string Le32(int32_t v) {
    std::string s;
    // The cast to unsigned makes the shift work on the plain bit pattern, so -1 gives four 0xFF
    // bytes.
    for (int i = 0; i < 4; ++i) s += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

class PackTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT in the test body too, so the directory is emptied and the streams
    // are closed in that case as well.
    void TearDown() override {
        ClearPackDirectory();
        for (int s : streams_) ClosePackStream(s);
    }
    bool Mount(const std::string& image, int32_t source) {
        // The count of streams opened so far keeps the file names apart, so a second pack does not
        // replace the file of one that is still open.
        std::string path = temp_.File("pack" + std::to_string(streams_.size()) + ".dat");
        os::WriteFileAtomic(path, image.data(), image.size());
        int s = OpenPackStream(path.c_str());
        // The stream is noted before its directory is read, so TearDown closes it even when the
        // pack is refused.
        streams_.push_back(s);
        return ReadPackDirectory(s, source);
    }
    bool Mount(const PackWriter& w, int32_t source) { return Mount(w.Image(), source); }
    // Mounts a pack holding just this one file and opens it. The caller must close the result,
    // which may be null.
    PackFile* Open(const std::string& name, const std::string& data) {
        PackWriter w;
        w.Add(name, data);
        EXPECT_TRUE(Mount(w, 1));
        return OpenPackFile(name.c_str());
    }

    TempFolder temp_;
    std::vector<int> streams_;
};

}  // namespace

TEST_F(PackTest, SecondPackHidesTheFirstAndNamesAreCaseFolded) {
    PackWriter pack2, pack1;
    pack2.Add("System\\Font\\Fontlist.txt", "new");
    pack1.Add("System\\Font\\Fontlist.txt", "old");
    pack1.Add("System\\Only1.txt", "one");
    // Pack 2 is mounted first, and its entry stays when pack 1 brings the same name.
    ASSERT_TRUE(Mount(pack2, 2));
    ASSERT_TRUE(Mount(pack1, 1));
    PackFile* f = OpenPackFile("system\\font\\fontlist.txt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f->data), f->size), "new");
    // Four zero bytes follow the data and are not counted in size, so text can be read as a
    // terminated string.
    EXPECT_EQ(memcmp(f->data + f->size, "\0\0\0\0", 4), 0);
    ClosePackFile(f);
    f = OpenPackFile("SYSTEM\\ONLY1.TXT");
    ASSERT_NE(f, nullptr);
    // The directory's keys are upper-case, so a direct lookup must be spelled that way;
    // OpenPackFile folds the name itself.
    EXPECT_EQ(PackDirectory.at("SYSTEM\\ONLY1.TXT").source, 1);
    ClosePackFile(f);
    EXPECT_EQ(OpenPackFile("System\\Missing.txt"), nullptr);
    EXPECT_EQ(ClosePackFile(nullptr), 0);
}

TEST_F(PackTest, HostileDirectoriesAreRefusedWhole) {
    // An image is an entry count, then for each entry a name ending in a zero byte, an offset and
    // a size. One entry with this name takes 4 + 6 + 8 = 18 bytes, so offset 10 with size 100 runs
    // past the end. In the overflow row the sum is 0xFFFFFFE0, which is -32 as a signed 32-bit
    // number and would pass a plain comparison with the file size.
    std::string name = std::string("A.TXT") + '\0';
    struct Case {
        const char* what;
        std::string image;
    } cases[] = {
        {"truncated count", std::string("\1\0", 2)},
        {"count larger than the file", Le32(1000) + name + Le32(0) + Le32(0)},
        {"negative size", Le32(1) + name + Le32(20) + Le32(-5)},
        {"negative offset", Le32(1) + name + Le32(-1) + Le32(1)},
        {"data past the end", Le32(1) + name + Le32(10) + Le32(100)},
        {"offset plus size overflowing", Le32(1) + name + Le32(0x7FFFFFF0) + Le32(0x7FFFFFF0)},
        {"name without terminator", Le32(1) + std::string("ABCDEFGH")},
        {"name over 259 bytes", Le32(1) + std::string(300, 'N') + '\0' + Le32(0) + Le32(0)},
        {"entry cut short", Le32(1) + name + Le32(0)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Mount(c.image, 1)) << c.what;
        // Nothing clears the directory between rows, so an entry left by one refused image would
        // fail the following rows too.
        EXPECT_TRUE(PackDirectory.empty()) << c.what;
    }
    EXPECT_TRUE(Mount(Le32(0), 1));   // an empty pack is valid
    EXPECT_TRUE(Mount(Le32(-3), 1));  // and so is a negative count
}

TEST_F(PackTest, GetsFollowsTheLineRules) {
    // Capacity 4 yields two bytes a call: one place goes to the terminator, and one stays free for
    // the second half of a two-byte character. So abcdef comes as ab, cd, ef, and the newline
    // follows alone. CR LF is returned as a single newline.
    struct Case {
        std::string data;
        int capacity;
        std::vector<std::string> lines;
    } cases[] = {
        {"ab\r\ncd", 64, {"ab\n", "cd"}},
        {"abcdef\n", 4, {"ab", "cd", "ef", "\n"}},
        {"\x82\xa0\x82\xa2\n", 4, {"\x82\xa0", "\x82\xa2", "\n"}},  // a two-byte character is never split
        {"a\x82", 64, {"a\x82"}},                                   // lead byte as the last byte
        {"", 64, {}},
    };
    for (const Case& c : cases) {
        PackFile* f = Open("T.TXT", c.data);
        ASSERT_NE(f, nullptr);
        std::vector<char> buf(static_cast<size_t>(c.capacity));
        std::vector<std::string> got;
        while (PackGets(f, buf.data(), c.capacity)) got.push_back(buf.data());
        EXPECT_EQ(got, c.lines) << c.data;
        ClosePackFile(f);
        // Each row mounts the same name again, so the entry of this row has to go first.
        ClearPackDirectory();
    }
}

TEST_F(PackTest, GetsNeverLoopsOrOverflowsOnHostileInput) {
    PackFile* f = Open("T.TXT", std::string("ab\0cd", 5));
    char buf[8] = {};
    // Two places are held back from the capacity, so a buffer of 2 has room for no text at all.
    EXPECT_EQ(PackGets(f, buf, 2), nullptr);  // could never make progress
    EXPECT_EQ(PackGets(f, buf, 0), nullptr);
    EXPECT_EQ(PackGets(nullptr, buf, 8), nullptr);
    // A zero byte ends the line without being consumed; a line reader stops there.
    EXPECT_STREQ(PackGets(f, buf, 8), "ab");
    // The cursor stays on the zero byte, so further calls keep returning an empty line and not
    // null. A loop that waits for null would not end here, which is why PackLineReader has to stop
    // by itself.
    EXPECT_STREQ(PackGets(f, buf, 8), "");
    PackSeek(f, 0, 0);
    PackLineReader reader(f);
    std::string line;
    // The limit of 100 in the loop turns an endless reader into a failed check instead of a
    // hanging test.
    int lines = 0;
    while (reader.Next(line) && lines < 100) ++lines;
    EXPECT_EQ(lines, 1);
    ClosePackFile(f);
}

TEST_F(PackTest, ADirectoryLongerThanOneReadBlockIsReadWhole) {
    // 3,000 entries of about 230 bytes: the directory spans several of the blocks it is read in,
    // with entries cut at every block boundary.
    PackWriter w;
    for (int i = 0; i < 3000; ++i) {
        // The filler varies from 180 to 229 letters so that entries differ in length, and the
        // number keeps the names unique.
        w.Add("Folder\\" + std::string(180 + i % 50, 'n') + std::to_string(i) + ".txt",
              std::to_string(i * 7));
    }
    ASSERT_TRUE(Mount(w, 1));
    EXPECT_EQ(PackDirectory.size(), 3000u);
    for (int i : {0, 297, 1500, 2999}) {
        std::string name = "folder\\" + std::string(180 + i % 50, 'n') + std::to_string(i) + ".txt";
        PackFile* f = OpenPackFile(name.c_str());
        ASSERT_NE(f, nullptr) << i;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(f->data), f->size), std::to_string(i * 7));
        ClosePackFile(f);
    }
}

TEST_F(PackTest, ReadCopiesWholeElementsOnly) {
    PackFile* f = Open("B.BIN", std::string(9, 'x'));
    char dst[64];
    // Nine bytes hold two whole elements of 4; 8 bytes are copied and the last one stays unread.
    EXPECT_EQ(PackRead(dst, 4, 10, f), 2u);
    EXPECT_EQ(f->size - (f->cursor - f->data), 1u);
    EXPECT_EQ(PackRead(dst, 0, 10, f), 0u);  // element size 0
    EXPECT_EQ(PackRead(dst, 1, 10, nullptr), 0u);
    ClosePackFile(f);
}

TEST_F(PackTest, HeadReadsTheFirstBytesTheFileHasAndItsWholeSize) {
    PackWriter pack;
    pack.Add("Long.bin", "0123456789");
    pack.Add("Short.bin", "ab");
    ASSERT_TRUE(Mount(pack, 1));
    struct Case {
        const char* name;
        size_t capacity;
        bool found;
        std::string head;
        uint32_t size;
    };
    const Case cases[] = {
        {"long.bin", 4, true, "0123", 10}, {"Short.bin", 4, true, "ab", 2}, {"Missing.bin", 4, false, "", 0}};
    for (const Case& c : cases) {
        char out[8] = {};
        // Both outputs start at 99, so the missing file's row proves that a failure sets them to
        // 0.
        size_t read = 99;
        uint32_t size = 99;
        EXPECT_EQ(c.found, ReadPackFileHead(c.name, out, c.capacity, read, size)) << c.name;
        EXPECT_EQ(c.head, std::string(out, read)) << c.name;
        EXPECT_EQ(c.size, size) << c.name;
    }
}

TEST_F(PackTest, SeekClampsAndReports) {
    PackFile* f = Open("B.BIN", "abcd");
    // Origin 0 counts from the start, 1 from the cursor, 2 from the end. From position 2, -5 gives
    // -3, so the cursor stops at 0 and the result is -1. An offset of 10 from the start also stops
    // at the end, 4, yet returns 0. Origin 3 is refused and leaves the cursor where it was.
    struct Case {
        long start, offset;
        int origin;
        int result;
        long position;
    } cases[] = {
        {1, 0, 2, 0, 4},  {0, 10, 0, 0, 4}, {2, -5, 1, -1, 0}, {1, 2, 0, 0, 2},
        {1, 1, 2, -1, 4}, {1, 1, 1, 0, 2},  {1, -9, 2, -1, 0}, {2, 1, 3, -1, 2},
    };
    for (const Case& c : cases) {
        f->cursor = f->data + c.start;
        EXPECT_EQ(PackSeek(f, c.offset, c.origin), c.result) << c.offset << "," << c.origin;
        EXPECT_EQ(f->cursor - f->data, c.position) << c.offset << "," << c.origin;
    }
    EXPECT_EQ(PackSeek(nullptr, 0, 0), -1);
    ClosePackFile(f);
}

TEST_F(PackTest, ListingsFollowDirectoryOrder) {
    PackWriter w;
    for (const char* n : {"Effect\\Shot.lua", "Effect\\Hit.lua", "System\\a.wav", "Voice\\v.WAV", "X.wav.bak",
                          "Agent\\Effect\\x.lua", "noext"}) {
        w.Add(n, "x");
    }
    ASSERT_TRUE(Mount(w, 1));
    auto list = [](const char* folder, const char* ext) {
        std::vector<std::string> out;
        // The search position outlives a call, so a listing that did not rewind would go on where
        // the last one stopped.
        RewindPackFileSearch();
        while (const char* n = FindNextPackFile(folder, ext)) out.push_back(n);
        return out;
    };
    // Names come out in upper-case sorted order, not as added: Hit.lua was added after Shot.lua
    // but is listed first. X.wav.bak is left out because the extension must end the name, and
    // Agent\Effect\x.lua because the folder must begin it.
    EXPECT_EQ(list("", "wav"), (std::vector<std::string>{"SYSTEM\\A.WAV", "VOICE\\V.WAV"}));
    EXPECT_EQ(list("Effect\\", "lua"), (std::vector<std::string>{"EFFECT\\HIT.LUA", "EFFECT\\SHOT.LUA"}));
    EXPECT_EQ(list("\\", "lua").size(), 3u);  // a leading backslash means any folder
    RewindPackFileSearch();
    FindNextPackFile("", "wav");
    FindNextPackFile("", "wav");
    EXPECT_EQ(FindNextPackFile("", "wav"), nullptr);
    EXPECT_EQ(FindNextPackFile("", "wav"), nullptr);  // the cursor stays at the end
}

TEST_F(PackTest, ConcurrentOpensReadTheirOwnBytes) {
    PackWriter w;
    for (int i = 0; i < 200; ++i)
        w.Add("F" + std::to_string(i), std::string(1000 + i, static_cast<char>('a' + i % 26)));
    ASSERT_TRUE(Mount(w, 1));
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    // Eight threads open the same 200 files at once. Neighbouring files differ in length and
    // letter, so bytes mixed up between two opens show as a mismatch.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&bad] {
            for (int i = 0; i < 200; ++i) {
                PackFile* f = OpenPackFile(("F" + std::to_string(i)).c_str());
                std::string want(1000 + i, static_cast<char>('a' + i % 26));
                if (!f || std::string(reinterpret_cast<char*>(f->data), f->size) != want)
                    ++bad;
                // Closing null is allowed, so a failed open needs no branch here.
                ClosePackFile(f);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(bad, 0);
}

TEST_F(PackTest, WriterRefusesCollidingNames) {
    PackWriter w;
    EXPECT_TRUE(w.Add("System\\a.txt", "1"));
    EXPECT_FALSE(w.Add("SYSTEM\\A.TXT", "2"));
    // The longest name a directory may hold is 259 bytes, so 260 is one too many.
    EXPECT_FALSE(w.Add(std::string(260, 'x'), "3"));
    EXPECT_EQ(w.Count(), 1u);
}

TEST_F(PackTest, RunScriptFileStatuses) {
    PackWriter w;
    w.Add("Script\\ok.lua", "answer = 42");
    w.Add("Script\\syntax.lua", "answer = = 1");
    w.Add("Script\\run.lua", "error('boom')");
    // Begins like a precompiled Lua 5.1 chunk: escape, Lua, then the version byte 0x51. Such input
    // must be refused at load, with the status of a syntax error.
    w.Add("Script\\binary.lua", std::string("\x1bLua\x51\x00", 6) + std::string(40, '\0'));
    ASSERT_TRUE(Mount(w, 1));
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    EXPECT_EQ(RunScriptFile(L, "Script\\ok.lua"), 0);
    lua_getglobal(L, "answer");
    EXPECT_EQ(lua_tonumber(L, -1), 42);
    lua_settop(L, 0);

    // A failed load or run leaves its message on top of the stack, so the stack is cleared before
    // the next script.
    EXPECT_EQ(RunScriptFile(L, "Script\\Syntax.lua"), LUA_ERRSYNTAX);
    // The chunk is named by the caller's path, not the upper-cased one.
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("Script\\Syntax.lua"), std::string::npos);
    lua_settop(L, 0);
    EXPECT_EQ(RunScriptFile(L, "Script\\run.lua"), LUA_ERRRUN);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("boom"), std::string::npos);
    lua_settop(L, 0);
    EXPECT_EQ(RunScriptFile(L, "Script\\binary.lua"), LUA_ERRSYNTAX);
    lua_settop(L, 0);
    EXPECT_EQ(RunScriptFile(L, "Script\\none.lua"), 6);
    EXPECT_EQ(lua_gettop(L), 0);  // nothing loaded or pushed
    lua_close(L);
}
