// Receives a small response body into a string, refusing bodies beyond a bound.
#pragma once

#include <string>

#include "platform/net/HttpReceiver.h"

namespace net {

class HttpTextReceiver : public HttpReceiver {
public:
    explicit HttpTextReceiver(size_t maxBytes);
    virtual ~HttpTextReceiver();

    bool OnStart(long status, int64_t contentLength) override;
    bool OnData(const char* data, size_t size) override;

    const std::string& Text() const { return text_; }
    bool TooLong() const { return tooLong_; }

private:
    size_t maxBytes_;
    std::string text_;
    bool tooLong_;
};

}  // namespace net
