// The effect scripts' host functions. Every script number that reaches memory is bounded here:
// texture slots 0 to 7, point indices below the list's size, agent slots and parts.
#include <cmath>
#include <cstring>
#include <lua.hpp>

#include "engine/App.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/Physics.h"
#include "platform/gpu/Quaternion.h"
#include "platform/gpu/Texture.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"
#include "stage/MainPhase.h"
#include "stage/ResolveHit.h"
#include "stage/agent/AgentIds.h"
#include "stage/agent/BaseAgent.h"
#include "stage/agent/PlayerAgent.h"
#include "stage/effect/EffectData.h"
#include "stage/effect/EffectDrawPath.h"
#include "stage/effect/EffectGeometry.h"
#include "stage/effect/EffectInstance.h"
#include "stage/effect/PointListRegistry.h"
#include "stage/effect/SpawnEffect.h"
#include "stage/script/EffectScript.h"
#include "stage/script/HostFunctions.h"
#include "stage/script/ScriptArgs.h"

namespace {

// Gives effect scripts their drawing, point lists, parameters and shot tests. A draw function
// finds a texture of the current effect type, builds vertices and a world matrix from its
// arguments and hands them to DrawEffectGeometry. For shots, SetBulletInfo fills the record of the
// running instance, and the collision functions then read position and attack from it and pass
// what they meet to the hit resolvers. All of this rests on the current type, current instance and
// stage index being set before a callback runs; without them the functions do nothing or answer 0.
const int kNameArgSize = 256;
const uint32_t kHeroineShotGroups = 0x80;  // group 7
const uint32_t kEnemyShotGroups = 0x06;    // groups 1 and 2
const uint32_t kWallGroups = 0x120;        // groups 5 and 8: map shapes, found so a wall reports
const float kReflectCounter = 128.0f;

MainPhase* Stage() {
    return gApp ? gApp->mainPhase : nullptr;
}

// The texture of slot (argument index) of the current type, with its size; null when none.
gpu::Texture* SlotTexture(const ScriptArgs& args, int index) {
    int32_t slot = 0;
    if (!gCurrentEffectType || !args.Index(index, 0, kEffectTextureSlots - 1, slot))
        return nullptr;
    gpu::Texture* texture = gCurrentEffectType->texture[slot];
    // A texture without area counts as none, because its width and height go on to the geometry
    // builders with the texel rectangle.
    return texture && texture->Width() > 0 && texture->Height() > 0 ? texture : nullptr;
}

// Takes four arguments in a row from index: a rectangle at 13 uses 13 to 16, so the next free
// argument is 17.
TexelRect Rect(const ScriptArgs& args, int index, const gpu::Texture& texture) {
    return TexelRect{args.Float(index),
                     args.Float(index + 1),
                     args.Float(index + 2),
                     args.Float(index + 3),
                     static_cast<float>(texture.Width()),
                     static_cast<float>(texture.Height())};
}

// Reads six arguments, the position first and then yaw, pitch and roll. The rotation stands before
// the translation, so the shape turns about its own origin and is then moved; the other order
// would swing it around the world's origin.
gpu::Matrix Placement(const ScriptArgs& args, int index) {
    return gpu::Matrix::RotationYawPitchRoll(args.Float(index + 3), args.Float(index + 4),
                                             args.Float(index + 5)) *
           gpu::Matrix::Translation(args.Float(index), args.Float(index + 1), args.Float(index + 2));
}

// The shot record of the instance whose callback runs; null outside a stage.
BulletRecord* CurrentBullet() {
    MainPhase* stage = Stage();
    if (!stage || stage->currentInstance < 0 || stage->currentInstance >= kEffectInstances)
        return nullptr;
    return &stage->bullets[stage->currentInstance];
}

int LoadTexture(lua_State* L) {
    ScriptArgs args(L);
    char file[kNameArgSize];
    args.String(2, file, sizeof(file));
    if (gCurrentEffectType)
        gCurrentEffectType->BindTexture(args.Integer(1), file);
    return 0;
}

// Both frustum functions share arguments 1 to 21: placement 1 to 6, shape 7 to 10, texture slot
// 11, mode 12, rectangle 13 to 16 and colour from 17. Arguments 22 and 23 are read for the partial
// form alone, so a new shared argument cannot simply be appended.
int DrawFrustumCommon(lua_State* L, bool partial) {
    ScriptArgs args(L);
    gpu::Texture* texture = SlotTexture(args, 11);
    if (!texture)
        return 0;
    TexelRect rect = Rect(args, 13, *texture);
    uint32_t color = args.Colour(17);
    float rTop = args.Float(7), rBottom = args.Float(8), height = args.Float(9);
    int32_t n = args.Integer(10), mode = args.Integer(12);
    std::vector<EffectVertex> vertices =
        partial ? BuildFrustumEx(rTop, rBottom, height, n, mode, rect, color, args.Float(22), args.Float(23))
                : BuildFrustum(rTop, rBottom, height, n, mode, rect, color);
    DrawEffectGeometry(texture, Placement(args, 1), args.Integer(21), vertices, false, kDepthUnchanged);
    return 0;
}

int DrawFrustum(lua_State* L) {
    return DrawFrustumCommon(L, false);
}

int DrawFrustumEx(lua_State* L) {
    return DrawFrustumCommon(L, true);
}

int DrawBillboard(lua_State* L) {
    ScriptArgs args(L);
    gpu::Texture* texture = SlotTexture(args, 7);
    int32_t depth = args.Integer(17);
    // A depth argument of 2 leaves the billboard out of the mirror pass. In other passes 2 acts
    // like any non-zero value and becomes 1 below.
    if (!texture || (MirrorPass() && depth == 2))
        return 0;
    std::vector<EffectVertex> vertices =
        BuildBillboard(args.Float(5), args.Float(6), Rect(args, 8, *texture), args.Colour(12));
    // The roll comes first, while the picture still lies in its own plane; then the camera's
    // rotation turns it to the view, and the move comes last. Rolling after the camera rotation
    // would tilt it about the world's z axis.
    gpu::Matrix world = gpu::Matrix::RotationZ(args.Float(4)) * CameraRotation() *
                        gpu::Matrix::Translation(args.Float(1), args.Float(2), args.Float(3));
    DrawEffectGeometry(texture, world, args.Integer(16), vertices, true, depth != 0 ? 1 : 0);
    return 0;
}

int DrawBillboardEx(lua_State* L) {
    ScriptArgs args(L);
    gpu::Texture* texture = SlotTexture(args, 10);
    if (!texture)
        return 0;
    std::vector<EffectVertex> vertices =
        BuildBillboard(args.Float(8), args.Float(9), Rect(args, 11, *texture), args.Colour(15));
    gpu::Matrix camera = CameraRotation();
    // Arguments 4 to 6 are an offset along the camera's axes. Turning it by the camera rotation
    // gives the world offset, so an offset in x stays sideways on the screen however the camera is
    // turned.
    gpu::Vector3 offset = gpu::TransformNormal({args.Float(4), args.Float(5), args.Float(6)}, camera);
    gpu::Matrix world = gpu::Matrix::RotationZ(args.Float(7)) * camera *
                        gpu::Matrix::Translation(args.Float(1), args.Float(2), args.Float(3)) *
                        gpu::Matrix::Translation(offset.x, offset.y, offset.z);
    DrawEffectGeometry(texture, world, args.Integer(19), vertices, true, args.Integer(20) != 0 ? 1 : 0);
    return 0;
}

// The script gets a number as its handle for the list, and the list is created under the current
// effect type.
int CreateVList(lua_State* L) {
    lua_pushnumber(L, PointListRegistry::Create(gCurrentEffectType, ScriptArgs(L).Integer(1)));
    return 1;
}

// The handle goes on as the raw Lua number, without integer conversion, just as SetVList and
// DrawVList look it up.
int DeleteVList(lua_State* L) {
    PointListRegistry::Delete(lua_tonumber(L, 1));
    return 0;
}

int SetVList(lua_State* L) {
    ScriptArgs args(L);
    int32_t size = 0;
    EffectPoint* points = PointListRegistry::Find(lua_tonumber(L, 1), size);
    int32_t i = 0;
    // The limit is the size of the list that was found: a list of 10 points takes indices 0 to 9,
    // and other indices change nothing.
    if (!points || !args.Index(2, 0, size - 1, i))
        return 0;
    points[i] = EffectPoint{args.Float(3), args.Float(4), args.Float(5), args.Colour(6)};
    return 0;
}

int DrawVList(lua_State* L) {
    ScriptArgs args(L);
    int32_t size = 0;
    EffectPoint* points = PointListRegistry::Find(lua_tonumber(L, 1), size);
    gpu::Texture* texture = SlotTexture(args, 10);
    int32_t count = args.Integer(2);
    // A ribbon needs two points to have a length, so smaller or negative counts draw nothing. This
    // also keeps a negative count from becoming a huge vector size below.
    if (!points || !texture || count < 2)
        return 0;
    // Caps the count to the points that exist: asking for 20 points of a list of 8 draws 8.
    if (count > size)
        count = size;
    // The points are turned by the script's angles and then into the camera's axes, where
    // BuildRibbon works. The world matrix below applies the camera's rotation again and then the
    // position, so the two must be changed together.
    gpu::Matrix toCamera =
        gpu::Matrix::RotationYawPitchRoll(args.Float(6), args.Float(7), args.Float(8)) * ViewRotation();
    std::vector<RibbonPoint> camera(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        gpu::Vector3 q = gpu::TransformCoord({points[i].x, points[i].y, points[i].z}, toCamera);
        camera[i] = RibbonPoint{q.x, q.y, q.z, points[i].color};
    }
    std::vector<EffectVertex> vertices =
        BuildRibbon(camera, args.Float(9), args.Integer(11), Rect(args, 12, *texture));
    gpu::Matrix world =
        CameraRotation() * gpu::Matrix::Translation(args.Float(3), args.Float(4), args.Float(5));
    DrawEffectGeometry(texture, world, args.Integer(16), vertices, false, kDepthUnchanged);
    return 0;
}

int DrawSphere(lua_State* L) {
    ScriptArgs args(L);
    gpu::Texture* texture = SlotTexture(args, 10);
    if (!texture)
        return 0;
    args.Float(11);  // read and ignored
    std::vector<EffectVertex> vertices = BuildSphere(args.Float(7), args.Integer(8), args.Integer(9),
                                                     Rect(args, 12, *texture), args.Colour(16));
    DrawEffectGeometry(texture, Placement(args, 1), args.Integer(20), vertices, false, kDepthUnchanged);
    return 0;
}

int SetParam(lua_State* L) {
    ScriptArgs args(L);
    char name[kEffectParamNameSize];
    // The buffer bounds the parameter name, here and in GetParam, so both cut a long name at the
    // same length and still agree on it.
    args.String(1, name, sizeof(name));
    if (gCurrentEffectInstance)
        SetInstanceParam(*gCurrentEffectInstance, name, args.Float(2));
    return 0;
}

int GetParam(lua_State* L) {
    ScriptArgs args(L);
    char name[kEffectParamNameSize];
    args.String(1, name, sizeof(name));
    lua_pushnumber(L, gCurrentEffectInstance ? GetInstanceParam(*gCurrentEffectInstance, name) : 0.0f);
    return 1;
}

// The brightness belongs to the stage, not to the effect, so the last script to call this decides
// it.
int Brightness(lua_State* L) {
    if (MainPhase* stage = Stage())
        stage->brightness = ScriptArgs(L).Float(1);
    return 0;
}

int Blur(lua_State* L) {
    if (MainPhase* stage = Stage())
        stage->blur = (stage->blur & ~1) | ScriptArgs(L).Integer(1);
    // Bit 0 is cleared before the argument is merged in, so passing 0 switches that bit off while
    // the higher bits keep what they held.
    return 0;
}

int Vec3RotYPR(lua_State* L) {
    ScriptArgs args(L);
    gpu::Vector3 v =
        gpu::TransformNormal({args.Float(1), args.Float(2), args.Float(3)},
                             gpu::Matrix::RotationYawPitchRoll(args.Float(4), args.Float(5), args.Float(6)));
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    lua_pushnumber(L, v.z);
    return 3;
}

int SetBulletInfo(lua_State* L) {
    ScriptArgs args(L);
    BulletRecord* r = CurrentBullet();
    if (!r)
        return 0;
    // The record starts empty: a zero direction stays zero.
    *r = BulletRecord{};
    float dx = args.Float(4), dy = args.Float(5), dz = args.Float(6);
    // Summed in double because float squares overflow early: a component of 1e20 squares to 1e40,
    // beyond float's range. A direction of (3, 0, 4) has length 5 and is stored as (0.6, 0, 0.8).
    // With a NaN or infinite component the direction stays zero.
    double length = std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz);
    if (length > 0 && std::isfinite(length)) {
        r->dir[0] = static_cast<float>(dx / length);
        r->dir[1] = static_cast<float>(dy / length);
        r->dir[2] = static_cast<float>(dz / length);
    }
    r->pos[0] = args.Float(1);
    r->pos[1] = args.Float(2);
    r->pos[2] = args.Float(3);
    r->attack = args.Integer(7);
    r->knockBack = args.Float(8);
    int32_t sound = args.Integer(9);
    // A sound number outside the stage's table is stored as -1, so the record never holds another
    // invalid index.
    r->sound = sound >= 0 && sound < kStageSounds ? sound : -1;
    r->active = 1;
    // Stage() cannot be null here, since CurrentBullet found the record through it.
    Stage()->currentBullet = r;
    return 0;
}

