// Where an HTTP response goes: told the status and length first, then handed the body in chunks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

// The status of a response that carries the file asked for.
const long kHttpOk = 200;

class HttpReceiver {
public:
    virtual ~HttpReceiver() {}
    // Called once before the first byte of the body; contentLength is -1 when the server gave none.
    // Returning false ends the transfer.
    virtual bool OnStart(long status, int64_t contentLength) = 0;
    // Returning false ends the transfer.
    virtual bool OnData(const char* data, size_t size) = 0;
};

}  // namespace net
