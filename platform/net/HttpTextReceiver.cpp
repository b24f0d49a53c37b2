// Receives a small response body into a string, refusing bodies beyond a bound.
#include "platform/net/HttpTextReceiver.h"

namespace net {

HttpTextReceiver::HttpTextReceiver(size_t maxBytes) : maxBytes_(maxBytes), tooLong_(false) {}

HttpTextReceiver::~HttpTextReceiver() {}

bool HttpTextReceiver::OnStart(long status, int64_t contentLength) {
    if (contentLength > static_cast<int64_t>(maxBytes_)) {
        tooLong_ = true;
        return false;
    }
    return true;
}

bool HttpTextReceiver::OnData(const char* data, size_t size) {
    if (size > maxBytes_ - text_.size()) {
        tooLong_ = true;
        return false;
    }
    text_.append(data, size);
    return true;
}

}  // namespace net
