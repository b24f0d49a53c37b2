// The start-up version check against the update server and the hand-over to `update` and `modify`.
#include "engine/UpdateCheck.h"

#include <cstdio>
#include <vector>

#include "engine/HandOverRecord.h"
#include "engine/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpReceiver.h"
#include "platform/net/UpdateServer.h"
#include "platform/os/AsciiText.h"
#include "platform/os/FileSystem.h"
#include "platform/os/MessageBox.h"
#include "platform/os/ProgramStart.h"
#include "platform/os/TextCodec.h"
#include "platform/os/Thread.h"
#include "platform/os/WindowByTitle.h"

namespace {

const char kVersionFilePath[] = "/quellmoor/update/version.txt";
const char kVersionKey[] = "version";
const char kSeparators[] = ". \n";
const int kVersionParts = 4;
const int kPartWeights[kVersionParts] = {1000, 100, 10, 1};
// Release folder names allow up to nine digits per number.
const int64_t kMaxPart = 999999999;
const int kStartupCloseWaitMs = 100;
const long kVersionCheckDeadlineMs = 3000;
const char kSettingsTitle[] = "QUELLMOOR 環境設定";
const char kUpdateCaption[] = "アップデート確認";

// Keeps the first bytes of a body and cuts the rest, as one bounded read does.
class VersionFileReceiver : public net::HttpReceiver {
public:
    explicit VersionFileReceiver(size_t maxBytes) : maxBytes_(maxBytes) {}
    virtual ~VersionFileReceiver() {}
    bool OnStart(long, int64_t) override { return true; }
    bool OnData(const char* data, size_t size) override {
        size_t room = maxBytes_ - text_.size();
        text_.append(data, size < room ? size : room);
        return text_.size() < maxBytes_;
    }
    const std::string& Text() const { return text_; }

private:
    size_t maxBytes_;
    std::string text_;
};

// Leading decimal digits, anything else 0; clamped so that no sum overflows.
int32_t ReadNumber(const std::string& token) {
    int64_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > kMaxPart)
            return static_cast<int32_t>(kMaxPart);
    }
    return static_cast<int32_t>(value);
}

int32_t LogNumber(int64_t number) {
    return number > INT32_MAX ? INT32_MAX : static_cast<int32_t>(number);
}

struct PendingFile {
    const char* name;
    const char* switchText;
    const char* message;  // shown before the hand-over, or null
};

const PendingFile kPendingFiles[] = {
    {"readme.tx_", "/R",
     "「Readme.txt」を更新します．\r\n「Readme."
     "txt」が開かれていないことをご確認いただき，OKをクリックしてください．"},
    {"playguide.pd_", "/P",
     "「playguide.pdf」を更新します．\r\n「playguide."
     "pdf」が開かれていないことをご確認いただき，OKをクリックしてください．"},
    {"update.ex_", "/U", nullptr},
};
const PendingFile kPendingStartup = {"Startup.ex_", "/S", nullptr};

}  // namespace

UpdateCheck::UpdateCheck(const std::string& programFolder, const std::string& productVersion)
    : programFolder_(programFolder), productVersion_(productVersion) {}

UpdateCheck::~UpdateCheck() {}

VersionNumbers UpdateCheck::ParseVersion(const std::string& text) {
    VersionNumbers version;
    std::vector<std::string> tokens = os::SplitTokens(text, kSeparators);
    if (tokens.size() < kVersionParts)
        return version;
    for (int k = 0; k < kVersionParts; ++k) {
        version.part[k] = ReadNumber(tokens[k]);
        version.number += static_cast<int64_t>(version.part[k]) * kPartWeights[k];
    }
    return version;
}

VersionNumbers UpdateCheck::ParseVersionFile(const std::string& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || text.compare(0, colon, kVersionKey) != 0)
        return VersionNumbers();
    return ParseVersion(text.substr(colon + 1));
}

std::string UpdateCheck::VersionName(const VersionNumbers& version) {
    char name[64];
    snprintf(name, sizeof name, "%d.%d.%d.%d", version.part[0], version.part[1], version.part[2],
             version.part[3]);
    return name;
}

