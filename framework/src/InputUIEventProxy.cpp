/*
 * Connects UI widgets to InputManager. A Get...Listener call builds a registration with the event
 * key, the user's callback and a hook for the widget, then activates it. When the widget fires,
 * the hook calls the matching Dispatch method, which fills a pooled event and sends it through
 * InputManager. The caller keeps the returned registration and uses it to undo both halves.
 * Separately, polled event creators run once per application frame. One active flag, held in a
 * shared state object, switches off both paths.
 */
#include "framework/InputUIEventProxy.h"

#include "engine/EventSystem.h"
#include "engine/Runtime.h"
#include "framework/ApplicationManager.h"
#include "framework/HeapObjectPool.h"

namespace {

struct ProxyState {
    bool isActive = true;
    // Set once the frame callback has been added, so Init adds it only once for this state.
    bool operationHooked = false;
    std::vector<std::unique_ptr<IInputOperationEventCreater>> creaters;
};

std::unique_ptr<ProxyState> g_proxy;

// Built on first use. After a teardown the next call starts afresh, with the proxies active and no
// creators loaded.
ProxyState& Proxy() {
    if (!g_proxy) {
        g_proxy = std::make_unique<ProxyState>();
        engine::RegisterTeardown([] { g_proxy.reset(); });
    }
    return *g_proxy;
}

// A pooled event, reset and filled, dispatched while the proxies are on, then
// handed back to the pool.
template <class T, class Fill>
void DispatchPooled(const std::string& UIName, const std::string& ComponentName, const std::string& parm,
                    Fill&& fill) {
    auto e = HeapObjectPool<T>::GetObject();
    // Reset comes before the fields are set: it clears the cached key, which is then computed from
    // the new values, and gives m_type its usual value.
    e->Reset();
    e->m_name = UIName;
    e->m_compName = ComponentName;
    e->m_pram = parm;
    // Runs after Reset so that it can override what Reset set, as the long press does with m_type.
    fill(*e);
    // While inactive the event is still taken, filled and returned to the pool, but no listener
    // sees it.
    if (IInputProxyBase::IsActive()) {
        try {
            InputManager::Dispatch<T>(*e);
        } catch (...) {
            // Returns the event on failure too, then passes the exception on.
            HeapObjectPool<T>::PutObject(std::move(e));
            throw;
        }
    }
    // The event may be reused from here on, so listeners must not keep a reference to it after
    // their callback returns.
    HeapObjectPool<T>::PutObject(std::move(e));
}

// The key comes from the same function the events use, so a dispatch with the same names finds
// this listener.
template <class Info>
void FillInfo(Info& info, const std::string& UIName, const std::string& ComponentName, const std::string& parm,
              InputUIEventType type, const decltype(info.callBack)& callback) {
    info.eventKey = InputUIEventBase::GetEventKey(UIName, ComponentName, parm, type);
    info.callBack = callback;
}

}  // namespace

bool IInputProxyBase::IsActive() { return Proxy().isActive; }
// Affects dispatching and polling only; registrations stay in place and work again once it is
// switched back on.
void IInputProxyBase::SetActive(bool on) { Proxy().isActive = on; }

// ---- registrations ----------------------------------------------------------------

void InputButtonClickRegisterInfo::AddListener() {
    InputEventRegisterInfo::AddListener();
    if (engine::Button* b = m_button.Get(); b && m_OnClick) m_clickHandle = b->onClick.Add(m_OnClick);
}

void InputButtonClickRegisterInfo::RemoveListener() {
    InputEventRegisterInfo::RemoveListener();
    // The button may have been destroyed in the meantime, in which case only the base registration
    // is undone.
    if (engine::Button* b = m_button.Get(); b && m_clickHandle) b->onClick.Remove(m_clickHandle);
    // Zero means no hook, so a second call does not remove from the button again.
    m_clickHandle = 0;
}

// The acceptor has a single callback slot, so a later registration on the same acceptor replaces
// the hook of an earlier one.
void InputlongPressRegisterInfo::AddListener() {
    InputEventRegisterInfo::AddListener();
    if (LongPressAcceptor* a = m_LongPressAcceptor.Get()) a->OnLongPress = m_OnLongPress;
}

void InputlongPressRegisterInfo::RemoveListener() {
    InputEventRegisterInfo::RemoveListener();
    // Empties the slot whichever registration filled it last.
    if (LongPressAcceptor* a = m_LongPressAcceptor.Get()) a->OnLongPress = nullptr;
}

// Drag, begin drag and end drag use separate slots, so one acceptor can serve all three
// registrations.
void InputDragRegisterInfo::AddListener() {
    InputEventRegisterInfo::AddListener();
    if (DragAcceptor* a = m_OnDragAcceptor.Get()) a->m_OnDrag = m_OnDrag;
}

