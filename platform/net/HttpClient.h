// HTTP GET over one reused connection: status, Content-Length and the body, with timeouts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/net/HttpReceiver.h"

namespace net {

struct HttpResult {
    long status = 0;
    int64_t contentLength = -1;
    int64_t received = 0;
    // The transfer ran to its end and the body is as long as the server announced.
    bool complete = false;
    // The request reached the server (a connection was made and the request sent).
    bool connected = false;
    // The server stopped sending, after connecting, for longer than the stall time.
    bool stalled = false;
    std::string error;
};

class HttpClient {
public:
    HttpClient();
    virtual ~HttpClient();

    bool Init(const std::string& userAgent);
    // GET http://host:port/path with a forced reload (no cached copy). Redirects are not followed.
    // True when a response arrived (any status); result says whether the body is whole.
    bool Get(const std::string& host, int port, const std::string& path, HttpReceiver& receiver,
             HttpResult& result);

    // Percent-escapes one path segment (a '/' inside it is escaped too).
    static std::string EscapeSegment(const std::string& text);

    // Timeouts; the defaults keep a dead or stalled server from hanging a caller.
    long connectTimeoutSeconds;
    long stallTimeoutSeconds;
    // A limit on the whole request, connection included; 0 for none.
    long totalTimeoutMs;

private:
    void* curl_;
    std::string userAgent_;
};

}  // namespace net
