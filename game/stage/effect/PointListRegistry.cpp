// Point-list registry: a handle is generation * kPointListSlots + slot + 1, exact in a double.
#include "stage/effect/PointListRegistry.h"

#include <cmath>
#include <vector>

namespace {

// Keeps point lists in a fixed table of slots and gives scripts numbers instead of pointers.
// Create takes the first slot that is not live, Resolve turns a number back into its slot for Find
// and Delete, and Free raises the slot's generation so that older numbers stop matching.
struct PointList {
    const EffectData* owner = nullptr;
    uint32_t generation = 0;
    std::vector<EffectPoint> points;
    bool live = false;
};

std::vector<PointList>& Lists() {
    static std::vector<PointList> lists(kPointListSlots);
    return lists;
}

PointList* Resolve(double handle) {
    // Written as a negation so that NaN is refused too. Below 9.0e15 a double still holds every
    // whole number exactly.
    if (!(handle >= 1.0) || handle > 9.0e15 || std::floor(handle) != handle)
        return nullptr;
    // Handle 4099 gives id 4098, which is slot 2 of generation 1.
    uint64_t id = static_cast<uint64_t>(handle) - 1;
    uint64_t slot = id % kPointListSlots;
    uint64_t generation = id / kPointListSlots;
    PointList& list = Lists()[slot];
    return list.live && list.generation == generation ? &list : nullptr;
}

void Free(PointList& list) {
    list.live = false;
    list.owner = nullptr;
    // The swap gives the memory back, which clear() would not promise.
    std::vector<EffectPoint>().swap(list.points);
    ++list.generation;
}

}  // namespace

double PointListRegistry::Create(EffectData* owner, int32_t n) {
    if (n <= 0 || n > kMaxPointListPoints)
        return 0;
    std::vector<PointList>& lists = Lists();
    for (int32_t slot = 0; slot < kPointListSlots; ++slot) {
        PointList& list = lists[slot];
        if (list.live)
            continue;
        list.points.assign(static_cast<size_t>(n), EffectPoint{0, 0, 0, 0});
        list.owner = owner;
        list.live = true;
        return static_cast<double>(static_cast<uint64_t>(list.generation) * kPointListSlots + slot + 1);
    }
    return 0;
}

void PointListRegistry::Delete(double handle) {
    if (PointList* list = Resolve(handle))
        Free(*list);
}

EffectPoint* PointListRegistry::Find(double handle, int32_t& size) {
    PointList* list = Resolve(handle);
    if (!list)
        return nullptr;
    size = static_cast<int32_t>(list->points.size());
    // The pointer is good only until the list is freed.
    return list->points.data();
}

void PointListRegistry::FreeOwnedBy(const EffectData* owner) {
    for (PointList& list : Lists()) {
        if (list.live && list.owner == owner)
            Free(list);
    }
}

int32_t PointListRegistry::LiveCount() {
    int32_t count = 0;
    for (const PointList& list : Lists()) count += list.live ? 1 : 0;
    return count;
}
