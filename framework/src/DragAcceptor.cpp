/*
 * Forwards begin, move and end drag events to optional callbacks; an unset callback ignores the
 * event.
 */
#include "framework/DragAcceptor.h"

void DragAcceptor::OnBeginDrag(engine::PointerEventData& e) {
    if (m_OnBeginDrag) m_OnBeginDrag(e);
}

void DragAcceptor::OnDrag(engine::PointerEventData& e) {
    if (m_OnDrag) m_OnDrag(e);
}

void DragAcceptor::OnEndDrag(engine::PointerEventData& e) {
    if (m_OnEndDrag) m_OnEndDrag(e);
}
