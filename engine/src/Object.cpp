/*
 * Gives objects slots in a shared table and ids made of slot index and generation, so an old id
 * does not match the slot's next occupant. Nothing here locks, so calls must not overlap between
 * threads.
 */
#include "engine/Object.h"

#include <vector>

namespace engine::detail {

std::vector<ObjectSlot> g_objectSlots;
std::uint64_t g_objectsUnregistered = 0;

namespace {
std::vector<std::uint32_t>& FreeSlots() {
    static std::vector<std::uint32_t> free;
    return free;
}
}  // namespace

ObjectId RegisterObject(Object* o) {
    auto& slots = g_objectSlots;
    if (slots.empty()) slots.emplace_back();  // slot 0, never handed out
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
    auto& slots = g_objectSlots;
    if (id.slot == 0 || id.slot >= slots.size()) return;
    ObjectSlot& s = slots[id.slot];
    // A second unregister with the same id stops here: once slot 5 is freed at generation 2, it
    // stands at 3.
    if (s.generation != id.generation) return;
    s.object = nullptr;
    ++s.generation;  // every handle to the old occupant now misses
    ++g_objectsUnregistered;
    FreeSlots().push_back(id.slot);
}

}  // namespace engine::detail