int32_t UpdateCheck::CheckUpdate(VersionNumbers* out) {
    std::string host;
    int port = 0;
    net::HttpClient client;
    if (!net::UpdateServerAddress(host, port) || !client.Init(""))
        return -1;
    // The window waits for this check: a server that never answers counts as no connection.
    client.totalTimeoutMs = kVersionCheckDeadlineMs;
    VersionFileReceiver receiver(kMaxVersionFileBytes);
    net::HttpResult result;
    if (!client.Get(host, port, kVersionFilePath, receiver, result) || result.status != net::kHttpOk)
        return -1;
    VersionNumbers remote = ParseVersionFile(os::Utf8ToCp932(receiver.Text()));
    VersionNumbers own = ParseVersion(productVersion_);
    LogPrintf("Recent Version on Internet: %04d\n", LogNumber(remote.number));
    LogPrintf("Now Version: %04d\n", LogNumber(own.number));
    if (remote.number > own.number) {
        char text[256];
        snprintf(text, sizeof text,
                 "最新のバージョン( ver. %d.%d.%d.%d )が見つかりました．\r\nアップデートしますか？",
                 remote.part[0], remote.part[1], remote.part[2], remote.part[3]);
        if (os::AskYesNo(text, kUpdateCaption)) {
            *out = remote;
            return 1;
        }
    }
    return 0;
}

bool UpdateCheck::Run() {
    VersionNumbers remote;
    int32_t result = CheckUpdate(&remote);
    if (result == -1) {
        LogPrintf("インターネットに接続できませんでした．\n");
    } else if (result == 1) {
        std::string program = programFolder_ + "/update";
        if (!os::StartConsoleProgram(program, {VersionName(remote)}))
            LogPrintf("Could not start %s\n", program.c_str());
        return false;
    }
    return HandOverPendingFile();
}

bool UpdateCheck::HandOverPendingFile() {
    bool modifyExists = os::FileExists(programFolder_ + "/modify");
    HandOverRecord record(programFolder_);
    record.Load();
    record.Prune();
    for (const PendingFile& pending : kPendingFiles) {
        if (!modifyExists || !MayHandOver(record, pending.name))
            continue;
        if (pending.message)
            os::ShowMessageBox(pending.message, kUpdateCaption, os::kMessageBoxWarning);
        return StartModify(pending.switchText);
    }
    // The pause before the settings program's own file is tested only matters when that file
    // can be handed over; every other start goes on without it.
    const bool startupPending = modifyExists && os::FileExists(programFolder_ + "/" + kPendingStartup.name);
    if (startupPending)
        os::SleepMs(kStartupCloseWaitMs);
    if (modifyExists && MayHandOver(record, kPendingStartup.name)) {
        CloseSettingsWindow();
        return StartModify(kPendingStartup.switchText);
    }
    // A settings program that launched the game closes itself.
    CloseSettingsWindow();
    return true;
}

bool UpdateCheck::MayHandOver(HandOverRecord& record, const char* name) {
    if (!os::FileExists(programFolder_ + "/" + name))
        return false;
    // modify starts the game again whether or not it moved the file: a file still pending as it
    // was handed over could not be installed, and handing it over again would loop for ever.
    if (record.HandedOverBefore(name)) {
        LogPrintf("Could not install %s\n", name);
        return false;
    }
    if (!record.Note(name)) {
        LogPrintf("Could not write %s; %s is not handed over\n", HandOverRecord::kFileName, name);
        return false;
    }
    return true;
}

bool UpdateCheck::StartModify(const char* switchText) {
    std::string program = programFolder_ + "/modify";
    if (!os::StartConsoleProgram(program, {switchText}))
        LogPrintf("Could not start %s\n", program.c_str());
    return false;
}

void UpdateCheck::CloseSettingsWindow() {
    os::CloseWindowByTitle(os::Cp932ToUtf8(kSettingsTitle));
}
