/*
 * Turns queued mouse, key and text events into input state that changes once per frame, and lets
 * scripts play a user through the same queue. The Queue methods only append; BeginFrame, hooked to
 * the runtime's onFrameBegin, applies the events, so nothing queued is seen before the next frame
 * begins. The static Input queries read that state from the current runtime's InputSystem and
 * withhold typing keys while a text field has the focus. Automation queues events and steps the
 * runtime between them, and its Click first checks that a real tap would reach the object.
 */
#include "engine/Input.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "UIInternal.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/EventSystem.h"
#include "engine/Graphic.h"
#include "engine/RectTransform.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/Selectable.h"
#include "engine/Time.h"

namespace engine {
namespace {

struct KeyName {
    KeyCode code;
    const char* name;   // as in KeyCode
    const char* alias;  // the short lower-case form, or null
};

// Letters, digits and function keys are absent, as KeyFromName and KeyName compute them from their
// runs in KeyCode. The first entry that fits wins.
const KeyName kKeyNames[] = {
    {KeyCode::Backspace, "Backspace", "backspace"}, {KeyCode::Tab, "Tab", "tab"},
    {KeyCode::Return, "Return", "enter"},           {KeyCode::Escape, "Escape", "esc"},
    {KeyCode::Space, "Space", "space"},             {KeyCode::Delete, "Delete", "delete"},
    {KeyCode::Insert, "Insert", "insert"},          {KeyCode::Home, "Home", "home"},
    {KeyCode::End, "End", "end"},                   {KeyCode::PageUp, "PageUp", "page up"},
    {KeyCode::PageDown, "PageDown", "page down"},   {KeyCode::UpArrow, "UpArrow", "up"},
    {KeyCode::DownArrow, "DownArrow", "down"},      {KeyCode::RightArrow, "RightArrow", "right"},
    {KeyCode::LeftArrow, "LeftArrow", "left"},      {KeyCode::LeftShift, "LeftShift", "left shift"},
    {KeyCode::RightShift, "RightShift", "right shift"}, {KeyCode::LeftControl, "LeftControl", "left ctrl"},
    {KeyCode::RightControl, "RightControl", "right ctrl"}, {KeyCode::LeftAlt, "LeftAlt", "left alt"},
    {KeyCode::RightAlt, "RightAlt", "right alt"},
};

bool SameName(std::string_view a, std::string_view b) {
    // The size test keeps std::equal within b, and the unsigned char casts are needed because
    // tolower is undefined for negative values other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

InputSystem* CurrentInput() {
    // Null while no runtime is current, which lets the Input queries answer with false, zero or
    // empty text instead of failing.
    Runtime* rt = Runtime::Current();
    return rt ? &rt->Service<InputSystem>() : nullptr;
}

// Keys that type a character: while a text field has the focus they belong to
// the field, so a name or a code can be typed without setting off shortcuts.
bool TypesText(KeyCode k) {
    // Counts on A to Z and Alpha0 to Alpha9 being unbroken runs in KeyCode. Return, Backspace and
    // the arrows are left out, so they still read as pressed while a field has the focus.
    const int i = static_cast<int>(k);
    return k == KeyCode::Space || (i >= static_cast<int>(KeyCode::A) && i <= static_cast<int>(KeyCode::Z)) ||
           (i >= static_cast<int>(KeyCode::Alpha0) && i <= static_cast<int>(KeyCode::Alpha9));
}

}  // namespace

// ---- key names ---------------------------------------------------------------------

KeyCode Input::KeyFromName(std::string_view name) {
    for (auto& k : kKeyNames)
        if (SameName(name, k.name) || (k.alias && SameName(name, k.alias))) return k.code;
    // Single characters are settled before the function keys, so f alone is the letter.
    if (name.size() == 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'A'));
        if (c >= '0' && c <= '9') return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (c - '0'));
    }
    if (name.size() == 6 && SameName(name.substr(0, 5), "alpha") && name[5] >= '0' && name[5] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[5] - '0'));
    // Takes F1 to F12: for f12, n becomes 1 and then 1 * 10 + 2 = 12. A non-digit sets -1, which
    // like F0 or F13 falls through to the throw.
    if ((name.size() == 2 || name.size() == 3) && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') {
                n = -1;
                break;
            }
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + n - 1);
    }
    throw std::invalid_argument("unknown key name ->" + std::string(name) + "<-");
}

