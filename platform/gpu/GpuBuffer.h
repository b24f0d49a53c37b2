// Vertex and index buffers of the GPU layer: filled on any thread through Lock/Unlock
// (CPU copy), uploaded by the thread that holds the context before the next draw.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gpu {

class GpuBuffer {
public:
    enum Kind { kVertices, kIndices16, kIndices32 };

    GpuBuffer(Kind kind, size_t bytes);
    virtual ~GpuBuffer();

    Kind GetKind() const { return kind_; }
    size_t Size() const { return data_.size(); }
    // The whole buffer; Unlock makes the next draw upload it.
    void* Lock() { return data_.empty() ? nullptr : data_.data(); }
    void Unlock() { dirty_ = true; }
    const uint8_t* Data() const { return data_.data(); }

    // Context thread only: the GL buffer name, made and uploaded when needed.
    unsigned Realize();

private:
    Kind kind_;
    std::vector<uint8_t> data_;
    std::atomic<bool> dirty_;
    unsigned name_;
};

}  // namespace gpu
