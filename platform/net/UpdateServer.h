// The address of the update server: a build setting, overridden by QM_UPDATE_SERVER (host[:port]).
#pragma once

#include <string>

namespace net {

const int kUpdateServerPort = 80;

// The host and port to ask; false when QM_UPDATE_SERVER is set to something that is no host[:port].
bool UpdateServerAddress(std::string& host, int& port);
// Parses "host" or "host:port" (host of letters, digits, '-' and '.'; port 1..65535).
bool ParseServerAddress(const std::string& text, std::string& host, int& port);

}  // namespace net
