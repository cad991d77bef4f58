#pragma once
// Keyed input events for window widgets. A click, press, long press, scroll or
// drag of a named widget of a named window becomes an event object whose text
// key is "<window>.<widget>.<parameter>.<type>", and goes to the handlers
// registered under that key with the dispatcher of its event class.
//
// One dispatcher per event class, registered under the class's name
// ("InputUIOnClickEvent", ...). Dispatching calls, each in its own guard (an
// exception is logged as an error and the next stage runs): the handlers of
// the event's key in registration order, then the dispatcher's every-event
// handlers, then the all-event chain with (key, event).
//
// All state belongs to the current runtime and goes with it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Delegate.h"
#include "engine/Math.h"

enum class InputUIEventType : std::int32_t {
    Click = 0,
    Scroll = 1,
    PressDown = 2,
    PressUp = 3,
    LongPress = 4,
    BeginDrag = 5,
    Drag = 6,
    EndDrag = 7,
};

// "Click", "Scroll", ... ("" for a value outside the enum).
const char* InputUIEventTypeName(InputUIEventType type);

// Misuse of the input layer (unknown dispatcher class, removing a handler that
// was never added); the message names the offender.
class InputException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- events -----------------------------------------------------------------------

class IInputEventBase {
public:
    virtual ~IInputEventBase() = default;

    float m_t = 0;             // time of the event
    std::string m_eventKey;    // cached key (see EventKey)

    // Clears the cached key and the time; events come from a pool and are reset
    // before each use.
    virtual void Reset();
    // The key computed from the event's fields.
    virtual std::string GetEventKey() const;
    // The event as text (for logs and recordings).
    virtual std::string Serialize() const;

    // The cached key, computed with GetEventKey when empty.
    const std::string& EventKey();
};

// Events made by polled creators (InputOperationEventProxy), not by widgets.
class IInputOperationEventBase : public IInputEventBase {};

class InputUIEventBase : public IInputEventBase {
public:
    std::string m_name;      // window name
    std::string m_compName;  // widget name
    InputUIEventType m_type = InputUIEventType::Click;
    std::string m_pram;      // the caller's parameter

    void Reset() override;
    std::string GetEventKey() const override;
    std::string Serialize() const override;

    // window + "." + widget + "." + parameter + "." + type name.
    static std::string GetEventKey(const std::string& windowName, const std::string& compName,
                                   const std::string& pram, InputUIEventType type);
};

class InputUIOnClickEvent : public InputUIEventBase {
public:
    static constexpr const char* TypeName = "InputUIOnClickEvent";
    InputUIOnClickEvent() { m_type = InputUIEventType::Click; }
    void Reset() override;
};

// PressDown, PressUp and LongPress reports share one key ending in
// "LongPress"; m_type tells them apart.
class InputUILongPressEvent : public InputUIEventBase {
public:
    static constexpr const char* TypeName = "InputUILongPressEvent";
    InputUILongPressEvent() { m_type = InputUIEventType::LongPress; }
    void Reset() override;
    std::string GetEventKey() const override;
};

class InputUIOnScrollEvent : public InputUIEventBase {
public:
    static constexpr const char* TypeName = "InputUIOnScrollEvent";
    engine::Vec2 m_pos;
    InputUIOnScrollEvent() { m_type = InputUIEventType::Scroll; }
    void Reset() override;
    std::string Serialize() const override;
};

// The three drag events carry the pointer's position and its move since the
// last report, in screen pixels.
class InputUIDragEventBase : public InputUIEventBase {
public:
    engine::Vec2 m_dragPosition;
    engine::Vec2 m_delta;
    void Reset() override;
    std::string Serialize() const override;
};

class InputUIOnDragEvent : public InputUIDragEventBase {
public:
    static constexpr const char* TypeName = "InputUIOnDragEvent";
    InputUIOnDragEvent() { m_type = InputUIEventType::Drag; }
    void Reset() override;
};

class InputUIOnBeginDragEvent : public InputUIDragEventBase {
public:
    static constexpr const char* TypeName = "InputUIOnBeginDragEvent";
    InputUIOnBeginDragEvent() { m_type = InputUIEventType::BeginDrag; }
    void Reset() override;
};

class InputUIOnEndDragEvent : public InputUIDragEventBase {
public:
    static constexpr const char* TypeName = "InputUIOnEndDragEvent";
    InputUIOnEndDragEvent() { m_type = InputUIEventType::EndDrag; }
    void Reset() override;
};

// ---- handlers ---------------------------------------------------------------------