const char* Input::KeyName(KeyCode k) {
    // Names given here can be read back by KeyFromName, except None, which it rejects.
    for (auto& n : kKeyNames)
        if (n.code == k) return n.name;
    static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                          "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    static const char* const digits[] = {"Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
                                         "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9"};
    static const char* const fkeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    const int i = static_cast<int>(k);
    if (i >= static_cast<int>(KeyCode::A) && i <= static_cast<int>(KeyCode::Z)) return letters[i - static_cast<int>(KeyCode::A)];
    if (i >= static_cast<int>(KeyCode::Alpha0) && i <= static_cast<int>(KeyCode::Alpha9))
        return digits[i - static_cast<int>(KeyCode::Alpha0)];
    if (i >= static_cast<int>(KeyCode::F1) && i <= static_cast<int>(KeyCode::F12)) return fkeys[i - static_cast<int>(KeyCode::F1)];
    return "None";
}

// ---- Input ----------------------------------------------------------------------------

bool Input::GetMouseButtonDown(int b) {
    auto* in = CurrentInput();
    return in && in->buttonDown(b);
}
bool Input::GetMouseButton(int b) {
    auto* in = CurrentInput();
    return in && in->button(b);
}
bool Input::GetMouseButtonUp(int b) {
    auto* in = CurrentInput();
    return in && in->buttonUp(b);
}
Vec3 Input::mousePosition() {
    auto* in = CurrentInput();
    return in ? Vec3(in->position()) : Vec3{};
}
bool Input::mousePresent() {
    auto* in = CurrentInput();
    return in && in->mousePresent();
}

int Input::touchCount() {
    auto* in = CurrentInput();
    // Button 0 plays the one finger. The release frame still counts as a touch, so a caller can
    // see TouchPhase::Ended.
    return in && (in->button(0) || in->buttonUp(0)) ? 1 : 0;
}

Touch Input::GetTouch(int index) {
    // Also covers a missing runtime: the count is then 0, every index throws, and the pointer used
    // below is not null.
    if (index < 0 || index >= touchCount()) throw std::out_of_range("GetTouch(" + std::to_string(index) + "): no such touch");
    auto* in = CurrentInput();
    Touch t;
    t.fingerId = 0;
    t.position = in->position();
    t.deltaPosition = in->delta();
    t.deltaTime = Time::unscaledDeltaTime();
    // Began is tested first, so a press that also moved in its frame is not reported as Moved.
    if (in->buttonDown(0)) t.phase = TouchPhase::Began;
    else if (in->buttonUp(0)) t.phase = TouchPhase::Ended;
    else if (in->delta().x != 0 || in->delta().y != 0) t.phase = TouchPhase::Moved;
    else t.phase = TouchPhase::Stationary;
    return t;
}

namespace {

// An active input field has the focus of the event system: the keys that
// type (letters, digits, space) then read as not pressed, so what is typed
// reaches the field only (through inputString), never a shortcut.
bool TextFieldFocused() {
    EventSystem* es = EventSystem::current();
    GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    auto* field = selected ? selected->GetComponent<InputField>() : nullptr;
    return field && field->isActiveAndEnabled() && field->isFocused();
}

}  // namespace

bool Input::GetKeyDown(KeyCode k) {
    auto* in = CurrentInput();
    // Filtering happens on reading, while the key state itself is kept: a letter still held when
    // the field loses the focus starts to read as pressed in GetKey without a new GetKeyDown.
    return in && in->keyDown(k) && !(TypesText(k) && TextFieldFocused());
}
bool Input::GetKey(KeyCode k) {
    auto* in = CurrentInput();
    return in && in->key(k) && !(TypesText(k) && TextFieldFocused());
}
bool Input::GetKeyUp(KeyCode k) {
    auto* in = CurrentInput();
    return in && in->keyUp(k) && !(TypesText(k) && TextFieldFocused());
}
bool Input::anyKey() {
    auto* in = CurrentInput();
    // Not filtered by focus, so typing in a field counts here too.
    return in && in->anyKey();
}
bool Input::anyKeyDown() {
    auto* in = CurrentInput();
    return in && in->anyKeyDown();
}
const std::string& Input::inputString() {
    static const std::string empty;
    auto* in = CurrentInput();
    return in ? in->text() : empty;
}

// ---- InputSystem ---------------------------------------------------------------------

InputSystem::InputSystem(Runtime& rt) : rt_(rt) { hook_ = rt.onFrameBegin.Add([this] { BeginFrame(); }); }
// The hook's lambda holds this, so it has to be removed before the object is gone.
InputSystem::~InputSystem() { rt_.onFrameBegin.Remove(hook_); }
InputSystem& InputSystem::Get() { return Runtime::Get().Service<InputSystem>(); }

