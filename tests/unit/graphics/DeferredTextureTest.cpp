// Start-up textures checked at once from their header and decoded later: the same pixels as
// a load, whether a reader or the fill worker makes them, a damaged file refused in place,
// and a texture deleted before its turn left out of the worker's list.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/DdsReader.h"
#include "platform/gpu/DdsWriter.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/TextureLoader.h"

namespace {

std::vector<uint8_t> DdsFile(int width, int height, uint32_t seed, gpu::DdsEncoding encoding) {
    gpu::DdsImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i)
        image.pixels.push_back(0xff000000u | (seed * 2654435761u + i * 40503u));
    image.pixels[3] = image.pixels[0];  // a second texel for the colour key
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(gpu::WriteDds(image, encoding, bytes));
    return bytes;
}

// Checked from its header alone; the whole file is read when the texture is decoded.
gpu::Texture* Deferred(const std::vector<uint8_t>& file, uint32_t colorKey, bool readable = true) {
    return gpu::CreateDeferredTextureFromDds(
        file.data(), file.size(), file.size(), colorKey, [file, readable]() {
            if (!readable)
                return std::shared_ptr<const uint8_t>();
            uint8_t* copy = new uint8_t[file.size()];
            std::memcpy(copy, file.data(), file.size());
            return std::shared_ptr<const uint8_t>(copy, std::default_delete<const uint8_t[]>());
        });
}

bool SamePixels(gpu::Texture& a, gpu::Texture& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Levels() != b.Levels())
        return false;
    for (int level = 0; level < a.Levels(); ++level) {
        size_t bytes = static_cast<size_t>(a.LevelWidth(level)) * a.LevelHeight(level) * 4;
        if (std::memcmp(a.LevelPixels(level), b.LevelPixels(level), bytes) != 0)
            return false;
    }
    return true;
}

struct Case {
    int width, height;
    gpu::DdsEncoding encoding;
    bool byWorker;  // the fill worker decodes it, else the first read
};

}  // namespace

TEST(DeferredTexture, DecodesTheSamePixelsAsALoadWhoeverMakesThem) {
    const Case cases[] = {{6, 5, gpu::DdsEncoding::Dxt1, false},
                          {13, 7, gpu::DdsEncoding::Dxt5, true},
                          {3, 3, gpu::DdsEncoding::A8R8G8B8, false},
                          {20, 12, gpu::DdsEncoding::A8R8G8B8, true}};
    for (const Case& c : cases) {
        std::vector<uint8_t> file = DdsFile(c.width, c.height, static_cast<uint32_t>(c.width), c.encoding);
        std::unique_ptr<gpu::Texture> loaded(gpu::CreateTextureFromDds(file.data(), file.size(), 0));
        std::unique_ptr<gpu::Texture> later(Deferred(file, 0));
        ASSERT_TRUE(loaded && later) << c.width;
        if (c.byWorker) {
            std::atomic<bool> stop{false};
            gpu::FillDeferredTextures(stop);
        }
        EXPECT_TRUE(SamePixels(*loaded, *later)) << c.width << "x" << c.height;
    }
}

TEST(DeferredTexture, KeysTheSameTexelsAsALoad) {
    std::vector<uint8_t> file = DdsFile(8, 8, 5, gpu::DdsEncoding::A8R8G8B8);
    std::unique_ptr<gpu::Texture> probe(gpu::CreateTextureFromDds(file.data(), file.size(), 0));
    ASSERT_TRUE(probe);
    uint32_t key = reinterpret_cast<const uint32_t*>(probe->Pixels())[0];
    std::unique_ptr<gpu::Texture> loaded(gpu::CreateTextureFromDds(file.data(), file.size(), key));
    std::unique_ptr<gpu::Texture> later(Deferred(file, key));
    ASSERT_TRUE(loaded && later);
    EXPECT_EQ(0u, reinterpret_cast<const uint32_t*>(later->Pixels())[3]);
    EXPECT_TRUE(SamePixels(*loaded, *later));
}

