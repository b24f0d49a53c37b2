// Start-up textures decoded ahead on worker threads.
#include "engine/graphics/TexturePrefetch.h"

#include <system_error>

#include "engine/PackFile.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/TextureLoader.h"
#include "platform/os/Thread.h"

// Decodes a list of textures on worker threads and hands each over once. Start fills entries_ and
// launches the workers, Work claims an index under lock_, decodes without it and then publishes
// the result, and Take waits for a matching entry. Start rebuilds entries_ without the lock, so it
// must not run while workers are active.
TexturePrefetch::TexturePrefetch() : nextEntry_(0) {}

TexturePrefetch::~TexturePrefetch() {
    {
        // Entries not started yet are not started any more.
        std::lock_guard<std::mutex> hold(lock_);
        nextEntry_ = entries_.size();
    }
    // Joined with lock_ released, since a worker needs it to publish its texture and to see that
    // nothing is left.
    for (std::thread& worker : workers_) {
        worker.join();
    }
    for (Entry& e : entries_) {
        if (!e.taken) {
            delete e.texture;
        }
    }
}

bool TexturePrefetch::Start(const std::vector<Request>& requests, int workers) {
    entries_.clear();
    for (const Request& r : requests) {
        entries_.push_back(Entry{PackStoredName(r.name.c_str()), r.colorKey, nullptr, false, false});
    }
    nextEntry_ = 0;
    for (int i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Threads already started carry on with the whole list.
            break;
        }
    }
    if (workers_.empty()) {
        nextEntry_ = entries_.size();
        // No worker will ever finish these, so they are marked done to keep Take from waiting
        // forever.
        for (Entry& e : entries_) {
            e.done = true;
        }
        return false;
    }
    return true;
}

void TexturePrefetch::Work() {
    os::NameCurrentThread("TEXLOAD");
    for (;;) {
        size_t index;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (nextEntry_ >= entries_.size()) {
                return;
            }
            index = nextEntry_++;
        }
        // The entry's fields other than the result are not changed after Start.
        PackFile* file = OpenPackFile(entries_[index].key.c_str());
        gpu::Texture* texture =
            file ? gpu::CreateTextureFromDds(file->data, file->size, entries_[index].colorKey) : nullptr;
        ClosePackFile(file);
        {
            std::lock_guard<std::mutex> hold(lock_);
            entries_[index].texture = texture;
            entries_[index].done = true;
        }
        // Wakes all waiters, as each may be waiting for a different entry.
        decoded_.notify_all();
    }
}

bool TexturePrefetch::Take(const char* name, uint32_t colorKey, gpu::Texture** texture) {
    std::string key = PackStoredName(name);
    std::unique_lock<std::mutex> hold(lock_);
    for (Entry& e : entries_) {
        if (e.taken || e.key != key || e.colorKey != colorKey) {
            continue;
        }
        // The wait releases lock_ so that the worker can publish.
        decoded_.wait(hold, [&e] { return e.done; });
        if (!e.texture) {
            return false;
        }
        // Ownership passes to the caller, and the destructor skips this entry.
        e.taken = true;
        *texture = e.texture;
        return true;
    }
    return false;
}
