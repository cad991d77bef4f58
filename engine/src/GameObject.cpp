/*
 * Implements the scene tree: a game object owns its components, a transform owns the child game
 * objects, and Runtime owns the roots, all through unique_ptr, while parent links are plain
 * pointers. Only local position, rotation and scale are stored; world values are worked out by
 * walking up the parents on demand. Changes to activity, enabling and components are passed on to
 * Runtime, which runs the callbacks, and layout is marked dirty where a change can affect it. The
 * Transform sits at index 0 of the component list.
 */
#include "engine/GameObject.h"

#include <algorithm>
#include <cmath>
#include <typeindex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "LayoutDirty.h"
#include "SkeletonDraw.h"
#include "engine/Canvas.h"
#include "engine/Graphic.h"

namespace engine {
namespace {

// Rotates counterclockwise in the xy plane and leaves z alone: (1, 0) by 90 degrees becomes (0,
// 1). An angle of zero returns the input exactly, without rounding.
Vec3 RotateZ(Vec3 v, float degrees) {
    if (degrees == 0) return v;
    const float r = degrees * kDeg2Rad, c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// An axis scaled to zero cannot be inverted; it yields 0 here instead of infinity or NaN spreading
// through the tree.
float SafeDiv(float a, float b) { return b == 0 ? 0 : a / b; }

// Only z may be left out and then comes from def, so a scale of [2, 2] gets z = 1. Anything else
// malformed throws.
Vec3 ReadVec3(const nlohmann::json& j, Vec3 def) {
    if (!j.is_array() || j.size() < 2) throw std::runtime_error("expected [x, y] or [x, y, z]");
    return {j[0].get<float>(), j[1].get<float>(), j.size() > 2 ? j[2].get<float>() : def.z};
}

}  // namespace

// ---- Component ------------------------------------------------------------

Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name(); }
void Component::Load(const nlohmann::json&) {}

// ---- Transform ------------------------------------------------------------

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)]->transform();
}

int Transform::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : Runtime::Get().roots_;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == gameObject()) return static_cast<int>(i);
    // Also the answer when the object is not in the list, so 0 alone does not prove it is first.
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : Runtime::Get().roots_;
    const int from = GetSiblingIndex();
    const int last = static_cast<int>(list.size()) - 1;
    // Out-of-range indices go to the nearest end. The clamp needs a list that is not empty, which
    // holds as long as it contains this object.
    const int to = std::clamp(index, 0, last);
    if (from == to) return;
    // Ownership is taken out first, since erasing the slot while it still held the object would
    // destroy it. The index counts positions after removal: moving A to 2 in A B C D gives B C A
    // D.
    auto moving = std::move(list[static_cast<std::size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(moving));
    ui::MarkLayoutDirty(this);  // a layout group places children in order
}

// Walks down one name at a time through direct children, inactive ones included. Empty parts are
// skipped, so "/a//b" equals "a/b" and an empty path returns this transform. Where siblings share
// a name only the first is followed, even if the rest of the path exists under another.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (auto& child : at->children_)
            if (child->name() == part) {
                next = child->transform();
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<Transform*>(at);
}

