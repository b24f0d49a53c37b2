// "files.sig" of a release: its folder name, the SHA-256 of "files.txt", the SHA-256 and size of
// every listed file, and an Ed25519 signature over all of that. Written by the signing tool, checked by
// `update`.
#include "platform/net/ReleaseSignature.h"

#include <sodium.h>

#include <sstream>
#include <vector>

#include "platform/net/Sha256.h"

namespace net {

namespace {
// The second format adds each file's size; a file of the first is refused as unknown.
const char kHeader[] = "QMSIG2";
// The tab is part of the tag. sizeof also counts the closing NUL, so lengths are taken as sizeof -
// 1, which is 10.
const char kSignatureTag[] = "signature\t";
const size_t kDigestHexLength = 64;
const size_t kMaxSizeDigits = 13;  // enough for kMaxSignedFileBytes

// sodium_init gives 1 when the library is already set up, so calling this before each use is fine;
// only a negative result is a failure.
bool SodiumReady() {
    return sodium_init() >= 0;
}

// Keeps empty fields: "a\t\tb" gives three and an empty line gives one empty field, so ParseSigned
// can judge a line by its exact field count.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// The decoded bytes are dropped; FromHex serves only as the test for 64 hex digits.
bool IsDigestHex(const std::string& hex) {
    unsigned char bytes[kDigestHexLength / 2];
    return FromHex(hex, bytes, sizeof bytes);
}

// A decimal size of at most kMaxSignedFileBytes, digits only.
bool ParseSize(const std::string& text, int64_t& size) {
    // The length is capped before the conversion so that std::stoll cannot overflow and throw. The
    // limit, 1099511627776, has 13 digits itself, so the value still needs the comparison below.
    if (text.empty() || text.size() > kMaxSizeDigits ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    size = std::stoll(text);
    return size <= kMaxSignedFileBytes;
}

// The same seed gives the same pair each time. On success the caller holds the secret key in sk
// and has to wipe it.
bool KeysOfSeed(const std::string& seedHex, unsigned char* pk, unsigned char* sk) {
    unsigned char seed[crypto_sign_SEEDBYTES];
    if (!SodiumReady() || !FromHex(seedHex, seed, sizeof seed))
        return false;
    crypto_sign_seed_keypair(pk, sk, seed);
    sodium_memzero(seed, sizeof seed);
    return true;
}
}  // namespace

ReleaseSignature::ReleaseSignature() {}

ReleaseSignature::~ReleaseSignature() {}

// These are the exact bytes that get signed. files_ is a map, so the file lines come out sorted by
// name whatever the order of the AddFile calls. The tags and field counts must stay in step with
// ParseSigned.
std::string ReleaseSignature::SignedText() const {
    std::string text = std::string(kHeader) + "\n";
    text += "release\t" + release_ + "\n";
    text += "files.txt\t" + listDigest_ + "\n";
    for (const auto& file : files_)
        text += "file\t" + file.first + "\t" + file.second.digest + "\t" + std::to_string(file.second.size) +
                "\n";
    return text;
}

bool ReleaseSignature::Write(const std::string& seedHex, std::string& fileText) const {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    if (!KeysOfSeed(seedHex, pk, sk))
        return false;
    std::string body = SignedText();
    unsigned char sig[crypto_sign_BYTES];
    // The signature covers the body alone; its own line is appended afterwards, which is why Read
    // can cut the file at the tag.
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(body.data()), body.size(), sk);
    sodium_memzero(sk, sizeof sk);
    fileText = body + kSignatureTag + ToHex(sig, sizeof sig) + "\n";
    return true;
}

// The signature is verified before any field is parsed, so ParseSigned only sees signed text. Old
// fields are cleared first, but a malformed line can leave some new ones set, so use them only
// after true.
bool ReleaseSignature::Read(const std::string& fileText, const std::string& publicKeyHex) {
    release_.clear();
    listDigest_.clear();
    files_.clear();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    if (!SodiumReady() || !FromHex(publicKeyHex, pk, sizeof pk)) {
        error_ = "bad public key";
        return false;
    }
    // The last tag is the one that counts, and its offset is also the number of signed bytes.
    size_t tag = fileText.rfind(kSignatureTag);
    size_t sigHexLength = crypto_sign_BYTES * 2;
    // The tag must start a line and the signature line must end the file: 10 bytes of tag, 128 hex
    // digits and a newline, so the size is exactly tag + 139 and nothing can follow unsigned.
    if (fileText.size() > kMaxSignatureFileBytes || tag == std::string::npos ||
        (tag > 0 && fileText[tag - 1] != '\n') ||
        fileText.size() != tag + sizeof kSignatureTag - 1 + sigHexLength + 1 || fileText.back() != '\n') {
        error_ = "malformed signature file";
        return false;
    }
    unsigned char sig[crypto_sign_BYTES];
    if (!FromHex(fileText.substr(tag + sizeof kSignatureTag - 1, sigHexLength), sig, sizeof sig)) {
        error_ = "malformed signature";
        return false;
    }
    if (crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(fileText.data()), tag, pk) !=
        0) {
        error_ = "signature does not match";
        return false;
    }
    return ParseSigned(fileText.substr(0, tag));
}

