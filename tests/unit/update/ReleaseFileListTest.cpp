// The release file list: line ends, TAB split, the byte and line bounds, local names refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/ReleaseFileList.h"

namespace {

// The two name lists are compared only when ok is true; refused cases leave them empty.
struct ListCase {
    const char* what;
    std::string text;
    bool ok;
    std::vector<std::string> remote;
    std::vector<std::string> local;
};

TEST(ReleaseFileList, ParsesLinesAsTheServerWritesThem) {
    // The NUL case gives its length, 6, because a plain literal would end at the NUL and lose the
    // "B" and the line end.
    const ListCase cases[] = {
        {"LF", "a\tA\nb\tB\n", true, {"a", "b"}, {"A", "B"}},
        {"CR", "a\tA\rb\tB\r", true, {"a", "b"}, {"A", "B"}},
        {"CR LF: the empty line between is skipped", "a\tA\r\nb\tB\r\n", true, {"a", "b"}, {"A", "B"}},
        {"last line without an end is ignored", "a\tA\nb\tB", true, {"a"}, {"A"}},
        {"empty lines skipped", "\n\n a\tA\n\n", true, {" a"}, {"A"}},
        {"no TAB: skipped, the rest read", "lonely\na\tA\n", true, {"a"}, {"A"}},
        {"no remote name: skipped", "\tA\nb\tB\n", true, {"b"}, {"B"}},
        {"fields after the local name ignored", "a\tA\textra\n", true, {"a"}, {"A"}},
        {"pending names", "u\tupdate.ex_\nr\treadme.tx_\n", true, {"u", "r"}, {"update.ex_", "readme.tx_"}},
        {"empty list", "", true, {}, {}},
        {"local name with a slash", "a\tsub/A\n", false, {}, {}},
        {"local name climbing out", "a\t../A\n", false, {}, {}},
        {"absolute local name", "a\t/etc/passwd\n", false, {}, {}},
        {"backslash local name", "a\t..\\A\n", false, {}, {}},
        {"dot-dot", "a\t..\n", false, {}, {}},
        {"dot", "a\t.\n", false, {}, {}},
        {"empty local name", "a\t\n", false, {}, {}},
        {"NUL inside a local name", std::string("a\tA\0B\n", 6), false, {}, {}},
    };
    for (const ListCase& c : cases) {
        net::ReleaseFileList list;
        EXPECT_EQ(list.Parse(c.text), c.ok) << c.what;
        if (!c.ok)
            continue;
        EXPECT_EQ(list.Remote(), c.remote) << c.what;
        EXPECT_EQ(list.Local(), c.local) << c.what;
        EXPECT_EQ(list.Count(), c.remote.size()) << c.what;
    }
}

TEST(ReleaseFileList, BoundsTheListAndItsLines) {
    // 257 letters, a TAB and one more letter make 259, the longest line accepted; one letter in
    // front makes it 260.
    std::string line259 = std::string(257, 'r') + "\tL";  // 259 bytes
    net::ReleaseFileList list;
    // One list object serves all the calls here. The later count of 512, not 513, shows that Parse
    // replaces the earlier entries.
    EXPECT_TRUE(list.Parse(line259 + "\n"));
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_FALSE(list.Parse("r" + line259 + "\n")) << "a 260-byte line is refused, not cut";

    // Each entry takes 8 bytes, so the 512 entries expected below fill 4096 bytes.
    std::string exact;
    while (exact.size() + 8 <= net::kMaxFileListBytes) exact += "abc\tDEF\n";
    // Fewer than 8 bytes remain. They become empty lines, which reach the bound exactly without
    // adding entries.
    exact.append(net::kMaxFileListBytes - exact.size(), '\n');
    ASSERT_EQ(exact.size(), net::kMaxFileListBytes);
    EXPECT_TRUE(list.Parse(exact));
    EXPECT_EQ(list.Count(), 512u);
    // The extra byte is only another empty line, so nothing but the total size can cause the
    // refusal.
    EXPECT_FALSE(list.Parse(exact + "\n")) << "one byte over the bound is refused";
}

}  // namespace