// A transform counts as its own child, which is how SetParent also refuses to attach an object to
// itself.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("SetParent would make ->" + gameObject()->Path() + "<- its own ancestor; ignored");
        return;
    }
    Runtime& rt = Runtime::Get();
    GameObject* go = gameObject();
    // Activity and world values depend on the parent chain, so they must be read before parent_
    // changes.
    const bool wasActive = go->activeInHierarchy();
    const Vec3 worldPos = position();
    const Vec3 worldRot = eulerAngles();
    const Vec3 worldScale = lossyScale();

    auto& from = parent_ ? parent_->children_ : rt.roots_;
    auto it = std::find_if(from.begin(), from.end(), [go](auto& p) { return p.get() == go; });
    if (it == from.end()) return;  // not attached yet: cannot happen for live objects
    ui::MarkLayoutDirty(this);  // the tree it leaves lays out again, and below the one it joins
    // Holds the object while it is in neither list; erasing the slot first would destroy the whole
    // subtree.
    std::unique_ptr<GameObject> owned = std::move(*it);
    from.erase(it);
    auto& to = newParent ? newParent->children_ : rt.roots_;
    to.push_back(std::move(owned));
    parent_ = newParent;
    // The flag is kept for roots only; DontDestroyOnLoad sets it after detaching.
    if (newParent) go->dontDestroyOnLoad_ = false;
    ui::MarkLayoutDirty(this);

    // Local values are recomputed against the new parent: a world scale of 2 under a parent scale
    // of 4 becomes 0.5. Without this the local values stay and the object moves with its new
    // parent.
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetEulerAngles(worldRot);
        const Vec3 ps = newParent ? newParent->lossyScale() : Vec3{1, 1, 1};
        Put(localScale_, {SafeDiv(worldScale.x, ps.x), SafeDiv(worldScale.y, ps.y), SafeDiv(worldScale.z, ps.z)});
    }
    // Callbacks are due only if the move crossed between an active and an inactive branch, and
    // they run once the tree is in its final shape.
    const bool nowActive = go->activeInHierarchy();
    if (wasActive && !nowActive) rt.DeactivateTree(go);
    else if (!wasActive && nowActive) rt.ActivateTree(go);
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) s = Vec3::Scale(s, p->localScale_);
    return s;
}

// Adds the angles up the chain without wrapping, so 350 under 20 gives 370. SetEulerAngles undoes
// this by plain subtraction.
Vec3 Transform::eulerAngles() const {
    Vec3 e = localEuler_;
    for (const Transform* p = parent_; p; p = p->parent_) e += p->localEuler_;
    return e;
}

void Transform::SetEulerAngles(Vec3 world) {
    Put(localEuler_, parent_ ? world - parent_->eulerAngles() : world);
}

// Scales, then rotates, then moves. With this transform at (10, 0), turned 90 degrees and scaled
// by 2, local (1, 0) becomes (2, 0), then (0, 2), then (10, 2).
Vec3 Transform::TransformPoint(Vec3 local) const {
    return position() + RotateZ(Vec3::Scale(local, lossyScale()), eulerAngles().z);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const { return InverseTransformPoint(world, position(), lossyScale()); }

// Undoes TransformPoint in reverse order: (10, 2) becomes (0, 2), then (2, 0), then (1, 0).
// Position and scale are parameters, so a caller with several points can work them out once; the
// rotation is still read on each call.
Vec3 Transform::InverseTransformPoint(Vec3 world, Vec3 pos, Vec3 s) const {
    const Vec3 d = RotateZ(world - pos, -eulerAngles().z);
    return {SafeDiv(d.x, s.x), SafeDiv(d.y, s.y), SafeDiv(d.z, s.z)};
}

// Recurses to the root through the parent's TransformPoint, and each level walks its own ancestors
// again for scale and rotation, so the cost grows quickly with depth.
Vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition()) : localPosition();
}

void Transform::SetPosition(Vec3 world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

// Keys that are absent leave their values untouched. A turn in the plane needs three numbers, such
// as [0, 0, 90], because only z rotates points.
void Transform::Load(const nlohmann::json& props) {
    if (auto it = props.find("position"); it != props.end()) SetLocalPosition(ReadVec3(*it, {}));
    if (auto it = props.find("rotation"); it != props.end()) localEuler_ = ReadVec3(*it, {});
    if (auto it = props.find("scale"); it != props.end()) localScale_ = ReadVec3(*it, {1, 1, 1});
    ui::NoteRaycastInput(this);
}

// ---- Behaviour ------------------------------------------------------------

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject()->activeInHierarchy(); }

