#pragma once
// Turns widget input into keyed events (see InputManager.h). A registration
// remembers the key, the handler and the widget hook it made, so a window can
// undo everything it registered when it closes (RemoveListener).
#include <functional>
#include <memory>
#include <string>

#include "engine/Delegate.h"
#include "engine/Object.h"
#include "engine/Selectable.h"
#include "framework/DragAcceptor.h"
#include "framework/InputManager.h"
#include "framework/LongPressAcceptor.h"

namespace engine {
class PointerEventData;
}

// A handler registered under a key with the dispatcher of T.
template <class T>
class InputEventRegisterInfo {
public:
    virtual ~InputEventRegisterInfo() = default;

    std::string eventKey;
    InputEventHandle<T> callBack;

    virtual void AddListener() { InputManager::AddListener<T>(eventKey, callBack); }
    virtual void RemoveListener() { InputManager::RemoveListener<T>(eventKey, callBack); }
};

// ... and the button's click action that dispatches the click event.
class InputButtonClickRegisterInfo : public InputEventRegisterInfo<InputUIOnClickEvent> {
public:
    engine::Ref<engine::Button> m_button;
    std::function<void()> m_OnClick;

    void AddListener() override;
    void RemoveListener() override;

private:
    engine::Delegate<>::Handle m_clickHandle = 0;
};

// ... and the acceptor's callback that dispatches the long-press events.
class InputlongPressRegisterInfo : public InputEventRegisterInfo<InputUILongPressEvent> {
public:
    engine::Ref<LongPressAcceptor> m_LongPressAcceptor;
    LongPressAcceptor::Callback m_OnLongPress;

    void AddListener() override;
    void RemoveListener() override;
};

// ... and the acceptor's drag callback.
class InputDragRegisterInfo : public InputEventRegisterInfo<InputUIOnDragEvent> {
public:
    engine::Ref<DragAcceptor> m_OnDragAcceptor;
    DragAcceptor::Callback m_OnDrag;

    void AddListener() override;
    void RemoveListener() override;
};

class InputBeginDragRegisterInfo : public InputEventRegisterInfo<InputUIOnBeginDragEvent> {
public:
    engine::Ref<DragAcceptor> m_OnDragAcceptor;
    DragAcceptor::Callback m_OnBeginDrag;

    void AddListener() override;
    void RemoveListener() override;
};

class InputEndDragRegisterInfo : public InputEventRegisterInfo<InputUIOnEndDragEvent> {
public:
    engine::Ref<DragAcceptor> m_OnDragAcceptor;
    DragAcceptor::Callback m_OnEndDrag;

    void AddListener() override;
    void RemoveListener() override;
};

// The shared switch of the proxies: while off, widget input is turned into
// events but none is dispatched.
class IInputProxyBase {
public:
    static bool IsActive();
    static void SetActive(bool on);
};

class InputUIEventProxy : public IInputProxyBase {
public:
    // Each builds the registration, registers it (AddListener) and returns it;
    // the caller keeps it to undo with RemoveListener. A null widget registers
    // the handler only.
    static InputButtonClickRegisterInfo GetOnClickListener(engine::Button* button, const std::string& UIName,
                                                           const std::string& ComponentName, const std::string& parm,
                                                           const InputEventHandle<InputUIOnClickEvent>& callback);
    static InputlongPressRegisterInfo GetLongPressListener(LongPressAcceptor* acceptor, const std::string& UIName,
                                                           const std::string& ComponentName, const std::string& parm,
                                                           const InputEventHandle<InputUILongPressEvent>& callback);
    // Scrolls have no widget hook: the owner calls DispatchScrollEvent.
    static InputEventRegisterInfo<InputUIOnScrollEvent> GetOnScrollListener(
        const std::string& UIName, const std::string& ComponentName, const std::string& parm,
        const InputEventHandle<InputUIOnScrollEvent>& callback);
    static InputDragRegisterInfo GetOnDragListener(DragAcceptor* acceptor, const std::string& UIName,
                                                   const std::string& ComponentName, const std::string& parm,
                                                   const InputEventHandle<InputUIOnDragEvent>& callback);
    static InputBeginDragRegisterInfo GetOnBeginDragListener(DragAcceptor* acceptor, const std::string& UIName,
                                                             const std::string& ComponentName, const std::string& parm,
                                                             const InputEventHandle<InputUIOnBeginDragEvent>& callback);
    static InputEndDragRegisterInfo GetOnEndDragListener(DragAcceptor* acceptor, const std::string& UIName,
                                                         const std::string& ComponentName, const std::string& parm,
                                                         const InputEventHandle<InputUIOnEndDragEvent>& callback);

    // Take a pooled event, fill it and (while active) dispatch it.
    static void DispatchOnClickEvent(const std::string& UIName, const std::string& ComponentName,
                                     const std::string& parm);
    static void DispatchLongPressEvent(const std::string& UIName, const std::string& ComponentName,
                                       const std::string& parm, InputUIEventType type);
    static void DispatchScrollEvent(const std::string& UIName, const std::string& ComponentName,
                                    const std::string& parm, engine::Vec2 position);
    static void DispatchDragEvent(const std::string& UIName, const std::string& ComponentName,
                                  const std::string& parm, const engine::PointerEventData& data);
    static void DispatchBeginDragEvent(const std::string& UIName, const std::string& ComponentName,
                                       const std::string& parm, const engine::PointerEventData& data);
    static void DispatchEndDragEvent(const std::string& UIName, const std::string& ComponentName,
                                     const std::string& parm, const engine::PointerEventData& data);
};

// A creator of polled input events (none exists in the game yet): asked once
// per frame, it dispatches what it found itself.
class IInputOperationEventCreater {
public:
    virtual ~IInputOperationEventCreater() = default;
    virtual void EventTriggerLogic() = 0;
};

class InputOperationEventProxy : public IInputProxyBase {
public:
    // Hooks the per-frame step on ApplicationManager::s_OnAppFrame (once).
    static void Init();
    static void LoadEventCreater(std::unique_ptr<IInputOperationEventCreater> creater);
    static void ClearEventCreaters();
    // What the per-frame hook runs: every creator, while active.
    static void Step();
};
