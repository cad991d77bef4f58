// The lobby's small components: a stored life's row in a lives window, the
// labels written in the chosen language, the play button's touch for the
// tutorial, and the inertial drag of the house page's view.
#include "LobbyFixture.h"

#include "engine/Resources.h"
#include "engine/Screen.h"
#include "framework/LanguageManager.h"
#include "lobby/DragScroll.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneActivity.h"
#include "lobby/LevelSceneLiveBox.h"
#include "lobby/LobbyWidgets.h"
#include "lobby/testing/RecordingLobby.h"

using namespace lobbytest;

namespace {

// A lives window as the shop layer will make it: a row with its button.
class TestLivesWindow : public UIWindowBase, public LifeBoxWindow {
public:
    // Both overrides append to this one list, so a test can tell a refused press ("ShowTip") from
    // a taken one ("GetLife Victory") and see that nothing else was asked of the window.
    std::vector<std::string> calls;
    void ShowTip() override { calls.push_back("ShowTip"); }
    void GetLife(LifeBoxItem& item) override { calls.push_back("GetLife " + item.boxLife->name); }
    void OnOpen() override {}
    void OnRefresh() override {}
};

class LobbyWidgetsTest : public LobbyTest {
protected:
    // The recorders are kept in the fixture as well as handed to the lobby, so a test reads the
    // same objects the lobby writes to.
    void Prepare() override {
        analytics = std::make_shared<RecordingLobbyAnalytics>();
        guide = std::make_shared<RecordingLobbyGuide>();
        LobbyServices::SetAnalytics(analytics);
        LobbyServices::SetGuide(guide);
    }
    std::shared_ptr<RecordingLobbyAnalytics> analytics;
    std::shared_ptr<RecordingLobbyGuide> guide;
};

}  // namespace

TEST_F(LobbyWidgetsTest, AStoredLifeRowIsLabelledByItsName) {
    // Of the six English labels just "AD Life" differs from its stored name; the others come back
    // as they are.
    struct {
        const char* name;
        const char* label;
    } cases[] = {{"AD Life", "Video Life"},     {"Victory", "Victory"},          {"Team Life", "Team Life"},
                 {"Star Chest", "Star Chest"}, {"Level Chest", "Level Chest"}, {"From Grandma", "From Grandma"}};
    for (const auto& c : cases) EXPECT_EQ(LifeBoxItem::LabelOf(c.name), c.label) << c.name;
    LanguageManager::ChangeLanguage("DE");
    EXPECT_EQ(LifeBoxItem::LabelOf("Victory"), "Sieg");
    // The language is set through a static call and does not end with this test's objects, so it
    // is put back by hand.
    LanguageManager::ChangeLanguage("EN");
}

namespace {

// The row carries its own Image and Button, and both children have raycastTarget off, so a press
// on the label or icon still reaches the row. The values of starInfo and iconImage are the names
// of those children.
const nlohmann::json kRow = R"({
  "name": "Row",
  "components": [
    {"type": "RectTransform", "sizeDelta": [400, 120]}, {"type": "Image"}, {"type": "Button"},
    {"type": "LifeBoxItem", "starInfo": "Label", "iconImage": "Icon"}
  ],
  "children": [
    {"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [300, 60]}, {"type": "Text", "raycastTarget": false}]},
    {"name": "Icon", "components": [{"type": "RectTransform", "sizeDelta": [60, 60]}, {"type": "Image", "raycastTarget": false}]}
  ]
})"_json;

}  // namespace