void InputDragRegisterInfo::RemoveListener() {
    InputEventRegisterInfo::RemoveListener();
    if (DragAcceptor* a = m_OnDragAcceptor.Get()) a->m_OnDrag = nullptr;
}

void InputBeginDragRegisterInfo::AddListener() {
    InputEventRegisterInfo::AddListener();
    if (DragAcceptor* a = m_OnDragAcceptor.Get()) a->m_OnBeginDrag = m_OnBeginDrag;
}

void InputBeginDragRegisterInfo::RemoveListener() {
    InputEventRegisterInfo::RemoveListener();
    if (DragAcceptor* a = m_OnDragAcceptor.Get()) a->m_OnBeginDrag = nullptr;
}

void InputEndDragRegisterInfo::AddListener() {
    InputEventRegisterInfo::AddListener();
    if (DragAcceptor* a = m_OnDragAcceptor.Get()) a->m_OnEndDrag = m_OnEndDrag;
}

void InputEndDragRegisterInfo::RemoveListener() {
    InputEventRegisterInfo::RemoveListener();
    if (DragAcceptor* a = m_OnDragAcceptor.Get()) a->m_OnEndDrag = nullptr;
}

// ---- proxy ------------------------------------------------------------------------

InputButtonClickRegisterInfo InputUIEventProxy::GetOnClickListener(
    engine::Button* button, const std::string& UIName, const std::string& ComponentName, const std::string& parm,
    const InputEventHandle<InputUIOnClickEvent>& callback) {
    InputButtonClickRegisterInfo info;
    FillInfo(info, UIName, ComponentName, parm, InputUIEventType::Click, callback);
    info.m_button = engine::Ref<engine::Button>(button);
    // The names are captured by value because the hook outlives this call, while the parameters
    // are references.
    info.m_OnClick = [UIName, ComponentName, parm] { DispatchOnClickEvent(UIName, ComponentName, parm); };
    info.AddListener();
    // Dropping the result loses the means of removing the listener, as it holds the button
    // reference and the click handle.
    return info;
}

InputlongPressRegisterInfo InputUIEventProxy::GetLongPressListener(
    LongPressAcceptor* acceptor, const std::string& UIName, const std::string& ComponentName, const std::string& parm,
    const InputEventHandle<InputUILongPressEvent>& callback) {
    InputlongPressRegisterInfo info;
    FillInfo(info, UIName, ComponentName, parm, InputUIEventType::LongPress, callback);
    info.m_LongPressAcceptor = engine::Ref<LongPressAcceptor>(acceptor);
    // The phase comes from the acceptor and is passed on to the event, while the key registered
    // above stays the LongPress one.
    info.m_OnLongPress = [UIName, ComponentName, parm](InputUIEventType type) {
        DispatchLongPressEvent(UIName, ComponentName, parm, type);
    };
    info.AddListener();
    return info;
}

// Hooks no widget: the callback runs when someone calls DispatchScrollEvent with the same three
// names.
InputEventRegisterInfo<InputUIOnScrollEvent> InputUIEventProxy::GetOnScrollListener(
    const std::string& UIName, const std::string& ComponentName, const std::string& parm,
    const InputEventHandle<InputUIOnScrollEvent>& callback) {
    InputEventRegisterInfo<InputUIOnScrollEvent> info;
    FillInfo(info, UIName, ComponentName, parm, InputUIEventType::Scroll, callback);
    info.AddListener();
    return info;
}

InputDragRegisterInfo InputUIEventProxy::GetOnDragListener(DragAcceptor* acceptor, const std::string& UIName,
                                                           const std::string& ComponentName, const std::string& parm,
                                                           const InputEventHandle<InputUIOnDragEvent>& callback) {
    InputDragRegisterInfo info;
    FillInfo(info, UIName, ComponentName, parm, InputUIEventType::Drag, callback);
    info.m_OnDragAcceptor = engine::Ref<DragAcceptor>(acceptor);
    // The pointer data is used only during the call; its position and delta are copied into the
    // event.
    info.m_OnDrag = [UIName, ComponentName, parm](engine::PointerEventData& d) {
        DispatchDragEvent(UIName, ComponentName, parm, d);
    };
    info.AddListener();
    return info;
}

