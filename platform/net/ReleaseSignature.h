// "files.sig" of a release: its folder name, the SHA-256 of "files.txt", the SHA-256 and size of
// every listed file, and an Ed25519 signature over all of that. Written by the signing tool, checked by
// `update`.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/net/ReleaseFileList.h"

namespace net {

const size_t kMaxSignatureFileBytes = 65536;
const size_t kPublicKeyHexLength = 64;
// Largest file size a signature may give (1 TiB); larger is a malformed line.
const int64_t kMaxSignedFileBytes = int64_t(1) << 40;

class ReleaseSignature {
public:
    ReleaseSignature();
    virtual ~ReleaseSignature();

    void SetRelease(const std::string& name) { release_ = name; }
    void SetListDigest(const std::string& hex) { listDigest_ = hex; }
    void AddFile(const std::string& remote, const std::string& hex, int64_t size) {
        files_[remote] = {hex, size};
    }

    // The text of files.sig signed with the key made from a 32-byte seed (hex); false for a bad seed.
    bool Write(const std::string& seedHex, std::string& fileText) const;
    // Checks the signature with the public key (hex) and reads the fields; false when anything is off.
    bool Read(const std::string& fileText, const std::string& publicKeyHex);
    // True when the signature is for this release, this list text and every file the list names.
    bool Covers(const std::string& release, const std::string& listText, const ReleaseFileList& list);

    const std::string& Release() const { return release_; }
    // False when the remote name has no digest.
    bool FileDigest(const std::string& remote, std::string& hex) const;
    // False when the remote name has no entry; size is the file's signed length in bytes.
    bool FileSize(const std::string& remote, int64_t& size) const;
    const std::string& Error() const { return error_; }

    // The public key (hex) of a 32-byte seed (hex); false for a bad seed.
    static bool PublicKeyOfSeed(const std::string& seedHex, std::string& publicKeyHex);
    // A new random seed (hex).
    static std::string NewSeed();

private:
    std::string SignedText() const;
    bool ParseSigned(const std::string& text);

    std::string release_;
    std::string listDigest_;
    struct SignedFile {
        std::string digest;
        int64_t size;
    };
    std::map<std::string, SignedFile> files_;
    std::string error_;
};

}  // namespace net
