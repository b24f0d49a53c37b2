// libFuzzer target: a downloaded files.txt and files.sig. The input is the list, a zero byte,
// then the signature file, checked with a fixed key. A signature file without a signature line
// is signed here first, so its fields are read too (a file from the server must be signed to
// get that far); when it reads, it is matched against the list.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/net/ReleaseFileList.h"
#include "platform/net/ReleaseSignature.h"

namespace {
const char kSignatureTag[] = "signature\t";

// The text with its signature line, made with the secret key of the fixed seed.
std::string Signed(const std::string& body, const unsigned char* secretKey) {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                         secretKey);
    char hex[crypto_sign_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, sig, sizeof sig);
    return body + kSignatureTag + hex + "\n";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    static std::string publicKey;
    if (publicKey.empty()) {
        unsigned char seed[crypto_sign_SEEDBYTES] = {1, 2, 3, 4, 5, 6, 7, 8};
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        if (sodium_init() < 0)
            return 0;
        crypto_sign_seed_keypair(pk, secretKey, seed);
        char hex[crypto_sign_PUBLICKEYBYTES * 2 + 1];
        publicKey = sodium_bin2hex(hex, sizeof hex, pk, sizeof pk);
    }
    const char* text = reinterpret_cast<const char*>(data);
    const void* split = memchr(data, 0, size);
    size_t listSize = split ? size_t(static_cast<const uint8_t*>(split) - data) : size;
    std::string listText(text, listSize);
    std::string signatureText = split ? std::string(text + listSize + 1, size - listSize - 1) : std::string();
    if (signatureText.find(kSignatureTag) == std::string::npos)
        signatureText = Signed(signatureText, secretKey);

    net::ReleaseFileList list;
    bool listRead = list.Parse(listText);
    for (size_t i = 0; i < list.Count(); ++i) net::ReleaseFileList::IsPlainFileName(list.Local()[i]);
    net::ReleaseSignature signature;
    if (signature.Read(signatureText, publicKey) && listRead) {
        signature.Covers(signature.Release(), listText, list);
        std::string digest;
        if (list.Count() > 0)
            signature.FileDigest(list.Remote()[0], digest);
    }
    return 0;
}
