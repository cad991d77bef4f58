// The lobby's five pages: the bottom buttons, the paged view and its drags,
// and the count of lives in flight.
#include "LobbyFixture.h"

#include "engine/Screen.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneLiveBox.h"
#include "lobby/LevelScrollView.h"

using namespace lobbytest;

namespace {

constexpr const char* kCells = "LevelSceneCanvas/BottomBar/Cells/";

// The first literal is turned into a std::string before anything is added, because two plain
// character pointers can't be joined with +. Btn(0) gives
// "LevelSceneCanvas/BottomBar/Cells/Cell0/Btn".
std::string Btn(int i) { return kCells + std::string("Cell") + std::to_string(i) + "/Btn"; }

// The house page's view of the lobby's page changes.
struct PageStory : LobbyStory {
    // Page numbers in the order they were reported, so back() is the page reported last.
    std::vector<std::int32_t> pages;
    void OnLobbyPageChanged(std::int32_t page) override { pages.push_back(page); }
};

class LobbyPagesTest : public LobbyTest {
protected:
    // The story goes in after the base has booted the lobby, so pages reported during the boot are
    // not in the list.
    void SetUp() override {
        LobbyTest::SetUp();
        story = std::make_shared<PageStory>();
        LobbyServices::SetStory(story);
    }
    void TearDown() override {
        // Taken out before the base tears the lobby down, so a page change during teardown no
        // longer reaches this test's story.
        LobbyServices::SetStory(nullptr);
        LobbyTest::TearDown();
    }
    LevelScene& Lobby() { return *LevelScene::Instance(); }
    LevelScrollView& View() { return *Lobby().scrollView.Get(); }
    float CellWidth(int i) { return Lobby().rectDownCell[i]->sizeDelta().x; }
    float BtnY(int i) { return Lobby().downBtns[i]->GetComponent<engine::RectTransform>()->anchoredPosition().y; }
    std::string Sprite(int i) {
        // An image without a sprite reads as "", so a comparison fails with a message instead of
        // dereferencing null.
        auto* image = Lobby().downBtns[i]->GetComponent<engine::Image>();
        return image->sprite() ? image->sprite()->name() : "";
    }
    bool Label(int i) { return Lobby().downBtns[i]->transform()->Find("Text")->gameObject()->activeSelf(); }
    std::shared_ptr<PageStory> story;
};

}  // namespace

TEST_F(LobbyPagesTest, TheLobbyOpensOnItsMainPage) {
    EXPECT_EQ(Lobby().selectBtnIndex, LevelScene::EMPage::Main);
    EXPECT_EQ(View().GetPageNum(), 2);
    // Five pages share the range 0 to 1, so neighbours lie 0.25 apart and page 2 sits at 2 / 4 =
    // 0.5.
    EXPECT_FLOAT_EQ(View().scrollRect->horizontalNormalizedPosition(), 0.5f);
    EXPECT_FALSE(View().scrollRect->enabled());
    EXPECT_FLOAT_EQ(CellWidth(2), 192);
    EXPECT_FLOAT_EQ(CellWidth(0), 122);
    EXPECT_FLOAT_EQ(BtnY(2), 50);
    EXPECT_TRUE(Label(2));
    EXPECT_FALSE(Label(0));
}

TEST_F(LobbyPagesTest, ABottomButtonChangesThePage) {
    // Forty frames leave time for the slide to finish; the checks on the position and on
    // scrollNeedMove below hold for a view at rest.
    ClickAndWait(Btn(0), 40);
    EXPECT_EQ(Lobby().selectBtnIndex, LevelScene::EMPage::Shop);
    EXPECT_EQ(View().GetPageNum(), 0);
    EXPECT_EQ(story->pages.back(), 0);
    EXPECT_NEAR(View().scrollRect->horizontalNormalizedPosition(), 0.0f, 0.001f);
    EXPECT_FALSE(View().scrollNeedMove);
    EXPECT_FLOAT_EQ(CellWidth(0), 192);
    EXPECT_FLOAT_EQ(CellWidth(2), 122);
    EXPECT_FLOAT_EQ(BtnY(0), 50);
    // The button that lost the selection drops from 50 to 30 while the chosen one rises to 50.
    EXPECT_FLOAT_EQ(BtnY(2), 30);
    EXPECT_EQ(Sprite(0), "UI/LevelScene/down_shop_on");
    EXPECT_EQ(Sprite(2), "UI/LevelScene/down_home");
    EXPECT_TRUE(Label(0));
    EXPECT_FALSE(Label(2));
    EXPECT_NEAR(Lobby().slider->value(), 0.0f, 1e-5f);

    ClickAndWait(Btn(4), 40);
    EXPECT_EQ(View().GetPageNum(), 4);
    // The slider gains 0.12048 for each page: page 0 is at 0, page 4 at 0.48192.
    EXPECT_NEAR(Lobby().slider->value(), 4 * 0.12048f, 1e-5f);
    EXPECT_NEAR(View().scrollRect->horizontalNormalizedPosition(), 1.0f, 0.001f);

    // The chosen button again: the cells are sized again, nothing else moves.
    Lobby().downBtns[4]->GetComponent<engine::RectTransform>()->SetAnchoredPosition({0, 10});
    // Odd values set by hand show which parts run again: the width must return from 100 to 192,
    // while the button must stay at height 10 and not go back to 50.
    Lobby().rectDownCell[4]->SetSizeDelta({100, 150});
    ClickAndWait(Btn(4), 40);
    EXPECT_FLOAT_EQ(CellWidth(4), 192);
    EXPECT_FLOAT_EQ(BtnY(4), 10);
}

