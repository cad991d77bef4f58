#pragma once
// Pointer events for the UI. The event system (one per runtime) finds the
// topmost raycast target under the pointer each frame, right after input is
// read, and sends it pointer down, up, click, enter, exit and the drag events.
//
// Topmost: overlay canvases are above camera canvases; among canvases the
// higher sorting layer and order win; inside one canvas later siblings are on
// top of earlier ones and children on top of their parents. A target under a
// CanvasGroup that does not block raycasts is skipped, as are points outside
// a Mask above it and points that an ICanvasRaycastFilter refuses.
//
// An event goes to the nearest object, from the target up through its
// parents, with an active and enabled component implementing the handler
// interface. A drag that starts on a pressed button takes the press away from
// it (it sees pointer up but no click), as scrolling a list of buttons needs.
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Runtime.h"

namespace engine {

class Camera;
class Canvas;
class Graphic;

struct RaycastResult {
    Ref<GameObject> gameObject;
    Ref<Graphic> graphic;
    Ref<Canvas> canvas;
    Vec2 screenPosition;
    int depth = 0;  // 0 is topmost
    bool isValid() const { return static_cast<bool>(gameObject); }
};

class BaseEventData {
public:
    virtual ~BaseEventData() = default;
    bool used() const { return used_; }
    void Use() { used_ = true; }
    void Reset() { used_ = false; }
    GameObject* selectedObject() const;

private:
    bool used_ = false;
};

class PointerEventData : public BaseEventData {
public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };

    int pointerId = 0;
    InputButton button = InputButton::Left;
    Vec2 position;       // screen pixels, y up
    Vec2 delta;          // since the last frame
    Vec2 pressPosition;
    float clickTime = 0;  // unscaled time of the last click
    int clickCount = 0;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;

    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    GameObject* pointerEnter() const { return pointerEnter_.Get(); }
    GameObject* pointerPress() const { return pointerPress_.Get(); }
    GameObject* rawPointerPress() const { return rawPointerPress_.Get(); }
    GameObject* pointerDrag() const { return pointerDrag_.Get(); }
    GameObject* lastPress() const { return lastPress_.Get(); }
    // The camera of the canvas that was hit (null for overlay canvases).
    Camera* pressEventCamera() const;
    Camera* enterEventCamera() const;
    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }

private:
    friend class EventSystem;
    Ref<GameObject> pointerEnter_, pointerPress_, rawPointerPress_, pointerDrag_, lastPress_;
    std::vector<Ref<GameObject>> hovered_;
};

// Handler interfaces; a Behaviour implements the ones it wants.
struct IEventSystemHandler {
    virtual ~IEventSystemHandler() = default;
};
struct IPointerEnterHandler : virtual IEventSystemHandler { virtual void OnPointerEnter(PointerEventData& e) = 0; };
struct IPointerExitHandler : virtual IEventSystemHandler { virtual void OnPointerExit(PointerEventData& e) = 0; };
struct IPointerDownHandler : virtual IEventSystemHandler { virtual void OnPointerDown(PointerEventData& e) = 0; };
struct IPointerUpHandler : virtual IEventSystemHandler { virtual void OnPointerUp(PointerEventData& e) = 0; };
struct IPointerClickHandler : virtual IEventSystemHandler { virtual void OnPointerClick(PointerEventData& e) = 0; };
struct IInitializePotentialDragHandler : virtual IEventSystemHandler {
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler : virtual IEventSystemHandler { virtual void OnBeginDrag(PointerEventData& e) = 0; };
struct IDragHandler : virtual IEventSystemHandler { virtual void OnDrag(PointerEventData& e) = 0; };
struct IEndDragHandler : virtual IEventSystemHandler { virtual void OnEndDrag(PointerEventData& e) = 0; };
struct IDropHandler : virtual IEventSystemHandler { virtual void OnDrop(PointerEventData& e) = 0; };
struct ISelectHandler : virtual IEventSystemHandler { virtual void OnSelect(BaseEventData& e) = 0; };
struct IDeselectHandler : virtual IEventSystemHandler { virtual void OnDeselect(BaseEventData& e) = 0; };

class EventSystem {
public:
    explicit EventSystem(Runtime& rt);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The current runtime's event system; null without a runtime.
    static EventSystem* current();

    // Switched off, no pointer event is sent (touches pass to nothing); a drag
    // or press in progress is ended quietly.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);

    int pixelDragThreshold = 10;

    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(GameObject* go);

    // True when the pointer is over a raycast target.
    bool IsPointerOverGameObject() const;
    // Raycast targets under a screen point, topmost first.
    std::vector<RaycastResult> RaycastAll(Vec2 screenPoint) const;
    // The topmost one; an invalid result when none.
    RaycastResult Raycast(Vec2 screenPoint) const;

    // The object, from `go` up, that handles I (null when none does).
    template <class I>
    static GameObject* GetEventHandler(GameObject* go);
    // Calls f(handler) on every enabled I of `go`; false when it has none.
    template <class I, class F>
    static bool Execute(GameObject* go, F&& f);
    // Execute on the first object from `go` up that handles I; that object.
    template <class I, class F>
    static GameObject* ExecuteHierarchy(GameObject* go, F&& f);

    const PointerEventData& pointer() const { return pointer_; }

private:
    void Process();
    void ProcessPress(bool pressed, bool released);
    void ProcessMove();
    void ProcessDrag();
    void HandleEnterExit(GameObject* newEnter);
    void CancelPointer();
    template <class I>
    static bool Handles(GameObject* go);

    Runtime& rt_;
    std::uint64_t hook_ = 0;
    bool enabled_ = true;
    PointerEventData pointer_;
    bool pointerDown_ = false;
    Vec2 lastPosition_{-1, -1};
    Ref<GameObject> selected_;
};

// ---- templates ------------------------------------------------------------------

template <class I>
bool EventSystem::Handles(GameObject* go) {
    for (auto& c : go->components())
        if (dynamic_cast<I*>(c.get())) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (!b || b->isActiveAndEnabled()) return true;
        }
    return false;
}

template <class I>
GameObject* EventSystem::GetEventHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (Handles<I>(t->gameObject())) return t->gameObject();
    return nullptr;
}

template <class I, class F>
bool EventSystem::Execute(GameObject* go, F&& f) {
    if (!go) return false;
    std::vector<Ref<Component>> targets;
    for (auto& c : go->components())
        if (dynamic_cast<I*>(c.get())) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (!b || b->isActiveAndEnabled()) targets.emplace_back(c.get());
        }
    Runtime& rt = Runtime::Get();
    for (auto& r : targets)
        if (Component* c = r.Get()) rt.Guard("UI event", c, [&] { f(*dynamic_cast<I*>(c)); });
    return !targets.empty();
}

template <class I, class F>
GameObject* EventSystem::ExecuteHierarchy(GameObject* go, F&& f) {
    GameObject* h = GetEventHandler<I>(go);
    if (h) Execute<I>(h, std::forward<F>(f));
    return h;
}

}  // namespace engine
