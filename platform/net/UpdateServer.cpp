// The address of the update server: a build setting, overridden by QM_UPDATE_SERVER (host[:port]).
#include "platform/net/UpdateServer.h"

#include <cstdlib>

#ifndef QM_UPDATE_HOST
// A name under the reserved ".example" domain: nothing real is asked unless a build sets its host.
#define QM_UPDATE_HOST "update.quellmoor.example"
#endif

namespace net {

namespace {
const int kMaxPort = 65535;
const size_t kMaxHostLength = 253;

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
}  // namespace

bool ParseServerAddress(const std::string& text, std::string& host, int& port) {
    size_t colon = text.find(':');
    std::string name = text.substr(0, colon);
    if (name.empty() || name.size() > kMaxHostLength)
        return false;
    for (char c : name)
        if (!IsHostChar(c))
            return false;
    int number = kUpdateServerPort;
    if (colon != std::string::npos) {
        std::string digits = text.substr(colon + 1);
        if (digits.empty() || digits.size() > 5)
            return false;
        number = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
            number = number * 10 + (c - '0');
        }
        if (number < 1 || number > kMaxPort)
            return false;
    }
    host = name;
    port = number;
    return true;
}

bool UpdateServerAddress(std::string& host, int& port) {
    const char* override = std::getenv("QM_UPDATE_SERVER");
    if (override && *override)
        return ParseServerAddress(override, host, port);
    host = QM_UPDATE_HOST;
    port = kUpdateServerPort;
    return true;
}

}  // namespace net
