// The install record: an install cut off after any number of renames is finished or undone by
// the next start, so the folder holds one release wholly; a record that was turned to undoing
// stays an undo however often that is cut off in turn.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/os/FileSystem.h"
#include "update/InstallRecord.h"

namespace {

typedef std::map<std::string, std::string> Listing;

// Every name in the folder with its contents.
Listing List(const TempFolder& temp) {
    Listing all;
    for (const char* name : {"a", "b", "c", "d", ".qminstall", ".qmupdate.a.X", ".qmupdate.b.X",
                             ".qmupdate.c.X", ".qmupdate.d.X", ".qmkept.a.X", ".qmkept.b.X", ".qmkept.c.X"}) {
        std::string text;
        if (os::ReadWholeFile(temp.File(name), text))
            all[name] = text;
    }
    return all;
}

void Put(const TempFolder& temp, const std::string& name, const std::string& text) {
    ASSERT_TRUE(os::WriteFileAtomic(temp.File(name), text.data(), text.size()));
}

// A game folder with a, b and c installed as "old", and a release that brings a, b, c new and d,
// which was not there: its verified files and the kept names already in place, as `update` has
// them just before its install record.
class Release {
public:
    Release() {
        for (const char* name : {"a", "b", "c"}) {
            ::Put(temp_, name, std::string("old ") + name);
            ::Put(temp_, std::string(".qmupdate.") + name + ".X", std::string("new ") + name);
            if (link(temp_.File(name).c_str(), temp_.File(std::string(".qmkept.") + name + ".X").c_str()) !=
                0)
                ADD_FAILURE() << "no hard links here";
        }
        ::Put(temp_, ".qmupdate.d.X", "new d");
        for (const char* name : {"a", "b", "c", "d"}) {
            InstallRecord::Entry e;
            e.local = name;
            e.temp = std::string(".qmupdate.") + name + ".X";
            e.kept = e.local == "d" ? "" : std::string(".qmkept.") + name + ".X";
            entries_.push_back(e);
        }
    }
    // The install as `update` runs it, stopped after n renames (the program killed there).
    void InstallCutOffAfter(size_t n) {
        InstallRecord record(temp_.Path());
        ASSERT_TRUE(record.Begin("1.1.0.3", entries_));
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(rename(File(entries_[i].temp).c_str(), File(entries_[i].local).c_str()), 0);
    }
    InstallRecord::Outcome Resolve(std::string& message) {
        InstallRecord next(temp_.Path());
        return next.Resolve(message);
    }
    std::string File(const std::string& name) const { return temp_.File(name); }
    void Put(const std::string& name, const std::string& text) { ::Put(temp_, name, text); }
    Listing Files() const { return List(temp_); }
    size_t Count() const { return entries_.size(); }

    static Listing Old() { return {{"a", "old a"}, {"b", "old b"}, {"c", "old c"}}; }
    static Listing New() { return {{"a", "new a"}, {"b", "new b"}, {"c", "new c"}, {"d", "new d"}}; }

private:
    TempFolder temp_;
    std::vector<InstallRecord::Entry> entries_;
};

}  // namespace

TEST(InstallRecord, AnInstallCutOffAtAnyRenameIsFinished) {
    for (size_t n = 0; n <= 4; ++n) {
        SCOPED_TRACE(n);
        Release r;
        r.InstallCutOffAfter(n);
        std::string message;
        EXPECT_EQ(r.Resolve(message), InstallRecord::kFinished);
        EXPECT_EQ(
            message,
            "An interrupted install of release 1.1.0.3 was finished: the game folder holds that release.");
        EXPECT_EQ(r.Files(), Release::New());
        EXPECT_EQ(r.Resolve(message), InstallRecord::kNoRecord);
        EXPECT_TRUE(message.empty());
    }
}

TEST(InstallRecord, AnInstallThatCannotBeFinishedIsUndone) {
    // A file the install still needed has gone: finishing is impossible, the old files come back
    // and the file the release added goes.
    for (size_t n = 0; n <= 3; ++n) {
        SCOPED_TRACE(n);
        Release r;
        r.InstallCutOffAfter(n);
        ASSERT_EQ(unlink(r.File(".qmupdate.d.X").c_str()), 0);
        std::string message;
        EXPECT_EQ(r.Resolve(message), InstallRecord::kUndone);
        EXPECT_EQ(message,
                  "An interrupted install of release 1.1.0.3 was undone: the game folder holds the files it "
                  "had before.");
        EXPECT_EQ(r.Files(), Release::Old());
    }
}

TEST(InstallRecord, AnUndoCutOffStaysAnUndo) {
    // Every rename done, then the folder's sync failed: the install turned to undoing and was cut
    // off at once. The files fit a finished install, but only an undo may follow.
    Release r;
    r.InstallCutOffAfter(4);
    std::string text;
    ASSERT_TRUE(os::ReadWholeFile(r.File(".qminstall"), text));
    size_t mode = text.find("mode install");
    ASSERT_NE(mode, std::string::npos);
    text.replace(mode, 12, "mode undo");
    r.Put(".qminstall", text);
    std::string message;
    EXPECT_EQ(r.Resolve(message), InstallRecord::kUndone);
    EXPECT_EQ(r.Files(), Release::Old());
}

TEST(InstallRecord, ADamagedRecordStopsTheStart) {
    for (const char* text : {"", "QM install record\nrelease 1\nmode install\na\t../x\t\n",
                             "QM install record\nrelease 1\nmode install\n../a\t.qmupdate.a.X\t\n",
                             "QM install record\nrelease 1\nmode other\n"}) {
        SCOPED_TRACE(text);
        Release r;
        r.Put(".qminstall", text);
        std::string message;
        EXPECT_EQ(r.Resolve(message), InstallRecord::kFailed);
        EXPECT_NE(message.find("Remove it and install the release again."), std::string::npos) << message;
        Listing files = r.Files();
        EXPECT_EQ(files["a"], "old a");
        EXPECT_EQ(files[".qmupdate.a.X"], "new a");
    }
}
