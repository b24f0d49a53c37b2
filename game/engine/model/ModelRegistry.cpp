// Model registry.
#include "engine/model/ModelRegistry.h"

#include <cstring>
#include <mutex>

ModelRegistryEntry ModelRegistry::entries_[kModelRegistryEntries];
int32_t ModelRegistry::count_ = 0;

namespace {
std::mutex gRegistryLock;
}

// Names are not checked for duplicates: a second model under the same name takes its own entry,
// but Find keeps returning the earlier one.
void ModelRegistry::Register(const char* name, C3DModel* model) {
    std::lock_guard<std::mutex> hold(gRegistryLock);
    if (count_ >= kModelRegistryEntries) {
        return;
    }
    ModelRegistryEntry& e = entries_[count_];
    // Zeroing the field and copying at most one character less than its size keeps the name
    // terminated for strcmp in Find. A null name is stored as an empty one.
    memset(e.name, 0, sizeof e.name);
    if (name) {
        strncpy(e.name, name, sizeof e.name - 1);
    }
    e.model = model;
    count_ += 1;
}

C3DModel* ModelRegistry::Find(const char* name) {
    std::lock_guard<std::mutex> hold(gRegistryLock);
    for (int32_t i = 0; i < count_; ++i) {
        if (strcmp(entries_[i].name, name) == 0) {
            return entries_[i].model;
        }
    }
    return nullptr;
}

void ModelRegistry::Clear() {
    std::lock_guard<std::mutex> hold(gRegistryLock);
    // The old entries stay in the array, out of reach of Find, until new registrations overwrite
    // them. The models themselves are not deleted.
    count_ = 0;
}

int32_t ModelRegistry::Count() {
    std::lock_guard<std::mutex> hold(gRegistryLock);
    return count_;
}
