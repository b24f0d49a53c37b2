// The .m3d reader and writer: round trip, header, and the malformed files it must refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ModelFixtures.h"
#include "engine/model/M3dReader.h"

using namespace fixtures;

namespace {

// Parses an image held in a string. The error text is optional and is copied out before the reader
// goes out of scope.
bool Read(const std::string& image, M3dFile& out, std::string* error = nullptr) {
    M3dReader reader(reinterpret_cast<const uint8_t*>(image.data()), image.size());
    bool ok = reader.Read(out);
    if (error)
        *error = reader.Error();
    return ok;
}

// Overwrites four bytes in place, lowest byte first, so the image keeps its length: 5 becomes 05
// 00 00 00 and -3 becomes FD FF FF FF. The caller must make sure that offset + 4 lies within the
// image.
void PutInt(std::string& image, size_t offset, int32_t value) {
    for (int i = 0; i < 4; ++i)
        image[offset + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

// Offsets of the counts that follow the mesh records, found by writing shorter files.
struct CountOffsets {
    // Listed in file order; Offsets fills the struct by position, so the two must stay in step.
    size_t materials, bones, animeSets;
};

// Empties the sections from the back, so that each file ends in bare 4-byte counts. Without sets,
// the set count is the last 4 bytes; without bones as well, the bone count starts 8 bytes from the
// end, and the material count 12. If the first shortened file has 100 bytes, the set count is at
// 96. Nothing ahead of a count changes, so the offsets also hold for the full file.
CountOffsets Offsets(const M3dFile& f) {
    M3dFile a = f;
    a.animeSets.clear();
    size_t sets = Image(a).size() - 4;
    a.bones.clear();
    size_t bones = Image(a).size() - 8;
    a.materials.clear();
    size_t materials = Image(a).size() - 12;
    return {materials, bones, sets};
}

// The mesh count comes right after the 16-byte header.
const size_t kMeshCountAt = 16;
// The first mesh starts at 20, after the header and the mesh count, and its two fixed-size names
// come before its vertex count.
const size_t kVertexCountAt = 20 + 2 * kM3dNameSize;

}  // namespace

TEST(M3dFormat, WriterOutputReadsBackFieldForField) {
    M3dFile f = TwoBoneModel();
    f.major = 2;
    f.minor = 7;
    // A 32-bit mesh after a 16-bit one makes the reader change index width within one file.
    f.meshes.push_back(Mesh("wide", {3, 4}, 32));
    std::string image = Image(f);
    M3dFile back;
    std::string error;
    ASSERT_TRUE(Read(image, back, &error)) << error;
    EXPECT_EQ(Image(back), image);  // every stored byte survives
    // Matching bytes alone would not notice a reader and writer that swap the same two fields, so
    // single values are checked as well.
    EXPECT_EQ(back.major, 2);
    EXPECT_EQ(back.minor, 7);
    ASSERT_EQ(back.meshes.size(), 2u);
    EXPECT_EQ(back.meshes[1].indexBits, 32);
    EXPECT_EQ(back.meshes[1].materials, (std::vector<uint8_t>{3, 4}));
    EXPECT_EQ(back.meshes[0].vertices[2].blendWeight[1], 0.5f);
    EXPECT_EQ(back.meshes[0].vertices[2].boneIndex[1], 1);
    EXPECT_TRUE(NamesEqual(back.bones[0].childNames[0], "Spine"));
    EXPECT_EQ(back.bones[1].matrix[7], 7.0f);
    EXPECT_EQ(back.animeSets[0].boneTracks[1].positionKeys[1].z, 3.0f);
    EXPECT_EQ(back.animeSets[0].morphTracks[0].keys[0].value, 9);
    // 16-bit indices take 2 bytes each, 32-bit 4.
    M3dFile narrow;
    narrow.meshes.push_back(Mesh("n", {0}, 16));
    M3dFile wide;
    wide.meshes.push_back(Mesh("n", {0}, 32));
    // One triangle has 3 indices, each 2 bytes longer in the wide file, so the files differ by 6
    // bytes and in nothing else.
    EXPECT_EQ(Image(wide).size() - Image(narrow).size(), 6u);
}

TEST(M3dFormat, HeaderNeedsBothNumbersAndAVersionAboveZero) {
    // The rows fix how loose the parser is. Blanks before either number and text after the second
    // are accepted, so "v 2. 3x" gives 2 and 3. A missing number, lower-case letters or a number
    // too big for 32 bits is refused.
    struct Case {
        const char* header;
        bool ok;
        int32_t major, minor;
    } cases[] = {
        {"MOR-3D:v1.00", true, 1, 0},   {"MOR-3D:v0.5", true, 0, 5},
        {"MOR-3D:v 2. 3x", true, 2, 3}, {"MOR-3D:v1", false, 0, 0},
        {"MOR-3D:v.5", false, 0, 0},    {"XYZ", false, 0, 0},
        {"mor-3d:v1.0", false, 0, 0},   {"MOR-3D:v99999999999.1", false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t major = 0, minor = 0;
        EXPECT_EQ(M3dReader::ParseHeader(c.header, strlen(c.header), major, minor), c.ok) << c.header;
        // The numbers are compared only for accepted headers; what they hold after a refusal is
        // left open.
        if (c.ok) {
            EXPECT_EQ(major, c.major) << c.header;
            EXPECT_EQ(minor, c.minor) << c.header;
        }
    }
    // Version 0.0 and negative versions are refused by the reader.
    for (auto numbers : {std::make_pair(0, 0), std::make_pair(0, -1), std::make_pair(-1, 50)}) {
        // The rest of the file is empty but well formed, so only the version can cause the
        // refusal. The pair -1 and 50 shows that a positive minor number does not make up for a
        // negative major one.
        M3dFile f;
        f.major = numbers.first;
        f.minor = numbers.second;
        M3dFile out;
        EXPECT_FALSE(Read(Image(f), out)) << numbers.first << "." << numbers.second;
    }
    M3dFile out;
    EXPECT_FALSE(Read(std::string("MOR-3D:v1.0", 11), out));  // fewer than 16 bytes
}

TEST(M3dFormat, EveryTruncationIsRefused) {
    std::string image = Image(TwoBoneModel());
    // Cuts at every length from 0 up to one byte short, so a cut falls inside each count, name and
    // array. The full image is read afterwards to show that the cut alone was the cause.
    for (size_t n = 0; n < image.size(); ++n) {
        M3dFile out;
        ASSERT_FALSE(Read(image.substr(0, n), out)) << "cut at " << n;
    }
    M3dFile out;
    EXPECT_TRUE(Read(image, out));
}

TEST(M3dFormat, MalformedFilesAreRefused) {
    const M3dFile base = TwoBoneModel();
    // These offsets belong to the unedited base, so a patch may use them only in a row whose edit
    // leaves the layout alone. The key count row does change it, and so finds its count from the
    // end of the image instead.
    const CountOffsets at = Offsets(base);
    // Being a constant with a known value, it can be used inside the lambdas that capture nothing.
    const int32_t huge = 0x7FFFFFFF;
    // An edit changes the records before they are written, and a patch changes the finished bytes,
    // which is how a count is made to disagree with the data behind it. Either may be null.
    struct Case {
        const char* what;
        std::function<void(M3dFile&)> edit;       // on the records
        std::function<void(std::string&)> patch;  // on the image
    } cases[] = {
        {"mesh count too large", nullptr, [](std::string& s) { PutInt(s, kMeshCountAt, huge); }},
        {"vertex count too large", nullptr, [](std::string& s) { PutInt(s, kVertexCountAt, huge); }},
        {"vertex count larger than the vertices", nullptr,
         [](std::string& s) { PutInt(s, kVertexCountAt, 5); }},
        {"triangle count too large", nullptr,
         [](std::string& s) { PutInt(s, kVertexCountAt + 4 + 3 * kSkinVertexSize + 4, 0x40000000); }},
        {"material count too large", nullptr, [&](std::string& s) { PutInt(s, at.materials, huge); }},
        {"bone count too large", nullptr, [&](std::string& s) { PutInt(s, at.bones, 1000); }},
        {"anime set count too large", nullptr, [&](std::string& s) { PutInt(s, at.animeSets, 2); }},
        {"key count too large", [](M3dFile& f) { f.animeSets[0].morphTracks[0].keys.clear(); },
         [&](std::string& s) { PutInt(s, s.size() - 4, huge); }},
        {"index width 8", [](M3dFile& f) { f.meshes[0].indexBits = 8; }, nullptr},
        {"vertex index outside the mesh", [](M3dFile& f) { f.meshes[0].indices[4] = 3; }, nullptr},
        {"first bone index outside the skeleton",
         [](M3dFile& f) { f.meshes[0].vertices[1].boneIndex[0] = 2; }, nullptr},
        {"second bone index outside the skeleton",
         [](M3dFile& f) { f.meshes[0].vertices[1].boneIndex[1] = 255; }, nullptr},
        {"unterminated mesh name", [](M3dFile& f) { f.meshes[0].name.fill('A'); }, nullptr},
        {"unterminated base name", [](M3dFile& f) { f.meshes[0].baseName.fill('A'); }, nullptr},
        {"unterminated texture name", [](M3dFile& f) { f.materials[0].textureName.fill('t'); }, nullptr},
        {"unterminated bone name", [](M3dFile& f) { f.bones[1].name.fill('B'); }, nullptr},
        {"unterminated child name", [](M3dFile& f) { f.bones[0].childNames[0].fill('C'); }, nullptr},
        {"unterminated bone tag", [](M3dFile& f) { f.bones[0].tag.fill('T'); }, nullptr},
        {"unterminated anime set name", [](M3dFile& f) { f.animeSets[0].name.fill('S'); }, nullptr},
        {"child whose parent is another bone", [](M3dFile& f) { f.bones[1].parentName = MakeM3dName(""); },
         nullptr},
        {"child listed twice", [](M3dFile& f) { f.bones[0].childNames.push_back(MakeM3dName("Spine")); },
         nullptr},
        {"children in a cycle",
         [](M3dFile& f) {
             // Both bones name each other as parent and as child, so every single link agrees with
             // its partner and only a search for cycles can refuse the file.
             f.bones[0].parentName = MakeM3dName("Spine");
             f.bones[1].childNames.push_back(MakeM3dName("Hips"));
         },
         nullptr},
        {"parents in a cycle",
         [](M3dFile& f) {
             // With this child list emptied, the loop no longer shows when walking down from
             // parent to child; it has to be found by following the parent names.
             f.bones[0].parentName = MakeM3dName("Spine");
             f.bones[0].childNames.clear();
         },
         nullptr},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh copy, so edits do not add up from one row to the next.
        M3dFile f = base;
        // An empty std::function throws when called, so both steps are tested first.
        if (c.edit)
            c.edit(f);
        std::string image = Image(f);
        if (c.patch)
            c.patch(image);
        M3dFile out;
        std::string error;
        EXPECT_FALSE(Read(image, out, &error)) << c.what;
        // A refusal must also say why, so each failing path has to set an error text.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(M3dFormat, LenientCasesTheFormatAllows) {
    const M3dFile base = TwoBoneModel();
    struct Case {
        const char* what;
        std::function<void(M3dFile&)> edit;
        std::function<void(std::string&)> patch;
    } cases[] = {
        {"negative anime set count means none", nullptr,
         [&](std::string& s) {
             // The image is cut just after the patched count, so no set records are left behind it
             // and -3 has to be read as zero sets.
             size_t at = Offsets(base).animeSets;
             PutInt(s, at, -3);
             s.resize(at + 4);
         }},
        {"parent that names no bone is a root",
         [](M3dFile& f) { f.bones[0].parentName = MakeM3dName("Nobody"); }, nullptr},
        {"child that names no bone is a null link",
         [](M3dFile& f) { f.bones[1].childNames.push_back(MakeM3dName("Nobody")); }, nullptr},
        {"bone index of a boneless model is not used",
         [](M3dFile& f) {
             // Index 200 would be refused in a model with bones, as the rows for indices outside
             // the skeleton show. Without a skeleton it must be ignored. The sets are cleared as
             // well, so no bone tracks remain.
             f.bones.clear();
             f.animeSets.clear();
             f.meshes[0].vertices[0].boneIndex[0] = 200;
         },
         nullptr},
        {"unused influences may name any bone",
         [](M3dFile& f) { f.meshes[0].vertices[0].boneIndex[3] = 250; }, nullptr},
        {"fewer tracks than bones", [](M3dFile& f) { f.animeSets[0].boneTracks.pop_back(); }, nullptr},
    };
    for (const Case& c : cases) {
        M3dFile f = base;
        if (c.edit)
            c.edit(f);
        std::string image = Image(f);
        if (c.patch)
            c.patch(image);
        M3dFile out;
        std::string error;
        // Prints the reader's own message, which tells which rule refused a file that should have
        // been accepted.
        EXPECT_TRUE(Read(image, out, &error)) << c.what << ": " << error;
    }
}
