// SHA-256 digests of memory and files, as lower-case hex.
#pragma once

#include <string>

namespace net {

std::string Sha256Hex(const std::string& data);
// False when the file cannot be read.
bool Sha256FileHex(const std::string& path, std::string& hex);

std::string ToHex(const unsigned char* data, size_t size);
// False unless text is exactly 2*size hex digits.
bool FromHex(const std::string& text, unsigned char* data, size_t size);

}  // namespace net
