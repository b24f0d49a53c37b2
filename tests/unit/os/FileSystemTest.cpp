// Atomic writes as the system sees them: the file is synced before the rename and the folder
// after it (traced with strace when it is installed).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "TempFolder.h"
#include "platform/os/FileSystem.h"

namespace {

const char kTargetVariable[] = "QM_TEST_WRITE_TARGET";

// Where a traced call that returned 0 starts in the trace, from `from` on.
size_t FindSuccess(const std::string& trace, const std::string& call, size_t from) {
    for (size_t at = trace.find(call, from); at != std::string::npos; at = trace.find(call, at + 1)) {
        size_t end = trace.find('\n', at);
        std::string line = trace.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (std::regex_search(line, std::regex("\\)\\s*= 0$")))
            return at;
    }
    return std::string::npos;
}

bool HaveStrace() {
    return system("strace -V >/dev/null 2>&1") == 0;
}

}  // namespace

// Writes one file; the traced run below starts this test alone with a target of its own.
TEST(AtomicWrite, WritesTheWholeFile) {
    TempFolder temp;
    const char* target = getenv(kTargetVariable);
    std::string path = target ? target : temp.File("file.dat");
    ASSERT_TRUE(os::WriteFileAtomic(path, "0123456789", 10));
    std::string back;
    ASSERT_TRUE(os::ReadWholeFile(path, back));
    EXPECT_EQ(back, "0123456789");
}

TEST(AtomicWrite, SyncsTheFileThenRenamesThenSyncsTheFolder) {
    if (!HaveStrace()) {
        GTEST_SKIP() << "strace is not installed";
    }
    TempFolder temp;
    std::string path = temp.File("file.dat");
    std::string trace = temp.File("trace.txt");
    // The traced run is this one test alone: a sharded run's settings would leave it out.
    std::string command = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX " + std::string(kTargetVariable) +
                          "='" + path + "' strace -f -o '" + trace +
                          "' -e trace=openat,fsync,rename,close /proc/" + std::to_string(getpid()) +
                          "/exe --gtest_filter=AtomicWrite.WritesTheWholeFile >/dev/null 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << command;
    std::string text;
    ASSERT_TRUE(os::ReadWholeFile(trace, text));

    std::smatch m;
    std::regex created("openat\\([^\"]*\"" + path +
                       "(\\.tmp\\.[A-Za-z0-9]{6})\", [^)]*O_EXCL[^)]*\\)[^=]*= (\\d+)");
    ASSERT_TRUE(std::regex_search(text, m, created)) << text;
    std::string temporary = path + m[1].str();
    std::string fileFd = m[2].str();
    size_t at = m.position(0) + m.length(0);
    size_t fileSync = FindSuccess(text, "fsync(" + fileFd + ")", at);
    size_t renamed = FindSuccess(text, "rename(\"" + temporary + "\", \"" + path + "\")", at);
    ASSERT_NE(fileSync, std::string::npos) << text;
    ASSERT_NE(renamed, std::string::npos) << text;
    EXPECT_LT(fileSync, renamed);

    std::string after = text.substr(renamed);
    std::regex folderOpen("openat\\([^\"]*\"" + temp.Path() + "\", [^)]*O_DIRECTORY[^)]*\\)[^=]*= (\\d+)");
    ASSERT_TRUE(std::regex_search(after, m, folderOpen)) << after;
    EXPECT_NE(FindSuccess(after, "fsync(" + m[1].str() + ")", m.position(0)), std::string::npos) << after;
}

namespace {

std::string MakeSparse(const TempFolder& temp, const std::string& name, off_t size) {
    std::string path = temp.File(name);
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        if (ftruncate(fileno(f), size) != 0) {
        }
        fclose(f);
    }
    return path;
}

std::string Link(const TempFolder& temp, const std::string& name, const std::string& to) {
    std::string path = temp.File(name);
    if (symlink(to.c_str(), path.c_str()) != 0) {
    }
    return path;
}

}  // namespace

// Files read whole are regular files of at most the caller's size: a device, a pipe or a huge
// file is refused before anything is read.
TEST(ReadWholeFile, RefusesWhatIsNoRegularFileOfTheCallersSize) {
    TempFolder temp;
    ASSERT_TRUE(os::WriteFileAtomic(temp.File("small"), "12345678", 8));
    std::string fifo = temp.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        size_t limit;
        bool read;
        int error;
    } cases[] = {
        {temp.File("small"), 8, true, 0},
        {temp.File("small"), 7, false, EFBIG},
        {Link(temp, "zero", "/dev/zero"), 1 << 20, false, EINVAL},
        {MakeSparse(temp, "sparse", off_t(1) << 30), 1 << 20, false, EFBIG},
        {fifo, 1 << 20, false, EINVAL},
        {temp.Path(), 1 << 20, false, EINVAL},
        {temp.File("missing"), 1 << 20, false, ENOENT},
    };
    for (const Case& c : cases) {
        std::string out = "left over";
        errno = 0;
        EXPECT_EQ(os::ReadWholeFile(c.path, out, c.limit), c.read) << c.path;
        if (c.read) {
            EXPECT_EQ(out, "12345678");
        } else {
            EXPECT_EQ(errno, c.error) << c.path;
            EXPECT_TRUE(out.empty()) << c.path;
        }
    }
}

// Temporary files of a write that died are removed by the next write of the same file; files
// that only look alike, and a live writer's locked file, stay.
TEST(AtomicWrite, RemovesStaleTemporaryFilesOfItsOwnNameOnly) {
    TempFolder temp;
    std::string path = temp.File("Continue.dat");
    const char* stale[] = {"Continue.dat.tmp.a1B2c3", "Continue.dat.tmp.ZZZZZZ"};
    const char* foreign[] = {"Continue.dat.tmp.abc",  "Continue.dat.tmp.abcdefg", "Continue.dat.tmp.ab-def",
                             "global.dat.tmp.a1B2c3", "Continue.dat.bak",         "xContinue.dat.tmp.a1B2c3"};
    for (const char* name : stale) ASSERT_TRUE(os::WriteFileAtomic(temp.File(name), "x", 1));
    for (const char* name : foreign) ASSERT_TRUE(os::WriteFileAtomic(temp.File(name), "y", 1));
    // A link of our naming is not ours to remove, and neither is what it points at.
    ASSERT_EQ(symlink(temp.File("Continue.dat.bak").c_str(), temp.File("Continue.dat.tmp.L1nk00").c_str()),
              0);
    // A live writer holds its temporary file locked.
    std::string live = temp.File("Continue.dat.tmp.L1ve00");
    ASSERT_TRUE(os::WriteFileAtomic(live, "z", 1));
    int fd = open(live.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);

    ASSERT_TRUE(os::WriteFileAtomic(path, "new", 3));
    for (const char* name : stale) EXPECT_FALSE(os::FileExists(temp.File(name))) << name;
    for (const char* name : foreign) EXPECT_TRUE(os::FileExists(temp.File(name))) << name;
    struct stat st;
    EXPECT_EQ(lstat(temp.File("Continue.dat.tmp.L1nk00").c_str(), &st), 0);
    EXPECT_TRUE(os::FileExists(live));
    close(fd);
    std::string back;
    ASSERT_TRUE(os::ReadWholeFile(path, back));
    EXPECT_EQ(back, "new");
}