void Behaviour::SetEnabled(bool on) {
    if (enabled_ == on) return;
    // Written before the callbacks so that isActiveAndEnabled already gives the new answer inside
    // them.
    enabled_ = on;
    ++gameObject()->componentsVersion_;
    ui::MarkLayoutDirty(transform());  // layout components and texts count only when enabled
    Runtime& rt = Runtime::Get();
    if (on) rt.CallAwakeEnable(this);
    else rt.CallDisable(this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    if (!routine) return {};
    // Only the object's activity is checked, not enabled_, so a disabled behaviour on an active
    // object can start routines. A refused start returns an empty handle, which StopRoutine
    // ignores.
    if (!gameObject()->activeInHierarchy()) {
        Log::Warning("routine not started: ->" + gameObject()->Path() + "<- is inactive");
        return {};
    }
    return Runtime::Get().AddRoutine(this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle h) {
    if (h) Runtime::Get().StopRoutine(h.id);
}

void Behaviour::StopAllRoutines() { Runtime::Get().StopRoutinesOf(id(), false); }

// ---- GameObject -----------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)) {
    // Added directly, ahead of anything Attach can add, which is what fixes the Transform at index
    // 0 for ReplaceTransform.
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

// Components are popped one by one because the standard does not fix the order in which a vector
// destroys its elements. The Transform goes last, so the destructors of the others can still reach
// it.
GameObject::~GameObject() {
    // Children first, then components newest first, so nothing outlives what it
    // was attached to.
    transform_->children_.clear();
    while (!components_.empty()) components_.pop_back();
}

// The returned pointer does not own the object; the parent's child list or the root list does.
GameObject* GameObject::Create(std::string name, Transform* parent) {
    Runtime& rt = Runtime::Get();
    std::unique_ptr<GameObject> go(new GameObject(std::move(name)));
    GameObject* raw = go.get();
    if (parent) {
        raw->transform_->parent_ = parent;
        parent->children_.push_back(std::move(go));
    } else {
        rt.roots_.push_back(std::move(go));
    }
    return raw;
}

// Searches depth first and skips an inactive object together with everything below it, so a hit
// from the roots is active in the hierarchy.
GameObject* FindByName(const std::vector<std::unique_ptr<GameObject>>& list, std::string_view name) {
    for (auto& go : list) {
        if (!go->activeSelf()) continue;
        if (go->name() == name) return go.get();
        if (auto* hit = FindByName(go->transform()->children_, name)) return hit;
    }
    return nullptr;
}

// A plain name matches at any depth, but a path must begin at a root: "A/B" finds B only directly
// under a root A. Roots sharing that name are tried in turn. Transform::Find passes through
// inactive objects, hence the activity check on its result.
GameObject* GameObject::Find(std::string_view nameOrPath) {
    Runtime& rt = Runtime::Get();
    const auto slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) return FindByName(rt.roots_, nameOrPath);
    const std::string_view head = nameOrPath.substr(0, slash);
    for (auto& root : rt.roots_) {
        if (root->name() != head) continue;
        if (Transform* t = root->transform()->Find(nameOrPath.substr(slash + 1)))
            if (t->gameObject()->activeInHierarchy()) return t->gameObject();
    }
    return nullptr;
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent_)
        if (!t->gameObject()->active_) return false;
    return true;
}

void GameObject::SetActive(bool on) {
    if (active_ == on) return;
    // Taken before the flag changes. Under an inactive parent both readings are false, so only the
    // flag is stored and no callbacks run until the parent becomes active.
    const bool was = activeInHierarchy();
    active_ = on;
    ui::MarkLayoutDirty(transform_);  // inactive children take no room
    const bool now = activeInHierarchy();
    Runtime& rt = Runtime::Get();
    if (was && !now) rt.DeactivateTree(this);
    else if (!was && now) rt.ActivateTree(this);
}

