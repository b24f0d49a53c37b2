// Little-endian reads with the sticky error, the writer they read back, and the ASCII text helpers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/AsciiText.h"
#include "platform/os/ByteReader.h"
#include "platform/os/ByteWriter.h"

// Writes values of several widths with os::ByteWriter, reads them back in the same order with
// os::ByteReader, then runs past the end to show that the error cannot be cleared. A table gives
// fresh readers sizes at and beyond their limits. The text test checks that SplitTokens and
// AsciiUpper work on single bytes, even inside two-byte characters.
TEST(ByteReader, WriterOutputReadsBackAndAShortReadSticks) {
    std::vector<uint8_t> image;
    os::ByteWriter w(image);
    w.U8(0x7f);
    w.U16(0xbeef);
    w.U32(0xdeadbeef);
    w.UInt(0x123456, 3);
    w.Zeros(2);
    float f = 1.5f;
    w.Bytes(&f, sizeof f);
    ASSERT_EQ(image.size(), 1u + 2 + 4 + 3 + 2 + 4);
    EXPECT_EQ(image[1], 0xef) << "lowest byte first";

    os::ByteReader in(image.data(), image.size());
    EXPECT_EQ(in.U8(), 0x7f);
    EXPECT_EQ(in.U16(), 0xbeef);
    EXPECT_EQ(in.I32(), static_cast<int32_t>(0xdeadbeef));
    const uint8_t* three = in.Take(3);
    ASSERT_NE(three, nullptr);
    // Take returns a pointer to the raw bytes; 0x123456 is stored as 56 34 12, so the last one is
    // 0x12.
    EXPECT_EQ(three[2], 0x12);
    EXPECT_TRUE(in.Skip(2));
    float back = 0;
    EXPECT_TRUE(in.Floats(&back, 1));
    EXPECT_EQ(back, 1.5f);
    EXPECT_TRUE(in.Ok());
    EXPECT_EQ(in.Left(), 0u);

    // Past the end: zeros, and every later read fails even when it would fit.
    EXPECT_EQ(in.U32(), 0u);
    EXPECT_FALSE(in.Ok());
    EXPECT_TRUE(in.Seek(0) == false);
    EXPECT_EQ(in.U8(), 0);
    // Even a read of no bytes fails once the error is set, while the table below shows it
    // succeeding on a fresh reader.
    EXPECT_EQ(in.Take(0), nullptr);

    struct Case {
        const char* what;
        const uint8_t* data;
        size_t size;
        size_t take;
        bool ok;
    } cases[] = {
        {"null image", nullptr, 8, 1, false},
        {"empty read of an empty image", image.data(), 0, 0, true},
        {"exactly the image", image.data(), 4, 4, true},
        {"one byte over", image.data(), 4, 5, false},
        {"a size that would wrap the position", image.data(), 4, SIZE_MAX, false},
    };
    for (const Case& c : cases) {
        os::ByteReader r(c.data, c.size);
        // Capped at 16 so that the SIZE_MAX case allocates almost nothing; larger sizes go through
        // Take, which needs no buffer.
        std::vector<uint8_t> out(c.take < 16 ? c.take : 16);
        EXPECT_EQ(c.take < 16 ? r.Bytes(out.data(), c.take) : r.Take(c.take) != nullptr, c.ok) << c.what;
        EXPECT_EQ(r.Ok(), c.ok) << c.what;
    }
}

TEST(AsciiText, TokensAndUpperCaseWorkByteByByte) {
    // Runs of separators yield no empty tokens, and text made only of separators yields none at
    // all.
    struct Case {
        std::string text;
        const char* separators;
        std::vector<std::string> tokens;
    } cases[] = {
        {"WIDTH\t\t12:3\n", "\t\n:", {"WIDTH", "12", "3"}},
        {"::\t", "\t\n:", {}},
        {"", "\t\n:", {}},
        {"LoopStart = 10, x", "=, \t\n", {"LoopStart", "10", "x"}},
        {"1.2.3", ". \n", {"1", "2", "3"}},
        {"\x82\x3a\t\x82\x60", "\t", {"\x82\x3a", "\x82\x60"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::SplitTokens(c.text, c.separators), c.tokens) << c.text;
    }
    std::string name = "system\\\x83\x61\x83\x7a.dds";
    os::AsciiUpper(name);
    // Byte by byte, as the stored names were made: a trail byte in a-z changes too.
    EXPECT_EQ(name, "SYSTEM\\\x83\x41\x83\x5a.DDS");
    // The characters { and ` come right after z and right before a in ASCII, so they catch a range
    // check that is off by one.
    char text[] = "az{`AZ";
    os::AsciiUpper(text);
    EXPECT_STREQ(text, "AZ{`AZ");
}
