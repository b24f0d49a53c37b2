// Start-up textures decoded ahead: the same pixels as a load, each taken once, and names
// that were not asked for or did not load left to the caller.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "TempFolder.h"
#include "engine/PackFile.h"
#include "engine/PackWriter.h"
#include "engine/graphics/TexturePrefetch.h"
#include "platform/gpu/DdsReader.h"
#include "platform/gpu/DdsWriter.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/TextureLoader.h"
#include "platform/os/FileSystem.h"

namespace {

// Builds a DDS file from a generated picture. The top byte is forced to 0xff, so the source pixels
// are opaque; the rest mixes seed and index in wrapping unsigned arithmetic, so different seeds
// give different pictures.
std::string DdsFile(int width, int height, uint32_t seed, gpu::DdsEncoding encoding) {
    gpu::DdsImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i)
        image.pixels.push_back(0xff000000u | (seed * 2654435761u + i * 40503u));
    std::vector<uint8_t> bytes;
    // EXPECT and not ASSERT: a fatal assertion returns void, which this function cannot do.
    EXPECT_TRUE(gpu::WriteDds(image, encoding, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// The sizes are compared first, so memcmp runs over equal heights. It covers whole rows, Pitch()
// times Height() bytes, and takes the pitch from a alone, so both textures need the same row
// layout.
bool SamePixels(gpu::Texture* a, gpu::Texture* b) {
    return a->Width() == b->Width() && a->Height() == b->Height() &&
           memcmp(a->Pixels(), b->Pixels(), static_cast<size_t>(a->Pitch()) * a->Height()) == 0;
}

class TexturePrefetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sizes are not multiples of four, so the block-compressed images end in partly used
        // blocks.
        pack_.Add("System\\A.dds", DdsFile(6, 5, 1, gpu::DdsEncoding::Dxt1));
        pack_.Add("System\\B.dds", DdsFile(13, 7, 2, gpu::DdsEncoding::Dxt5));
        pack_.Add("System\\C.dds", DdsFile(3, 3, 3, gpu::DdsEncoding::A8R8G8B8));
        // The first four bytes are the DDS mark, but at 20 bytes the file ends inside the header:
        // it is found in the pack and then fails to decode.
        pack_.Add("System\\Broken.dds", "DDS but nothing more");
        std::string path = temp_.File("pack.dat");
        std::string image = pack_.Image();
        os::WriteFileAtomic(path, image.data(), image.size());
        stream_ = OpenPackStream(path.c_str());
        ASSERT_TRUE(ReadPackDirectory(stream_, 1));
    }
    void TearDown() override {
        // The directory is shared state reached through free functions, so it is emptied here
        // before its stream closes and the next test starts afresh.
        ClearPackDirectory();
        ClosePackStream(stream_);
    }
    // The reference path: decodes on the spot what the prefetch should have decoded ahead. The
    // texture is made before the pack file closes, because the decoder reads file->data. The
    // result is null for a name that is not in the pack.
    std::unique_ptr<gpu::Texture> Load(const char* name, uint32_t colorKey) {
        PackFile* file = OpenPackFile(name);
        gpu::Texture* t = file ? gpu::CreateTextureFromDds(file->data, file->size, colorKey) : nullptr;
        ClosePackFile(file);
        return std::unique_ptr<gpu::Texture>(t);
    }

    TempFolder temp_;
    PackWriter pack_;
    int stream_ = -1;
};

}  // namespace

TEST_F(TexturePrefetchTest, TakesTheSamePixelsOnceWhateverTheNamesCase) {
    TexturePrefetch prefetch;
    ASSERT_TRUE(
        prefetch.Start({{"System\\A.dds", 0}, {"System\\B.dds", 0}, {"System\\C.dds", 0xff000000}}, 2));
    // Taken in another order than asked for, the first name in lower case.
    for (const char* name : {"system\\b.dds", "System\\A.dds"}) {
        gpu::Texture* taken = nullptr;
        ASSERT_TRUE(prefetch.Take(name, 0, &taken)) << name;
        std::unique_ptr<gpu::Texture> owned(taken), loaded = Load(name, 0);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(SamePixels(owned.get(), loaded.get())) << name;
        // A second load of the same file decodes it itself.
        gpu::Texture* again = nullptr;
        // The first Take handed the texture over, so the entry is used up and the pointer stays
        // null.
        EXPECT_FALSE(prefetch.Take(name, 0, &again));
        EXPECT_EQ(nullptr, again);
    }
    // The colour key is part of what was asked for.
    gpu::Texture* keyed = nullptr;
    // A Take with the wrong key fails without using up the entry; the next one, with the right
    // key, still gets it.
    EXPECT_FALSE(prefetch.Take("System\\C.dds", 0, &keyed));
    ASSERT_TRUE(prefetch.Take("System\\C.dds", 0xff000000, &keyed));
    std::unique_ptr<gpu::Texture> owned(keyed), loaded = Load("System\\C.dds", 0xff000000);
    EXPECT_TRUE(SamePixels(owned.get(), loaded.get()));
}

TEST_F(TexturePrefetchTest, NamesNotAskedForMissingOrBrokenAreLeftToTheCaller) {
    TexturePrefetch prefetch;
    // Start succeeds although two of the three names cannot load; those failures show up in Take.
    ASSERT_TRUE(
        prefetch.Start({{"System\\Missing.dds", 0}, {"System\\Broken.dds", 0}, {"System\\A.dds", 0}}, 3));
    for (const char* name : {"System\\Missing.dds", "System\\Broken.dds", "System\\C.dds"}) {
        gpu::Texture* t = nullptr;
        EXPECT_FALSE(prefetch.Take(name, 0, &t)) << name;
        EXPECT_EQ(nullptr, t);
    }
    // A.dds is never taken: the prefetch frees it.
}

TEST(TextureLoaderBlocks, BlockImagesCutAtTheEdgeLeaveThePaddingZero) {
    // 6x5 in 4x4 blocks: the last block column and row are partly outside the image.
    std::string file = DdsFile(6, 5, 7, gpu::DdsEncoding::Dxt5);
    std::unique_ptr<gpu::Texture> t(
        gpu::CreateTextureFromDds(reinterpret_cast<const uint8_t*>(file.data()), file.size(), 0));
    ASSERT_TRUE(t);
    ASSERT_EQ(8, t->Width());
    ASSERT_EQ(8, t->Height());
    const uint32_t* p = reinterpret_cast<const uint32_t*>(t->Pixels());
    // DXT5 loses detail, so the texture is compared with a plain decode of the same file and not
    // with the generated pixels.
    gpu::DdsImage image;
    ASSERT_TRUE(gpu::ReadDds(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The decoded image has rows of 6 and the texture rows of 8: pixel (5, 4) is entry 29
            // of the one and 37 of the other. Pixel (6, 0) lies in the padding and must be 0.
            uint32_t expected = x < 6 && y < 5 ? image.pixels[static_cast<size_t>(y) * 6 + x] : 0u;
            EXPECT_EQ(expected, p[y * 8 + x]) << x << "," << y;
        }
    }
}
