// Host functions called one row at a time, each row from the same fresh stage: the fields the
// row names are the only ones a script can reach that change, and every function of the table
// has its row.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/App.h"
#include "script/ScriptReach.h"
#include "stage/script/HostFunctions.h"

struct ScriptRow {
    const char* function;
    std::function<void()> setup;
    const char* code;
    // The fields allowed to change; a name ending in '.' stands for every field under it.
    std::set<std::string> changes;
    std::function<void()> check;
};

inline bool ChangeAllowed(const std::set<std::string>& changes, const std::string& name) {
    for (const std::string& c : changes)
        if (c == name || (c.back() == '.' && name.compare(0, c.size(), c) == 0))
            return true;
    return false;
}

// For each row: reset, the row's setup, run its code, then its own checks. A full name the row
// gives must have changed; a name ending in '.' only allows.
inline void RunScriptRows(const App& app, std::vector<ScriptRow>& rows, const HostFunction* table,
                          size_t count, const std::function<void()>& reset,
                          const std::function<void(const std::string&)>& run) {
    std::set<std::string> covered;
    for (ScriptRow& r : rows) {
        SCOPED_TRACE(std::string(r.function) + ": " + r.code);
        covered.insert(r.function);
        reset();
        r.setup();
        ScriptReach before(app);
        run(r.code);
        ScriptReach after(app);
        const std::set<std::string> changed = before.Changed(after);
        for (const std::string& name : changed)
            EXPECT_TRUE(ChangeAllowed(r.changes, name)) << name << " changed";
        for (const std::string& name : r.changes) {
            if (name.back() != '.') {
                EXPECT_TRUE(changed.count(name)) << name << " did not change";
            }
        }
        r.check();
    }
    std::set<std::string> all;
    for (size_t f = 0; f < count; ++f) all.insert(table[f].name);
    EXPECT_EQ(covered, all) << "a row for every function";
}
