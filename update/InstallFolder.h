// The game folder as `update` installs into it: fresh temporary files, leftovers of a run that
// died, and the all-or-nothing replacement of the installed files.
#pragma once

#include <string>
#include <vector>

#include "InstallRecord.h"

class InstallFolder {
public:
    explicit InstallFolder(const std::string& folder);
    virtual ~InstallFolder();

    // Removes the temporary and kept-aside files an earlier run left behind (a run that was killed),
    // and the temporary names older runs used for the given local names. Returns how many went.
    int RemoveLeftovers(const std::vector<std::string>& localNames);
    // A new temporary file for localName, created exclusively and open for writing; -1 on failure.
    int CreateTemp(const std::string& localName, std::string& path);
    // Renames every temporary file over its local name, all or nothing: each installed file is
    // first kept aside under a second name, an install record is written, and when one step
    // fails every file already replaced is put back (and files that did not exist before are
    // removed). The folder is synced after the renames. False with error set when nothing of the
    // release stays installed.
    bool Install(const std::string& release, const std::vector<std::string>& temps,
                 const std::vector<std::string>& localNames, std::string& error);
    // Finishes or undoes an install a dead run left (see InstallRecord).
    InstallRecord::Outcome Resolve(std::string& message);

    // Flushes the folder's entries (renames, new and removed names) to disk.
    bool Sync() const;

    // Test builds only: called with the number of renames done, from 0 (the record written)
    // to the last, so a test can stop the program at each step.
    static void (*afterRename)(size_t renamed);

private:
    bool KeepAside(const std::string& local, std::string& kept);
    void RemoveKept(const std::vector<InstallRecord::Entry>& entries);
    bool Abandon(InstallRecord& record, std::string& error);

    std::string folder_;
};
