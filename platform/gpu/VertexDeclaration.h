// The layout of one vertex stream: each element's offset, type and meaning. Every meaning
// has a fixed attribute location, shared with the layer's programs and effect files.
#pragma once

#include <cstdint>
#include <vector>

namespace gpu {

enum class ElementType { Float1, Float2, Float3, Float4, Color, UByte4 };
enum class ElementUsage { Position, PositionT, BlendWeight, BlendIndices, Normal, TexCoord, Color };

struct VertexElement {
    int offset;
    ElementType type;
    ElementUsage usage;
    int usageIndex;
};

const int kMaxVertexAttributes = 8;

class VertexDeclaration {
public:
    VertexDeclaration(const std::vector<VertexElement>& elements, int stride);
    virtual ~VertexDeclaration() {}

    const std::vector<VertexElement>& Elements() const { return elements_; }
    int Stride() const { return stride_; }
    bool IsPretransformed() const { return pretransformed_; }
    // Unique to this declaration for the run: the device keeps what it built for a layout by
    // this, and another declaration may later take the address of a deleted one.
    uint32_t Serial() const { return serial_; }

    // Attribute location of a meaning: 0 position, 1 colour 0, 2 texture coordinates 0,
    // 3 normal, 4 blend weights, 5 blend indices, 6 colour 1, 7 texture coordinates 1; -1 for
    // others.
    static int Location(ElementUsage usage, int usageIndex);
    // Context thread: sets the attribute pointers for the bound vertex buffer.
    void Apply() const;

private:
    std::vector<VertexElement> elements_;
    int stride_;
    uint32_t serial_;
    bool pretransformed_;
};

}  // namespace gpu
