// files.sig: written by the signing side, checked by the update side against key, release and digests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/net/ReleaseFileList.h"
#include "platform/net/ReleaseName.h"
#include "platform/net/ReleaseSignature.h"
#include "platform/net/Sha256.h"
#include "platform/net/UpdateServer.h"

namespace {

// TEST-ONLY key pair: never used for a real release.
const char kTestOnlySeed[] = "30167c26b491bdaf611348bbf5b73420cde832ec524fe59874e3c7e3bef539f8";
// Must stay the public half of kTestOnlySeed: SeedGivesTheTestPublicKey derives it again, and the
// reading tests depend on the match. Change both together.
const char kTestOnlyPublicKey[] = "269b0358fdcb5e46efd10e00f566c6d2c183a0f5da4b2f7c1dd4d5f7b53bfde1";

// The remote names, "QM.bin" and "readme", are the ones MakeRelease gives digests for; Covers
// needs a digest for every listed file.
const char kList[] = "QM.bin\tQM\nreadme\treadme.tx_\n";

struct SignedRelease {
    std::string sig;
    net::ReleaseFileList list;
};

// Signs a release whose list digest is taken over the raw text of kList, while the parsed list is
// kept beside it for Covers. Sizes are recorded as given and not measured: "readme" gets size 0 to
// test that value. The checks use EXPECT because ASSERT cannot be used in a function that returns
// a value.
SignedRelease MakeRelease(const std::string& name, const std::string& seed = kTestOnlySeed) {
    SignedRelease r;
    EXPECT_TRUE(r.list.Parse(kList));
    net::ReleaseSignature writer;
    writer.SetRelease(name);
    writer.SetListDigest(net::Sha256Hex(kList));
    writer.AddFile("QM.bin", net::Sha256Hex("program"), 7);
    writer.AddFile("readme", net::Sha256Hex("text"), 0);
    EXPECT_TRUE(writer.Write(seed, r.sig));
    return r;
}

TEST(ReleaseSignature, SeedGivesTheTestPublicKey) {
    std::string pub;
    ASSERT_TRUE(net::ReleaseSignature::PublicKeyOfSeed(kTestOnlySeed, pub));
    EXPECT_EQ(pub, kTestOnlyPublicKey);
    EXPECT_FALSE(net::ReleaseSignature::PublicKeyOfSeed("abc", pub));
}

TEST(ReleaseSignature, AcceptsAGoodReleaseAndGivesItsDigestsAndSizes) {
    SignedRelease r = MakeRelease("1.1.0.3");
    net::ReleaseSignature reader;
    ASSERT_TRUE(reader.Read(r.sig, kTestOnlyPublicKey)) << reader.Error();
    EXPECT_TRUE(reader.Covers("1.1.0.3", kList, r.list)) << reader.Error();
    std::string digest;
    ASSERT_TRUE(reader.FileDigest("QM.bin", digest));
    EXPECT_EQ(digest, net::Sha256Hex("program"));
    EXPECT_NE(digest, net::Sha256Hex("program tampered"));
    EXPECT_FALSE(reader.FileDigest("other", digest));
    int64_t size = -1;
    ASSERT_TRUE(reader.FileSize("QM.bin", size));
    EXPECT_EQ(size, 7);
    ASSERT_TRUE(reader.FileSize("readme", size));
    EXPECT_EQ(size, 0) << "an empty file is a file of the release";
    EXPECT_FALSE(reader.FileSize("other", size));
}

// A signer that writes a size outside the bound still makes a file the reader refuses.
TEST(ReleaseSignature, RefusesSignedSizesOutsideTheBound) {
    // One below the smallest allowed size, one above the largest, and the largest an int64_t can
    // hold. Size 0 is allowed, as the test before shows.
    const int64_t sizes[] = {-1, net::kMaxSignedFileBytes + 1, INT64_MAX};
    for (int64_t size : sizes) {
        net::ReleaseSignature writer;
        writer.SetRelease("1.1.0.3");
        writer.SetListDigest(net::Sha256Hex(kList));
        writer.AddFile("QM.bin", net::Sha256Hex("program"), size);
        std::string sig;
        // Write succeeds and the key matches, so the refusal below comes from the size and not
        // from a bad signature.
        ASSERT_TRUE(writer.Write(kTestOnlySeed, sig));
        net::ReleaseSignature reader;
        EXPECT_FALSE(reader.Read(sig, kTestOnlyPublicKey)) << "size " << size;
    }
}

TEST(ReleaseSignature, RefusesWhatIsNotSignedForThisRelease) {
    SignedRelease r = MakeRelease("1.1.0.3");
    net::ReleaseSignature reader;

    std::string other;
    // A new seed gives another key pair, so the untouched file is checked against a key that did
    // not sign it.
    ASSERT_TRUE(net::ReleaseSignature::PublicKeyOfSeed(net::ReleaseSignature::NewSeed(), other));
    EXPECT_FALSE(reader.Read(r.sig, other)) << "wrong key";

    std::string tampered = r.sig;
    // "readme" has six characters and a TAB follows, so +7 is the first digit of its digest and +8
    // the second. Flipping the lowest bit always changes the character and keeps the length.
    tampered[tampered.find("readme") + 8] ^= 1;  // one digest digit
    EXPECT_FALSE(reader.Read(tampered, kTestOnlyPublicKey)) << "a changed digest breaks the signature";

    // The added line has the form of a file entry, so only its place after the signature sets it
    // apart.
    std::string extended = r.sig + "file\tevil\t" + std::string(64, '0') + "\n";
    EXPECT_FALSE(reader.Read(extended, kTestOnlyPublicKey)) << "lines after the signature";
    EXPECT_FALSE(reader.Read("", kTestOnlyPublicKey));
    // Two characters are cut and the line end is put back, which leaves the signature one
    // character short.
    EXPECT_FALSE(reader.Read(r.sig.substr(0, r.sig.size() - 2) + "\n", kTestOnlyPublicKey))
        << "short signature";

    // Covers judges what the last Read took in, so a good Read has to come first; the failed ones
    // above do not spoil the reader.
    ASSERT_TRUE(reader.Read(r.sig, kTestOnlyPublicKey));
    EXPECT_FALSE(reader.Covers("1.1.0.4", kList, r.list)) << "an older signed release served as a newer one";
    EXPECT_FALSE(reader.Covers("1.1.0.3", std::string(kList) + "x\ty\n", r.list)) << "a changed files.txt";
    // Here the text still matches the signed digest and only the parsed list has grown, so Covers
    // must look up each listed name as well.
    net::ReleaseFileList longer;
    ASSERT_TRUE(longer.Parse(std::string(kList) + "extra\tE\n"));
    EXPECT_FALSE(reader.Covers("1.1.0.3", kList, longer)) << "a listed file without a digest";
}

TEST(ReleaseName, FourNumbersJoinedByDots) {
    EXPECT_EQ(net::ReleaseName(1, 1, 0, 3), "1.1.0.3");
    EXPECT_EQ(net::ReleaseName(1, 12, 0, 0), "1.12.0.0");
    // Nine digits are the most a number may have and ten are refused, so each accepted number fits
    // a 32-bit int: 999999999 is below 2147483647.
    const char* good[] = {"1.1.0.3", "1.12.0.0", "0.0.0.0", "123456789.1.1.1"};
    const char* bad[] = {"",        "1.1.0",        "1.1.0.3.4", "1..0.3",           ".1.0.3",
                         "1.1.0.",  "1.1.0.3/../x", "1.1.0.a",   "1234567890.1.1.1", "1.1.0.3\n",
                         "-1.1.0.3"};
    for (const char* name : good) EXPECT_TRUE(net::IsReleaseName(name)) << name;
    for (const char* name : bad) EXPECT_FALSE(net::IsReleaseName(name)) << name;
}

TEST(UpdateServer, ParsesHostAndPort) {
    std::string host;
    int port = 0;
    EXPECT_TRUE(net::ParseServerAddress("127.0.0.1:8080", host, port));
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, 8080);
    EXPECT_TRUE(net::ParseServerAddress("update.quellmoor.example", host, port));
    // Without a colon the default port is filled in, replacing the 8080 left from the call before.
    EXPECT_EQ(port, net::kUpdateServerPort);
    // Ports 0 and 65536 lie just outside 1 to 65535. "host:" is refused too: a colon without a
    // number does not mean the default port.
    const char* bad[] = {"",        ":80",   "host:",  "host:0",   "host:65536",
                         "host:8x", "ho st", "a/b:80", "user@host"};
    for (const char* text : bad) EXPECT_FALSE(net::ParseServerAddress(text, host, port)) << text;
}

}  // namespace
