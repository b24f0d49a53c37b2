// Which pending files the game has handed to `modify` already, kept in the game folder, so that
// a file `modify` cannot move is handed over once and never sends every start through `modify`.
#pragma once

#include <map>
#include <string>

class HandOverRecord {
public:
    explicit HandOverRecord(const std::string& programFolder);
    virtual ~HandOverRecord();

    // Reads the record; a missing or unreadable record is an empty one.
    void Load();
    // True when this pending file (the same name, size and modification time) was handed over
    // before and is still there: `modify` could not install it.
    bool HandedOverBefore(const std::string& name) const;
    // Notes the file as handed over now and writes the record; false when the record cannot be
    // written (then the file must not be handed over, or a failing `modify` would loop).
    bool Note(const std::string& name);
    // Forgets files that are no longer pending, writing the record when that changed it.
    void Prune();

    static const char kFileName[];

private:
    std::string Identity(const std::string& name) const;
    bool Save() const;

    std::string folder_;
    std::map<std::string, std::string> handed_;
};
