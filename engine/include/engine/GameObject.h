#pragma once
// Scene objects: GameObject, Component, Transform and Behaviour.
//
// Ownership: the runtime owns root objects, a Transform owns its child objects,
// a GameObject owns its components. Raw pointers handed out by these classes are
// valid for the current frame; anything kept longer is an engine::Ref.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Runtime;
struct Prefab;

namespace ui {
// What the pointer raycast reads (the UI trees, their rects and settings) is
// versioned, so the event system can keep its last hit while nothing it reads
// changed. Anything that may change such an input calls one of these after
// the change.
void NoteRaycastInput();                      // always counts
void NoteRaycastInput(const Transform* t);    // counts when t is part of the UI
void NoteRaycastGeometryRead(const Transform* t);  // the raycast's own mark (see Transform)
}  // namespace ui

class Component : public Object {
public:
    ~Component() override = default;
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;

    // Reads the properties a template gives this component. Called once, right
    // after the component is created and before any lifecycle call. Throw
    // std::runtime_error on a bad value; the template loader adds the file.
    virtual void Load(const nlohmann::json& props);

    // What the UI's per-frame walks ask of a component, found once when it is
    // attached (a dynamic_cast per component per frame was their main cost).
    enum Kind : std::uint16_t {
        kBehaviour = 1,
        kCanvas = 2,
        kGraphic = 4,
        kCanvasGroup = 8,
        kMask = 16,
        kRectMask2D = 32,
        kRaycastFilter = 64,
        kSkeletonGraphic = 128,
        kShadow = 256,
        kCanvasScaler = 512,
    };
    bool Is(Kind k) const { return (kind_ & k) != 0; }

private:
    friend class GameObject;
    GameObject* gameObject_ = nullptr;
    std::uint16_t kind_ = 0;
};

class Transform : public Component {
public:
    Transform* parent() const { return parent_; }
    // worldPositionStays keeps the world position, rotation and scale; otherwise
    // the local values are kept and the object moves with its new parent.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;  // null when out of range
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // "A/B/C" walks down by child name (first match at each step, inactive included).
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;

    // True for a RectTransform: a cheap test for the UI's busy paths.
    bool isRectTransform() const { return isRect_; }

    virtual Vec3 localPosition() const { return localPosition_; }
    virtual void SetLocalPosition(Vec3 p) { Put(localPosition_, p); }
    Vec3 localEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(Vec3 e) { Put(localEuler_, e); }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { Put(localScale_, s); }

    // True for a RectTransform and for every transform with one below it: only
    // these can change what a pointer raycast finds. Once set it stays (a
    // subtree that lost its UI still counts), which errs on the safe side.
    bool holdsUI() const { return isRect_ || uiBelow_; }

    // World values. Rotation composes about z (a 2D game); x and y angles add up
    // and are kept for flips.
    Vec3 position() const;
    void SetPosition(Vec3 world);
    Vec3 eulerAngles() const;
    void SetEulerAngles(Vec3 world);
    Vec3 lossyScale() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    // The same, with this transform's world position and scale the caller
    // already worked out (each walks every parent).
    Vec3 InverseTransformPoint(Vec3 world, Vec3 position, Vec3 lossyScale) const;

    void Load(const nlohmann::json& props) override;

protected:
    // A move counts as a raycast input only for a transform that a raycast
    // measured (a graphic it asked, or one above it): pieces, and UI that
    // never lay in a raycast's way, move every frame without undoing its hit.
    void Put(Vec3& field, Vec3 v) {
        // Bit for bit: -0 over 0 is still written, as it always was.
        if (std::memcmp(&field, &v, sizeof v) == 0) return;
        field = v;
        if (raycastGeometry_) ui::NoteRaycastInput();
    }

    Vec3 localPosition_{};
    bool isRect_ = false;
    bool uiBelow_ = false;  // see holdsUI()
    // A raycast asked a graphic here or below whether it takes a point: its
    // world rect was read. Set by the raycast, kept (errs on the safe side).
    bool raycastGeometry_ = false;

private:
    friend void ui::NoteRaycastInput(const Transform*);
    friend void ui::NoteRaycastGeometryRead(const Transform*);
    friend class GameObject;
    friend class Runtime;
    friend struct TemplateBuilder;
    friend GameObject* FindByName(const std::vector<std::unique_ptr<GameObject>>&, std::string_view);
    Transform* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    Vec3 localEuler_{};
    Vec3 localScale_{1, 1, 1};
};