bool ReleaseSignature::ParseSigned(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) {
        error_ = "unknown signature format";
        return false;
    }
    int64_t size = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> f = SplitTabs(line);
        // Lines may come in any order, and a repeated one replaces the earlier. size is set by
        // ParseSize within this condition, before the branch uses it.
        if (f.size() == 2 && f[0] == "release") {
            release_ = f[1];
        } else if (f.size() == 2 && f[0] == "files.txt" && IsDigestHex(f[1])) {
            listDigest_ = f[1];
        } else if (f.size() == 4 && f[0] == "file" && IsDigestHex(f[2]) && ParseSize(f[3], size)) {
            files_[f[1]] = {f[2], size};
        } else {
            error_ = "malformed line in signature file";
            return false;
        }
    }
    return true;
}

// Call after a successful Read. The list text is checked by digest, while list itself is taken as
// given, so it must be parsed from that same text.
bool ReleaseSignature::Covers(const std::string& release, const std::string& listText,
                              const ReleaseFileList& list) {
    if (release_ != release) {
        error_ = "signed for release " + release_ + ", not " + release;
        return false;
    }
    if (listDigest_ != Sha256Hex(listText)) {
        error_ = "files.txt does not match its signature";
        return false;
    }
    for (const std::string& remote : list.Remote()) {
        // Only the presence of an entry is tested here; comparing a file with it is up to the
        // caller, through FileDigest and FileSize.
        if (files_.find(remote) == files_.end()) {
            error_ = "no signed digest for " + remote;
            return false;
        }
    }
    return true;
}

// hex is left untouched when the name is unknown.
bool ReleaseSignature::FileDigest(const std::string& remote, std::string& hex) const {
    auto it = files_.find(remote);
    if (it == files_.end())
        return false;
    hex = it->second.digest;
    return true;
}

bool ReleaseSignature::FileSize(const std::string& remote, int64_t& size) const {
    auto it = files_.find(remote);
    if (it == files_.end())
        return false;
    size = it->second.size;
    return true;
}

bool ReleaseSignature::PublicKeyOfSeed(const std::string& seedHex, std::string& publicKeyHex) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    if (!KeysOfSeed(seedHex, pk, sk))
        return false;
    // Deriving the pair also yields the secret key, which is not needed here.
    sodium_memzero(sk, sizeof sk);
    publicKeyHex = ToHex(pk, sizeof pk);
    return true;
}

// Returns an empty string when libsodium cannot start.
std::string ReleaseSignature::NewSeed() {
    unsigned char seed[crypto_sign_SEEDBYTES];
    if (!SodiumReady())
        return std::string();
    randombytes_buf(seed, sizeof seed);
    std::string hex = ToHex(seed, sizeof seed);
    sodium_memzero(seed, sizeof seed);
    return hex;
}

}  // namespace net