TEST_F(LobbyWidgetsTest, AStoredLifeIsTakenOnlyWithRoomForIt) {
    // The limit is five, with lives in flight counted: 4 + 0 leaves room, 4 + 1 does not, and
    // running unlimited lives refuse the row even at 2.
    struct {
        const char* name;
        std::int32_t lives, flying;
        float unlimited;
        bool taken;
    } cases[] = {{"three lives", 3, 0, 0, true},
                 {"four lives", 4, 0, 0, true},
                 {"five lives", 5, 0, 0, false},
                 {"four and one flying", 4, 1, 0, false},
                 {"unlimited lives (last: they outlast the case)", 2, 0, 30, false}};
    auto* windowObj = engine::GameObject::Create("LivesWindow", engine::GameObject::Find("LevelSceneCanvas")->transform());
    windowObj->AddComponent<engine::RectTransform>();
    auto* lives = windowObj->AddComponent<TestLivesWindow>();
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->root = kRow;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        U().SetUserLife(c.lives);
        if (c.unlimited > 0) U().AddInfiniteLifeTime(c.unlimited);
        // flyLife is static, so each case sets it afresh and the test puts it back to 0 at its
        // end.
        LevelSceneLiveBox::flyLife = c.flying;
        U().AddUserBoxLife("Victory");
        // The life just added stands last in the list. Refused cases leave theirs stored, so the
        // list grows from case to case and the checks compare with its size before the press
        // instead of a fixed number.
        const BoxLife stored = U().GetUserBoxLife().back();
        auto* row = engine::Instantiate(prefab, windowObj->transform(), false)->GetComponent<LifeBoxItem>();
        row->Init(stored, lives);
        rt().Step(1);
        EXPECT_EQ(row->starInfo->text(), "Victory");
        // Cleared after the row is set up, so that what follows counts this press alone.
        lives->calls.clear();
        analytics->lines.clear();
        const std::size_t before = U().GetUserBoxLife().size();
        ClickAndWait("LevelSceneCanvas/LivesWindow/Row", 2);
        if (c.taken) {
            EXPECT_EQ(lives->calls, (std::vector<std::string>{"GetLife Victory"}));
            EXPECT_EQ(U().GetUserBoxLife().size(), before - 1);
            EXPECT_EQ(analytics->lines, (std::vector<std::string>{"PropLog resuse extralife_use_lv 7 1 use Life"}));
            // A second press finds the row spent.
            EXPECT_THROW(engine::Automation::Click("LevelSceneCanvas/LivesWindow/Row"), engine::AutomationError);
        } else {
            EXPECT_EQ(lives->calls, (std::vector<std::string>{"ShowTip"}));
            EXPECT_EQ(U().GetUserBoxLife().size(), before);
        }
        // The next case creates its row at the same path, so this one has to be gone, with a frame
        // to go in, before that path is pressed again.
        engine::Destroy(row->gameObject());
        rt().Step(1);
    }
    LevelSceneLiveBox::flyLife = 0;
}

TEST_F(LobbyWidgetsTest, TheChestLabelsInTheChosenLanguage) {
    constexpr const char* kLabel = "LevelSceneCanvas/Pages/Content/MainPage/StarBox/Label";
    EXPECT_EQ(engine::GameObject::Find(kLabel)->GetComponent<engine::Text>()->text(), "Star Chest");
    LanguageManager::ChangeLanguage("FR");
    // The label is looked up again after the load, because the object found before belonged to the
    // scene that was replaced.
    rt().LoadSceneNow(ApplicationManager::LevelScene);
    rt().Step(1);
    EXPECT_EQ(engine::GameObject::Find(kLabel)->GetComponent<engine::Text>()->text(), "Coffre d'étoiles");
    LanguageManager::ChangeLanguage("EN");
}

TEST_F(LobbyWidgetsTest, APressOnPlayEndsThePlayButtonGuide) {
    constexpr const char* kPlay = "LevelSceneCanvas/Pages/Content/MainPage/PlayButton";
    ClickAndWait(kPlay);
    EXPECT_TRUE(guide->calls.empty());
    // The first press opens a window over the page; it is closed so that the second press can
    // reach the button.
    UIManager::CloseAllUI(false);
    rt().Step(2);
    guide->onPlayButton = true;
    ClickAndWait(kPlay);
    EXPECT_EQ(guide->calls, (std::vector<std::string>{"GuidClick"}));
}

namespace {

class DragScrollTest : public LobbyWidgetsTest {
protected:
    // The base set-up comes first because the view hangs under LevelSceneCanvas. The page is
    // changed to LifeBox because drags are ignored on the main page, and 40 frames let that change
    // run out before a test presses anything.
    void SetUp() override {
        LobbyWidgetsTest::SetUp();
        auto* go = engine::GameObject::Create("HouseView", engine::GameObject::Find("LevelSceneCanvas")->transform());
        go->AddComponent<engine::RectTransform>()->SetSizeDelta({400, 400});
        view = go->AddComponent<DragScroll>();
        view->setMax(500);
        view->onScrolling.Add([this] { events.push_back("scrolling"); });
        view->onScrollEnd.Add([this] { events.push_back("end"); });
        LevelScene::Instance()->ChangePage(LevelScene::EMPage::LifeBox);
        rt().Step(40);
        centre = {engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f};
    }
    // Presses, moves `steps` times by `dx` pixels a frame, then `still`
    // frames without moving, and releases.
    void Drag(float dx, int steps, int still = 0) {
        // A drag takes 1 + steps + still + 1 frames, which matters to tests that time it: Drag(20,
        // 3) is 5 frames.
        engine::Automation::Press(centre);
        rt().Step(1);
        engine::Vec2 at = centre;
        for (int i = 0; i < steps; ++i) {
            at.x += dx;
            engine::Automation::Move(at);
            rt().Step(1);
        }
        // With still at 0 the release follows the last move directly and the view keeps that
        // move's speed for its glide. One frame without movement is enough to lose it.
        rt().Step(still);
        engine::Automation::Release(at);
        rt().Step(1);
    }
    DragScroll* view = nullptr;
    std::vector<std::string> events;
    engine::Vec2 centre;
};

}  // namespace

