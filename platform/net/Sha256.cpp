// SHA-256 digests of memory and files, as lower-case hex.
#include "platform/net/Sha256.h"

#include <sodium.h>

#include <cstdio>

namespace net {

namespace {
// Turns bytes into hex and back and hashes with libsodium, either a string in one call or a file
// piece by piece, so a large file needs only one chunk of memory. Both digest functions end in
// ToHex, so their results can be compared as plain strings.
const size_t kFileChunk = 65536;

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string ToHex(const unsigned char* data, size_t size) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        // High half first: 0xAF becomes "af".
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 15];
    }
    return out;
}

bool FromHex(const std::string& text, unsigned char* data, size_t size) {
    // The exact length is settled first, so the indexing below stays inside text.
    if (text.size() != size * 2)
        return false;
    for (size_t i = 0; i < size; ++i) {
        int high = HexValue(text[2 * i]);
        int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // "7f" gives 7 * 16 + 15 = 127. Pairs before a bad one are already written when false is
        // returned.
        data[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

std::string Sha256Hex(const std::string& data) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return ToHex(digest, sizeof digest);
}

bool Sha256FileHex(const std::string& path, std::string& hex) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    unsigned char buffer[kFileChunk];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        crypto_hash_sha256_update(&state, buffer, got);
    // fread returns 0 both at the end and on an error; only ferror tells them apart. hex is filled
    // either way, so heed the result.
    bool ok = !std::ferror(f);
    std::fclose(f);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    hex = ToHex(digest, sizeof digest);
    return ok;
}

}  // namespace net
