// An effect: the GL programs of an effect file's passes (one per pass, built from the file's
// GLSL with the layer's prelude), its parameters by declared name with their values kept
// here and sent to the pass's program as uniforms, and the Begin/BeginPass/EndPass/End
// bracket that saves the device's render and sampler states at Begin and restores them at
// End. Samplers tex0 to tex2 read the device's texture stages 0 to 2. Context thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/EffectFile.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Matrix.h"

namespace gpu {

class Device;

// Opaque handle of a technique or parameter; null when absent.
typedef const void* EffectHandle;

// The vertical move, in clip units, that puts the game's pixel centres on a target of the
// given height (shared with the fixed-function pipeline). Under Mesa's llvmpipe the rows a
// texture target covers then come out one lower at horizontal edges, while the values
// sampled inside are exact, as on the device's own pre-transformed path.
float VerticalPixelShift(bool backBuffer, float height);

class Effect {
public:
    // Compiles the file image on the device; null with the parser's or the GL compiler's
    // message text in errors on failure.
    static Effect* Create(Device* device, const char* data, size_t size, std::string& errors);
    virtual ~Effect();

    EffectHandle GetTechniqueByName(const char* name) const;
    EffectHandle GetParameterByName(const char* name) const;
    // False (and no technique) for a null or foreign handle.
    bool SetTechnique(EffectHandle technique);

    bool SetMatrix(EffectHandle parameter, const Matrix& value);
    bool SetMatrixArray(EffectHandle parameter, const Matrix* values, int count);
    bool SetVector(EffectHandle parameter, const Vector4& value);
    bool SetFloat(EffectHandle parameter, float value);
    bool SetInt(EffectHandle parameter, int value);

    // Begin fails without a technique; passes (may be null) receives the pass count.
    bool Begin(unsigned* passes, unsigned flags);
    bool BeginPass(unsigned pass);
    // Sends values set inside the pass (done by the setters already; kept for callers).
    bool CommitChanges();
    bool EndPass();
    bool End();
    bool InPass() const { return activePass_ >= 0; }

    // Lost-device hooks: nothing to do on GL.
    bool OnLostDevice() { return true; }
    bool OnResetDevice() { return true; }

    int PassCount() const;
    // Whether a pass of the current technique sets render or sampler states of its own.
    bool PassSetsStates(unsigned pass) const;

private:
    struct Parameter {
        EffectParamDecl decl;
        std::vector<float> values;  // 16 per matrix, 4 per vector, 1 per float or int
        bool set;
        uint64_t version;  // raised when the values change
    };
    struct Pass {
        unsigned program;
        std::vector<int> locations;  // per parameter, -1 when the program does not use it
        // Per parameter, the version the program holds: a program keeps its uniforms, so a
        // pass begun again uploads only what changed since.
        mutable std::vector<uint64_t> uploaded;
        int target, alphaFunc, alphaRef, viewport;
        // The target, viewport and alpha-test values the program holds (valid once uploaded).
        mutable bool targetKnown = false;
        mutable float targetValues[10] = {};
        std::vector<EffectStateDecl> states;
    };
    struct Technique {
        std::string name;
        std::vector<Pass> passes;
    };

    explicit Effect(Device* device);
    bool Build(const EffectFile& file, std::string& errors);
    Parameter* Find(EffectHandle handle, EffectParamType type);
    static void Store(Parameter& p, const void* values, size_t bytes);
    void Upload(const Pass& pass, size_t index);
    void UploadTarget(const Pass& pass);

    Device* device_;
    std::vector<Parameter> parameters_;
    std::vector<Technique> techniques_;
    Technique* technique_;
    bool begun_;
    int activePass_;
    RenderStates savedStates_;
    SamplerStates savedSamplers_[kTextureStages];
};

}  // namespace gpu
