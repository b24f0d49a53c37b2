// Signs a release folder for the update program: writes its "files.sig".
//   relsign keygen <key file>          new secret key (hex seed, mode 0600); prints the public key
//   relsign pubkey <key file>          prints the public key of a secret key
//   relsign sign <key file> <folder>   signs files.txt and every file it lists, for the folder's name
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/net/ReleaseFileList.h"
#include "platform/net/ReleaseName.h"
#include "platform/net/ReleaseSignature.h"
#include "platform/net/Sha256.h"
#include "platform/os/FileSystem.h"

namespace {

// KeyGen ends the file with a newline, which must go before the seed is used. The text itself is
// not checked here: an empty or malformed seed still returns true, and the signature calls report
// it.
bool ReadSeed(const std::string& path, std::string& seed) {
    if (!os::ReadWholeFile(path, seed))
        return false;
    while (!seed.empty() && (seed.back() == '\n' || seed.back() == '\r' || seed.back() == ' '))
        seed.pop_back();
    return true;
}

std::string BaseName(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int KeyGen(const std::string& keyFile) {
    std::string seed = net::ReleaseSignature::NewSeed();
    std::string text = seed + "\n";
    // An empty seed counts as failure, and the test comes first so that no key file is written
    // from it. The public key is printed only once the file is stored with its mode set.
    if (seed.empty() || !os::WriteFileAtomic(keyFile, text.data(), text.size()) ||
        chmod(keyFile.c_str(), 0600) != 0) {
        std::fprintf(stderr, "relsign: cannot write %s\n", keyFile.c_str());
        return 1;
    }
    std::string pub;
    net::ReleaseSignature::PublicKeyOfSeed(seed, pub);
    std::printf("%s\n", pub.c_str());
    return 0;
}

int PubKey(const std::string& keyFile) {
    std::string seed, pub;
    if (!ReadSeed(keyFile, seed) || !net::ReleaseSignature::PublicKeyOfSeed(seed, pub)) {
        std::fprintf(stderr, "relsign: %s is no key file\n", keyFile.c_str());
        return 1;
    }
    std::printf("%s\n", pub.c_str());
    return 0;
}

int Sign(const std::string& keyFile, const std::string& folder) {
    std::string seed, listText;
    if (!ReadSeed(keyFile, seed)) {
        std::fprintf(stderr, "relsign: cannot read %s\n", keyFile.c_str());
        return 1;
    }
    // The signed release name comes from the folder's own name, so the folder must already carry
    // its final name when it is signed.
    std::string release = BaseName(folder);
    if (!net::IsReleaseName(release)) {
        std::fprintf(stderr, "relsign: folder name %s is not a release name (a.b.c.d)\n", release.c_str());
        return 1;
    }
    net::ReleaseFileList list;
    if (!os::ReadWholeFile(folder + "/files.txt", listText) || !list.Parse(listText)) {
        std::fprintf(stderr, "relsign: files.txt missing or bad: %s\n", list.Error().c_str());
        return 1;
    }
    net::ReleaseSignature signature;
    signature.SetRelease(release);
    // The digest covers the exact bytes of files.txt, not the parsed list, so even a changed line
    // ending there calls for a new signature.
    signature.SetListDigest(net::Sha256Hex(listText));
    for (const std::string& remote : list.Remote()) {
        std::string digest;
        struct stat st;
        std::string path = folder + "/" + remote;
        // The name is checked before the path is touched, then the file must exist and be a
        // regular one. Size and digest come from separate accesses, so the folder must not change
        // during the run.
        if (!net::ReleaseFileList::IsPlainFileName(remote) || stat(path.c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode) || !net::Sha256FileHex(path, digest)) {
            std::fprintf(stderr, "relsign: cannot read listed file %s\n", remote.c_str());
            return 1;
        }
        signature.AddFile(remote, digest, static_cast<int64_t>(st.st_size));
    }
    std::string text;
    // The seed is first put to use here, so a bad key shows up only after the files have been
    // hashed. Earlier failures return before this point and leave an existing files.sig as it was.
    if (!signature.Write(seed, text) ||
        !os::WriteFileAtomic(folder + "/files.sig", text.data(), text.size())) {
        std::fprintf(stderr, "relsign: bad key or cannot write files.sig\n");
        return 1;
    }
    return 0;
}

}  // namespace

// Each command needs its exact number of arguments. Anything else prints the usage and returns 2,
// while a command that fails returns 1.
int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3)
        return KeyGen(argv[2]);
    if (command == "pubkey" && argc == 3)
        return PubKey(argv[2]);
    if (command == "sign" && argc == 4)
        return Sign(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: relsign keygen <key file> | pubkey <key file> | sign <key file> <release folder>\n");
    return 2;
}