void InputSystem::QueueMouseMove(Vec2 p) { queue_.push_back({Event::Move, 0, false, p, {}}); }
void InputSystem::QueueMouseButton(int button, bool down, Vec2 p) {
    // BeginFrame indexes three-entry arrays with this number, so other buttons are dropped here
    // without notice.
    if (button < 0 || button > 2) return;
    queue_.push_back({Event::Button, button, down, p, {}});
}
void InputSystem::QueueKey(KeyCode key, bool down) {
    if (key == KeyCode::None || key == KeyCode::Count) return;
    queue_.push_back({Event::Key, static_cast<int>(key), down, {}, {}});
}
void InputSystem::QueueText(std::string utf8) { queue_.push_back({Event::Text, 0, false, {}, std::move(utf8)}); }
void InputSystem::QueueReleaseAll() { queue_.push_back({Event::ReleaseAll, 0, false, {}, {}}); }

bool InputSystem::anyKey() const { return std::any_of(std::begin(keyHeld_), std::end(keyHeld_), [](bool b) { return b; }); }
bool InputSystem::anyKeyDown() const {
    return std::any_of(std::begin(keyDown_), std::end(keyDown_), [](bool b) { return b; });
}

void InputSystem::BeginFrame() {
    // Down and up edges and text last one frame; held state and position carry over.
    std::fill(std::begin(down_), std::end(down_), false);
    std::fill(std::begin(up_), std::end(up_), false);
    std::fill(std::begin(keyDown_), std::end(keyDown_), false);
    std::fill(std::begin(keyUp_), std::end(keyUp_), false);
    text_.clear();
    lastPosition_ = position_;
    bool buttonChanged[3]{};
    bool keyChanged[kKeys]{};
    // Apply events in order, but stop before one that would change a button or
    // key a second time this frame: it waits for the next frame.
    while (!queue_.empty()) {
        Event& e = queue_.front();
        if (e.kind == Event::Button) {
            // Leaving the loop holds back the rest of the queue too, so the order is kept. A press
            // and a release queued together show as down in this frame and up in the next, and a
            // fast click isn't lost.
            if (buttonChanged[e.code]) break;
            mousePresent_ = true;
            position_ = e.pos;
            // A repeat of the state already held is no edge, though its position is still taken.
            if (e.down != held_[e.code]) {
                buttonChanged[e.code] = true;
                held_[e.code] = e.down;
                (e.down ? down_ : up_)[e.code] = true;
                if (e.down && e.code == 0) pressPosition_ = e.pos;
            }
        } else if (e.kind == Event::Key) {
            const auto k = static_cast<std::size_t>(e.code);
            if (keyChanged[k]) break;
            // Repeated downs of a held key, such as auto-repeat, give no further keyDown.
            if (e.down != keyHeld_[k]) {
                keyChanged[k] = true;
                keyHeld_[k] = e.down;
                (e.down ? keyDown_ : keyUp_)[k] = true;
            }
        } else if (e.kind == Event::Move) {
            mousePresent_ = true;
            position_ = e.pos;
        } else if (e.kind == Event::Text) {
            text_ += e.text;
        } else {
            bool blocked = false;
            // A button or key pressed in this very frame makes the release wait, or its down and
            // up would fall together; ones held since earlier frames don't.
            for (int b = 0; b < 3; ++b) blocked = blocked || (held_[b] && buttonChanged[b]);
            for (std::size_t k = 0; k < kKeys; ++k) blocked = blocked || (keyHeld_[k] && keyChanged[k]);
            if (blocked) break;
            for (int b = 0; b < 3; ++b)
                if (held_[b]) {
                    held_[b] = false;
                    up_[b] = true;
                }
            for (std::size_t k = 0; k < kKeys; ++k)
                if (keyHeld_[k]) {
                    keyHeld_[k] = false;
                    keyUp_[k] = true;
                }
        }
        // Comes last, because e refers to the front element; an event that broke out of the loop
        // stays queued.
        queue_.pop_front();
    }
    // Net motion over the frame: moves to 10 and then to 4, starting from 0, give 4.
    delta_ = position_ - lastPosition_;
}

// ---- Automation ------------------------------------------------------------------------

namespace {

Runtime& Rt() { return Runtime::Get(); }

// By path from a root, or a bare name anywhere; inactive objects included so
// that a hidden one can be told from a missing one.
GameObject* FindAny(const std::string& path) {
    const auto slash = path.find('/');
    // Searches depth first, a parent before its children, and is a std::function so that it can
    // call itself. Within one root the first match counts, active or not.
    std::function<GameObject*(GameObject*, std::string_view)> byName = [&](GameObject* go, std::string_view name) -> GameObject* {
        if (go->name() == name) return go;
        for (int i = 0; i < go->transform()->childCount(); ++i)
            if (auto* hit = byName(go->transform()->GetChild(i)->gameObject(), name)) return hit;
        return nullptr;
    };
    GameObject* fallback = nullptr;
    for (auto& root : Rt().roots()) {
        GameObject* hit = nullptr;
        if (slash == std::string::npos) {
            hit = byName(root.get(), path);
        } else if (root->name() == path.substr(0, slash)) {
            if (Transform* t = root->transform()->Find(std::string_view(path).substr(slash + 1))) hit = t->gameObject();
        }
        // An active hit in a later root beats an inactive one found earlier; the first inactive
        // hit is kept so that Click can report it as hidden.
        if (hit && hit->activeInHierarchy()) return hit;
        if (hit && !fallback) fallback = hit;
    }
    return fallback;
}

}  // namespace

