#pragma once
// The paged horizontal view that holds the lobby's five pages, on the object
// of its scroll view. It opens on the main page, changes pages with a smooth
// scroll and, after a drag, snaps to the next page in the drag's direction or
// back to the current one for a short drag. The lobby switches the scroll
// view itself off, so the pages move only through this component. On the
// house page the story may keep a drag for its room (LobbyStory::HoldsPageDrag).
//
// Template properties: "scrollRect" (path of the ScrollRect, "" for this
// object's), "m_dragNum" (the drag threshold factor).
#include <cstdint>
#include <functional>
#include <string>

#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "engine/ScrollRect.h"

class LevelScrollView : public engine::Behaviour,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
public:
    static constexpr float kSmoothTime = 0.12f;

    std::int32_t m_nowPage = 0;
    std::int32_t m_pageCount = 0;
    std::int32_t m_dragNum = 1;
    float m_pageAreaSize = 0;
    float scrollMoveSpeed = 0;
    bool scrollNeedMove = false;
    float scrollTargetValue = 0;
    engine::Ref<engine::ScrollRect> scrollRect;
    bool stopMove = false;
    std::function<void(std::int32_t)> funChangePage;
    std::function<void()> funStopMove;
    std::int32_t iDefaultPage = -1;

    void ChangePage(std::int32_t pageNum, bool isShowAnim, bool init, bool music);
    void SetStop(bool stop);
    std::int32_t GetPageNum() const { return m_nowPage; }
    // Where a drag that ended at `position` goes from page position `current`:
    // -1, 0 or +1 pages.
    static std::int32_t SnapDirection(float position, float current, float pageArea, std::int32_t dragNum);

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    float Position() const;
    std::string scrollRectPath_;
    // The current drag belongs to the house page's room.
    bool heldByHousePage_ = false;
};
