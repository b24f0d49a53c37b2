// Streams one downloaded file into its temporary file and shows the progress on the console.
#include "FileReceiver.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {
const long kHttpOk = 200;
const int64_t kBytesPerKb = 1024;
const int64_t kPercent = 100;
}  // namespace

FileReceiver::FileReceiver(int fd, const std::string& localName)
    : fd_(fd), localName_(localName), length_(0), total_(0), shown_(false), writeFailed_(false) {}

FileReceiver::~FileReceiver() {}

bool FileReceiver::OnStart(long status, int64_t contentLength) {
    if (status != kHttpOk || contentLength <= 0)
        return false;
    length_ = contentLength;
    std::printf("%s : %lld KB :   0%%", localName_.c_str(), static_cast<long long>(length_ / kBytesPerKb));
    std::fflush(stdout);
    shown_ = true;
    return true;
}

bool FileReceiver::OnData(const char* data, size_t size) {
    if (total_ + static_cast<int64_t>(size) > length_)
        return false;  // more than announced
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd_, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            writeFailed_ = true;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    total_ += static_cast<int64_t>(size);
    // 64-bit arithmetic: a file of several GiB still shows 0..100 without wrapping.
    std::printf("\b\b\b\b%3d%%", static_cast<int>(total_ * kPercent / length_));
    std::fflush(stdout);
    return true;
}
