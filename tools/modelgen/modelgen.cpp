// qm_modelgen: writes the demo models (.m3d) and their textures (.dds) from a text
// description (models.txt), through the same record types the game's loader reads.
// Usage: qm_modelgen <description> <output folder>. Output is deterministic.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/M3dWriter.h"
#include "platform/gpu/DdsWriter.h"
#include "platform/gpu/Quaternion.h"
#include "platform/os/FileSystem.h"
#include "platform/os/TextCodec.h"

namespace {

const float kPi = 3.14159265358979f;
// Rows built from this hold kSlices + 1 = 13 vertices, because the seam column is stored twice:
// once with u = 0 and once with u = 1.
const int kSlices = 12;
const int kStacks = 8;
const int kSkirtRows = 3;
// Halving 64 down to 1 gives 7 mip levels. It also holds four whole bar periods of 16 texels, so a
// grate continues evenly where the texture repeats.
const int kTextureSize = 64;
const uint32_t kHoleAlpha = 0x40;

struct Vec {
    float x, y, z;
};

struct ShapeVertex {
    Vec position, normal;
    float u, v;
};

// Built around the origin at roughly unit size; AddMesh applies centre and size. Triangle order
// matters, since pinned runs parallel to it; pinned stays empty for shapes other than the skirt.
struct Shape {
    std::vector<ShapeVertex> vertices;
    std::vector<uint32_t> triangles;  // 3 per triangle
    std::vector<int> pinned;          // per triangle: 1 = pinned row (skirt)
};

// One "material" line as read. It is kept beside the M3dMaterial record because WriteTexture
// paints the image from these integer values once parsing is over.
struct MaterialDesc {
    std::string name, texture;
    int rgba[4];
    bool holes = false;  // a grate: opaque bars, faint holes that an alpha test cuts out
    bool mips = false;   // the file carries its mip levels, each fading further into tint
    int tint[3] = {0, 0, 0};
};

// The entries of materials must stay parallel to file.materials. The two maps turn description
// names into positions in file.bones and file.meshes, which is how vertices and tracks refer to
// them.
struct ModelDesc {
    std::string path;
    std::vector<MaterialDesc> materials;
    M3dFile file;
    std::map<std::string, int> boneIndex, meshIndex;
};

class Generator {
public:
    bool Parse(const std::string& descriptionPath);
    bool WriteAll(const std::string& outFolder);

private:
    bool Fail(const std::string& what);
    bool Line(std::istringstream& in, const std::string& word);
    bool AddMesh(std::istringstream& in);
    bool AddMorph(std::istringstream& in);
    bool AddKey(std::istringstream& in);
    bool AddMorphKey(std::istringstream& in);
    int Material(const std::string& name);
    bool TextureOptions(std::istringstream& in, MaterialDesc& m);
    void FinishModel();

