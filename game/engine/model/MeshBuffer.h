// A vertex or index buffer of a model mesh. The meshes' buffers are system-memory buffers
// (the index buffer a managed one): the bytes live here, are written by the loader (on any
// thread) and by the per-frame skinning, and reach the GPU when the mesh is drawn. The drawing
// code keeps its device copy in the buffer and refreshes it when Version() has moved on.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class MeshBuffer {
public:
    enum Kind { kVertices, kIndices16, kIndices32 };
    using DeviceCopyReleaser = void (*)(void* deviceCopy);

    // bytes of vertices with their fixed-function code, or count indices of 16 or 32 bits.
    static MeshBuffer* CreateVertices(size_t bytes, uint32_t fvf);
    static MeshBuffer* CreateIndices(size_t count, bool wide);
    // Deletes the buffer (null is fine) and clears the pointer.
    static void Release(MeshBuffer*& buffer);
    virtual ~MeshBuffer();

    // The bytes for reading or writing; Unlock marks them changed for the device copy.
    void* Lock() { return bytes_.data(); }
    const void* LockRead() const { return bytes_.data(); }
    void Unlock() { version_.fetch_add(1, std::memory_order_release); }
    size_t Size() const { return bytes_.size(); }
    Kind BufferKind() const { return kind_; }
    uint32_t Fvf() const { return fvf_; }
    uint32_t Version() const { return version_.load(std::memory_order_acquire); }

    // The drawing code's GPU object for this buffer, released with it.
    void* deviceCopy;
    uint32_t deviceVersion;
    DeviceCopyReleaser releaseDeviceCopy;

private:
    MeshBuffer(Kind kind, size_t bytes, uint32_t fvf);

    Kind kind_;
    uint32_t fvf_;
    std::vector<uint8_t> bytes_;
    std::atomic<uint32_t> version_;
};