TEST(DeferredTexture, ADamagedFileIsRefusedAtOnce) {
    std::vector<uint8_t> file = DdsFile(8, 8, 1, gpu::DdsEncoding::Dxt5);
    file.resize(file.size() - 1);
    EXPECT_EQ(nullptr, Deferred(file, 0));
    const std::string notDds = "DDS but nothing more";
    std::vector<uint8_t> bytes(notDds.begin(), notDds.end());
    EXPECT_EQ(nullptr, Deferred(bytes, 0));
    // A header alone, whatever the size it claims for the file, is not the whole file's check.
    std::vector<uint8_t> whole = DdsFile(8, 8, 1, gpu::DdsEncoding::Dxt5);
    auto none = [] { return std::shared_ptr<const uint8_t>(); };
    EXPECT_EQ(nullptr, gpu::CreateDeferredTextureFromDds(whole.data(), 64, whole.size(), 0, none));
    EXPECT_EQ(nullptr,
              gpu::CreateDeferredTextureFromDds(whole.data(), whole.size(), whole.size() - 1, 0, none));
}

TEST(DeferredTexture, AFileThatCannotBeReadAgainLeavesItTransparentBlack) {
    std::vector<uint8_t> file = DdsFile(8, 8, 4, gpu::DdsEncoding::Dxt1);
    std::unique_ptr<gpu::Texture> later(Deferred(file, 0, false));
    ASSERT_TRUE(later);
    const uint32_t* p = reinterpret_cast<const uint32_t*>(later->Pixels());
    for (int i = 0; i < later->Width() * later->Height(); ++i) ASSERT_EQ(0u, p[i]) << i;
}

TEST(DeferredTexture, TheWorkerSkipsDeletedTexturesAndStopsWhenAsked) {
    std::vector<uint8_t> file = DdsFile(16, 16, 9, gpu::DdsEncoding::Dxt1);
    std::unique_ptr<gpu::Texture> loaded(gpu::CreateTextureFromDds(file.data(), file.size(), 0));
    // Deleted before the worker's turn: its entry must be gone, not read after the free.
    delete Deferred(file, 0);
    std::unique_ptr<gpu::Texture> kept(Deferred(file, 0));
    ASSERT_TRUE(kept);
    std::atomic<bool> stop{true};
    gpu::FillDeferredTextures(stop);
    // Stopped before it began: the texture is still made when it is first read.
    stop = false;
    gpu::FillDeferredTextures(stop);
    EXPECT_TRUE(SamePixels(*loaded, *kept));
}

TEST(DeferredTexture, AWorkerAndTheDrawingThreadMeetOnTheSameTextures) {
    std::vector<uint8_t> file = DdsFile(64, 32, 11, gpu::DdsEncoding::Dxt5);
    std::unique_ptr<gpu::Texture> loaded(gpu::CreateTextureFromDds(file.data(), file.size(), 0));
    std::vector<std::unique_ptr<gpu::Texture>> textures;
    for (int i = 0; i < 256; ++i) textures.emplace_back(Deferred(file, 0));
    std::atomic<bool> stop{false};
    std::thread worker([&stop] { gpu::FillDeferredTextures(stop); });
    // In the worker's own order, so deletes and reads meet the textures it is taking.
    for (size_t i = 0; i < textures.size(); ++i) {
        if (i % 2 == 0)
            textures[i].reset();
        else
            EXPECT_TRUE(SamePixels(*loaded, *textures[i])) << i;
    }
    worker.join();
}

TEST(TextureLoaderBlocks, BlockImagesCutAtTheEdgeLeaveThePaddingZero) {
    // 6x5 in 4x4 blocks: the last block column and row are partly outside the image.
    std::vector<uint8_t> file = DdsFile(6, 5, 7, gpu::DdsEncoding::Dxt5);
    std::unique_ptr<gpu::Texture> t(gpu::CreateTextureFromDds(file.data(), file.size(), 0));
    ASSERT_TRUE(t);
    ASSERT_EQ(8, t->Width());
    ASSERT_EQ(8, t->Height());
    const uint32_t* p = reinterpret_cast<const uint32_t*>(t->Pixels());
    gpu::DdsImage image;
    ASSERT_TRUE(gpu::ReadDds(file.data(), file.size(), image));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint32_t expected = x < 6 && y < 5 ? image.pixels[static_cast<size_t>(y) * 6 + x] : 0u;
            EXPECT_EQ(expected, p[y * 8 + x]) << x << "," << y;
        }
    }
}