TEST_F(DragScrollTest, ADragGlidesToRest) {
    // Five moves of 20 pixels make 100, and 0.6 of that is 60. The frame of the release adds no
    // glide yet.
    Drag(20, 5);
    EXPECT_NEAR(view->X(), 60, 0.01f);  // 0.6 of the pointer's way
    EXPECT_EQ(events, (std::vector<std::string>{"scrolling"}));
    EXPECT_GT(view->speed, 0);
    // The last move was worth 20 * 0.6 = 12 units a frame, so the glide adds about 120 and ends
    // near 180, far inside the reach of 500. 120 frames are more than it needs.
    rt().Step(120);
    EXPECT_EQ(view->speed, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"scrolling", "end"}));
    // The glide added about ten frames' worth of the last speed.
    EXPECT_NEAR(view->X(), 60 + 12 * 10, 1.0f);
}

TEST_F(DragScrollTest, ShortDragsAndTheEdge) {
    // Within two units of the centre: no scrolling report; a still release ends at once.
    Drag(1, 2, 1);
    // Two moves of 1 pixel give 2 * 0.6 = 1.2 units, below the two at which scrolling is reported.
    EXPECT_NEAR(view->X(), 1.2f, 0.01f);
    EXPECT_EQ(events, (std::vector<std::string>{"end"}));
    events.clear();
    // A glide that would pass the reach stops short of it.
    view->setMax(100);
    // From 1.2 the drag adds 90 * 0.6 = 54, and at 18 units a frame a free glide would add about
    // 180 more, to roughly 235. The reach of 100 has to cut it off.
    Drag(30, 3);
    rt().Step(60);
    EXPECT_LT(view->X(), 100);
    EXPECT_EQ(view->speed, 0);
    EXPECT_EQ(events.back(), "end");
}

TEST_F(DragScrollTest, DragsOnlyOnTheHousePageAndNotDuringASwing) {
    LevelScene::Instance()->ChangePage(LevelScene::EMPage::Main);
    rt().Step(40);
    // The same drag that moves the view by 60 on the LifeBox page moves nothing here.
    Drag(20, 5);
    EXPECT_EQ(view->X(), 0);
    EXPECT_EQ(view->currTouchId, -1);  // the ignored touch is over with its release

    LevelScene::Instance()->ChangePage(LevelScene::EMPage::LifeBox);
    rt().Step(40);
    view->setMax(100);
    view->ShowAnim();
    EXPECT_TRUE(view->onAnim);
    rt().Step(24);  // 0.4 s: out to the right
    EXPECT_NEAR(view->X(), 100, 1.0f);
    Drag(20, 3);    // 5 frames
    // The drag's 5 frames and these 43 make 48, or 0.8 s at 60 frames a second, twice the way out
    // because this leg crosses from 100 to -100.
    rt().Step(43);  // 0.8 s in all: over to the left, the drag ignored
    EXPECT_NEAR(view->X(), -100, 1.0f);
    // The way back to the centre is as long as the first leg, so 30 frames cover its 24 with some
    // to spare.
    rt().Step(30);
    EXPECT_NEAR(view->X(), 0, 0.01f);
    EXPECT_FALSE(view->onAnim);
    // Neither the swing nor the two ignored drags may report scrolling or its end.
    EXPECT_TRUE(events.empty());

    // A swing is only worth it with room for one.
    view->setMax(10);
    EXPECT_FLOAT_EQ(view->ShowAnim2(), 10);
    EXPECT_FALSE(view->onAnim);
}

TEST_F(DragScrollTest, BackToTheCentre) {
    int called = 0;
    view->ScrollToCenter(false, [&] { ++called; });
    EXPECT_EQ(called, 0);  // already there: no callback
    Drag(20, 5);
    rt().Step(120);
    const float x = view->X();
    // The way back must be long enough to be seen as a movement, so a view that hardly glided
    // stops the test here.
    ASSERT_GT(x, 100);
    view->ScrollToCenter(false, [&] { ++called; });
    EXPECT_TRUE(view->onAnim);
    // The return runs at 500 units a second: from 180 that is 21.6 frames, cut to 21, and the two
    // extra cover the lost fraction and the finishing frame.
    rt().Step(static_cast<int>(x / 500 * 60) + 2);
    EXPECT_NEAR(view->X(), 0, 0.01f);
    EXPECT_EQ(called, 1);
    Drag(20, 5);
    // With true the view jumps instead of moving. No frame runs between this call and the checks,
    // so both the position and the callback must be done when it returns, even with a glide just
    // begun.
    view->ScrollToCenter(true, [&] { ++called; });
    EXPECT_EQ(view->X(), 0);
    EXPECT_EQ(called, 2);
}