// A handler of events of class T. Copies of one handle are the same handler
// (that is what removal compares); two handles made from the same function
// separately are different handlers.
template <class T>
class InputEventHandle {
public:
    using Fn = std::function<void(T&)>;
    InputEventHandle() = default;
    InputEventHandle(Fn fn)  // NOLINT: handlers are written as lambdas
        : fn_(fn ? std::make_shared<const Fn>(std::move(fn)) : nullptr) {}
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, InputEventHandle> && !std::is_same_v<std::decay_t<F>, Fn> &&
                 std::is_invocable_v<F&, T&>)
    InputEventHandle(F f)  // NOLINT: as above
        : InputEventHandle(Fn(std::move(f))) {}

    void operator()(T& e) const {
        if (fn_) (*fn_)(e);
    }
    bool operator==(const InputEventHandle& o) const { return fn_ == o.fn_; }
    explicit operator bool() const { return static_cast<bool>(fn_); }

private:
    std::shared_ptr<const Fn> fn_;
};

// A handler that takes any event (the untyped form).
using InputEventCallBack = InputEventHandle<IInputEventBase>;
// The chain that hears every event of every dispatcher, with its key.
using InputAllEventCallBack = engine::Delegate<const std::string&, IInputEventBase&>;

// ---- dispatchers ------------------------------------------------------------------

class IInputDispatcher {
public:
    virtual ~IInputDispatcher() = default;

    // Untyped registration: the handler is wrapped in a typed one and the pair
    // remembered, so the same handle removes it again.
    virtual void AddListener(const std::string& eventKey, const InputEventCallBack& callBack) = 0;
    // Throws InputException "RemoveListener Exception: dont find Listener Hash !
    // eventKey: ->key<-" for a handler never added under that key.
    virtual void RemoveListener(const std::string& eventKey, const InputEventCallBack& callBack) = 0;
    virtual void AddAllEventListener(const InputEventCallBack& callBack) = 0;
    virtual void RemoveAllEventListener(const InputEventCallBack& callBack) = 0;
    // The event must be of the dispatcher's class (else InputException).
    virtual void Dispatch(IInputEventBase& inputEvent) = 0;
    // Number of handlers under the key (for checks and tests).
    virtual std::size_t ListenerCount(const std::string& eventKey) const = 0;

    InputAllEventCallBack m_OnAllEventDispatch;

protected:
    // Runs fn; an exception is logged as an error with its text.
    static void Guarded(const char* stage, const std::function<void()>& fn);
};

template <class T>
class InputDispatcher : public IInputDispatcher {
public:
    // Handler chains per event key, in registration order.
    std::map<std::string, std::vector<InputEventHandle<T>>> m_Listeners;
    // (event key, untyped handler) -> the typed wrapper registered for it.
    std::vector<std::pair<std::pair<std::string, InputEventCallBack>, InputEventHandle<T>>> m_ListenerHash;
    // Handlers of every event of this class.
    std::vector<InputEventHandle<T>> m_OnEventDispatch;

    void AddListener(const std::string& eventKey, const InputEventHandle<T>& callBack) {
        m_Listeners[eventKey].push_back(callBack);
    }
    // Removes the last registration of that handler under the key; an unknown
    // handler is ignored.
    void RemoveListener(const std::string& eventKey, const InputEventHandle<T>& callBack) {
        auto it = m_Listeners.find(eventKey);
        if (it == m_Listeners.end()) return;
        auto& chain = it->second;
        for (auto h = chain.rbegin(); h != chain.rend(); ++h)
            if (*h == callBack) {
                chain.erase(std::next(h).base());
                break;
            }
        if (chain.empty()) m_Listeners.erase(it);
    }
    void AddAllEventListener(const InputEventHandle<T>& callBack) { m_OnEventDispatch.push_back(callBack); }
    void RemoveAllEventListener(const InputEventHandle<T>& callBack) {
        for (auto h = m_OnEventDispatch.rbegin(); h != m_OnEventDispatch.rend(); ++h)
            if (*h == callBack) {
                m_OnEventDispatch.erase(std::next(h).base());
                return;
            }
    }

