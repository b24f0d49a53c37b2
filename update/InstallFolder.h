// The game folder as `update` installs into it: fresh temporary files, leftovers of a run that
// died, and the all-or-nothing replacement of the installed files.
#pragma once

#include <string>
#include <vector>

class InstallFolder {
public:
    explicit InstallFolder(const std::string& folder);
    virtual ~InstallFolder();

    // Removes the temporary and kept-aside files an earlier run left behind (a run that was killed),
    // and the temporary names older runs used for the given local names. Returns how many went.
    int RemoveLeftovers(const std::vector<std::string>& localNames);
    // A new temporary file for localName, created exclusively and open for writing; -1 on failure.
    int CreateTemp(const std::string& localName, std::string& path);
    // Renames every temporary file over its local name. Each installed file is first kept aside under
    // a second name, and when one step fails every file already replaced is put back (and files that
    // did not exist before are removed). The folder is synced after the renames. False with error set
    // when nothing of the release stays installed.
    bool Install(const std::vector<std::string>& temps, const std::vector<std::string>& localNames,
                 std::string& error);

    // Flushes the folder's entries (renames, new and removed names) to disk.
    bool Sync() const;

private:
    struct Replaced {
        std::string target;
        std::string kept;  // empty when there was no file before
    };
    bool KeepAside(const std::string& target, std::string& kept);
    void PutBack(const std::vector<Replaced>& replaced);
    void RemoveKept(const std::vector<Replaced>& replaced);

    std::string folder_;
};
