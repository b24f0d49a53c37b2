// Textures the start-up needs, decoded on worker threads while the main thread opens the
// window and the device: the loads that follow take them from here instead of decoding
// them one after another. Only pixels are made here; the GL objects still come at first use.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gpu {
class Texture;
}

class TexturePrefetch {
public:
    struct Request {
        std::string name;  // a pack name, extension included (".dds")
        uint32_t colorKey;
    };

    TexturePrefetch();
    // Waits for the workers; textures nobody took are freed.
    virtual ~TexturePrefetch();

    // Starts decoding the files on up to workers threads; false when no thread could start
    // (every later Take then answers false and the loads decode as usual).
    bool Start(const std::vector<Request>& requests, int workers);
    // The texture decoded for a pack name and colour key, waiting while it is in work. False
    // when it was not asked for, was taken already, or did not load: the caller loads it
    // itself, so a failure is reported where it always was.
    bool Take(const char* name, uint32_t colorKey, gpu::Texture** texture);

private:
    struct Entry {
        std::string key;  // the stored name
        uint32_t colorKey;
        gpu::Texture* texture;
        bool done;
        bool taken;
    };

    void Work();

    std::mutex lock_;
    std::condition_variable decoded_;
    std::vector<Entry> entries_;
    size_t nextEntry_;
    std::vector<std::thread> workers_;
};