// Base of components with lifecycle calls. The runtime calls them in this order:
// Awake (once, when the object is first active), OnEnable, Start (once, before
// the first Update), then every frame FixedUpdate (0..n times), Update and
// LateUpdate, with OnDisable when disabled or deactivated and OnDestroy at the
// end. Nothing runs on inactive objects. Callbacks use Time (scaled game time)
// unless they say otherwise; an exception that escapes one is logged with the
// object's path and the rest of the frame goes on.
class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;

    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle h);
    void StopAllRoutines();

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The empty bodies note that this behaviour has none of its own, so the
    // frame stops calling it (an override never calls these).
    virtual void Update() { lacks_ |= kLacksUpdate; }
    virtual void LateUpdate() { lacks_ |= kLacksLateUpdate; }
    virtual void FixedUpdate() { lacks_ |= kLacksFixedUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class Runtime;
    friend class GameObject;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledState_ = false;  // OnEnable has run and OnDisable has not since
    static constexpr std::uint8_t kLacksFixedUpdate = 1, kLacksUpdate = 2, kLacksLateUpdate = 4;
    std::uint8_t lacks_ = 0;     // per-frame callbacks found to be the empty ones
    bool inReady_ = false;       // on the runtime's list of behaviours to start
    std::uint64_t trackSeq_ = 0;  // creation order, as the frame calls behaviours
};

class GameObject final : public Object {
public:
    // Creates an active object under `parent`, or as a root of the scene.
    static GameObject* Create(std::string name, Transform* parent = nullptr);
    // First active object of that name over all loaded objects; "A/B" is a path
    // from a root object.
    static GameObject* Find(std::string_view nameOrPath);

    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    Transform* transform() const { return transform_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);

    template <class T, class... A>
    T* AddComponent(A&&... args);
    Component* AddComponentByName(const std::string& type);  // null for an unknown type
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Goes up whenever a component is added, removed, enabled or disabled, so
    // what a cache found among the components holds while it stays.
    std::uint32_t componentsVersion() const { return componentsVersion_; }

    // "Root/Child/Leaf" for logs.
    std::string Path() const;

    bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

    // The template node this object was built from (null for objects made in
    // code); Instantiate of a live object rebuilds from it.
    const nlohmann::json* source() const { return sourceNode_; }

private:
    friend class Transform;
    friend class Runtime;
    friend class Component;
    friend class Behaviour;
    friend struct TemplateBuilder;
    friend void DontDestroyOnLoad(GameObject*);
    explicit GameObject(std::string name);
    Component* Attach(std::unique_ptr<Component> c);
    void ReplaceTransform(std::unique_ptr<Transform> t);

    std::string name_;
    bool active_ = true;
    bool dontDestroyOnLoad_ = false;
    bool dying_ = false;
    std::uint32_t componentsVersion_ = 0;
    Transform* transform_ = nullptr;
    std::shared_ptr<const Prefab> sourcePrefab_;  // keeps sourceNode_ alive
    const nlohmann::json* sourceNode_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;  // [0] is the transform
};

// Deferred destruction: the object (and its children) or the component goes at
// the end of the frame, or after `delay` seconds of game time.
void Destroy(GameObject* obj, float delay = 0);
void Destroy(Component* c, float delay = 0);
// At once, with OnDisable/OnDestroy; for pools and tear-downs, never from inside
// the object's own callbacks.
void DestroyImmediate(GameObject* obj);
void DestroyImmediate(Component* c);
// Keeps a root object (it is moved to the root if needed) across scene loads.
void DontDestroyOnLoad(GameObject* obj);

// ---- templates ---------------------------------------------------------------

template <class T>
T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}

template <class T, class... A>
T* GameObject::AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    if constexpr (std::is_base_of_v<Transform, T>) {
        ReplaceTransform(std::move(c));
    } else {
        Attach(std::move(c));
    }
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : transform_->children_)
        if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (auto& child : transform_->children_) {
        auto sub = child->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace engine
