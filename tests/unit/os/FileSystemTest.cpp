// Atomic writes as the system sees them: the file is synced before the rename and the folder
// after it (traced with strace when it is installed).
#include <gtest/gtest.h>
#include <unistd.h>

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
    std::string command = std::string(kTargetVariable) + "='" + path + "' strace -f -o '" + trace +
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