    void AddListener(const std::string& eventKey, const InputEventCallBack& callBack) override {
        InputEventHandle<T> typed([callBack](T& e) { callBack(e); });
        m_ListenerHash.push_back({{eventKey, callBack}, typed});
        AddListener(eventKey, typed);
    }
    void RemoveListener(const std::string& eventKey, const InputEventCallBack& callBack) override {
        for (auto it = m_ListenerHash.rbegin(); it != m_ListenerHash.rend(); ++it)
            if (it->first.first == eventKey && it->first.second == callBack) {
                InputEventHandle<T> typed = it->second;
                m_ListenerHash.erase(std::next(it).base());
                RemoveListener(eventKey, typed);
                return;
            }
        throw InputException("RemoveListener Exception: dont find Listener Hash ! eventKey: ->" + eventKey + "<-");
    }
    void AddAllEventListener(const InputEventCallBack& callBack) override {
        InputEventHandle<T> typed([callBack](T& e) { callBack(e); });
        m_ListenerHash.push_back({{std::string(), callBack}, typed});
        AddAllEventListener(typed);
    }
    void RemoveAllEventListener(const InputEventCallBack& callBack) override {
        for (auto it = m_ListenerHash.rbegin(); it != m_ListenerHash.rend(); ++it)
            if (it->first.first.empty() && it->first.second == callBack) {
                InputEventHandle<T> typed = it->second;
                m_ListenerHash.erase(std::next(it).base());
                RemoveAllEventListener(typed);
                return;
            }
    }

    void Dispatch(T& inputEvent) {
        const std::string key = inputEvent.EventKey();
        if (auto it = m_Listeners.find(key); it != m_Listeners.end()) {
            // A handler added or removed by a handler takes effect at the next
            // dispatch: the chain is called as it was when this one began.
            const auto chain = it->second;
            Guarded("InputDispatcher listeners", [&] {
                for (const auto& h : chain) h(inputEvent);
            });
        }
        const auto every = m_OnEventDispatch;
        Guarded("InputDispatcher every-event listeners", [&] {
            for (const auto& h : every) h(inputEvent);
        });
        Guarded("InputDispatcher all-event chain", [&] { m_OnAllEventDispatch.Invoke(key, inputEvent); });
    }
    void Dispatch(IInputEventBase& inputEvent) override {
        auto* typed = dynamic_cast<T*>(&inputEvent);
        if (!typed) throw InputException(std::string("Dispatch: the event is not a ->") + T::TypeName + "<-");
        Dispatch(*typed);
    }

    std::size_t ListenerCount(const std::string& eventKey) const override {
        auto it = m_Listeners.find(eventKey);
        return it == m_Listeners.end() ? 0 : it->second.size();
    }
};

// ---- the manager ------------------------------------------------------------------

class InputManager {
public:
    // Makes the dispatcher of the event class of that name and registers it.
    // Throws name + " Dispatcher has exist!" when one is registered and
    // name + " is not IInputDispatcher subclass!" for a name that is no known
    // event class.
    static IInputDispatcher& LoadDispatcher(const std::string& name);
    // The registered dispatcher, loaded when missing.
    static IInputDispatcher& GetDispatcher(const std::string& name);
    static void RemoveDispatcher(const std::string& name);
    static bool HasDispatcher(const std::string& name);

    template <class T>
    static InputDispatcher<T>& GetDispatcher() {
        return static_cast<InputDispatcher<T>&>(GetDispatcher(T::TypeName));
    }

    // Makes an event class known to LoadDispatcher by its TypeName. The six UI
    // event classes are known from the start.
    template <class T>
    static void RegisterEventType() {
        RegisterFactory(T::TypeName, [] { return std::unique_ptr<IInputDispatcher>(new InputDispatcher<T>()); });
    }

    template <class T>
    static void AddListener(const std::string& eventKey, const InputEventHandle<T>& callBack) {
        GetDispatcher<T>().AddListener(eventKey, callBack);
    }
    template <class T>
    static void RemoveListener(const std::string& eventKey, const InputEventHandle<T>& callBack) {
        GetDispatcher<T>().RemoveListener(eventKey, callBack);
    }
    static void AddListener(const std::string& eventName, const std::string& eventKey,
                            const InputEventCallBack& callBack);
    static void RemoveListener(const std::string& eventName, const std::string& eventKey,
                               const InputEventCallBack& callBack);

    template <class T>
    static void AddAllEventListener(const InputEventHandle<T>& callBack) {
        GetDispatcher<T>().AddAllEventListener(callBack);
    }
    template <class T>
    static void RemoveAllEventListener(const InputEventHandle<T>& callBack) {
        GetDispatcher<T>().RemoveAllEventListener(callBack);
    }
    static void AddAllEventListener(const std::string& eventName, const InputEventCallBack& callBack);
    static void RemoveAllEventListener(const std::string& eventName, const InputEventCallBack& callBack);

    template <class T>
    static void Dispatch(T& inputEvent) {
        GetDispatcher<T>().Dispatch(inputEvent);
    }
    static void Dispatch(const std::string& eventName, IInputEventBase& inputEvent);

    // Handed to every dispatcher made from now on as its all-event chain (the
    // dispatcher gets the chain as it is at that moment).
    static InputAllEventCallBack& s_OnEventDispatch();

private:
    static void RegisterFactory(const std::string& name, std::function<std::unique_ptr<IInputDispatcher>()> make);
};
