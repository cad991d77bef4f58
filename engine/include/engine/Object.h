#pragma once
// Base of everything that lives in a scene, and the checked handle to it.
//
// Every Object takes a slot in one registry; the slot's generation goes up when
// the object dies, so a handle (slot plus generation) resolves to the live object
// or to null, and never to whatever reuses the slot later.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

struct ObjectId {
    std::uint32_t slot = 0;  // 0 is never used: a default id is null
    std::uint32_t generation = 0;
    constexpr bool operator==(const ObjectId&) const = default;
    constexpr bool IsNull() const { return slot == 0; }
};

class Object;

namespace detail {
ObjectId RegisterObject(Object* o);
void UnregisterObject(ObjectId id);

struct ObjectSlot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};
// The registry's slots; slot 0 stays empty so that a default ObjectId is null.
// Constant-initialised (empty) before any object can exist.
extern std::vector<ObjectSlot> g_objectSlots;
// How many objects have died so far: a list of handles only needs sweeping
// for dead ones when this moved.
extern std::uint64_t g_objectsUnregistered;

// Every handle goes through here, many thousand times a frame: kept inline.
inline Object* ResolveObject(ObjectId id) {
    if (id.slot == 0 || id.slot >= g_objectSlots.size()) return nullptr;
    const ObjectSlot& s = g_objectSlots[id.slot];
    return s.generation == id.generation ? s.object : nullptr;
}
}  // namespace detail

class NullReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Object {
public:
    Object() : id_(detail::RegisterObject(this)) {}
    virtual ~Object() { detail::UnregisterObject(id_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    // True once Destroy was asked for; the object still works until the end of
    // the frame, when it goes.
    bool IsPendingDestroy() const { return pendingDestroy_; }

private:
    friend class Runtime;
    ObjectId id_;
    bool pendingDestroy_ = false;
};

// A weak, checked handle. Reads as null once the target is destroyed. No implicit
// conversion from a raw pointer: a handle is made on purpose with Ref(ptr).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    explicit Ref(T* p) : id_(p ? static_cast<const Object*>(p)->id() : ObjectId{}) {}

    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const {
        Object* o = detail::ResolveObject(id_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const {
        T* p = Get();
        if (!p) throw NullReferenceError("use of a destroyed or unset object");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsNull() const { return Get() == nullptr; }
    void Reset(T* p = nullptr) { *this = Ref(p); }
    ObjectId id() const { return id_; }
    bool operator==(const Ref& o) const { return id_ == o.id_; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    ObjectId id_;
};

template <class T>
Ref<T> MakeRef(T* p) {
    return Ref<T>(p);
}

}  // namespace engine
