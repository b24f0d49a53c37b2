// The text of an effect file (format in EffectFormat.md): declared parameters, the vertex
// and fragment blocks of GLSL, and the techniques with their numbered passes, each pass
// with its preprocessor names and render states. Parsing needs no GL context.
#pragma once

#include <string>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace gpu {

enum class EffectParamType { Matrix, Vector, Float, Int };

struct EffectParamDecl {
    std::string name;
    EffectParamType type;
    int count;  // array length; 1 for a single value
};

// A render state a pass sets; the field of RenderStates named by key gets value.
struct EffectStateDecl {
    std::string key;
    std::string value;
};

struct EffectPassDecl {
    int index;
    std::vector<std::string> defines;
    std::vector<EffectStateDecl> states;
};

struct EffectTechniqueDecl {
    std::string name;
    std::vector<EffectPassDecl> passes;
};

class EffectFile {
public:
    EffectFile();
    virtual ~EffectFile() {}

    // False with a message "effect(<line>): ..." for the first malformed line.
    bool Parse(const char* text, size_t size, std::string& message);

    const std::vector<EffectParamDecl>& Parameters() const { return parameters_; }
    const std::vector<EffectTechniqueDecl>& Techniques() const { return techniques_; }
    const std::string& VertexSource() const { return vertex_; }
    const std::string& FragmentSource() const { return fragment_; }
    int VertexLine() const { return vertexLine_; }
    int FragmentLine() const { return fragmentLine_; }

    // Writes one pass state into states; false for an unknown key or value.
    static bool ApplyState(const EffectStateDecl& state, RenderStates& states);

private:
    bool ParseLine(const std::string& line, int number, std::string& message);

    std::vector<EffectParamDecl> parameters_;
    std::vector<EffectTechniqueDecl> techniques_;
    std::string vertex_;
    std::string fragment_;
    int vertexLine_;
    int fragmentLine_;
    std::string* block_;  // the block being read, until "end"
};

}  // namespace gpu
