// Every host function the game registers for a script interface is called by some script of
// that kind in the built packs, so each one is met in play. Reads the registration tables the
// game uses and the scripts as packed; prints what no script calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "MountedPacks.h"
#include "engine/PackFile.h"
#include "stage/script/AgentScript.h"
#include "stage/script/EffectScript.h"
#include "stage/script/EventScript.h"
#include "stage/script/HostFunctions.h"

namespace {

typedef std::set<std::string> Names;

// Skips a long bracket "[[", "[=[", ... at i; npos when i opens none, else the index after it.
size_t SkipLongBracket(const std::string& s, size_t i) {
    if (i >= s.size() || s[i] != '[')
        return std::string::npos;
    size_t j = i + 1;
    while (j < s.size() && s[j] == '=') ++j;
    if (j >= s.size() || s[j] != '[')
        return std::string::npos;
    std::string close = "]" + std::string(j - i - 1, '=') + "]";
    size_t end = s.find(close, j + 1);
    return end == std::string::npos ? s.size() : end + close.size();
}

// The source with comments and string literals blanked, so names inside them are not calls.
std::string CodeOnly(const std::string& s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 2, "--") == 0) {
            size_t end = SkipLongBracket(s, i + 2);
            i = end != std::string::npos ? end : std::min(s.find('\n', i), s.size());
            out += ' ';
        } else if (s[i] == '"' || s[i] == '\'') {
            char quote = s[i++];
            while (i < s.size() && s[i] != quote && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;
            ++i;
            out += " 0 ";
        } else if (SkipLongBracket(s, i) != std::string::npos) {
            i = SkipLongBracket(s, i);
            out += " 0 ";
        } else {
            out += s[i++];
        }
    }
    return out;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Global names called in a Lua source: a name followed by '(' that is neither a field or method
// ("a.b(", "a:b(") nor the name of a function being defined.
Names CalledNames(const std::string& source) {
    std::string code = CodeOnly(source);
    Names called;
    std::string previous;
    char before = ' ';
    for (size_t i = 0; i < code.size();) {
        unsigned char c = static_cast<unsigned char>(code[i]);
        if (std::isdigit(c)) {
            // A number, with its exponent or hex digits: no name.
            while (i < code.size() && (IsNameChar(code[i]) || code[i] == '.')) ++i;
            before = '0';
            continue;
        }
        if (!IsNameChar(code[i])) {
            if (!std::isspace(c))
                before = code[i];
            ++i;
            continue;
        }
        size_t start = i;
        while (i < code.size() && IsNameChar(code[i])) ++i;
        std::string name = code.substr(start, i - start);
        size_t next = i;
        while (next < code.size() && std::isspace(static_cast<unsigned char>(code[next]))) ++next;
        bool call = next < code.size() && code[next] == '(';
        if (call && before != '.' && before != ':' && previous != "function")
            called.insert(name);
        previous = name;
        before = 'a';
    }
    return called;
}

// Names called by the packed .lua files under folder (stored name prefix, e.g. "AGENT\").
Names PackedScriptCalls(const std::string& folder, int* scripts) {
    Names called;
    *scripts = 0;
    for (const auto& entry : PackDirectory) {
        const std::string& name = entry.first;
        if (name.compare(0, folder.size(), folder) != 0 || name.size() < 4 ||
            name.compare(name.size() - 4, 4, ".LUA") != 0)
            continue;
        PackFile* file = OpenPackFile(name.c_str());
        if (!file)
            continue;
        ++*scripts;
        Names names = CalledNames(std::string(reinterpret_cast<char*>(file->data), file->size));
        ClosePackFile(file);
        called.insert(names.begin(), names.end());
    }
    return called;
}

std::string Joined(const Names& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

// One script interface: its registered table, where its scripts lie in the packs, and the names
// that do nothing and need no caller.
struct Interface {
    const char* kind;
    const HostFunction* table;
    size_t count;
    const char* folder;
    Names noOps;
};

// The stage event functions that read nothing or do nothing: calling them shows nothing.
const Names kEventNoOps = {"PostEffect", "Chapter", "ChapterView", "SetHP", "SetMaxHP", "Command"};

class ScriptCallCountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The game reads the small pack first: its names win.
        packs_.MountFile(std::string(QM_GAME_DIR) + "/QM_Pack2.dat");
        ASSERT_TRUE(packs_.MountFile(std::string(QM_GAME_DIR) + "/QM_Pack.dat"))
            << "build the packs target first";
    }
    // The registered names that no packed script of the interface's kind calls.
    Names Uncalled(const Interface& in) {
        int scripts = 0;
        Names called = PackedScriptCalls(in.folder, &scripts);
        EXPECT_GT(scripts, 0) << in.kind << " scripts under " << in.folder;
        Names uncalled;
        for (size_t i = 0; i < in.count; ++i)
            if (!called.count(in.table[i].name))
                uncalled.insert(in.table[i].name);
        std::printf("%s functions called: %zu/%zu; uncalled: %s\n", in.kind, in.count - uncalled.size(),
                    in.count, Joined(uncalled).c_str());
        return uncalled;
    }
    // Every uncalled name is one that does nothing.
    void ExpectCovered(const Interface& in) {
        Names unexpected;
        for (const std::string& n : Uncalled(in))
            if (!in.noOps.count(n))
                unexpected.insert(n);
        EXPECT_TRUE(unexpected.empty()) << in.kind << " functions no script calls: " << Joined(unexpected);
    }
    MountedPacks packs_;
};

}  // namespace

TEST(ScriptCallNamesTest, FindsGlobalCallsOnly) {
    struct Case {
        const char* source;
        const char* names;
    };
    const Case cases[] = {
        {"SetHP(3) GetHP ()", "GetHP SetHP"},
        {"x = math.cos(a) + t:Len(1)", ""},
        {"function state_1() end local function steer(s) end", ""},
        {"-- SetHP(1)\nSE(0)", "SE"},
        {"--[[ SetHP(1)\n GetHP() ]] SE(0)", "SE"},
        {"Effect(\"Shot(\", 0) s = 'KillSelf()' t = [[Voice(1)]]", "Effect"},
        {"f(\"a\\\"b(\")", "f"},
        {"SetVel(0,0,0)SetAcc(1e3,0,0)", "SetAcc SetVel"},
    };
    for (const Case& c : cases) EXPECT_EQ(Joined(CalledNames(c.source)), c.names) << c.source;
}

TEST_F(ScriptCallCountsTest, EveryAgentFunctionIsCalled) {
    Interface agent = {"agent", kAgentFunctions, kAgentFunctionCount, "AGENT\\", {}};
    EXPECT_EQ(kAgentFunctionCount, 94u);
    EXPECT_EQ(Joined(Uncalled(agent)), "");
}

TEST_F(ScriptCallCountsTest, EveryEventFunctionButTheNoOpsIsCalled) {
    Interface event = {"event", kEventFunctions, kEventFunctionCount, "CHAPTER\\", kEventNoOps};
    EXPECT_EQ(kEventFunctionCount, 75u);
    ExpectCovered(event);
}

TEST_F(ScriptCallCountsTest, EveryEffectFunctionIsCalled) {
    size_t count = 0;
    const HostFunction* table = EffectFunctionTable(count);
    Interface effect = {"effect", table, count, "EFFECT\\", {}};
    EXPECT_EQ(count, 22u);
    ExpectCovered(effect);
}
