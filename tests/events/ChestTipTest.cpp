// The chests' tips opened from the lobby's chest buttons, the limited-time
// chest's entry window, and the champion stage's introduction, pressed as a
// player does.
#include "ChestFixture.h"

#include "events/ChampionLevelTipWindow.h"
#include "events/ChestTipWindows.h"
#include "lobby/testing/RecordingLobby.h"

using namespace chesttest;

namespace {

constexpr const char* kNormal = "UIManager/DefaultUI/Canvas/Normal/";

class ChestTipTest : public ChestTest {
protected:
    static std::string TextAt(const std::string& path) {
        return engine::GameObject::Find(kNormal + path)->GetComponent<engine::Text>()->text();
    }
    static bool Open(const char* window) { return UIManager::GetUI(window) != nullptr; }
};

}  // namespace

// A chest that is not due shows its tip: the stars missing, or the level the
// level chest opens at, in both of its texts. OK closes it; the full chest
// opens instead.
TEST_F(ChestTipTest, TheChestButtonsShowTheirTipsUntilTheChestIsDue) {
    struct Case {
        std::int32_t stars;
        const char* tip;
    };
    for (const Case c : {Case{0, "Collect 20 more stars to open the chest."},
                         Case{19, "Collect 1 more stars to open the chest."}}) {
        SetStars(c.stars);
        ClickAndWait(std::string(kMain) + "StarBox", 20);
        ASSERT_TRUE(Open("StarChestTipWindow")) << c.stars;
        EXPECT_EQ(TextAt("StarChestTipWindow/Panel/StarChestTip_tip"), c.tip);
        EXPECT_EQ(TextAt("StarChestTipWindow/Panel/StarChestTip_title"), "Star Chest");
        ClickAndWait(std::string(kNormal) + "StarChestTipWindow/Panel/OkBtn", 40);
        EXPECT_FALSE(Open("StarChestTipWindow"));
    }

    const std::string level = std::to_string(U().GetNexMagicBoxLevel());
    ClickAndWait(std::string(kMain) + "MagicBox", 20);
    ASSERT_TRUE(Open("LevelChestTipWindow"));
    // The level is named once; the tip above it says something of its own.
    EXPECT_EQ(TextAt("LevelChestTipWindow/Panel/infoText"), "Reach level " + level + " to open the level chest.");
    EXPECT_EQ(TextAt("LevelChestTipWindow/Panel/LevelChest_tip"), "Every level you win brings the chest closer!");
    ClickAndWait(std::string(kNormal) + "LevelChestTipWindow/Panel/CloseBtn", 40);
    EXPECT_FALSE(Open("LevelChestTipWindow"));

    SetStars(20);
    ClickAndWait(std::string(kMain) + "StarBox", 20);
    EXPECT_FALSE(Open("StarChestTipWindow"));
    EXPECT_TRUE(Open("TreasureChestWindow"));
}

// Its open button closes the limited-time chest's window and opens the chest
// (type 3) 0.2 s later; the chest's end moves the next one 25 levels on. A
// later opening closed without the button opens nothing.
TEST_F(ChestTipTest, TheLimitedChestWindowOpensTheChestOnlyWhenAskedEachTime) {
    SetCards({Card{8, 50}, Card{7, 1}, Card{4, 1}});
    const std::int32_t next = U().GetNextXinshibaoxiang();
    LobbyServices::Windows().Open("XianshibaoxiangWindow");
    rt().Step(20);
    ClickAndWait(std::string(kNormal) + "XianshibaoxiangWindow/Panel/OpenBtn", 6);
    EXPECT_FALSE(Open("XianshibaoxiangWindow"));
    EXPECT_FALSE(Open("TreasureChestWindow"));
    ASSERT_TRUE(rt().RunUntil([] { return Window() && Window()->session(); }, 60));
    EXPECT_EQ(Window()->chestType, 3);
    rt().Step(40);
    Deal();
    Press("clickBtn");
    Finish();
    EXPECT_EQ(U().GetNextXinshibaoxiang(), next + U().GetXinshibaoxiangNum());

    LobbyServices::Windows().Open("XianshibaoxiangWindow");
    rt().Step(20);
    ClickAndWait(std::string(kNormal) + "XianshibaoxiangWindow/Panel/CloseBtn", 60);
    EXPECT_FALSE(Open("XianshibaoxiangWindow"));
    EXPECT_FALSE(Open("TreasureChestWindow"));
}

