// The generated fonts and system textures: the glyph list the game searches by halving, and
// the sizes and cells the drawing code reads from.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gpu/DdsReader.h"

namespace {

// Reads a whole file as raw bytes. A file that cannot be opened leaves the stream empty, so the
// caller gets an empty string instead of an error and has to check for it.
std::string StageFile(const std::string& relative) {
    std::ifstream in(std::string(QM_GAME_DIR) + "/../content/QM_Pack/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Image(const std::string& relative, gpu::DdsImage& image) {
    std::string data = StageFile(relative);
    return gpu::ReadDds(reinterpret_cast<const uint8_t*>(data.data()), data.size(), image);
}

TEST(DemoFontsTest, GlyphListRisesTwentyOneCodesToARow) {
    std::string text = StageFile("System/Font/Fontlist.txt");
    ASSERT_FALSE(text.empty()) << "demo content not generated";
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line)) {
        // Binary mode keeps the carriage return of a CRLF line end. Left in place, it would make
        // the row length odd and fail the check on two-byte codes below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        rows.push_back(line);
    }
    ASSERT_FALSE(rows.empty());
    unsigned previous = 0;
    size_t glyphs = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::string& row = rows[r];
        ASSERT_EQ(0u, row.size() % 2);
        if (r + 1 < rows.size()) {
            EXPECT_EQ(42u, row.size()) << "row " << r;
        }
        for (size_t i = 0; i < row.size(); i += 2) {
            // Codes are stored high byte first: bytes 0x81 0x40 give 0x8140. The casts matter
            // because a signed char of 0x80 or more would sign-extend and spoil the upper bits.
            unsigned code = static_cast<uint8_t>(row[i]) << 8 | static_cast<uint8_t>(row[i + 1]);
            EXPECT_GE(code, 0x8140u);
            // The comparison is strict and previous carries over from row to row, so a duplicate
            // fails as well as a step back. Searching by halving depends on this order.
            EXPECT_GT(code, previous) << "codes must rise";
            previous = code;
            ++glyphs;
        }
    }
    // Every glyph lies on one of the 16 pages with a texture; the pages it uses are full size.
    EXPECT_LE(glyphs, 16u * 441u);
    // A page holds 21 x 21 = 441 glyphs, so 441 glyphs need page 0 alone and 442 also need page 1.
    for (size_t page = 0; page * 441 < glyphs; ++page) {
        char name[64];
        snprintf(name, sizeof name, "System/Font/Font%02zu.dds", page);
        gpu::DdsImage image;
        ASSERT_TRUE(Image(name, image)) << name;
        EXPECT_GE(image.width, 21 * 48);
        EXPECT_GE(image.height, 21 * 48);
    }
}

TEST(DemoFontsTest, AsciiFontAndSystemTexturesHoldTheCellsTheirUsersDraw) {
    gpu::DdsImage font;
    ASSERT_TRUE(Image("System/SystemFont.dds", font)) << "demo content not generated";
    EXPECT_EQ(512, font.width);
    EXPECT_GE(font.height, 5 * 32);
    // "0" (cell 0) has ink, the space (cell 47) has none.
    auto ink = [&](int cell) {
        int n = 0;
        // Cells are 32 pixels square, 16 to a row. Cell 47 is row 2, column 15, so its corner is
        // at x 480, y 64. A pixel counts as ink when its alpha is above 128.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                n += (font.pixels[(cell / 16 * 32 + y) * 512 + cell % 16 * 32 + x] >> 24) > 128;
        return n;
    };
    EXPECT_GT(ink(0), 20);
    EXPECT_EQ(0, ink(47));
    // The sizes are lower bounds: a larger texture passes, a smaller one would leave some cells
    // outside it.
    struct Size {
        const char* name;
        int width, height;
    } sizes[] = {
        {"System/Bar.dds", 512, 336},         {"System/StatusArea.dds", 448, 448},
        {"System/StatusFace.dds", 384, 384},  {"System/MapInfo.dds", 256, 256},
        {"System/Target.dds", 512, 512},      {"System/ItemIcon.dds", 512, 512},
        {"System/StageClear.dds", 512, 192},  {"System/BG_Menu.dds", 1280, 720},
        {"System/BaseUI.dds", 1280, 992},     {"System/Loading.dds", 1024, 832},
        {"System/Loading2.dds", 1024, 832},   {"System/StageLogo.dds", 1024, 992},
        {"System/StageLogo2.dds", 1024, 992}, {"System/White.dds", 1, 1},
        {"System/Fog.dds", 64, 64},
    };
    for (const Size& s : sizes) {
        gpu::DdsImage image;
        ASSERT_TRUE(Image(s.name, image)) << s.name;
        EXPECT_GE(image.width, s.width) << s.name;
        EXPECT_GE(image.height, s.height) << s.name;
    }
    // The message backdrop cell of BaseUI is drawn under every character: it must not be empty.
    gpu::DdsImage ui;
    ASSERT_TRUE(Image("System/BaseUI.dds", ui));
    // This samples the pixel at x 32, y 800, 32 pixels in from the left and top of the cell that
    // starts at y 768. The top byte is alpha.
    EXPECT_GT(ui.pixels[(768 + 32) * ui.width + 32] >> 24, 0u);
}

}  // namespace
