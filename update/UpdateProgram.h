// The update program: fetches a signed release into the game folder, then starts the game again.
#pragma once

#include <string>
#include <vector>

#include "InstallFolder.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ReleaseFileList.h"
#include "platform/net/ReleaseSignature.h"

class FileReceiver;

class UpdateProgram {
public:
    explicit UpdateProgram(const std::string& publicKeyHex);
    virtual ~UpdateProgram();

    // Exit code: 0 after an installed release (the game is started) or for a wrong argument count;
    // 1 when the release cannot be fetched or is refused, or this build has no release key (nothing
    // installed, the game not started).
    int Run(int argc, char** argv);
    // How long a server that sends nothing is waited for.
    void SetStallSeconds(long seconds);

private:
    bool PrepareFolder();
    bool FetchText(const std::string& name, size_t maxBytes, std::string& text);
    bool FetchRelease();
    bool DownloadAll();
    bool Download(size_t index);
    int CreateTemp(const std::string& localName, std::string& tempPath);
    void PrintFileError(const FileReceiver& receiver, const std::string& local, const std::string& what);
    bool Commit();
    void RemoveTemps();
    std::string ReleasePath(const std::string& remoteName) const;

    std::string publicKeyHex_;
    std::string folder_;
    std::string release_;
    std::string host_;
    int port_;
    net::HttpClient http_;
    net::ReleaseFileList list_;
    net::ReleaseSignature signature_;
    InstallFolder* install_;
    std::vector<std::string> temps_;
};
