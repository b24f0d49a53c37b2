// .m3d reader: the image is read field after field with every read bounded by the bytes left.
#include "engine/model/M3dReader.h"

#include <cstring>
#include <limits>

// Turns a .m3d byte image into an M3dFile in one forward pass. Read resets the reader, parses the
// header, then fills meshes, materials, bones and anime sets in stored order; CheckMeshes and
// CheckBones run last because they compare records with arrays that are complete only then. The
// small readers share the cursor in_, and Fail records the first error and fails that cursor, so
// callers just pass false upwards. Keys and vertices are copied as whole blocks, which works only
// while the structs have exactly the stored size and layout.
static_assert(sizeof(PositionKey) == kM3dPositionKeySize, "position keys copy as stored");
static_assert(sizeof(RotationKey) == kM3dRotationKeySize, "rotation keys copy as stored");
static_assert(sizeof(MorphKey) == kM3dMorphKeySize, "morph keys copy as stored");

// The array starts zeroed and at most 47 bytes are copied in, so a terminator remains even for
// longer text; null gives an empty name.
M3dName MakeM3dName(const char* text) {
    M3dName name{};
    if (text) {
        size_t n = strnlen(text, kM3dNameSize - 1);
        memcpy(name.data(), text, n);
    }
    return name;
}

// Keeps the pointer without copying the image, so the bytes must outlive the last Read. Null data
// gets size 0, whatever size was passed.
M3dReader::M3dReader(const uint8_t* data, size_t size)
    : data_(data), size_(data ? size : 0), in_(data, size) {}

M3dReader::~M3dReader() {}

bool M3dReader::Fail(const char* what) {
    // Only the first message is kept, and the position is taken before the cursor is failed, so
    // Error() points at the original fault.
    if (error_.empty()) {
        error_ = std::string(what) + " at byte " + std::to_string(in_.Pos());
    }
    in_.Fail();
    return false;
}

bool M3dReader::Bytes(void* out, size_t size) {
    return in_.Bytes(out, size) || Fail("short read");
}

bool M3dReader::Int32(int32_t& out) {
    out = in_.I32();
    return in_.Ok() || Fail("short read");
}

bool M3dReader::Floats(float* out, int count) {
    return Bytes(out, sizeof(float) * static_cast<size_t>(count));
}

bool M3dReader::Name(M3dName& out) {
    if (!Bytes(out.data(), kM3dNameSize)) {
        return false;
    }
    if (memchr(out.data(), 0, kM3dNameSize) == nullptr) {
        return Fail("name without terminator");
    }
    return true;
}

// Dividing the bytes left, instead of multiplying the count, cannot overflow. With 107 bytes left
// and 108-byte minimum meshes the limit is 0, so a count of 1 already fails, before the caller
// resizes anything.
bool M3dReader::Count(size_t minRecordSize, size_t& out) {
    int32_t n;
    if (!Int32(n)) {
        return false;
    }
    out = n > 0 ? static_cast<size_t>(n) : 0;
    if (minRecordSize > 0 && out > in_.Left() / minRecordSize) {
        return Fail("count larger than the file holds");
    }
    return true;
}

bool M3dReader::ParseHeader(const char* text, size_t size, int32_t& major, int32_t& minor) {
    // The same text sscanf("MOR-3D:v%d.%d") accepts, without its overflow: a run of digits
    // longer than nine is refused.
    std::string s(text, strnlen(text, size));
    size_t prefix = strlen(kM3dHeaderPrefix);
    if (s.compare(0, prefix, kM3dHeaderPrefix) != 0) {
        return false;
    }
    size_t i = prefix;
    int32_t* targets[2] = {&major, &minor};
    for (int k = 0; k < 2; ++k) {
        if (k == 1) {
            if (i >= s.size() || s[i] != '.') {
                return false;
            }
            ++i;
        }
        // Blanks and a sign are accepted before each number, as %d does.
        while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) {
            ++i;
        }
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            negative = s[i] == '-';
            ++i;
        }
        size_t start = i;
        int32_t value = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // Nine digits reach at most 999999999, which fits int32_t, so the multiplication below
            // cannot overflow.
            if (i - start >= 9) {
                return false;
            }
            value = value * 10 + (s[i] - '0');
            ++i;
        }
        // A number needs at least one digit; a sign alone is refused.
        if (i == start) {
            return false;
        }
        *targets[k] = negative ? -value : value;
    }
    return true;
}

