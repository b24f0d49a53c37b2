// Streams one downloaded file into its temporary file and shows the progress on the console.
#include "FileReceiver.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "ConsoleText.h"

namespace {
const int64_t kBytesPerKb = 1024;
const int64_t kPercent = 100;
}  // namespace

FileReceiver::FileReceiver(int fd, const std::string& localName, int64_t signedSize)
    : fd_(fd),
      localName_(localName),
      length_(signedSize),
      total_(0),
      shown_(false),
      writeFailed_(false),
      writeError_(0),
      wrongSize_(false) {}

FileReceiver::~FileReceiver() {}

bool FileReceiver::OnStart(long status, int64_t contentLength) {
    if (status != net::kHttpOk)
        return false;
    // A server announcing another length than the signed one is not read at all.
    if (contentLength >= 0 && contentLength != length_) {
        wrongSize_ = true;
        return false;
    }
    PrintConsole("%s : %lld KB :   0%%", localName_.c_str(), static_cast<long long>(length_ / kBytesPerKb));
    shown_ = true;
    return true;
}

bool FileReceiver::OnData(const char* data, size_t size) {
    // Stops at the signed size, so a hostile server cannot fill the disk before the digest check.
    if (total_ + static_cast<int64_t>(size) > length_) {
        wrongSize_ = true;
        return false;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd_, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            writeFailed_ = true;
            writeError_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    total_ += static_cast<int64_t>(size);
    // 64-bit arithmetic: a file of several GiB still shows 0..100 without wrapping.
    PrintConsole("\b\b\b\b%3d%%", static_cast<int>(total_ * kPercent / length_));
    return true;
}
