/*
 * Routes input events by type name to dispatchers, which are created on demand from registered
 * factories. An event carries a key built from its window, component, parameter and type, and
 * listeners register under the same key. Pooled events are reused, so Reset must clear the cached
 * key and restore the type before new values are filled in. Dispatchers, factories and the shared
 * callback live in one state object that is built on first use and dropped at engine teardown.
 */
#include "framework/InputManager.h"

#include <exception>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "framework/Json.h"

namespace {

struct InputState {
    std::map<std::string, std::unique_ptr<IInputDispatcher>> dispatchers;
    std::map<std::string, std::function<std::unique_ptr<IInputDispatcher>()>> factories;
    InputAllEventCallBack onEventDispatch;
};

// Null until first use and again after teardown; go through State() instead of reading it
// directly.
std::unique_ptr<InputState> g_state;

// Registers under the event's TypeName, the name that GetDispatcher later looks up.
template <class T>
void AddFactory(InputState& s) {
    s.factories[T::TypeName] = [] { return std::unique_ptr<IInputDispatcher>(new InputDispatcher<T>()); };
}

// Rebuilding after a teardown brings back only the built-in factories; those added through
// RegisterFactory have to be registered again.
InputState& State() {
    if (!g_state) {
        g_state = std::make_unique<InputState>();
        AddFactory<InputUIOnClickEvent>(*g_state);
        AddFactory<InputUILongPressEvent>(*g_state);
        AddFactory<InputUIOnScrollEvent>(*g_state);
        AddFactory<InputUIOnDragEvent>(*g_state);
        AddFactory<InputUIOnBeginDragEvent>(*g_state);
        AddFactory<InputUIOnEndDragEvent>(*g_state);
        engine::RegisterTeardown([] { g_state.reset(); });
    }
    return *g_state;
}

JsonValue Point(engine::Vec2 p) {
    JsonValue v = JsonValue::object();
    v["x"] = p.x;
    v["y"] = p.y;
    return v;
}

// Fields common to the UI events; scroll and drag events add their own before serializing. The
// type is written as its name, not its number.
JsonValue UIEventJson(const InputUIEventBase& e) {
    JsonValue v = JsonValue::object();
    v["m_t"] = e.m_t;
    v["m_eventKey"] = e.m_eventKey;
    v["m_name"] = e.m_name;
    v["m_compName"] = e.m_compName;
    v["m_type"] = InputUIEventTypeName(e.m_type);
    v["m_pram"] = e.m_pram;
    return v;
}

}  // namespace

const char* InputUIEventTypeName(InputUIEventType type) {
    switch (type) {
        case InputUIEventType::Click: return "Click";
        case InputUIEventType::Scroll: return "Scroll";
        case InputUIEventType::PressDown: return "PressDown";
        case InputUIEventType::PressUp: return "PressUp";
        case InputUIEventType::LongPress: return "LongPress";
        case InputUIEventType::BeginDrag: return "BeginDrag";
        case InputUIEventType::Drag: return "Drag";
        case InputUIEventType::EndDrag: return "EndDrag";
    }
    // Reached only by a value outside the enum.
    return "";
}

// ---- events ---------------------------------------------------------------------

void IInputEventBase::Reset() {
    // Without this, a reused event would keep the key of its previous use, since EventKey computes
    // only when the key is empty.
    m_eventKey.clear();
    m_t = 0;
}

std::string IInputEventBase::GetEventKey() const { return ""; }

// Writes the key as stored, so it is empty if EventKey() has not been called since the last Reset.
std::string IInputEventBase::Serialize() const {
    JsonValue v = JsonValue::object();
    v["m_t"] = m_t;
    v["m_eventKey"] = m_eventKey;
    return FrameWork::Json::Serialize(v);
}

// Computed on the first call and then cached. Changing the name, component or parameter afterwards
// has no effect on the key until Reset.
const std::string& IInputEventBase::EventKey() {
    if (m_eventKey.empty()) m_eventKey = GetEventKey();
    return m_eventKey;
}

// Leaves m_type alone; the concrete event classes set it in their own Reset.
void InputUIEventBase::Reset() {
    IInputEventBase::Reset();
    m_name.clear();
    m_compName.clear();
    m_pram.clear();
}

// Listeners and events must both build keys this way to match. Empty parts keep their dots:
// "Shop", "Buy", "" and Click give "Shop.Buy..Click".
std::string InputUIEventBase::GetEventKey(const std::string& windowName, const std::string& compName,
                                          const std::string& pram, InputUIEventType type) {
    return windowName + "." + compName + "." + pram + "." + InputUIEventTypeName(type);
}

std::string InputUIEventBase::GetEventKey() const { return GetEventKey(m_name, m_compName, m_pram, m_type); }

std::string InputUIEventBase::Serialize() const { return FrameWork::Json::Serialize(UIEventJson(*this)); }