// The introduction's pictures pop in at 0, 0.85 and 1.7 s and the continue
// control shows once the third has grown; until it is used the back key
// does nothing. Continue slides the panel away; the back key then closes the
// window, and the next opening shows the guide again.
TEST_F(ChestTipTest, TheChampionTipShowsItsGuideStepByStep) {
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        LobbyServices::Windows().Open("ChampionLevelTipWindow");
        auto* w = dynamic_cast<ChampionLevelTipWindow*>(UIManager::GetUI("ChampionLevelTipWindow"));
        ASSERT_NE(w, nullptr);
        auto shown = [](const engine::Ref<engine::GameObject>& g) { return g && g->activeInHierarchy(); };
        EXPECT_TRUE(shown(w->guideImg));
        EXPECT_FALSE(shown(w->guideImg2));
        rt().Step(48);  // 0.8 s
        EXPECT_FALSE(shown(w->guideImg2));
        rt().Step(6);
        EXPECT_TRUE(shown(w->guideImg2));
        EXPECT_FALSE(shown(w->guideImg3));
        rt().Step(51);  // 1.75 s
        EXPECT_TRUE(shown(w->guideImg3));
        EXPECT_FALSE(shown(w->continueObj));
        rt().Step(50);  // 2.58 s
        EXPECT_TRUE(shown(w->continueObj));
        EXPECT_FLOAT_EQ(w->guideImg3->transform()->localScale().x, 1);

        engine::Automation::Key("Escape");
        rt().Step(30);
        ASSERT_TRUE(Open("ChampionLevelTipWindow"));
        ClickAndWait(std::string(kNormal) + "ChampionLevelTipWindow/Panel/guideObj/continueObj", 2);
        EXPECT_TRUE(w->isHidenGuiden);
        rt().Step(70);
        EXPECT_FALSE(shown(w->guideObj));
        EXPECT_NEAR(w->guideObj->transform()->localPosition().x, -1280, 0.5f);
        engine::Automation::Key("Escape");
        rt().Step(40);
        EXPECT_FALSE(Open("ChampionLevelTipWindow"));
    }
}

namespace {

class ChestRatingTest : public ChestTipTest {
protected:
    void Prepare() override {
        ChestTipTest::Prepare();
        analytics = std::make_shared<RecordingLobbyAnalytics>();
        LobbyServices::SetAnalytics(analytics);
    }
    int Asked() const {
        int n = 0;
        for (const auto& l : analytics->lines) n += l == "EventLog rateus popup";
        return n;
    }
    std::shared_ptr<RecordingLobbyAnalytics> analytics;
};

}  // namespace

// The limited chest's coins land, then the rating guide asks, unless the
// rate-us prompt is due already or the player went to the rating from the
// guide before; the star chest never asks.
TEST_F(ChestRatingTest, TheLimitedChestAsksForARatingAfterItsCoinFlight) {
    struct Case {
        const char* what;
        int type;
        bool rateUsDue, guideOff;
        int asked;
        bool guide;
    };
    const Case cases[] = {
        {"limited chest", 3, false, false, 1, true},
        {"limited chest, rate-us prompt due", 3, true, false, 0, false},
        {"limited chest, guide turned off", 3, false, true, 1, false},
        {"star chest", 1, false, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestartGame();
        SetCards({Card{8, 50}, Card{7, 1}, Card{4, 1}});
        RecordManager::SaveRecord("Huodong", "RateUs", c.rateUsDue);
        RecordManager::SaveRecord(UserData::c_table, "RateGuidNeedShow", !c.guideOff);
        analytics->lines.clear();
        if (c.type == 3) {
            LobbyServices::Windows().Open("XianshibaoxiangWindow");
            rt().Step(20);
            ClickAndWait(std::string(kNormal) + "XianshibaoxiangWindow/Panel/OpenBtn", 6);
            ASSERT_TRUE(rt().RunUntil([] { return Window() && Window()->session(); }, 60));
            rt().Step(40);
        } else {
            SetStars(25);
            OpenChest();
        }
        Deal();
        Press("clickBtn");
        ASSERT_TRUE(rt().RunUntil([] { return !Window(); }, 300));
        // Not while the coins are still in the air.
        rt().Step(30);
        EXPECT_FALSE(Open("RateGuidWindow"));
        rt().Step(120);
        EXPECT_EQ(Asked(), c.asked);
        EXPECT_EQ(Open("RateGuidWindow"), c.guide);
    }
}
