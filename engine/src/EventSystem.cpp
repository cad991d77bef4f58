/*
 * Turns the mouse state of each frame into pointer, drag and selection events on game objects.
 * Process raycasts once at the pointer, then runs hover, press, drag and release in that order,
 * with pointer_ carrying the state from step to step and frame to frame. Handlers run in the
 * middle of these steps and may change the scene or this system, so targets are kept as Ref and
 * fetched again after calls.
 */
#include "engine/EventSystem.h"

#include <cmath>

#include "UIInternal.h"
#include "engine/Canvas.h"
#include "engine/Graphic.h"
#include "engine/Input.h"
#include "engine/Time.h"

namespace engine {

GameObject* BaseEventData::selectedObject() const {
    EventSystem* es = EventSystem::current();
    return es ? es->currentSelectedGameObject() : nullptr;
}

// Uses the canvas hit when the button went down, so it stays the same while a drag wanders over
// other canvases; enterEventCamera follows the current hit instead.
Camera* PointerEventData::pressEventCamera() const {
    Canvas* c = pointerPressRaycast.canvas.Get();
    return c ? c->eventCamera() : nullptr;
}

Camera* PointerEventData::enterEventCamera() const {
    Canvas* c = pointerCurrentRaycast.canvas.Get();
    return c ? c->eventCamera() : nullptr;
}

EventSystem::EventSystem(Runtime& rt) : rt_(rt) {
    // Input reads its events first: it hooks the frame's start before us.
    rt.Service<InputSystem>();
    // The callback captures this, so the destructor has to remove it through the kept handle.
    hook_ = rt.onFrameBegin.Add([this] { Process(); });
}

EventSystem::~EventSystem() { rt_.onFrameBegin.Remove(hook_); }

EventSystem* EventSystem::current() {
    Runtime* rt = Runtime::Current();
    return rt ? &rt->Service<EventSystem>() : nullptr;
}

void EventSystem::SetEnabled(bool on) {
    if (enabled_ == on) return;
    // Has to happen on the way to disabled: Process returns early from then on and would never
    // deliver the release of a held button.
    if (!on) CancelPointer();
    enabled_ = on;
}

// OnDeselect runs while selected_ still names the old object, OnSelect once it names the new one.
// Selecting the current object again sends nothing, and null only clears.
void EventSystem::SetSelectedGameObject(GameObject* go) {
    GameObject* old = selected_.Get();
    if (old == go) return;
    BaseEventData e;
    if (old) Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(e); });
    selected_ = Ref<GameObject>(go);
    if (go) Execute<ISelectHandler>(go, [&](ISelectHandler& h) { h.OnSelect(e); });
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vec2 sp) const {
    ui::PrepareFrame();
    std::vector<RaycastResult> out;
    for (auto& t : ui::RaycastTargets()) {
        if (!t.graphic->Raycast(sp, t.camera)) continue;
        RaycastResult r;
        r.gameObject = Ref<GameObject>(t.graphic->gameObject());
        r.graphic = Ref<Graphic>(t.graphic);
        r.canvas = Ref<Canvas>(t.canvas);
        r.screenPosition = sp;
        // Counts hits, not targets: if the second of three targets is missed, the others get depth
        // 0 and 1.
        r.depth = static_cast<int>(out.size());
        out.push_back(r);
    }
    return out;
}

RaycastResult EventSystem::Raycast(Vec2 sp) const {
    ui::PrepareFrame();
    const auto hit = ui::FirstRaycastHit(sp);
    if (!hit) return {};
    RaycastResult r;
    r.gameObject = Ref<GameObject>(hit->graphic->gameObject());
    r.graphic = Ref<Graphic>(hit->graphic);
    r.canvas = Ref<Canvas>(hit->canvas);
    r.screenPosition = sp;
    r.depth = 0;
    return r;
}

bool EventSystem::IsPointerOverGameObject() const {
    if (!enabled_) return false;
    const InputSystem& in = rt_.Service<InputSystem>();
    if (!in.mousePresent()) return false;
    // Casts anew at the present input position instead of reading pointerCurrentRaycast, which
    // dates from the last Process.
    return Raycast(in.position()).isValid();
}