TEST_F(LobbyPagesTest, TheBottomButtonsWaitForTheLobbyEntry) {
    // The entry has to finish first. Otherwise it could set initEnd again after the next line
    // clears it, and the click would go through.
    ASSERT_TRUE(rt().RunUntil([this] { return Lobby().initEnd; }, 10));
    Lobby().initEnd = false;
    ClickAndWait(Btn(0), 40);
    EXPECT_EQ(View().GetPageNum(), 2);
    EXPECT_EQ(Lobby().selectBtnIndex, LevelScene::EMPage::Main);
}

TEST_F(LobbyPagesTest, PagesAreClampedAndHeldOnlyAwayFromTheMainPage) {
    // With all three flags false the view is at its target when the call returns, so no frames are
    // run before the checks. Page 7 ends as 4 and page -2 as 0.
    View().ChangePage(7, false, false, false);
    EXPECT_EQ(View().GetPageNum(), 4);
    EXPECT_FLOAT_EQ(View().scrollRect->horizontalNormalizedPosition(), 1.0f);
    View().ChangePage(-2, false, false, false);
    EXPECT_EQ(View().GetPageNum(), 0);
    EXPECT_EQ(Lobby().selectBtnIndex, LevelScene::EMPage::Shop);

    // On the default page a hold changes nothing.
    View().ChangePage(2, false, false, false);
    View().SetStop(true);
    EXPECT_FALSE(View().stopMove);
    // Elsewhere it holds the view until released.
    View().ChangePage(1, false, false, false);
    View().SetStop(true);
    EXPECT_TRUE(View().stopMove);
    // The same click is made twice: under the hold it leaves page 1 in place, after the release it
    // goes to page 3. That shows the hold, and not the button, stopped it.
    ClickAndWait(Btn(3), 40);
    EXPECT_EQ(View().GetPageNum(), 1);
    View().SetStop(false);
    ClickAndWait(Btn(3), 40);
    EXPECT_EQ(View().GetPageNum(), 3);
}

TEST_F(LobbyPagesTest, ADragSnapsByItsThreshold) {
    // Page area 0.25, current page at 0.5.
    struct {
        const char* name;
        float at;
        int dragNum;
        int direction;
    } cases[] = {
        {"short drag left", 0.47f, 2, 0},   {"short drag right", 0.55f, 2, 0},
        {"long drag left", 0.43f, 2, -1},   {"long drag right", 0.57f, 2, 1},
        {"no threshold, a hair left", 0.499f, 0, -1}, {"no threshold, still", 0.5f, 0, 1},
    };
    // With a dragNum of 2, offsets of 0.03 and 0.05 from the page stay put, and 0.07 turns it.
    // With 0 there is no dead zone: 0.499 goes left, and a view exactly on its page counts as a
    // step right.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LevelScrollView::SnapDirection(c.at, 0.5f, 0.25f, c.dragNum), c.direction);
    }
    // In the lobby the scroll view itself is off: a drag on the pages snaps
    // back to the main page, and still reports the page it shows.
    story->pages.clear();
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    engine::Automation::Drag({w * 0.8f, h * 0.5f}, {w * 0.2f, h * 0.5f});
    rt().Step(40);
    EXPECT_EQ(View().GetPageNum(), 2);
    // The list was emptied just before the drag, so an entry here was reported during or after it.
    ASSERT_FALSE(story->pages.empty());
    EXPECT_EQ(story->pages.back(), 2);
    EXPECT_NEAR(View().scrollRect->horizontalNormalizedPosition(), 0.5f, 0.001f);
}

TEST_F(LobbyPagesTest, AStoredLifeWaitsForRoom) {
    struct {
        std::int32_t lives, flying;
        bool canAdd;
    } cases[] = {{4, 1, false}, {4, 0, true}, {5, 0, false}, {2, 2, true}};
    // Lives owned and lives in flight count together against five: 4 + 1 leaves no room, 2 + 2
    // leaves room for one.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lives << " lives, " << c.flying << " flying");
        U().SetUserLife(c.lives);
        // The count is static and AddFlyLife adds to it, so each case starts from zero; otherwise
        // the flights of the first case would count in the second.
        LevelSceneLiveBox::flyLife = 0;
        for (int i = 0; i < c.flying; ++i) LevelSceneLiveBox::AddFlyLife();
        EXPECT_EQ(LevelSceneLiveBox::GetCanAdd(), c.canAdd);
    }
    // Left at zero because a static count outlives this test's lobby.
    LevelSceneLiveBox::flyLife = 0;
}
