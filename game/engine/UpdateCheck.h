// The start-up version check against the update server and the hand-over to `update` and `modify`.
#pragma once

#include <cstdint>
#include <string>

// Four version numbers as read and their comparable number a*1000 + b*100 + c*10 + d.
class HandOverRecord;

struct VersionNumbers {
    int32_t part[4] = {0, 0, 0, 0};
    int64_t number = 0;
};

class UpdateCheck {
public:
    UpdateCheck(const std::string& programFolder, const std::string& productVersion);
    virtual ~UpdateCheck();

    // -1 no connection, 0 nothing to do, 1 the player wants the newer version (out = its numbers).
    int32_t CheckUpdate(VersionNumbers* out);
    // The whole step: the check, then `update` or one pending file to `modify`. False when the game
    // has handed over and must end.
    bool Run();

    // The four numbers of a text split at dots, blanks and line feeds; all 0 with fewer than four.
    static VersionNumbers ParseVersion(const std::string& text);
    // The version file's text: "version:" and four numbers, anything else 0.
    static VersionNumbers ParseVersionFile(const std::string& text);
    static std::string VersionName(const VersionNumbers& version);

    static const size_t kMaxVersionFileBytes = 256;

private:
    bool HandOverPendingFile();
    // The pending file exists and was not handed over before in this state (noted now).
    bool MayHandOver(HandOverRecord& record, const char* name);
    bool StartModify(const char* switchText);
    void CloseSettingsWindow();

    std::string programFolder_;
    std::string productVersion_;
};