void EventSystem::HandleEnterExit(GameObject* newEnter) {
    // Exit what is no longer under the pointer (deepest first), then enter
    // what is newly under it (outermost first).
    std::vector<Ref<GameObject>> chain;
    // The chain holds the object and its ancestors, deepest first. Moving from Panel/A to Panel/B
    // therefore exits A and enters B, while Panel, found in both chains, gets no event.
    for (Transform* t = newEnter ? newEnter->transform() : nullptr; t; t = t->parent()) chain.emplace_back(t->gameObject());
    auto contains = [](const std::vector<Ref<GameObject>>& list, GameObject* go) {
        for (auto& r : list)
            if (r.Get() == go) return true;
        return false;
    };
    // A copy, because a handler can come back here, for example by disabling the system, and
    // replace hovered_ during the loop.
    auto old = pointer_.hovered_;
    for (auto& r : old) {
        GameObject* go = r.Get();
        if (go && !contains(chain, go)) Execute<IPointerExitHandler>(go, [&](IPointerExitHandler& h) { h.OnPointerExit(pointer_); });
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        GameObject* go = it->Get();
        if (go && !contains(old, go)) Execute<IPointerEnterHandler>(go, [&](IPointerEnterHandler& h) { h.OnPointerEnter(pointer_); });
    }
    // Stored after the events, so handlers still see the previous hovered_ and pointerEnter_.
    pointer_.hovered_ = chain;
    pointer_.pointerEnter_ = Ref<GameObject>(newEnter);
}

// Sends OnPointerUp to the pressed object, OnEndDrag if a drag is running and OnPointerExit to
// what is hovered, but no click and no drop. The fields are cleared last so that those handlers
// can still read them.
void EventSystem::CancelPointer() {
    // Quietly: the press and drag end without their events, and hover goes.
    if (GameObject* press = pointer_.pointerPress())
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(pointer_); });
    if (pointer_.dragging)
        if (GameObject* drag = pointer_.pointerDrag())
            Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(pointer_); });
    HandleEnterExit(nullptr);
    pointer_.pointerPress_ = {};
    pointer_.rawPointerPress_ = {};
    pointer_.pointerDrag_ = {};
    pointer_.dragging = false;
    pointer_.eligibleForClick = false;
    pointerDown_ = false;
}

void EventSystem::Process() {
    if (!enabled_) return;
    const InputSystem& in = rt_.Service<InputSystem>();
    // A pointer that vanishes while pressed is still processed, so that its release can arrive.
    if (!in.mousePresent() && !pointerDown_) return;
    const bool pressed = in.buttonDown(0);
    const bool released = in.buttonUp(0);
    pointer_.position = in.position();
    // A negative x stands for no earlier position; the delta is then zero instead of a jump from
    // there.
    pointer_.delta = lastPosition_.x < 0 ? Vec2{} : pointer_.position - lastPosition_;
    lastPosition_ = pointer_.position;
    pointer_.button = PointerEventData::InputButton::Left;
    pointer_.pointerCurrentRaycast = Raycast(pointer_.position);
    // Enter before down: a touch arrives where it presses.
    ProcessMove();
    ProcessPress(pressed, false);
    ProcessDrag();
    // Kept apart from the press so that a button pressed and released within one frame still gets
    // its down, up and click in order.
    if (released) ProcessPress(false, true);
}

void EventSystem::ProcessMove() { HandleEnterExit(pointer_.pointerCurrentRaycast.gameObject.Get()); }

