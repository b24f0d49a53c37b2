// Streams one downloaded file into its temporary file and shows the progress on the console.
#pragma once

#include <string>

#include "platform/net/HttpReceiver.h"

class FileReceiver : public net::HttpReceiver {
public:
    // signedSize: the length the release's signature gives; nothing past it is written.
    FileReceiver(int fd, const std::string& localName, int64_t signedSize);
    virtual ~FileReceiver();

    bool OnStart(long status, int64_t contentLength) override;
    bool OnData(const char* data, size_t size) override;

    // The progress line was begun (the file's line is on the console).
    bool Shown() const { return shown_; }
    bool WriteFailed() const { return writeFailed_; }
    // errno of the failed write.
    int WriteError() const { return writeError_; }
    // The server announced or sent another length than the signed one.
    bool WrongSize() const { return wrongSize_; }
    int64_t Received() const { return total_; }

private:
    int fd_;
    std::string localName_;
    int64_t length_;
    int64_t total_;
    bool shown_;
    bool writeFailed_;
    int writeError_;
    bool wrongSize_;
};
