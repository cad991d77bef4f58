// The house page's controls: the room's sideways drag and how it shares a
// gesture with the lobby's page swipe, page changes and start talks, the drag
// hint, the lobby's controls sliding away, taps on the room, the back key,
// the return behind its wipe, the hide button, the touch test, the first
// game's opening and what the lobby asks of the page.
#include "HousePageFixture.h"

#include "data/UserData.h"
#include "engine/EventSystem.h"
#include "engine/Input.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "lobby/LevelScrollView.h"
#include "story/MissionMgr.h"
#include "story/PlotData.h"
#include "story/PlotPage.h"

using namespace housetest;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr const char* kHouseButton = "LevelSceneCanvas/BottomBar/Cells/Cell1/Btn";

class HouseControls : public HousePageTest {
protected:
    LevelScene& Lobby() { return *LevelScene::Instance(); }
    std::int32_t LobbyPage() { return Lobby().scrollView->GetPageNum(); }
    DragScroll& Drag() { return *dynamic_cast<LobbyRoomDrag&>(Page().contentScroll()).drag(); }
    // A point of the room away from every tip, on the screen.
    Vec2 RoomPoint() {
        const Vec3 p = Page().PicturePoint(384, 660);
        return {p.x, p.y};
    }
    // A sideways drag over the room, then the frames of its glide.
    void DragRoom(float dx, Vec2 from = {-1, -1}) {
        if (from.x < 0) from = RoomPoint();
        engine::Automation::Drag(from, from + Vec2{dx, 0}, 10);
        rt().Step(90);
    }
    engine::RectTransform* Rect(const char* path) {
        return dynamic_cast<engine::RectTransform*>(engine::GameObject::Find(path)->transform());
    }
};

}  // namespace

TEST_F(HouseControls, ASidewaysDragMovesTheRoomUpToItsEdgeAndThePagedViewStaysUnderIt) {
    OpenHousePage();
    ASSERT_EQ(LobbyPage(), 1);
    const float pages = Lobby().scrollView->scrollRect->horizontalNormalizedPosition();
    const float max = Drag().MaxMv;
    ASSERT_GT(max, 100);
    ASSERT_NEAR(max, Page().contentScroll().MaxMv(), 0.01f);
    // To the left: the room follows the finger.
    DragRoom(-120);
    EXPECT_LT(Drag().X(), -40);
    EXPECT_TRUE(Page().bCurUIState);
    // Far to the right: the room stops at its edge, however far the drag goes.
    DragRoom(300);
    DragRoom(300);
    DragRoom(300);
    EXPECT_GT(Drag().X(), max - 20);
    EXPECT_LE(Drag().X(), max);
    // The pages never moved under the room, and the house page stays.
    EXPECT_EQ(LobbyPage(), 1);
    EXPECT_FLOAT_EQ(Lobby().scrollView->scrollRect->horizontalNormalizedPosition(), pages);
    // Leaving the page centres the room again.
    ClickAndWait("LevelSceneCanvas/BottomBar/Cells/Cell2/Btn", 60);
    EXPECT_FLOAT_EQ(Drag().X(), 0);
}

TEST_F(HouseControls, WhileDecoratingNeitherTheRoomNorThePagesMoveAndATouchOnATipDragsNothing) {
    U().SetUserTicket(10);
    OpenHousePage();
    // A drag that starts on a mission button leaves the room where it is.
    const Vec2 onTip = engine::Automation::ScreenCenterOf(Tip(2)->NormalState());
    engine::Automation::Drag(onTip, onTip + Vec2{-40, 0}, 10);
    rt().Step(30);
    EXPECT_FLOAT_EQ(Drag().X(), 0);
    // A tapped tip: the decorating state holds the room and the pages.
    ASSERT_EQ(LobbyPage(), 1);
    TapTip(1);
    ASSERT_FALSE(Page().bCurUIState);
    DragRoom(-300);
    DragRoom(400);
    EXPECT_FLOAT_EQ(Drag().X(), 0);
    EXPECT_EQ(LobbyPage(), 1);
}