void EventSystem::ProcessPress(bool pressed, bool released) {
    GameObject* over = pointer_.pointerCurrentRaycast.gameObject.Get();
    if (pressed) {
        pointer_.eligibleForClick = true;
        pointer_.delta = {};
        pointer_.dragging = false;
        // Set again for every press before the handlers run; where it is false, ProcessDrag begins
        // the drag at the first movement.
        pointer_.useDragThreshold = true;
        pointer_.pressPosition = pointer_.position;
        pointer_.pointerPressRaycast = pointer_.pointerCurrentRaycast;
        pointerDown_ = true;
        // A press on something that cannot be selected clears the selection.
        GameObject* selectable = GetEventHandler<ISelectHandler>(over);
        // The old selection goes before OnPointerDown, the new one comes after it. Pressing the
        // object that is already selected leaves it selected.
        if (selectable != selected_.Get()) SetSelectedGameObject(nullptr);

        GameObject* newPressed = ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(pointer_); });
        // Without a down handler the click handler counts as pressed, so an object that handles
        // only clicks can still be clicked.
        if (!newPressed) newPressed = GetEventHandler<IPointerClickHandler>(over);
        const float now = Time::unscaledTime();
        // Counts quick presses on one object. Presses at 1.0, 1.2 and 1.4 s give 1, 2 and 3,
        // because clickTime moves along with each press.
        if (newPressed && newPressed == pointer_.lastPress() && now - pointer_.clickTime < 0.3f) ++pointer_.clickCount;
        else pointer_.clickCount = 1;
        pointer_.clickTime = now;
        pointer_.pointerPress_ = Ref<GameObject>(newPressed);
        pointer_.rawPointerPress_ = Ref<GameObject>(over);
        pointer_.pointerDrag_ = Ref<GameObject>(GetEventHandler<IDragHandler>(over));
        if (GameObject* drag = pointer_.pointerDrag())
            Execute<IInitializePotentialDragHandler>(drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(pointer_); });
        if (selectable && selectable != selected_.Get()) SetSelectedGameObject(selectable);
    }
    if (released) {
        if (GameObject* press = pointer_.pointerPress())
            Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(pointer_); });
        GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(over);
        // Read again because OnPointerUp may have destroyed the object.
        GameObject* press = pointer_.pointerPress();
        // A click needs the pressed object to be the click handler under the pointer at release;
        // if one object took the down and another handles clicks, none is sent. Click and drop
        // exclude each other, and a drop comes before OnEndDrag, while pointerDrag is still set.
        if (press && press == clickHandler && pointer_.eligibleForClick) {
            Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(pointer_); });
        } else if (pointer_.dragging && over) {
            ExecuteHierarchy<IDropHandler>(over, [&](IDropHandler& h) { h.OnDrop(pointer_); });
        }
        pointer_.eligibleForClick = false;
        // If a drag took the press away this stores an empty reference, so the next press starts
        // again at a clickCount of 1.
        pointer_.lastPress_ = pointer_.pointerPress_;
        pointer_.pointerPress_ = {};
        pointer_.rawPointerPress_ = {};
        if (pointer_.dragging)
            if (GameObject* drag = pointer_.pointerDrag())
                Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(pointer_); });
        pointer_.dragging = false;
        pointer_.pointerDrag_ = {};
        pointerDown_ = false;
        // A touch leaves nothing hovered once it lifts; a mouse keeps hovering.
        if (over != pointer_.pointerEnter()) HandleEnterExit(over);
    }
}

void EventSystem::ProcessDrag() {
    if (!pointerDown_) return;
    GameObject* drag = pointer_.pointerDrag();
    if (!drag || !pointer_.IsPointerMoving()) return;
    if (!pointer_.dragging) {
        // Measured from where the press began, not frame by frame, so slow movement adds up: with
        // a threshold of 10, steps of 3 pixels start the drag on the fourth.
        const Vec2 d = pointer_.pressPosition - pointer_.position;
        const bool beyond = std::sqrt(d.x * d.x + d.y * d.y) >= pixelDragThreshold;
        if (!pointer_.useDragThreshold || beyond) {
            // OnBeginDrag sees dragging still false; the first OnDrag follows in the same frame.
            Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(pointer_); });
            pointer_.dragging = true;
        }
    }
    if (pointer_.dragging) {
        // The press belongs to the drag now: what was pressed lets go without a click.
        if (GameObject* press = pointer_.pointerPress(); press && press != drag) {
            // Happens only if the pressed object is not the dragged one. If they are the same the
            // press stays, and releasing over that object still clicks.
            Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(pointer_); });
            pointer_.eligibleForClick = false;
            pointer_.pointerPress_ = {};
            pointer_.rawPointerPress_ = {};
        }
        // Fetched again because the handlers above may have destroyed the dragged object or
        // cancelled the pointer.
        if (GameObject* d = pointer_.pointerDrag()) Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(pointer_); });
    }
}

}  // namespace engine
