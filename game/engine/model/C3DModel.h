// One 3D model in memory: meshes, materials, skeleton and anime sets (loaded from a .m3d file
// or borrowed from a registered model as an instance), four blended animation tracks, and the
// physics objects and cloth made from its tagged meshes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/model/C3DAnimeSet.h"
#include "engine/model/C3DBone.h"
#include "engine/model/C3DMaterial.h"
#include "engine/model/C3DMesh.h"
#include "engine/model/PoseMath.h"

class C3DPhyobj;

const int kAnimeTracks = 4;
const int kShapeNameSize = 256;

class C3DModel {
public:
    C3DModel();
    // Deletes the physics objects, then Release.
    virtual ~C3DModel();

    // Reads a .m3d file from the packs into this fresh model; loaded = 1 on success. On failure
    // the load is logged, the model is released and loaded stays 0. The caller holds
    // App::loadLock when loads can overlap.
    void Load(const char* path);
    // The same from a file image already in memory (path names the model's pack folder).
    void LoadImage(const char* path, const uint8_t* data, size_t size);
    // Destroys the owned arrays (not the borrowed ones of an instance); counts become 0.
    void Release();
    // Makes this fresh model an instance of source: shares its meshes, materials and anime
    // sets, owns a copy of its skeleton.
    void Instance(C3DModel* source);
    // Draws every mesh, then the physics objects' debug shapes when the debug view asks.
    bool Draw(const gpu::Matrix& world, int slot, float alpha);

    // Animation (the tracks, the pose, the per-name overrides).
    bool SetAnime(int track, const char* setName, float time, float weight);
    void UpdatePose();
    void EvalBone(int boneIndex);
    // The bones' skinning matrices of the last pose; the skinning asks for them, so a pose
    // that is never drawn (an update without a drawn frame, a model out of sight) makes none.
    void UpdateSkinMatrices();
    void EvalMorph(int meshIndex);
    void SetMorphWeight(const char* meshName, float weight);
    void SetMeshVisible(const char* meshName, int32_t visible);
    void MoveMesh(const char* meshName, float dx, float dy, float dz);

    // Physics objects and cloth of the tagged meshes (defined with the physics and cloth code).
    void CreatePhyobjs();
    bool PlacePhyobjs(const float* p, const gpu::Quaternion& q);
    // The objects placed as the last PlacePhyobjs turned them, at position p: for a model
    // moved without turning and with its pose unchanged since.
    void MovePhyobjsTo(const float* p);
    void MovePhyobjActors();
    void GetPhyobjBounds(float* centre, float* halfSize);
    bool MovePhyobj(const char* name, float dx, float dy, float dz);
    void CreateCloth();
    bool SetClothFlag(int32_t on);
    bool SetSkirtWind(float x, float y, float z);

    int32_t loaded;
    int32_t version;
    int32_t isInstance;
    int32_t numMeshes;
    C3DMesh* meshes;
    int32_t numMaterials;
    C3DMaterial* materials;
    int32_t numBones;
    C3DBone* bones;  // always owned
    int32_t numAnimeSets;
    // Read only once loaded, and shared by every model loaded with the same sets from the same
    // file: a crowd of one enemy then reads one copy of its keys.
    C3DAnimeSet* animeSets;
    int32_t trackSet[kAnimeTracks];
    float trackTime[kAnimeTracks];
    float trackWeight[kAnimeTracks];
    std::vector<C3DPhyobj*> phyobjs;  // owned
    float position[3];
    int32_t isEnemy;
    char shapeName[kShapeNameSize];
    int32_t physicsOff;
    float parentOffset[3];
    int32_t motionBlur;

private:
    bool skinMatricesStale;

    void DeletePhyobjs();
    void DrawPhyobjsDebug();
    void LinkBones();
    bool TrackEvaluated(int track) const;
    // Loader steps.
    bool BuildMeshes(const char* path, M3dFile& file);
    bool BuildMesh(C3DMesh& mesh, M3dMesh& record);
    bool LinkMorphTargets();
    void BuildMaterials(const char* path, M3dFile& file);
    void BuildBones(M3dFile& file);
    void BuildAnimeSets(const char* path, M3dFile& file);
    // The meshes with a cloth record, in mesh order.
    const std::vector<int32_t>& ClothMeshes();
    // Those of them that are the skirt, whose cloth the wind moves.
    const std::vector<int32_t>& SkirtMeshes();
    // Keeps mesh i, which has a cloth, in clothMeshes_ (and skirtMeshes_ when it is the skirt).
    void KeepClothMesh(int32_t i);

    std::shared_ptr<C3DAnimeSet> animeSetsOwner_;  // holds animeSets unless an instance
    // The meshes given a cloth, in mesh order: the per-frame cloth calls visit these alone
    // rather than every mesh of every agent.
    std::vector<int32_t> clothMeshes_;
    std::vector<int32_t> skirtMeshes_;
    // The cloth flag last given to every cloth of clothMeshes_ (-1: none yet). Every agent sets
    // it every frame, mostly to what it already is; only this model's calls change its cloths'
    // groups, unless an instance shares its meshes (then the cloths are not its alone).
    int32_t clothFlag_;
    bool meshesShared_;
    // The morph targets (meshes with a base), in mesh order: the pose weighs these alone, and
    // no other mesh's weight is ever read.
    std::vector<int32_t> morphMeshes_;
};