void Automation::Press(Vec2 p) { InputSystem::Get().QueueMouseButton(0, true, p); }
void Automation::Move(Vec2 p) { InputSystem::Get().QueueMouseMove(p); }
void Automation::Release(Vec2 p) { InputSystem::Get().QueueMouseButton(0, false, p); }
void Automation::KeyDown(const std::string& name) { InputSystem::Get().QueueKey(Input::KeyFromName(name), true); }
void Automation::KeyUp(const std::string& name) { InputSystem::Get().QueueKey(Input::KeyFromName(name), false); }

void Automation::Tap(Vec2 p) {
    Press(p);
    // One frame sees the press and the next the release; without the last step the release would
    // still be queued on return.
    Rt().Step(1);
    Release(p);
    Rt().Step(1);
}

void Automation::Drag(Vec2 from, Vec2 to, int frames) {
    // At least one frame, as the loop divides by it. From 0 to 100 in 4 frames the pointer goes to
    // 25, 50, 75 and 100, so it is at the end before the release; frames + 2 steps run in all.
    frames = std::max(1, frames);
    Press(from);
    Rt().Step(1);
    for (int i = 1; i <= frames; ++i) {
        const float t = static_cast<float>(i) / frames;
        Move(from + (to - from) * t);
        Rt().Step(1);
    }
    Release(to);
    Rt().Step(1);
}

void Automation::Key(const std::string& name) {
    // Resolved before anything is queued, so an unknown name throws without touching the input.
    const KeyCode k = Input::KeyFromName(name);
    InputSystem::Get().QueueKey(k, true);
    Rt().Step(1);
    InputSystem::Get().QueueKey(k, false);
    Rt().Step(1);
}

void Automation::Type(const std::string& text) {
    // The whole text goes in as one event, and no key is reported as down for it.
    InputSystem::Get().QueueText(text);
    Rt().Step(1);
}

Vec2 Automation::ScreenCenterOf(const GameObject* go) {
    if (auto* rt = dynamic_cast<const RectTransform*>(go->transform())) {
        // Pending layout is settled first, or the rect read next could be out of date.
        Canvas::ForceUpdateCanvases();
        const Rect r = rt->rect();
        const Vec3 world = rt->TransformPoint({r.center().x, r.center().y, 0});
        const Camera* cam = nullptr;
        if (auto* g = go->GetComponentInParent<Canvas>()) cam = g->eventCamera();
        return RectTransformUtility::WorldToScreenPoint(cam, world);
    }
    Camera* cam = Camera::main();
    // Without a main camera the world position is taken as the screen position.
    return cam ? cam->WorldToScreenPoint(go->transform()->position()).xy() : go->transform()->position().xy();
}

void Automation::Click(const std::string& path) {
    GameObject* go = FindAny(path);
    // This throws, so the lines after a check can rely on what it tested, such as go not being
    // null.
    auto fail = [&](const std::string& why) { throw AutomationError("Click ->" + path + "<-: " + why); };
    if (!go) fail("no such object");
    if (!go->activeInHierarchy()) fail("it is hidden (inactive in the hierarchy)");
    EventSystem* es = EventSystem::current();
    if (!es || !es->enabled()) fail("the event system is switched off");
    if (!EventSystem::GetEventHandler<IPointerClickHandler>(go)) fail("nothing on it takes a click");
    if (auto* sel = go->GetComponent<Selectable>()) {
        if (!sel->enabled()) fail("its control is disabled");
        if (!sel->IsInteractable()) fail("it is not interactable");
    }
    const Vec2 centre = ScreenCenterOf(go);
    if (centre.x < 0 || centre.y < 0 || centre.x >= Screen::width() || centre.y >= Screen::height())
        fail("its centre is off the screen");
    const RaycastResult hit = es->Raycast(centre);
    GameObject* top = hit.gameObject.Get();
    if (!top) fail("no raycast target at its centre (is its graphic a raycast target?)");
    // Compares handlers, not objects: a label lying on a button leads to the button's handler and
    // passes, while a different control on top does not.
    if (EventSystem::GetEventHandler<IPointerClickHandler>(top) != EventSystem::GetEventHandler<IPointerClickHandler>(go))
        fail("it is covered by ->" + top->Path() + "<-");
    Tap(centre);
}

}  // namespace engine