    std::vector<ModelDesc> models_;
    // Points into models_ while a model block is open and is null outside one. Growing models_ can
    // move its elements, so Line sets this again right after each emplace_back.
    ModelDesc* current_ = nullptr;
    // Points into the current model's file.animeSets, and is null until an "anime" line has come,
    // which makes earlier key lines fail.
    M3dAnimeSet* anime_ = nullptr;
    std::vector<M3dAnimeSet> animes_;
    // Counts blank and comment lines too, so Fail reports the number a text editor shows.
    int line_ = 0;
};

// Converts only for the record that goes into the model; the lookup maps keep the description's
// own spelling as their key.
M3dName Name(const std::string& utf8) {
    return MakeM3dName(os::Utf8ToCp932(utf8).c_str());
}

// A zero vector comes back unchanged instead of being divided by zero.
Vec Normalized(Vec v) {
    float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0 ? Vec{v.x / n, v.y / n, v.z / n} : v;
}

// The corners go round the edge from a to d and are split along the diagonal a-c. The winding is
// provisional, as MakeShape may still swap it. Quads share no vertices, so each face keeps its own
// flat normal and the full texture.
void Quad(Shape& s, Vec a, Vec b, Vec c, Vec d, Vec n) {
    uint32_t base = static_cast<uint32_t>(s.vertices.size());
    s.vertices.push_back({a, n, 0, 1});
    s.vertices.push_back({b, n, 0, 0});
    s.vertices.push_back({c, n, 1, 0});
    s.vertices.push_back({d, n, 1, 1});
    s.triangles.insert(s.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

Shape Box() {
    Shape s;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            // Puts sign on the face's axis and a, b on the next two, wrapping round. For axis 1
            // and sign 1, p(-1, 1) sets y = 1, z = -1, x = 1, the corner (1, 1, -1). With a = b =
            // 0 only the axis is left, which is the outward unit normal.
            auto p = [&](float a, float b) {
                float v[3];
                v[axis] = static_cast<float>(sign);
                v[(axis + 1) % 3] = a;
                v[(axis + 2) % 3] = b;
                return Vec{v[0], v[1], v[2]};
            };
            Vec n = p(0, 0);
            Quad(s, p(-1, -1), p(-1, 1), p(1, 1), p(1, -1), n);
        }
    }
    return s;
}

// A latitude-longitude sphere of radius 1 from the north pole down to latitude bottom
// (pi for a whole sphere, pi / 2 for the upper dome).
Shape Sphere(float bottom) {
    Shape s;
    for (int i = 0; i <= kStacks; ++i) {
        float theta = bottom * static_cast<float>(i) / kStacks;
        for (int j = 0; j <= kSlices; ++j) {
            float phi = 2 * kPi * static_cast<float>(j) / kSlices;
            Vec p{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            // With radius 1 the position is also the outward unit normal, so p is stored for both.
            s.vertices.push_back({p, p, static_cast<float>(j) / kSlices, static_cast<float>(i) / kStacks});
        }
    }
    for (int i = 0; i < kStacks; ++i) {
        for (int j = 0; j < kSlices; ++j) {
            // Vertex a lies on row i and b directly below it on the next row. With 13 vertices per
            // row, i = 1 and j = 2 give a = 15 and b = 28. In the first row a and a + 1 are both
            // the pole, so the first triangle of each pair has no area there.
            uint32_t a = static_cast<uint32_t>(i * (kSlices + 1) + j);
            uint32_t b = a + kSlices + 1;
            s.triangles.insert(s.triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    return s;
}

// A ring of rows from radius r0 at y0 to r1 at y1 (normals outward).
void Ring(Shape& s, float r0, float y0, float r1, float y1, int rows, std::vector<int>* pinnedRow) {
    // The shape may already hold vertices, so the indices pushed below are offset by their count.
    uint32_t base = static_cast<uint32_t>(s.vertices.size());
    for (int i = 0; i <= rows; ++i) {
        float t = static_cast<float>(i) / rows;
        float r = r0 + (r1 - r0) * t;
        float y = y0 + (y1 - y0) * t;
        for (int j = 0; j <= kSlices; ++j) {
            float phi = 2 * kPi * static_cast<float>(j) / kSlices;
            Vec p{r * std::cos(phi), y, r * std::sin(phi)};
            // The normal stays horizontal even when the radius changes from row to row; a flared
            // ring is shaded like a straight one.
            s.vertices.push_back(
                {p, Normalized({std::cos(phi), 0, std::sin(phi)}), static_cast<float>(j) / kSlices, t});
        }
    }
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < kSlices; ++j) {
            uint32_t a = base + static_cast<uint32_t>(i * (kSlices + 1) + j);
            uint32_t b = a + kSlices + 1;
            s.triangles.insert(s.triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
            if (pinnedRow) {
                // Two entries, one for each triangle just pushed, keep the flags parallel to the
                // triangles. A skirt gets 3 * 12 * 2 = 72 entries, of which the first 24 are 1.
                pinnedRow->insert(pinnedRow->end(), {i == 0, i == 0});
            }
        }
    }
}

// The rim gets vertices of its own because its normals point along y while those of the side point
// outward. The sign of ny also settles the winding of the fan, through the check in MakeShape.
void Cap(Shape& s, float y, float ny) {
    uint32_t centre = static_cast<uint32_t>(s.vertices.size());
    s.vertices.push_back({{0, y, 0}, {0, ny, 0}, 0.5f, 0.5f});
    for (int j = 0; j <= kSlices; ++j) {
        float phi = 2 * kPi * static_cast<float>(j) / kSlices;
        s.vertices.push_back({{std::cos(phi), y, std::sin(phi)},
                              {0, ny, 0},
                              0.5f + 0.5f * std::cos(phi),
                              0.5f + 0.5f * std::sin(phi)});
    }
    for (int j = 0; j < kSlices; ++j) {
        s.triangles.insert(s.triangles.end(), {centre, centre + 1 + j, centre + 2 + j});
    }
}

Shape Cylinder() {
    Shape s;
    Ring(s, 1, 1, 1, -1, 1, nullptr);
    Cap(s, 1, 1);
    Cap(s, -1, -1);
    return s;
}

Shape Floor() {
    Shape s;
    Quad(s, {-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {0, 1, 0});
    return s;
}

Shape Skirt() {
    Shape s;
    // The flagged first row starts at y = 1, the narrow end, so the pinned part is the top of the
    // skirt and the wider rows hang below it.
    Ring(s, 0.8f, 1, 1.3f, -1, kSkirtRows, &s.pinned);
    return s;
}

// An unknown kind returns false and leaves out as it was.
bool MakeShape(const std::string& kind, Shape& out) {
    if (kind == "box")
        out = Box();
    else if (kind == "sphere")
        out = Sphere(kPi);
    else if (kind == "half_sphere")
        out = Sphere(kPi / 2);
    else if (kind == "cylinder")
        out = Cylinder();
    else if (kind == "quad")
        out = Floor();
    else if (kind == "skirt")
        out = Skirt();
    else
        return false;
    // Front faces are clockwise as seen from outside (the Direct3D default): each triangle is
    // turned so that its face normal agrees with its vertices' normals.
    for (size_t t = 0; t + 2 < out.triangles.size(); t += 3) {
        const ShapeVertex& a = out.vertices[out.triangles[t]];
        const ShapeVertex& b = out.vertices[out.triangles[t + 1]];
        const ShapeVertex& c = out.vertices[out.triangles[t + 2]];
        Vec e1{b.position.x - a.position.x, b.position.y - a.position.y, b.position.z - a.position.z};
        Vec e2{c.position.x - a.position.x, c.position.y - a.position.y, c.position.z - a.position.z};
        Vec n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        Vec m{a.normal.x + b.normal.x + c.normal.x, a.normal.y + b.normal.y + c.normal.y,
              a.normal.z + b.normal.z + c.normal.z};
        // A negative product means that the edges turn the wrong way round. In the cap at y = 1,
        // the first fan triangle has e1 = (1, 0, 0) and e2 = (0.87, 0, 0.5), so n.y = -0.5 against
        // m.y = 3, and two corners are swapped. Triangles without area give 0 and stay as they
        // are.
        if (n.x * m.x + n.y * m.y + n.z * m.z < 0) {
            std::swap(out.triangles[t + 1], out.triangles[t + 2]);
        }
    }
    return true;
}

// The result is false in each case, so a caller can report and leave in one return statement.
bool Generator::Fail(const std::string& what) {
    fprintf(stderr, "models description line %d: %s\n", line_, what.c_str());
    return false;
}

// The index is valid for file.materials too, because a "material" line appends to both lists. If a
// name occurs twice the first one wins; -1 means that there is none.
int Generator::Material(const std::string& name) {
    for (size_t i = 0; i < current_->materials.size(); ++i) {
        if (current_->materials[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

bool Generator::AddMesh(std::istringstream& in) {
    std::string name, material, kind, bone0, bone1;
    float c[3], s[3];
    if (!(in >> name >> material >> kind >> bone0 >> bone1 >> c[0] >> c[1] >> c[2] >> s[0] >> s[1] >> s[2])) {
        return Fail("mesh needs name, material, shape, two bones, centre and size");
    }
    Shape shape;
    if (!MakeShape(kind, shape))
        return Fail("unknown shape " + kind);
    int mat = Material(material);
    // A skirt needs a second material named after its first bone: with bone0 "hip" the description
    // must already hold "[pin]hip". For other shapes pin equals mat, so the check below covers
    // both cases.
    int pin = kind == "skirt" ? Material("[pin]" + bone0) : mat;
    if (mat < 0 || pin < 0)
        return Fail("unknown material for " + name);
    M3dFile& f = current_->file;
    // A "-" as first bone means bone 0. A "-" as second bone leaves b1 at -1, and the vertex then
    // hangs on the first bone with full weight.
    int b0 = 0, b1 = -1;
    if (bone0 != "-") {
        if (!current_->boneIndex.count(bone0))
            return Fail("unknown bone " + bone0);
        b0 = current_->boneIndex[bone0];
    }
    if (bone1 != "-") {
        if (!current_->boneIndex.count(bone1))
            return Fail("unknown bone " + bone1);
        b1 = current_->boneIndex[bone1];
    }
    M3dMesh mesh;
    mesh.name = Name(name);
    // The width follows the kind and not the need: a skirt has 4 rows of 13, that is 52 vertices,
    // which 16 bits would hold as well.
    mesh.indexBits = kind == "skirt" ? 32 : 16;
    for (const ShapeVertex& v : shape.vertices) {
        SkinVertex out{};
        out.position[0] = c[0] + v.position.x * s[0];
        out.position[1] = c[1] + v.position.y * s[1];
        out.position[2] = c[2] + v.position.z * s[2];
        // Normals are divided by the size where positions are multiplied, which keeps them at
        // right angles to a surface stretched unevenly. With size (2, 1, 1) the normal (0.6, 0.8,
        // 0) becomes (0.3, 0.8, 0), about (0.35, 0.94, 0) at unit length. Each size must therefore
        // be non-zero, even the y size of a flat quad.
        Vec n = Normalized({v.normal.x / s[0], v.normal.y / s[1], v.normal.z / s[2]});
        out.normal[0] = n.x;
        out.normal[1] = n.y;
        out.normal[2] = n.z;
        out.uv[0] = v.u;
        out.uv[1] = v.v;
        out.boneIndex[0] = static_cast<uint8_t>(b0);
        out.blendWeight[0] = 1;
        if (b1 >= 0) {
            // Blends from bone0 at the bottom of the shape into bone1 at its top.
            float t = (v.position.y + 1) / 2;
            // The height comes from the unit shape, so centre and size do not affect the blend. At
            // y = 0.5, t is 0.75: a quarter of the weight for bone0 and three quarters for bone1.
            // The two add up to 1.
            out.boneIndex[1] = static_cast<uint8_t>(b1);
            out.blendWeight[0] = 1 - t;
            out.blendWeight[1] = t;
        }
        mesh.vertices.push_back(out);
    }
    mesh.indices = shape.triangles;
    for (size_t t = 0; t < shape.triangles.size() / 3; ++t) {
        // The size test comes first because pinned is empty for shapes without pinned rows.
        bool pinned = t < shape.pinned.size() && shape.pinned[t];
        // Material numbers are stored per triangle in one byte, so a model's meshes can refer to
        // materials 0 to 255.
        mesh.materials.push_back(static_cast<uint8_t>(pinned ? pin : mat));
    }
    // Taken before push_back, when the size is still the index that the new mesh will get. If a
    // name is used again, later lines find the newer mesh.
    current_->meshIndex[name] = static_cast<int>(f.meshes.size());
    f.meshes.push_back(mesh);
    return true;
}

bool Generator::AddMorph(std::istringstream& in) {
    std::string name, base;
    float s[3];
    if (!(in >> name >> base >> s[0] >> s[1] >> s[2]))
        return Fail("morph needs name, base and scale");
    if (!current_->meshIndex.count(base))
        return Fail("unknown base mesh " + base);
    M3dFile& f = current_->file;
    // A full copy of the base, so indices, bone weights and vertex order match it one to one and
    // only positions change. It has to be a copy also because the push_back below can move the
    // meshes.
    M3dMesh target = f.meshes[current_->meshIndex[base]];
    float centre[3] = {0, 0, 0};
    for (const SkinVertex& v : target.vertices) {
        // The centre is the mean of the stored vertices, so a point stored several times, such as
        // one on a seam, counts several times.
        for (int k = 0; k < 3; ++k) centre[k] += v.position[k] / static_cast<float>(target.vertices.size());
    }
    for (SkinVertex& v : target.vertices) {
        // Scales about the centre, so the shape grows in place: centre 1, position 3 and scale 2
        // give 1 + (3 - 1) * 2 = 5. Normals keep the values of the base.
        for (int k = 0; k < 3; ++k) v.position[k] = centre[k] + (v.position[k] - centre[k]) * s[k];
    }
    // The base name has to be saved before the next statement overwrites it with the morph's own.
    target.baseName = target.name;
    target.name = Name(name);
    current_->meshIndex[name] = static_cast<int>(f.meshes.size());
    f.meshes.push_back(target);
    return true;
}

bool Generator::AddKey(std::istringstream& in) {
    std::string bone;
    int32_t frame;
    float ypr[3], p[3];
    if (!anime_ || !(in >> bone >> frame >> ypr[0] >> ypr[1] >> ypr[2])) {
        return Fail("key needs an anime, a bone, a frame and three angles");
    }
    if (!current_->boneIndex.count(bone))
        return Fail("unknown bone " + bone);
    // Tracks are indexed by bone number, and the "anime" line made one for each bone known by
    // then. A bone must therefore be declared before the anime that moves it.
    BoneTrack& track = anime_->boneTracks[current_->boneIndex[bone]];
    const float toRadians = kPi / 180;
    gpu::Quaternion q =
        gpu::Quaternion::RotationYawPitchRoll(ypr[0] * toRadians, ypr[1] * toRadians, ypr[2] * toRadians);
    track.rotationKeys.push_back({frame, q.x, q.y, q.z, q.w});
    // The position is optional. With fewer than three numbers after the angles the key holds a
    // rotation alone, and the line still succeeds.
    if (in >> p[0] >> p[1] >> p[2]) {
        track.positionKeys.push_back({frame, p[0], p[1], p[2]});
    }
    return true;
}

bool Generator::AddMorphKey(std::istringstream& in) {
    std::string mesh;
    int32_t frame;
    float weight;
    if (!anime_ || !(in >> mesh >> frame >> weight))
        return Fail("morphkey needs an anime, a mesh, a frame, a weight");
    if (!current_->meshIndex.count(mesh))
        return Fail("unknown mesh " + mesh);
    size_t m = static_cast<size_t>(current_->meshIndex[mesh]);
    // Unlike bone tracks, morph tracks grow on demand, so a mesh may be declared after the anime.
    // Tracks skipped by the resize stay empty.
    if (anime_->morphTracks.size() <= m)
        anime_->morphTracks.resize(m + 1);
    anime_->morphTracks[m].keys.push_back({frame, 0, weight});
    return true;
}

// Every set gets one bone track per bone (a bone without keys holds the identity) and one
// morph track per mesh, as the pose expects.
void Generator::FinishModel() {
    M3dFile& f = current_->file;
    for (M3dAnimeSet& set : f.animeSets) {
        set.boneTracks.resize(f.bones.size());
        for (BoneTrack& track : set.boneTracks) {
            // The quaternion (0, 0, 0, 1) at frame 0 is the identity, so the track is never
            // without a rotation key. Position keys are not filled in.
            if (track.rotationKeys.empty())
                track.rotationKeys.push_back({0, 0, 0, 0, 1});
        }
        set.morphTracks.resize(f.meshes.size());
    }
    // Children are listed by their parents.
    for (size_t i = 0; i < f.bones.size(); ++i) {
        for (size_t j = 0; j < f.bones.size(); ++j) {
            // Compares the converted names of the records. The test on i and j keeps a bone that
            // names itself as parent from becoming its own child.
            if (strcmp(f.bones[j].parentName.data(), f.bones[i].name.data()) == 0 && i != j) {
                f.bones[i].childNames.push_back(f.bones[j].name);
            }
        }
    }
    // Closes the block: further lines fail until the next "model", and Parse sees at the end of
    // the file that nothing was left open.
    current_ = nullptr;
    anime_ = nullptr;
}

// Words after the colour: "holes", and "mips r g b" with the tint the far levels fade into.
bool Generator::TextureOptions(std::istringstream& in, MaterialDesc& m) {
    // The caller's attempt to read an alpha fails when "holes", "mips" or the end of the line
    // comes instead. Without clearing that state, the loop below would read nothing and the
    // options would be lost.
    in.clear();
    std::string option;
    while (in >> option) {
        if (option == "holes") {
            m.holes = true;
        } else if (option == "mips") {
            if (!(in >> m.tint[0] >> m.tint[1] >> m.tint[2]))
                return Fail("mips needs a tint r g b");
            m.mips = true;
        } else {
            return Fail("unknown texture option " + option);
        }
    }
    return true;
}

bool Generator::Line(std::istringstream& in, const std::string& word) {
    if (word == "model") {
        models_.emplace_back();
        current_ = &models_.back();
        anime_ = nullptr;
        return static_cast<bool>(in >> current_->path) || Fail("model needs a path");
    }
    if (!current_)
        return Fail("outside a model: " + word);
    M3dFile& f = current_->file;
    if (word == "end") {
        FinishModel();
        return true;
    }
    if (word == "material") {
        MaterialDesc m{};
        m.rgba[3] = 255;
        if (!(in >> m.name >> m.texture >> m.rgba[0] >> m.rgba[1] >> m.rgba[2]))
            return Fail("material needs 5 fields");
        // Read into a variable of its own, because a failed read of a word that is no number
        // stores 0. Read straight into rgba[3], a line with "holes" but no alpha would lose its
        // default of 255.
        int alpha = 0;
        if (in >> alpha)
            m.rgba[3] = alpha;
        if (!TextureOptions(in, m))
            return false;
        // Both lists get their entry only after the whole line has been read, which keeps them in
        // step for Material. The record holds the colour as fractions, so 51 becomes 0.2.
        current_->materials.push_back(m);
        M3dMaterial record;
        record.name = Name(m.name);
        record.textureName = Name(m.texture == "-" ? "" : m.texture);
        for (int k = 0; k < 4; ++k) record.color[k] = static_cast<float>(m.rgba[k]) / 255;
        record.diffuse = 1;
        record.ambient = 0.5f;
        record.specular = 0.2f;
        record.power = 8;
        f.materials.push_back(record);
        return true;
    }
    if (word == "bone") {
        std::string name, parent;
        M3dBone b;
        if (!(in >> name >> parent >> b.bindPosition[0] >> b.bindPosition[1] >> b.bindPosition[2])) {
            return Fail("bone needs name, parent and position");
        }
        b.name = Name(name);
        // The parent is not looked up here. FinishModel links bones by name once they are all
        // known, so a parent may be declared after its children.
        b.parentName = Name(parent == "-" ? "" : parent);
        current_->boneIndex[name] = static_cast<int>(f.bones.size());
        f.bones.push_back(b);
        return true;
    }
    if (word == "mesh")
        return AddMesh(in);
    if (word == "morph")
        return AddMorph(in);
    if (word == "anime") {
        std::string name;
        if (!(in >> name))
            return Fail("anime needs a name");
        f.animeSets.emplace_back();
        anime_ = &f.animeSets.back();
        anime_->name = Name(name);
        // Gives AddKey a track to index for each bone declared so far; FinishModel extends the
        // list to later bones.
        anime_->boneTracks.resize(f.bones.size());
        return true;
    }
    if (word == "key")
        return AddKey(in);
    if (word == "morphkey")
        return AddMorphKey(in);
    return Fail("unknown word " + word);
}

// Stops at the first line that fails. Blank lines and lines whose first word starts with '#' are
// counted but not handled.
bool Generator::Parse(const std::string& descriptionPath) {
    std::ifstream in(descriptionPath);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", descriptionPath.c_str());
        return false;
    }
    std::string text;
    while (std::getline(in, text)) {
        ++line_;
        std::istringstream words(text);
        std::string word;
        if (!(words >> word) || word[0] == '#')
            continue;
        if (!Line(words, word))
            return false;
    }
    if (current_)
        return Fail("model without end");
    return true;
}

std::string FilePath(const std::string& outFolder, const std::string& packPath) {
    std::string p = packPath;
    // Works on the text as read, not on its CP932 form. In UTF-8 the byte of '\' occurs only as
    // that character, while in CP932 it can be the second half of another one.
    for (char& ch : p) {
        if (ch == '\\')
            ch = '/';
    }
    return outFolder + "/" + p;
}

gpu::DdsImage BaseLevel(const MaterialDesc& m) {
    gpu::DdsImage image;
    image.width = image.height = kTextureSize;
    for (int y = 0; y < kTextureSize; ++y) {
        for (int x = 0; x < kTextureSize; ++x) {
            // A faint checker so that texture coordinates show.
            int shade = ((x / 8 + y / 8) % 2) ? 0 : 24;
            // The clamp keeps a dark channel from going below 0: 10 - 24 is stored as 0. There is
            // no upper clamp, so the description must keep colours and alpha within 0 to 255, or a
            // channel would spill into its neighbour in the packed word.
            uint32_t r = static_cast<uint32_t>(std::max(0, m.rgba[0] - shade));
            uint32_t g = static_cast<uint32_t>(std::max(0, m.rgba[1] - shade));
            uint32_t b = static_cast<uint32_t>(std::max(0, m.rgba[2] - shade));
            uint32_t a = static_cast<uint32_t>(m.rgba[3]);
            // Bars 4 texels wide every 16 leave square holes between them, a quarter opaque:
            // blended they would show as a faint film, an alpha test of 0x80 cuts them clean.
            if (m.holes && x % 16 >= 4 && y % 16 >= 4)
                a = kHoleAlpha;
            image.pixels.push_back(a << 24 | r << 16 | g << 8 | b);
        }
    }
    return image;
}

// The next level: each 2 x 2 block averaged, then half of the way toward the tint, so the
// surface takes on the tint with distance as the sampler picks smaller levels.
gpu::DdsImage NextLevel(const gpu::DdsImage& above, const int tint[3]) {
    gpu::DdsImage image;
    image.width = std::max(1, above.width / 2);
    image.height = std::max(1, above.height / 2);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint32_t word = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                int sum = 0;
                for (int k = 0; k < 4; ++k) {
                    // k runs through the block, with k % 2 as column and k / 2 as row. The clamp
                    // repeats the last texel when the level above is only one texel wide or high.
                    int sx = std::min(above.width - 1, 2 * x + k % 2);
                    int sy = std::min(above.height - 1, 2 * y + k / 2);
                    sum += static_cast<int>(
                        above.pixels[static_cast<size_t>(sy * above.width + sx)] >> shift & 0xff);
                }
                int v = sum / 4;
                // Shifts 0, 8 and 16 are blue, green and red, hence tint[2], tint[1] and tint[0].
                // Alpha at shift 24 is averaged but not tinted. Blues of 100, 100, 124 and 124
                // average to 112, and a tint of 0 takes that to 56.
                if (shift < 24)
                    v += (tint[2 - shift / 8] - v) / 2;
                word |= static_cast<uint32_t>(v) << shift;
            }
            image.pixels.push_back(word);
        }
    }
    return image;
}

// One level as DDS, then with "mips" the smaller levels appended and counted in the header.
bool WriteTexture(const std::string& path, const MaterialDesc& m) {
    gpu::DdsImage level = BaseLevel(m);
    std::vector<uint8_t> bytes;
    if (!gpu::WriteDds(level, gpu::DdsEncoding::A8R8G8B8, bytes))
        return false;
    uint32_t levels = 1;
    while (m.mips && (level.width > 1 || level.height > 1)) {
        level = NextLevel(level, m.tint);
        std::vector<uint8_t> next;
        if (!gpu::WriteDds(level, gpu::DdsEncoding::A8R8G8B8, next))
            return false;
        // Each level is encoded as a complete DDS of its own, and only its pixels are appended.
        // The single header in front is the one of the largest level.
        bytes.insert(bytes.end(), next.begin() + gpu::kDdsFileHeaderBytes, next.end());
        ++levels;
    }
    if (levels > 1) {
        const size_t flagsAt = 8, mipCountAt = 28, capsAt = 108;
        const uint32_t capsComplex = 0x8, capsMipMap = 0x400000;
        // Patches a 32 bit header word byte by byte in little-endian order, whatever the host's
        // order is. Offsets count from the start of the file, including the 4 byte magic.
        auto orWord = [&](size_t at, uint32_t bits, bool replace) {
            uint32_t v = 0;
            for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(bytes[at + k]) << (8 * k);
            v = replace ? bits : v | bits;
            for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
        };
        // Flags and caps are combined with what WriteDds has set, while the level count replaces
        // the old value. For a 64 texel texture that count is 7.
        orWord(flagsAt, gpu::kDdsdMipMapCount, false);
        orWord(mipCountAt, levels, true);
        orWord(capsAt, capsComplex | capsMipMap, false);
    }
    os::CreateFolders(os::FolderOf(path));
    return os::WriteFileAtomic(path, bytes.data(), bytes.size());
}

bool Generator::WriteAll(const std::string& outFolder) {
    for (const ModelDesc& model : models_) {
        std::string path = FilePath(outFolder, model.path);
        M3dWriter writer;
        std::string image = writer.Write(model.file);
        os::CreateFolders(os::FolderOf(path));
        if (!os::WriteFileAtomic(path, image.data(), image.size())) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
        std::string folder = os::FolderOf(path);
        for (const MaterialDesc& m : model.materials) {
            if (m.texture == "-")
                continue;
            // The image is written beside its model with the extension replaced: "skin.tga" gives
            // "skin.dds", and a name without a dot is kept whole. Materials that share a texture
            // write the same file in turn, so the last one decides its look.
            std::string stem = m.texture.substr(0, m.texture.rfind('.'));
            if (!WriteTexture(folder + "/" + stem + ".dds", m)) {
                fprintf(stderr, "cannot write the texture %s\n", m.texture.c_str());
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: qm_modelgen <description> <output folder>\n");
        return 2;
    }
    Generator generator;
    // The whole description is parsed before anything is written, so a mistake in it leaves the
    // output folder untouched. The exit code is 1 for a failed run and 2 for wrong usage.
    if (!generator.Parse(argv[1]) || !generator.WriteAll(argv[2])) {
        return 1;
    }
    return 0;
}