void InputUIOnClickEvent::Reset() {
    InputUIEventBase::Reset();
    m_type = InputUIEventType::Click;
}

void InputUILongPressEvent::Reset() {
    InputUIEventBase::Reset();
    m_type = InputUIEventType::LongPress;
}

// Ignores m_type, so an event marked PressDown or PressUp still gets the key ending in
// "LongPress". One listener thus receives the different phases and tells them apart by m_type.
std::string InputUILongPressEvent::GetEventKey() const {
    return InputUIEventBase::GetEventKey(m_name, m_compName, m_pram, InputUIEventType::LongPress);
}

void InputUIOnScrollEvent::Reset() {
    InputUIEventBase::Reset();
    m_type = InputUIEventType::Scroll;
    m_pos = {};
}

std::string InputUIOnScrollEvent::Serialize() const {
    JsonValue v = UIEventJson(*this);
    v["m_pos"] = Point(m_pos);
    return FrameWork::Json::Serialize(v);
}

void InputUIDragEventBase::Reset() {
    InputUIEventBase::Reset();
    m_dragPosition = {};
    m_delta = {};
}

std::string InputUIDragEventBase::Serialize() const {
    JsonValue v = UIEventJson(*this);
    v["m_dragPosition"] = Point(m_dragPosition);
    v["m_delta"] = Point(m_delta);
    return FrameWork::Json::Serialize(v);
}

void InputUIOnDragEvent::Reset() {
    InputUIDragEventBase::Reset();
    m_type = InputUIEventType::Drag;
}

void InputUIOnBeginDragEvent::Reset() {
    InputUIDragEventBase::Reset();
    m_type = InputUIEventType::BeginDrag;
}

void InputUIOnEndDragEvent::Reset() {
    InputUIDragEventBase::Reset();
    m_type = InputUIEventType::EndDrag;
}

// ---- dispatchers ----------------------------------------------------------------

void IInputDispatcher::Guarded(const char* stage, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string(stage) + " Exception: " + e.what());
    } catch (...) {
        engine::Log::Error(std::string(stage) + " Exception: unknown");
    }
}

// ---- manager --------------------------------------------------------------------

IInputDispatcher& InputManager::LoadDispatcher(const std::string& name) {
    auto& s = State();
    if (s.dispatchers.count(name)) throw InputException(name + " Dispatcher has exist!");
    auto f = s.factories.find(name);
    if (f == s.factories.end()) throw InputException(name + " is not IInputDispatcher subclass!");
    // Built before the map slot is created, so a throwing factory leaves no empty entry behind.
    // The factory must not return null.
    auto made = f->second();
    made->m_OnAllEventDispatch = s.onEventDispatch;
    auto& slot = s.dispatchers[name];
    slot = std::move(made);
    return *slot;
}

// Creates the dispatcher on first request. The reference stays valid until RemoveDispatcher or
// teardown.
IInputDispatcher& InputManager::GetDispatcher(const std::string& name) {
    auto& s = State();
    if (auto it = s.dispatchers.find(name); it != s.dispatchers.end()) return *it->second;
    return LoadDispatcher(name);
}

// Destroys the dispatcher; a later GetDispatcher with this name builds a new one.
void InputManager::RemoveDispatcher(const std::string& name) { State().dispatchers.erase(name); }

// Unlike GetDispatcher, this check never creates anything.
bool InputManager::HasDispatcher(const std::string& name) { return State().dispatchers.count(name) != 0; }

// Replaces any factory of the same name. A dispatcher already loaded stays in use until it is
// removed.
void InputManager::RegisterFactory(const std::string& name, std::function<std::unique_ptr<IInputDispatcher>()> make) {
    State().factories[name] = std::move(make);
}

void InputManager::AddListener(const std::string& eventName, const std::string& eventKey,
                               const InputEventCallBack& callBack) {
    GetDispatcher(eventName).AddListener(eventKey, callBack);
}

// Goes through GetDispatcher, so removing from a type not yet loaded creates its dispatcher, and
// an unknown name throws.
void InputManager::RemoveListener(const std::string& eventName, const std::string& eventKey,
                                  const InputEventCallBack& callBack) {
    GetDispatcher(eventName).RemoveListener(eventKey, callBack);
}

void InputManager::AddAllEventListener(const std::string& eventName, const InputEventCallBack& callBack) {
    GetDispatcher(eventName).AddAllEventListener(callBack);
}

void InputManager::RemoveAllEventListener(const std::string& eventName, const InputEventCallBack& callBack) {
    GetDispatcher(eventName).RemoveAllEventListener(callBack);
}

void InputManager::Dispatch(const std::string& eventName, IInputEventBase& inputEvent) {
    GetDispatcher(eventName).Dispatch(inputEvent);
}

// Gives direct access to the stored callback, which LoadDispatcher assigns to each dispatcher it
// creates.
InputAllEventCallBack& InputManager::s_OnEventDispatch() { return State().onEventDispatch; }
