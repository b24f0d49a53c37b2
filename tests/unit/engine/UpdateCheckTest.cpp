// The version file's text, the program's own version and the comparison of the two.
#include <gtest/gtest.h>

#include "engine/UpdateCheck.h"

namespace {

struct VersionCase {
    const char* text;
    int64_t number;
    const char* name;
};

TEST(UpdateCheckTest, ParsesTheVersionFile) {
    const VersionCase cases[] = {
        {"version:1.1.0.3", 1103, "1.1.0.3"},
        {"version: 1.1.0.0\n", 1100, "1.1.0.0"},
        {"version:1 12..0\n\n0", 2200, "1.12.0.0"},  // multi-digit numbers, runs of separators
        {"version:2a.x.3.4", 2034, "2.0.3.4"},       // leading digits only, else 0
        {"Version:1.1.0.3", 0, "0.0.0.0"},           // the key is case-sensitive
        {"versions:1.1.0.3", 0, "0.0.0.0"},
        {"1.1.0.3", 0, "0.0.0.0"},  // no key
        {"", 0, "0.0.0.0"},
        {"version:1.1.0", 0, "0.0.0.0"},                                   // fewer than four numbers
        {"version:99999999999.0.0.0", 999999999000LL, "999999999.0.0.0"},  // clamped, no overflow
    };
    for (const VersionCase& c : cases) {
        VersionNumbers v = UpdateCheck::ParseVersionFile(c.text);
        EXPECT_EQ(v.number, c.number) << c.text;
        EXPECT_EQ(UpdateCheck::VersionName(v), c.name) << c.text;
    }
}

TEST(UpdateCheckTest, ComparesWithTheProductVersion) {
    const int64_t own = UpdateCheck::ParseVersion("1.1.0.0").number;
    EXPECT_EQ(own, 1100);
    EXPECT_GT(UpdateCheck::ParseVersionFile("version:1.1.0.3").number, own);
    EXPECT_EQ(UpdateCheck::ParseVersionFile("version:1.1.0.0").number, own);
    EXPECT_LT(UpdateCheck::ParseVersionFile("version:1.0.9.9").number, own);
}

}  // namespace
