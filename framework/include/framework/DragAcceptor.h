#pragma once
// A widget component that hands the engine's begin-drag, drag and end-drag
// pointer data to its three callbacks, when they are set.
#include <functional>

#include "engine/EventSystem.h"
#include "engine/GameObject.h"

class DragAcceptor : public engine::Behaviour,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
public:
    using Callback = std::function<void(engine::PointerEventData&)>;

    Callback m_OnBeginDrag;
    Callback m_OnDrag;
    Callback m_OnEndDrag;

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
};
