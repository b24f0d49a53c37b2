// Streams one downloaded file into its temporary file and shows the progress on the console.
#pragma once

#include <string>

#include "platform/net/HttpReceiver.h"

class FileReceiver : public net::HttpReceiver {
public:
    FileReceiver(int fd, const std::string& localName);
    virtual ~FileReceiver();

    bool OnStart(long status, int64_t contentLength) override;
    bool OnData(const char* data, size_t size) override;

    // The progress line was begun (the file's line is on the console).
    bool Shown() const { return shown_; }
    bool WriteFailed() const { return writeFailed_; }

private:
    int fd_;
    std::string localName_;
    int64_t length_;
    int64_t total_;
    bool shown_;
    bool writeFailed_;
};
