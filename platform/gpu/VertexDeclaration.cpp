// Vertex declarations.
#include "platform/gpu/VertexDeclaration.h"

#include <epoxy/gl.h>

#include <atomic>
#include <cstdint>

namespace gpu {

namespace {
// Describes a vertex layout to OpenGL. The constructor copies the elements, takes a serial from
// this shared counter and notes whether positions are pretransformed. Apply then maps each element
// to its fixed location through Location and sets its pointer, so the vertex buffer must be bound
// before.
std::atomic<uint32_t> gSerials{0};
}  // namespace

// The atomic pre-increment gives declarations made on different threads distinct serials, starting
// at 1.
VertexDeclaration::VertexDeclaration(const std::vector<VertexElement>& elements, int stride)
    : elements_(elements), stride_(stride), serial_(++gSerials), pretransformed_(false) {
    for (const VertexElement& e : elements_)
        pretransformed_ = pretransformed_ || e.usage == ElementUsage::PositionT;
}

int VertexDeclaration::Location(ElementUsage usage, int usageIndex) {
    switch (usage) {
        case ElementUsage::Position:
        case ElementUsage::PositionT:
            return usageIndex == 0 ? 0 : -1;
        case ElementUsage::Color:
            return usageIndex == 0 ? 1 : usageIndex == 1 ? 6 : -1;
        case ElementUsage::TexCoord:
            return usageIndex == 0 ? 2 : usageIndex == 1 ? 7 : -1;
        case ElementUsage::Normal:
            return usageIndex == 0 ? 3 : -1;
        case ElementUsage::BlendWeight:
            return usageIndex == 0 ? 4 : -1;
        case ElementUsage::BlendIndices:
            return usageIndex == 0 ? 5 : -1;
    }
    return -1;
}

void VertexDeclaration::Apply() const {
    // Clears what an earlier declaration enabled, so an attribute this one lacks is not read
    // through an old pointer.
    for (int i = 0; i < kMaxVertexAttributes; ++i) glDisableVertexAttribArray(i);
    for (const VertexElement& e : elements_) {
        int location = Location(e.usage, e.usageIndex);
        // A meaning without a location, such as a third texture coordinate set, is skipped.
        if (location < 0)
            continue;
        const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(e.offset));
        glEnableVertexAttribArray(location);
        switch (e.type) {
            case ElementType::Float1:
            case ElementType::Float2:
            case ElementType::Float3:
            case ElementType::Float4:
                // The component count comes from the enum order: Float3 has value 2 and gives 3.
                // Float1 to Float4 must therefore stay first in ElementType.
                glVertexAttribPointer(location, static_cast<int>(e.type) + 1, GL_FLOAT, GL_FALSE, stride_,
                                      offset);
                break;
            case ElementType::Color:
                // 0xAARRGGBB words: B, G, R, A in memory.
                glVertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride_, offset);
                break;
            case ElementType::UByte4:
                // Not normalized: a byte of 3 reaches the shader as 3.0, where a Color byte of 255
                // becomes 1.0.
                glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride_, offset);
                break;
        }
    }
}

}  // namespace gpu