// Used to keep NaN and infinity out of the physics queries; one such value makes ShotQuery answer
// 0.
bool FiniteAll(std::initializer_list<float> values) {
    for (float v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Applies the hits of the shapes a shot's volume met. 1 any hit, 2 a wall, else 0.
int32_t ApplyShotHits(MainPhase* stage, BulletRecord* r, int32_t side, phys::Shape** shapes, uint32_t found,
                      bool wall) {
    bool hit = false;
    for (uint32_t i = 0; i < found; ++i) {
        phys::Shape* shape = shapes[i];
        // A shot without attack hits nobody, so it can report a wall or nothing.
        if (r->attack <= 0)
            continue;
        const char* name = shape->GetActor().Name();
        if (side != 0) {
            // The resolver stands left of the || so that it runs for each shape. Written the other
            // way round, the first hit would short-circuit the test and later targets would go
            // unharmed.
            hit = ResolveHit("E_BULLET", stage, name ? name : "", 0, 0) == 1 || hit;
            continue;
        }
        int32_t slot = name && std::strstr(name, "ENEMY") ? EnemySlotOfName(name) : -1;
        // Slot 0 is the heroine's, so a valid enemy slot starts at 1. A shape whose name gives no
        // such slot still goes to ResolveEnemyHit below.
        BaseAgent* enemy = slot > 0 ? AgentAt(slot) : nullptr;
        if (enemy && enemy->etherReflect) {
            // A reflecting enemy takes over the shot: it becomes the attacker, the counter is set
            // to 128 and the velocity is reversed, so a vz of 12 becomes -12. Returning 0 at once
            // leaves the remaining shapes alone and reports neither a hit nor a wall.
            if (EffectInstance* instance = gCurrentEffectInstance) {
                ChangeInstanceParam(*instance, "Attacker", static_cast<float>(slot));
                ChangeInstanceParam(*instance, "Counter2", kReflectCounter);
                for (const char* axis : {"vx", "vy", "vz"}) {
                    ChangeInstanceParam(*instance, axis, -GetInstanceParam(*instance, axis));
                }
            }
            return 0;
        }
        hit = ResolveEnemyHit(stage, "P_BULLET", &shape->GetActor()) == 1 || hit;
    }
    // A hit outranks a wall: a shot that meets both in one query reports 1.
    return hit ? 1 : wall ? 2 : 0;
}

int32_t ShotQuery(lua_State* L, bool box) {
    ScriptArgs args(L);
    MainPhase* stage = Stage();
    BulletRecord* r = CurrentBullet();
    phys::Scene* scene = CurrentPhysicsScene();
    if (!stage || !r || !scene)
        return 0;
    // The resolvers are handed the stage and not the record, so the shot being tested has to be
    // the stage's current one before they run.
    stage->currentBullet = r;
    int32_t side = args.Integer(1);
    phys::Vec3 centre{r->pos[0], r->pos[1], r->pos[2]};
    if (!FiniteAll({centre.x, centre.y, centre.z}))
        return 0;
    phys::Sphere sphere{centre, 0};
    // Starts as an empty box with the identity rotation; just one of the two volumes is filled in,
    // depending on box.
    phys::Box volume{centre, {0, 0, 0}, {0, 0, 0, 1}};
    if (!box) {
        sphere.radius = args.Float(2);
        if (!std::isfinite(sphere.radius))
            return 0;
    } else {
        float sx = args.Float(2), sy = args.Float(3), sz = args.Float(4);
        float yaw = args.Float(5), pitch = args.Float(6), roll = args.Float(7);
        if (!FiniteAll({sx, sy, sz, yaw, pitch, roll}))
            return 0;
        gpu::Quaternion q = gpu::Quaternion::RotationYawPitchRoll(yaw, pitch, roll);
        // Scripts give full edge lengths and the box takes half extents, so an edge of 4 becomes
        // 2.
        volume = phys::Box{centre, {sx / 2, sy / 2, sz / 2}, {q.x, q.y, q.z, q.w}};
    }
    // Both queries go through here, so targets and walls are tested with the same volume.
    auto overlap = [&](uint32_t groups, uint32_t maxShapes, phys::Shape** out) {
        return box ? scene->OverlapOBBShapes(volume, groups, maxShapes, out)
                   : scene->OverlapSphereShapes(sphere, groups, maxShapes, out);
    };
    // The targets and the walls are gathered apart, so map shapes never take the places of the
    // eight targets a shot can meet; one wall is enough to report it.
    phys::Shape* shapes[kOverlapShapes] = {};
    uint32_t found = overlap(side == 0 ? kHeroineShotGroups : kEnemyShotGroups, kOverlapShapes, shapes);
    phys::Shape* wall = nullptr;
    bool walled = overlap(kWallGroups, 1, &wall) > 0;
    return ApplyShotHits(stage, r, side, shapes, found, walled);
}

int CollisionSphere(lua_State* L) {
    lua_pushnumber(L, ShotQuery(L, false));
    return 1;
}

int CollisionBox(lua_State* L) {
    lua_pushnumber(L, ShotQuery(L, true));
    return 1;
}

int CollisionCylinder(lua_State* L) {
    ScriptArgs args(L);
    MainPhase* stage = Stage();
    BulletRecord* r = CurrentBullet();
    PlayerAgent* heroine = Heroine();
    int32_t result = 0;
    // Answers for side 1 alone, the shots aimed at the heroine. It compares positions directly and
    // needs no physics scene.
    if (args.Integer(1) == 1 && stage && r && heroine) {
        stage->currentBullet = r;
        float radius = args.Float(2), width = args.Float(3), halfHeight = args.Float(4);
        double dx = double(heroine->pos[0]) - r->pos[0], dy = double(heroine->pos[1]) - r->pos[1],
               dz = double(heroine->pos[2]) - r->pos[2];
        double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // She is hit inside a band around the shot, not in its middle. With radius 100, width 20
        // and half height 50, a heroine level with the shot is hit at distance 110 but not at 90
        // or 130. The distance d includes the height difference.
        if (r->attack > 0 && d >= radius && d <= double(radius) + width && std::fabs(dy) <= halfHeight)
            result = ResolveHit("E_BULLET", stage, "PLAYER", 0, 0);
    }
    lua_pushnumber(L, result);
    return 1;
}

// Existence comes first, then x, y and z. Four values are returned even when nothing was found, so
// scripts can always unpack them.
int PushAgentPos(lua_State* L, int32_t exists, const float p[3]) {
    lua_pushnumber(L, exists);
    lua_pushnumber(L, p[0]);
    lua_pushnumber(L, p[1]);
    lua_pushnumber(L, p[2]);
    return 4;
}

int AgentPos(lua_State* L, bool guardHides) {
    float p[3] = {0, 0, 0};
    int32_t exists = 0;
    int32_t slot = 0, part = -1;
    BaseAgent* agent = DecodeAgentId(ScriptArgs(L).Integer(1), slot, part) ? AgentAt(slot) : nullptr;
    // A negative part means the id names the whole agent, whose position is its own plus the
    // offset set by SetTargetPos.
    if (agent && part < 0) {
        exists = 1;
        for (int i = 0; i < 3; ++i) p[i] = agent->pos[i] + agent->targetOffset[i];
        // Only the flag drops to 0; the position is still returned.
        if (guardHides && slot == 0 && agent->guardForbidden > 0)
            exists = 0;
    } else if (agent && agent->shotTarget == 2 && agent->model) {
        for (C3DPhyobj* object : agent->model->phyobjs) {
            if (object && std::strncmp(object->name, agent->partName[part], kPartNameSize) == 0) {
                exists = 1;
                std::memcpy(p, object->posePosition, sizeof(p));
                break;
            }
        }
    }
    return PushAgentPos(L, exists, p);
}

int GetAgentPos(lua_State* L) {
    return AgentPos(L, false);
}

int GetAgentPosEx(lua_State* L) {
    return AgentPos(L, true);
}

int GetAgentDamaged(lua_State* L) {
    int32_t id = ScriptArgs(L).Integer(1);
    // The remainder brings any non-negative id into the slot range. Negative ids are refused
    // first, because their remainder could be negative too.
    BaseAgent* agent = id >= 0 ? AgentAt(id % kAgentSlots) : nullptr;
    lua_pushnumber(L, agent ? 1 : 0);
    lua_pushnumber(L, agent && agent->invincible > 0 ? 1 : 0);
    return 2;
}

// Pairs each name a script calls with its function; a function left out of this list stays unknown
// to scripts.
const HostFunction kEffectFunctions[] = {
    {"LoadTexture", LoadTexture},
    {"DrawFrustum", DrawFrustum},
    {"DrawFrustumEx", DrawFrustumEx},
    {"DrawBillboard", DrawBillboard},
    {"DrawBillboardEx", DrawBillboardEx},
    {"CreateVList", CreateVList},
    {"DeleteVList", DeleteVList},
    {"SetVList", SetVList},
    {"DrawVList", DrawVList},
    {"DrawSphere", DrawSphere},
    {"SetParam", SetParam},
    {"GetParam", GetParam},
    {"Brightness", Brightness},
    {"Blur", Blur},
    {"Vec3RotYPR", Vec3RotYPR},
    {"SetBulletInfo", SetBulletInfo},
    {"CollisionSphere", CollisionSphere},
    {"CollisionCylinder", CollisionCylinder},
    {"GetAgentPos", GetAgentPos},
    {"GetAgentPosEx", GetAgentPosEx},
    {"CollisionBox", CollisionBox},
    {"GetAgentDamaged", GetAgentDamaged},
};

}  // namespace

// The count is taken from the array itself, so a new entry needs no other change here. The table
// is static, and the pointer stays valid for the life of the program.
const HostFunction* EffectFunctionTable(size_t& count) {
    count = sizeof(kEffectFunctions) / sizeof(kEffectFunctions[0]);
    return kEffectFunctions;
}