namespace {
// Builds a bit set, as one class can be several kinds at once, for example a Behaviour that is
// also a Graphic. The casts match derived classes too.
std::uint16_t KindOfType(Component* c) {
    std::uint16_t k = 0;
    if (dynamic_cast<Behaviour*>(c)) k |= Component::kBehaviour;
    if (dynamic_cast<Canvas*>(c)) k |= Component::kCanvas;
    if (dynamic_cast<Graphic*>(c)) k |= Component::kGraphic;
    if (dynamic_cast<CanvasGroup*>(c)) k |= Component::kCanvasGroup;
    if (dynamic_cast<Mask*>(c)) k |= Component::kMask;
    if (dynamic_cast<RectMask2D*>(c)) k |= Component::kRectMask2D;
    if (dynamic_cast<ICanvasRaycastFilter*>(c)) k |= Component::kRaycastFilter;
#if SWAPSTEAD_HAS_SKELETON
    if (dynamic_cast<SkeletonGraphic*>(c)) k |= Component::kSkeletonGraphic;
#endif
    if (dynamic_cast<Shadow*>(c)) k |= Component::kShadow;
    if (dynamic_cast<CanvasScaler*>(c)) k |= Component::kCanvasScaler;
    return k;
}

// A component's kinds follow from its class alone, so each class is asked once:
// the pools make hundreds of pieces and effects a level, ten casts each.
std::uint16_t KindOf(Component* c) {
    // One cache per thread, so lookups need no lock.
    thread_local std::unordered_map<std::type_index, std::uint16_t> byType;
    const std::type_index type(typeid(*c));
    if (auto it = byType.find(type); it != byType.end()) return it->second;
    const std::uint16_t k = KindOfType(c);
    byType.emplace(type, k);
    return k;
}
}  // namespace

Component* GameObject::Attach(std::unique_ptr<Component> c) {
    // Owner and kind come first because the steps below rely on them: Is reads the kind, and
    // callbacks may ask for the game object.
    c->gameObject_ = this;
    c->kind_ = KindOf(c.get());
    Component* raw = c.get();
    components_.push_back(std::move(c));
    ++componentsVersion_;
    ui::MarkLayoutDirty(transform_);
    if (raw->Is(Component::kBehaviour)) {
        auto* b = static_cast<Behaviour*>(raw);
        Runtime& rt = Runtime::Get();
        rt.Track(b);
        // Runs after the component is in the list, so callbacks can find it there. They may add
        // further components and make the vector reallocate; raw stays valid because it points to
        // the component, not to the slot.
        rt.CallAwakeEnable(b);
    }
    return raw;
}

// Swaps in another Transform while keeping place, children and local values. Pointers to the old
// one dangle afterwards, since overwriting slot 0 destroys it.
void GameObject::ReplaceTransform(std::unique_ptr<Transform> t) {
    Transform* old = transform_;
    t->gameObject_ = this;
    t->parent_ = old->parent_;
    t->children_ = std::move(old->children_);
    // The children still point to the old transform and must be redirected before it is destroyed.
    for (auto& child : t->children_) child->transform_->parent_ = t.get();
    t->localPosition_ = old->localPosition_;
    t->localEuler_ = old->localEuler_;
    t->localScale_ = old->localScale_;
    t->uiBelow_ = old->uiBelow_;
    transform_ = t.get();
    components_[0] = std::move(t);
    ++componentsVersion_;
    ui::MarkLayoutDirty(transform_);
}

Component* GameObject::AddComponentByName(const std::string& type) {
    // An object has exactly one Transform from its constructor on, so the existing one is returned
    // instead of a second being made. Unknown type names give null.
    if (type == "Transform") return transform_;
    const auto* f = ComponentRegistry::Find(type);
    return f ? (*f)(*this) : nullptr;
}

std::string GameObject::Path() const {
    std::string path = name_;
    for (const Transform* p = transform_->parent_; p; p = p->parent_) path = p->gameObject()->name_ + "/" + path;
    return path;
}

// ---- destruction ------------------------------------------------------------

void Destroy(GameObject* obj, float delay) {
    if (!obj) return;
    // The last argument tells the queue what it was given: false for a game object, true for a
    // component.
    Runtime::Get().QueueDestroy(obj, delay, false);
}

void Destroy(Component* c, float delay) {
    if (!c) return;
    Runtime::Get().QueueDestroy(c, delay, true);
}

void DestroyImmediate(GameObject* obj) {
    if (obj) Runtime::Get().DestroyObjectNow(obj);
}

void DestroyImmediate(Component* c) {
    if (c) Runtime::Get().DestroyComponentNow(c);
}

void DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    // Detaches first, since SetParent clears the flag for anything placed under a parent; the
    // world position is kept.
    if (obj->transform()->parent()) obj->transform()->SetParent(nullptr, true);
    obj->dontDestroyOnLoad_ = true;
}

}  // namespace engine
