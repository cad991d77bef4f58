#pragma once
// The global event bus: a part of the game announces a change by an enum key
// and every handler registered for that key runs, synchronously, on the main
// thread. Keys of different enum types never meet (GameEventEnum 1 is not
// MemoryEvent 1). The loading scene removes all handlers on every scene change.
//
// A dispatch calls the chain as it was when the dispatch began: a handler added
// meanwhile first runs at the next dispatch, one removed meanwhile still runs in
// this one. A handler bound to a scene object is skipped once that object is gone.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/Object.h"
#include "framework/Json.h"
#include "framework/Timer.h"

enum class GameEventEnum : std::int32_t {
    LanguageChange = 0,
    GoldChange = 1,
    LifeChange = 2,
    ButtonScale = 3,
    RefreshProp = 4,
    Ticket = 5,
};

template <>
struct EnumInfo<GameEventEnum> {
    static constexpr std::string_view name = "GameEventEnum";
    static constexpr std::pair<GameEventEnum, std::string_view> entries[] = {
        {GameEventEnum::LanguageChange, "LanguageChange"}, {GameEventEnum::GoldChange, "GoldChange"},
        {GameEventEnum::LifeChange, "LifeChange"},         {GameEventEnum::ButtonScale, "ButtonScale"},
        {GameEventEnum::RefreshProp, "RefreshProp"},       {GameEventEnum::Ticket, "Ticket"},
    };
};

enum class MemoryEvent : std::int32_t { FreeHeapMemory = 0, FreeMemory = 1 };

template <>
struct EnumInfo<MemoryEvent> {
    static constexpr std::string_view name = "MemoryEvent";
    static constexpr std::pair<MemoryEvent, std::string_view> entries[] = {
        {MemoryEvent::FreeHeapMemory, "FreeHeapMemory"}, {MemoryEvent::FreeMemory, "FreeMemory"}};
};

// An enum value boxed with its type.
class EventKey {
public:
    template <class E>
        requires std::is_enum_v<E>
    EventKey(E value)  // NOLINT: keys are written as plain enum values
        : type_(typeid(E)), value_(static_cast<std::int64_t>(value)), text_(EnumName(value)) {}

    bool operator==(const EventKey& o) const { return type_ == o.type_ && value_ == o.value_; }
    bool operator<(const EventKey& o) const { return type_ != o.type_ ? type_ < o.type_ : value_ < o.value_; }
    const std::string& ToString() const { return text_; }

private:
    std::type_index type_;
    std::int64_t value_;
    std::string text_;
};

// A handler. Two handles are the same handler when they name the same receiver
// and the same member function (Of), or are copies of one handle made from a
// plain function.
class EventHandle {
public:
    using Fn = std::function<void(const ObjectArray&)>;

    EventHandle() = default;
    // A plain function: equal only to copies of this handle.
    explicit EventHandle(Fn fn);

    // receiver->method(args). A receiver that is a scene object is held by a
    // checked handle, so a handler of a destroyed object is skipped.
    template <class C>
    static EventHandle Of(C* receiver, void (C::*method)(const ObjectArray&)) {
        EventHandle h;
        h.identity_ = std::make_shared<MethodIdentity<C>>(receiver, method);
        if constexpr (std::is_base_of_v<engine::Object, C>) {
            engine::Ref<C> ref(receiver);
            h.fn_ = [ref, method](const ObjectArray& a) {
                if (C* c = ref.Get()) (c->*method)(a);
            };
        } else {
            h.fn_ = [receiver, method](const ObjectArray& a) { (receiver->*method)(a); };
        }
        return h;
    }

    void operator()(const ObjectArray& args) const {
        if (fn_) fn_(args);
    }
    bool operator==(const EventHandle& o) const;
    explicit operator bool() const { return static_cast<bool>(fn_); }
    std::string ToString() const { return "EventHandle"; }

private:
    struct Identity {
        virtual ~Identity() = default;
        virtual bool Equals(const Identity& o) const = 0;
    };
    template <class C>
    struct MethodIdentity : Identity {
        MethodIdentity(C* r, void (C::*m)(const ObjectArray&)) : receiver(r), method(m) {}
        const C* receiver;
        void (C::*method)(const ObjectArray&);
        bool Equals(const Identity& o) const override {
            auto* other = dynamic_cast<const MethodIdentity*>(&o);
            return other && other->receiver == receiver && other->method == method;
        }
    };
    struct TokenIdentity : Identity {
        bool Equals(const Identity& o) const override { return &o == this; }
    };

    std::shared_ptr<Identity> identity_;
    Fn fn_;
};

class GlobalEvent {
public:
    // Appends the handler to the key's chain (registering twice calls twice).
    // With isUseOnce it goes to the key's use-once list unless already there
    // (then the warning "already existing EventType: <key> handle: <handler>").
    static void AddEvent(const EventKey& key, const EventHandle& handle, bool isUseOnce = false);
    // Removes the handler from the use-once list and its last occurrence from
    // the chain; an unknown handler is ignored.
    static void RemoveEvent(const EventKey& key, const EventHandle& handle);
    // Calls the chain in registration order inside one guard (a throwing
    // handler ends the chain for this dispatch and is logged), then each
    // use-once handler in its own guard, after which the key is forgotten.
    static void DispatchEvent(const EventKey& key, const ObjectArray& args = {});
    static void RemoveAllEvent();

    // Number of handlers in the key's chain (for tests and checks).
    static std::size_t HandlerCount(const EventKey& key);
};

// One registration remembered by a window so that it can undo it.
struct EventHandRegisterInfo {
    EventKey m_EventKey;
    EventHandle m_hande;
    void RemoveListener() const { GlobalEvent::RemoveEvent(m_EventKey, m_hande); }
};