InputBeginDragRegisterInfo InputUIEventProxy::GetOnBeginDragListener(
    DragAcceptor* acceptor, const std::string& UIName, const std::string& ComponentName, const std::string& parm,
    const InputEventHandle<InputUIOnBeginDragEvent>& callback) {
    InputBeginDragRegisterInfo info;
    FillInfo(info, UIName, ComponentName, parm, InputUIEventType::BeginDrag, callback);
    info.m_OnDragAcceptor = engine::Ref<DragAcceptor>(acceptor);
    info.m_OnBeginDrag = [UIName, ComponentName, parm](engine::PointerEventData& d) {
        DispatchBeginDragEvent(UIName, ComponentName, parm, d);
    };
    info.AddListener();
    return info;
}

InputEndDragRegisterInfo InputUIEventProxy::GetOnEndDragListener(
    DragAcceptor* acceptor, const std::string& UIName, const std::string& ComponentName, const std::string& parm,
    const InputEventHandle<InputUIOnEndDragEvent>& callback) {
    InputEndDragRegisterInfo info;
    FillInfo(info, UIName, ComponentName, parm, InputUIEventType::EndDrag, callback);
    info.m_OnDragAcceptor = engine::Ref<DragAcceptor>(acceptor);
    info.m_OnEndDrag = [UIName, ComponentName, parm](engine::PointerEventData& d) {
        DispatchEndDragEvent(UIName, ComponentName, parm, d);
    };
    info.AddListener();
    return info;
}

// A click carries no data beyond the names, so the fill step is empty.
void InputUIEventProxy::DispatchOnClickEvent(const std::string& UIName, const std::string& ComponentName,
                                             const std::string& parm) {
    DispatchPooled<InputUIOnClickEvent>(UIName, ComponentName, parm, [](InputUIOnClickEvent&) {});
}

// Replaces the LongPress type set by Reset with the phase given. The key does not change, so
// listeners for the component still match.
void InputUIEventProxy::DispatchLongPressEvent(const std::string& UIName, const std::string& ComponentName,
                                               const std::string& parm, InputUIEventType type) {
    DispatchPooled<InputUILongPressEvent>(UIName, ComponentName, parm,
                                          [type](InputUILongPressEvent& e) { e.m_type = type; });
}

void InputUIEventProxy::DispatchScrollEvent(const std::string& UIName, const std::string& ComponentName,
                                            const std::string& parm, engine::Vec2 position) {
    DispatchPooled<InputUIOnScrollEvent>(UIName, ComponentName, parm,
                                         [position](InputUIOnScrollEvent& e) { e.m_pos = position; });
}

void InputUIEventProxy::DispatchDragEvent(const std::string& UIName, const std::string& ComponentName,
                                          const std::string& parm, const engine::PointerEventData& data) {
    // Capturing data by reference is fine here because the fill step runs before DispatchPooled
    // returns.
    DispatchPooled<InputUIOnDragEvent>(UIName, ComponentName, parm, [&data](InputUIOnDragEvent& e) {
        e.m_dragPosition = data.position;
        e.m_delta = data.delta;
    });
}

void InputUIEventProxy::DispatchBeginDragEvent(const std::string& UIName, const std::string& ComponentName,
                                               const std::string& parm, const engine::PointerEventData& data) {
    DispatchPooled<InputUIOnBeginDragEvent>(UIName, ComponentName, parm, [&data](InputUIOnBeginDragEvent& e) {
        e.m_dragPosition = data.position;
        e.m_delta = data.delta;
    });
}

void InputUIEventProxy::DispatchEndDragEvent(const std::string& UIName, const std::string& ComponentName,
                                             const std::string& parm, const engine::PointerEventData& data) {
    DispatchPooled<InputUIOnEndDragEvent>(UIName, ComponentName, parm, [&data](InputUIOnEndDragEvent& e) {
        e.m_dragPosition = data.position;
        e.m_delta = data.delta;
    });
}

// ---- polled events ----------------------------------------------------------------

void InputOperationEventProxy::Init() {
    auto& p = Proxy();
    if (p.operationHooked) return;
    p.operationHooked = true;
    ApplicationManager::s_OnAppFrame().Add([] { Step(); });
}

// Takes ownership; null is ignored, so Step can call the entries without checking them.
void InputOperationEventProxy::LoadEventCreater(std::unique_ptr<IInputOperationEventCreater> creater) {
    if (creater) Proxy().creaters.push_back(std::move(creater));
}

// Destroys the creators, so it must not be called from inside a creator's EventTriggerLogic.
void InputOperationEventProxy::ClearEventCreaters() { Proxy().creaters.clear(); }

void InputOperationEventProxy::Step() {
    if (!IsActive()) return;
    // A reference, not a copy, so a creator loaded during the loop is also run in this same frame.
    auto& list = Proxy().creaters;
    // By index: a creator may load another one while it runs.
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->EventTriggerLogic();
}
