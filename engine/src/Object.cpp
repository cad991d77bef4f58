#include "engine/Object.h"

#include <vector>

namespace engine::detail {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

// Slot 0 stays empty so that a default ObjectId is null.
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots(1);
    return slots;
}
std::vector<std::uint32_t>& FreeSlots() {
    static std::vector<std::uint32_t> free;
    return free;
}

}  // namespace

ObjectId RegisterObject(Object* o) {
    auto& slots = Slots();
    auto& free = FreeSlots();
    std::uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].object = o;
    return {index, slots[index].generation};
}

void UnregisterObject(ObjectId id) {
    auto& slots = Slots();
    if (id.slot == 0 || id.slot >= slots.size()) return;
    Slot& s = slots[id.slot];
    if (s.generation != id.generation) return;
    s.object = nullptr;
    ++s.generation;  // every handle to the old occupant now misses
    FreeSlots().push_back(id.slot);
}

Object* ResolveObject(ObjectId id) {
    auto& slots = Slots();
    if (id.slot == 0 || id.slot >= slots.size()) return nullptr;
    const Slot& s = slots[id.slot];
    return s.generation == id.generation ? s.object : nullptr;
}

}  // namespace engine::detail