// Compares with strcmp, so both names must be terminated; Name() ensures that for names read from
// the image. With duplicate names the lowest index wins.
int M3dReader::FindBone(const std::vector<M3dBone>& bones, const char* name, int self) {
    for (size_t i = 0; i < bones.size(); ++i) {
        if (static_cast<int>(i) != self && strcmp(bones[i].name.data(), name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool M3dReader::ReadMesh(M3dMesh& mesh) {
    size_t vertexCount, triangleCount;
    if (!Name(mesh.name) || !Name(mesh.baseName) || !Count(kSkinVertexSize, vertexCount)) {
        return false;
    }
    // Records whose layout matches the file's are copied as one block.
    mesh.vertices.resize(vertexCount);
    if (!Bytes(mesh.vertices.data(), vertexCount * sizeof(SkinVertex))) {
        return false;
    }
    if (!Int32(mesh.indexBits)) {
        return false;
    }
    if (mesh.indexBits != 16 && mesh.indexBits != 32) {
        return Fail("index width other than 16 or 32");
    }
    const size_t width = mesh.indexBits == 16 ? 2 : 4;
    // Each triangle takes three indices plus one material byte: 7 bytes at 16 bits, 13 at 32 bits.
    if (!Count(3 * width + 1, triangleCount)) {
        return false;
    }
    const uint8_t* stored = in_.Take(3 * triangleCount * width);
    if (!stored) {
        return Fail("short read");
    }
    mesh.indices.resize(3 * triangleCount);
    // Stored indices are packed with no alignment promise, so they are decoded from bytes; 16-bit
    // ones widen to uint32_t, and later code handles one index type.
    for (size_t i = 0; i < mesh.indices.size(); ++i) {
        const uint8_t* p = stored + i * width;
        mesh.indices[i] = width == 2 ? os::ByteReader::Le16(p) : os::ByteReader::Le32(p);
    }
    mesh.materials.resize(triangleCount);
    return Bytes(mesh.materials.data(), triangleCount);
}

// The fields add up to kM3dMaterialSize: two 48-byte names, four colour floats and five single
// floats make 132 bytes. The && chain fixes the reading order and stops at the first failure.
bool M3dReader::ReadMaterial(M3dMaterial& m) {
    return Name(m.textureName) && Name(m.name) && Floats(m.color, 4) && Floats(&m.diffuse, 1) &&
           Floats(&m.ambient, 1) && Floats(&m.emissive, 1) && Floats(&m.specular, 1) && Floats(&m.power, 1);
}

bool M3dReader::ReadBone(M3dBone& bone) {
    size_t childCount;
    if (!Name(bone.name) || !Name(bone.parentName) || !Count(kM3dNameSize, childCount)) {
        return false;
    }
    bone.childNames.resize(childCount);
    for (M3dName& child : bone.childNames) {
        if (!Name(child)) {
            return false;
        }
    }
    return Name(bone.tag) && Floats(bone.bindPosition, 3) && Floats(bone.bindExtra1, 3) &&
           Floats(bone.bindExtra2, 3) && Int32(bone.bindFlags) && Floats(bone.matrix, 16);
}

// Position keys come first, then rotation keys, each list behind its own count; either may be
// empty.
bool M3dReader::ReadBoneTrack(BoneTrack& track) {
    size_t n;
    if (!Count(kM3dPositionKeySize, n)) {
        return false;
    }
    track.positionKeys.resize(n);
    if (!Bytes(track.positionKeys.data(), n * sizeof(PositionKey))) {
        return false;
    }
    if (!Count(kM3dRotationKeySize, n)) {
        return false;
    }
    track.rotationKeys.resize(n);
    return Bytes(track.rotationKeys.data(), n * sizeof(RotationKey));
}

bool M3dReader::ReadMorphTrack(MorphTrack& track) {
    size_t n;
    if (!Count(kM3dMorphKeySize, n)) {
        return false;
    }
    track.keys.resize(n);
    return Bytes(track.keys.data(), n * sizeof(MorphKey));
}

bool M3dReader::ReadAnimeSet(M3dAnimeSet& set) {
    size_t n;
    // A bone track takes at least its two counts, a morph track its one.
    if (!Name(set.name) || !Int32(set.value) || !Count(8, n)) {
        return false;
    }
    set.boneTracks.resize(n);
    for (BoneTrack& track : set.boneTracks) {
        if (!ReadBoneTrack(track)) {
            return false;
        }
    }
    if (!Count(4, n)) {
        return false;
    }
    set.morphTracks.resize(n);
    for (MorphTrack& track : set.morphTracks) {
        if (!ReadMorphTrack(track)) {
            return false;
        }
    }
    return true;
}

bool M3dReader::CheckMeshes(const M3dFile& file) {
    const size_t boneCount = file.bones.size();
    for (const M3dMesh& mesh : file.meshes) {
        for (uint32_t index : mesh.indices) {
            // A mesh with 4 vertices accepts indices 0 to 3; an empty mesh accepts none.
            if (index >= mesh.vertices.size()) {
                return Fail("vertex index outside the mesh");
            }
        }
        if (boneCount == 0) {
            continue;  // a model without bones is drawn unskinned and ignores the indices
        }
        for (const SkinVertex& v : mesh.vertices) {
            // Skinning reads the first two influences only.
            if (v.boneIndex[0] >= boneCount || v.boneIndex[1] >= boneCount) {
                return Fail("bone index outside the skeleton");
            }
        }
    }
    return true;
}

bool M3dReader::CheckBones(const M3dFile& file) {
    const std::vector<M3dBone>& bones = file.bones;
    const int count = static_cast<int>(bones.size());
    std::vector<int> parent(bones.size());
    for (int i = 0; i < count; ++i) {
        // A parent name that matches no other bone gives -1, which makes the bone a root.
        // Excluding the bone itself keeps it from becoming its own parent.
        parent[i] = FindBone(bones, bones[i].parentName.data(), i);
    }
    // The pose is evaluated from the roots down the child links: those links must follow the
    // parent links (each bone posed once, under its parent) and the parents must not cycle.
    for (int i = 0; i < count; ++i) {
        std::vector<int> seen;
        for (const M3dName& childName : bones[i].childNames) {
            int c = FindBone(bones, childName.data(), i);
            if (c < 0) {
                continue;  // a missing child is a null link
            }
            // Since a bone has one entry in parent, this also stops two different bones from
            // claiming the same child.
            if (parent[c] != i) {
                return Fail("child link that does not match the child's parent");
            }
            for (int s : seen) {
                if (s == c) {
                    return Fail("child listed twice");
                }
            }
            seen.push_back(c);
        }
        int p = parent[i];
        // Without a cycle, a walk over count bones passes at most count - 1 ancestors before
        // reaching -1. Two bones that name each other as parent keep p at 0 or above, and the walk
        // fails at step 2.
        for (int steps = 0; p >= 0; ++steps) {
            if (steps >= count) {
                return Fail("bone parents form a cycle");
            }
            p = parent[p];
        }
    }
    return true;
}

bool M3dReader::Read(M3dFile& out) {
    // Clearing the output, the error and the cursor lets Read be called again. After a failure,
    // out may hold the records read so far and must not be used.
    out = M3dFile();
    error_.clear();
    in_ = os::ByteReader(data_, size_);
    char header[kM3dHeaderSize + 1] = {};
    if (!Bytes(header, kM3dHeaderSize)) {
        return false;
    }
    if (!ParseHeader(header, kM3dHeaderSize, out.major, out.minor)) {
        return Fail("header does not match");
    }
    // Major counts hundreds, so 1.5 and 1.05 both give 105. The sum is done in 64 bits because a
    // nine-digit major times 100 exceeds int32_t.
    int64_t version = static_cast<int64_t>(out.major) * 100 + out.minor;
    if (version <= 0 || version > std::numeric_limits<int32_t>::max()) {
        return Fail("version not above 0");
    }
    size_t n;
    if (!Count(kM3dMinMeshSize, n)) {
        return false;
    }
    out.meshes.resize(n);
    for (M3dMesh& mesh : out.meshes) {
        if (!ReadMesh(mesh)) {
            return false;
        }
    }
    if (!Count(kM3dMaterialSize, n)) {
        return false;
    }
    out.materials.resize(n);
    for (M3dMaterial& m : out.materials) {
        if (!ReadMaterial(m)) {
            return false;
        }
    }
    if (!Count(kM3dMinBoneSize, n)) {
        return false;
    }
    out.bones.resize(n);
    for (M3dBone& bone : out.bones) {
        if (!ReadBone(bone)) {
            return false;
        }
    }
    if (!Count(kM3dMinAnimeSetSize, n)) {
        return false;
    }
    out.animeSets.resize(n);
    for (M3dAnimeSet& set : out.animeSets) {
        if (!ReadAnimeSet(set)) {
            return false;
        }
    }
    return CheckMeshes(out) && CheckBones(out);
}
