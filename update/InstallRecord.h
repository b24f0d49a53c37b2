// The record of an install under way in the game folder: written before the first rename of a
// release and removed after the last. A run that dies in between leaves it behind, and whichever
// program starts next (`update` or the game) finishes or undoes that install from it, so that no
// start ever sees the files of two releases mixed.
#pragma once

#include <string>
#include <vector>

// Prefixes of the hidden names `update` gives its files in the game folder.
const char kInstallTempPrefix[] = ".qmupdate.";
const char kInstallKeptPrefix[] = ".qmkept.";

class InstallRecord {
public:
    // One file of the release; names are plain names in the game folder.
    struct Entry {
        std::string local;  // the installed name
        std::string temp;   // the verified new file, renamed over local
        std::string kept;   // a second name of the file local held before; empty when there was none
    };
    enum Outcome { kNoRecord, kFinished, kUndone, kFailed };

    explicit InstallRecord(const std::string& folder);
    virtual ~InstallRecord();

    static const char kFileName[];

    // Before the first rename: the record is on disk (synced) when this returns true.
    bool Begin(const std::string& release, const std::vector<Entry>& entries);
    // After the last rename and the folder's sync: removes the kept files, then the record.
    bool End();
    // Puts back what the install replaced and removes what it added, then the record; error
    // says what stopped it.
    bool Undo(std::string& error);

    // At a start: finishes or undoes the install a dead run left. message says what was done
    // (or why nothing could be, for kFailed, when the caller must not go on).
    Outcome Resolve(std::string& message);
    // The release and entries of the record last written or read.
    const std::string& Release() const { return release_; }
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::string Path(const std::string& name) const;
    bool Exists(const std::string& name) const;
    bool Write(const char* mode);
    bool Read(std::string& mode, std::string& error);
    // The first n entries renamed, the rest still waiting: the shape a killed install leaves.
    bool RenamedPrefix(size_t& n) const;
    bool Finish(size_t renamed, std::string& error);
    bool PutBack(std::string& error);
    bool Remove();

    std::string folder_;
    std::string release_;
    std::vector<Entry> entries_;
};
