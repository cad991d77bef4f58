/*
 * Maps the lobby's pages to normalized scroll positions from 0 to 1 and moves between them.
 * ChangePage records the new page and either jumps there or sets a target that Update eases
 * towards. Drags are forwarded to the scroll view, and the end of a drag calls ChangePage with the
 * snapped page. While stopMove is set, page changes, easing and drags are ignored.
 */
#include "lobby/LevelScrollView.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "data/DataTables.h"
#include "engine/Math.h"
#include "engine/Time.h"
#include "framework/AudioPlayManager.h"
#include "level/LevelUI.h"
#include "lobby/LevelScene.h"
#include "lobby/LobbyServices.h"

void LevelScrollView::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    scrollRectPath_ = levelui::PathProp(p, "scrollRect");
    if (auto it = p.find("m_dragNum"); it != p.end()) m_dragNum = it->get<std::int32_t>();
}

void LevelScrollView::Awake() {
    engine::GameObject* at = scrollRectPath_.empty() ? gameObject() : levelui::Resolve(gameObject(), scrollRectPath_);
    scrollRect = engine::Ref<engine::ScrollRect>(at ? at->GetComponent<engine::ScrollRect>() : nullptr);
}

void LevelScrollView::Start() {
    iDefaultPage = static_cast<std::int32_t>(LevelScene::EMPage::Main);
    m_pageCount = 5;
    // Five pages have four gaps, so a step is 0.25 and page 2 rests at 0.5. ChangePage needs this
    // value, so it is set before the first call.
    m_pageAreaSize = 1.0f / static_cast<float>(m_pageCount - 1);
    ChangePage(iDefaultPage, true, false, false);
}

float LevelScrollView::Position() const {
    return scrollRect ? scrollRect->horizontalNormalizedPosition() : scrollTargetValue;
}

void LevelScrollView::ChangePage(std::int32_t pageNum, bool isShowAnim, bool /*init*/, bool music) {
    if (stopMove) return;
    // A swipe past the first or last page therefore returns to that page.
    pageNum = std::clamp(pageNum, 0, std::max(0, m_pageCount - 1));
    // A short drag that snaps back to the same page stays silent.
    if (music && pageNum != m_nowPage)
        AudioPlayManager::PlaySFX2D(
            data::DataAudio::Instance().GetContentByKeyAndType(data::AudioKey::change_home, data::AudioType::name));
    m_nowPage = pageNum;
    const float target = m_pageAreaSize * static_cast<float>(pageNum);
    if (isShowAnim) {
        scrollNeedMove = true;
        scrollTargetValue = target;
        // SmoothDamp carries its speed from frame to frame in this field, so a new move must start
        // from zero.
        scrollMoveSpeed = 0;
    } else if (scrollRect) {
        scrollRect->SetHorizontalNormalizedPosition(target);
    }
    if (funChangePage) funChangePage(pageNum);
    if (LevelScene* lobby = LevelScene::Instance()) lobby->SelectBtn(static_cast<LevelScene::EMPage>(pageNum), false);
}

void LevelScrollView::Update() {
    if (stopMove || !scrollNeedMove || !scrollRect) return;
    const float now = scrollRect->horizontalNormalizedPosition();
    // Easing only creeps towards its target, so within 0.001 the position is set exactly and
    // funStopMove is called once.
    if (std::fabs(now - scrollTargetValue) < 0.001f) {
        scrollRect->SetHorizontalNormalizedPosition(scrollTargetValue);
        scrollNeedMove = false;
        if (funStopMove) funStopMove();
        return;
    }
    scrollRect->SetHorizontalNormalizedPosition(
        engine::SmoothDamp(now, scrollTargetValue, scrollMoveSpeed, kSmoothTime, engine::Time::deltaTime()));
}

void LevelScrollView::SetStop(bool stop) {
    if (m_nowPage == iDefaultPage) return;
    stopMove = stop;
    if (scrollRect) scrollRect->SetEnabled(false);
}

void LevelScrollView::OnBeginDrag(engine::PointerEventData& e) {
    // On the house page a drag that the room takes is the room's alone.
    heldByHousePage_ = m_nowPage == static_cast<std::int32_t>(LevelScene::EMPage::LifeBox) &&
                       LobbyServices::Story().HoldsPageDrag(e.position.x - e.pressPosition.x);
    if (stopMove || heldByHousePage_) return;
    // Ends a running page move, or Update would pull against the finger.
    scrollNeedMove = false;
    scrollTargetValue = 0;
    if (scrollRect) scrollRect->OnBeginDrag(e);
}

void LevelScrollView::OnDrag(engine::PointerEventData& e) {
    if (stopMove || heldByHousePage_) return;
    if (scrollRect) scrollRect->OnDrag(e);
}

std::int32_t LevelScrollView::SnapDirection(float position, float current, float pageArea, std::int32_t dragNum) {
    const float off = position - current;
    // With a page step of 0.25 and dragNum 1 the threshold is 0.03125: from 0.5, a drag to 0.52
    // stays and one to 0.54 goes to the next page.
    if (std::fabs(off) < pageArea * 0.125f * static_cast<float>(dragNum)) return 0;
    return off < 0 ? -1 : 1;
}

void LevelScrollView::OnEndDrag(engine::PointerEventData& e) {
    if (heldByHousePage_) {
        heldByHousePage_ = false;
        return;
    }
    if (stopMove) return;
    if (scrollRect) scrollRect->OnEndDrag(e);
    // Measured from the page's resting position, not from where the drag began, which may lie in
    // the middle of a move.
    const float current = m_pageAreaSize * static_cast<float>(m_nowPage);
    ChangePage(m_nowPage + SnapDirection(Position(), current, m_pageAreaSize, m_dragNum), true, false, true);
}
