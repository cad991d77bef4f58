// The design panel of a three-design mission: how it opens and where it
// stands, the marks of each price and unlock, picking a card (which previews
// the design on the room) and confirming it free, with gold, short of gold,
// or by a video that pays or not; and a game closed at any write of a gold
// design keeps the gold and the design together.
#include "DesignFixture.h"
#include "data/UserData.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "framework/RecordManager.h"
#include "story/PlotData.h"
#include "story/PlotSelect.h"
#include "story/PlotShow.h"

using namespace housetest;

TEST_F(DesignPanel, OpensAfterTheDropWithDesignOneStoredAndGrowsWhileItsCardsIgnoreTaps) {
    // A player who has seen the opening starts with the guides done; this one
    // has not yet seen the panel's hint.
    RecordManager::SaveRecord(UserData::c_table, PlotSelect::kGuideKey, false);
    DropOnRug();
    // The pass with design 1 is stored as the tool lands; the page waits.
    EXPECT_TRUE(PlotData::MissionIsPass(1, 3));
    EXPECT_EQ(PlotData::MissionPassStatu(1, 3), 1);
    EXPECT_FALSE(Page().StepRunning());
    EXPECT_EQ(Panel().plotId, 1);
    EXPECT_EQ(Panel().missionId, 3);
    EXPECT_EQ(Panel().strTableIndex, "A3");
    // The icons come from the row; card 0 is selected.
    EXPECT_EQ(Panel().SpriteOf(Panel().icon(1)), "Plot/Icons/Rug_b");
    EXPECT_EQ(Panel().iconIndex, 0);
    EXPECT_EQ(Panel().SpriteOf(Panel().card(0)->GetComponent<engine::Image>()), Panel().itemFrame()[1]);
    EXPECT_EQ(Panel().SpriteOf(Panel().card(1)->GetComponent<engine::Image>()), Panel().itemFrame()[0]);
    EXPECT_EQ(Panel().SpriteOf(Panel().confirmImg()), Panel().confirmFrame()[0]);
    // The panel grows from a fifth; the outer cards wait for it.
    EXPECT_TRUE(Panel().initing);
    EXPECT_LT(Panel().panel()->transform()->localScale().x, 1.0f);
    EXPECT_FALSE(Panel().card(0)->activeSelf());
    // A tap while it opens changes nothing.
    rt().Step(26);
    ASSERT_TRUE(Panel().card(1)->activeInHierarchy());
    engine::Automation::Click(CardPath(1));
    EXPECT_EQ(Panel().iconIndex, 0);
    WaitOpened();
    EXPECT_FLOAT_EQ(Panel().panel()->transform()->localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(Panel().card(0)->transform()->localPosition().x, -233);
    EXPECT_FLOAT_EQ(Panel().card(1)->transform()->localPosition().x, -45);
    EXPECT_FLOAT_EQ(Panel().card(2)->transform()->localPosition().x, 142);
    {
        // Drawn over the page: the free confirm button shows green (above its
        // word, which sits low so that a frame's own mark stays clear of it).
        const engine::Bitmap frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
        const engine::Vec2 at = engine::Automation::ScreenCenterOf(Panel().confirmImg()->gameObject()) + engine::Vec2{0, 20};
        const engine::Color32 c = frame.At(static_cast<int>(at.x), frame.height() - 1 - static_cast<int>(at.y));
        EXPECT_GT(c.g, c.r + 40);
        EXPECT_GT(c.g, c.b + 40);
    }
    rt().Step(40);
    EXPECT_NEAR(Panel().card(0)->transform()->localPosition().y, 15, 0.01f);
    EXPECT_NEAR(Panel().card(0)->transform()->localScale().x, 1.1f, 0.01f);
    // The first time ever, the hint shows and is stored; picking hides it.
    EXPECT_TRUE(RecordManager::GetBoolRecord(UserData::c_table, PlotSelect::kGuideKey, false));
    EXPECT_TRUE(Panel().mask()->activeSelf());
    ClickAndWait(CardPath(0), 1);
    EXPECT_FALSE(Panel().mask()->activeSelf());
}

TEST_F(DesignPanel, BoxYPlacesThePanelAndPicksItsArrow) {
    struct Case {
        const char* boxY;
        int height;
        bool up;
    } cases[] = {{"2", 0, true}, {"2b", 0, true}, {"1a", 1, true}, {"1b", 1, false}, {"1", 2, false}, {"", 2, false},
                 {"0", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boxY);
        int h = -1;
        bool up = false;
        PlotSelect::PlaceOf(c.boxY, h, up);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(up, c.up);
    }
    // And on the page, as the shipped panel heights place it.
    DropOnRug();
    EXPECT_FLOAT_EQ(Panel().panel()->transform()->localPosition().y, 410);
    EXPECT_FALSE(Panel().arrowUp()->activeSelf());
    EXPECT_TRUE(Panel().arrowDown()->activeSelf());
}

TEST_F(DesignPanel, MarksShowWhatEachLockedDesignAsks) {
    // Each case: the unlocked designs stored before the panel opens; the
    // gold and video marks of cards 1 and 2 (card 0 is free).
    struct Case {
        const char* what;
        std::vector<int> unlocked;
        bool gold1, video2;
    } cases[] = {
        {"nothing unlocked", {}, true, true},
        {"the gold design unlocked", {2}, false, true},
        {"the video design unlocked", {3}, true, false},
        {"both unlocked", {2, 3}, false, false},
    };
    DropOnRug();
    WaitOpened();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordManager::SaveRecord(PlotData::Table, PlotData::TypeKey(1), std::string(PlotData::DefaultText));
        PlotData::SaveMissionPass(1, 3, 1, false);
        for (int d : c.unlocked) PlotData::SaveMissionPass(1, 3, d, true);
        Panel().InitAndShow("A3", 1, 3, &Page());
        EXPECT_FALSE(Panel().adsMark(0)->activeSelf());
        EXPECT_FALSE(Panel().coinsMark(0)->activeSelf());
        EXPECT_EQ(Panel().coinsMark(1)->activeSelf(), c.gold1);
        EXPECT_FALSE(Panel().adsMark(1)->activeSelf());
        EXPECT_EQ(Panel().adsMark(2)->activeSelf(), c.video2);
        EXPECT_FALSE(Panel().coinsMark(2)->activeSelf());
        if (c.gold1) {
            EXPECT_EQ(levelui::Find<engine::Text>(Panel().coinsMark(1), "Text")->text(), "300");
        }
        WaitOpened();
    }
    // A passed mission opens on its chosen design.
    PlotData::SaveMissionPass(1, 3, 3, false);
    Panel().InitAndShow("A3", 1, 3, &Page());
    EXPECT_EQ(Panel().iconIndex, 2);
    EXPECT_EQ(PlotSelect::PriceOf("a100"), PlotSelect::Price::Free);
    EXPECT_EQ(PlotSelect::PriceOf("b"), PlotSelect::Price::Gold);
    EXPECT_EQ(PlotSelect::PriceOf("c1"), PlotSelect::Price::Video);
}

TEST_F(DesignPanel, PickingACardPreviewsItsDesignOnTheRoomAndTheConfirmButtonTellsThePrice) {
    DropOnRug();
    // The tap previewed design 1: its rug glows, the bare floor is gone.
    EXPECT_TRUE(Shown("Rug1_new"));
    EXPECT_FALSE(Shown("BareFloor"));
    EXPECT_EQ(RoomObject("Rug1_new")->GetComponent<engine::Image>()->material(), Page().materialSelectItem);
    WaitOpened();
    ClickAndWait(CardPath(1), 40);
    EXPECT_EQ(Panel().iconIndex, 1);
    EXPECT_FALSE(Shown("Rug1_new"));
    EXPECT_EQ(RoomObject("Rug1_new")->GetComponent<engine::Image>()->material(), nullptr);
    EXPECT_TRUE(Shown("Rug2"));
    EXPECT_FALSE(Shown("BareFloor"));
    EXPECT_EQ(Panel().SpriteOf(Panel().confirmImg()), Panel().confirmFrame()[1]);
    EXPECT_NEAR(Panel().card(1)->transform()->localPosition().y, 15, 0.01f);
    EXPECT_NEAR(Panel().card(0)->transform()->localPosition().y, 0, 0.01f);
    ClickAndWait(CardPath(2), 1);
    EXPECT_TRUE(Shown("Rug3"));
    EXPECT_FALSE(Shown("Rug2"));
    EXPECT_EQ(Panel().SpriteOf(Panel().confirmImg()), Panel().confirmFrame()[2]);
    // The selected card again: no new preview, the same look.
    const auto previewed = Page().vecTipItemSelect.size();
    ClickAndWait(CardPath(2), 1);
    EXPECT_EQ(Page().vecTipItemSelect.size(), previewed);
    EXPECT_TRUE(Shown("Rug3"));
    // Nothing is stored by picking.
    EXPECT_EQ(PlotData::MissionPassStatu(1, 3), 1);
}

TEST_F(DesignPanel, ConfirmPaysWhatTheCardAsks) {
    // Each case: the card, the gold before, whether a video pays; then the
    // design stored, the gold after, whether the panel stays and what the
    // shop was asked.
    struct Case {
        const char* what;
        int card;
        int gold;
        bool videoPays;
        int design;
        int goldAfter;
        bool panelStays;
        const char* shopCall;
    } cases[] = {
        {"free", 0, 500, false, 1, 500, false, nullptr},
        {"gold enough", 1, 300, false, 2, 0, false, "OndelPropLog resuse coin_use_decoration 8 300 use Gold"},
        {"gold short", 1, 299, false, 1, 299, true, "GameShopWindow"},
        {"video not paid", 2, 500, false, 1, 500, true, "ShowRewardVideo adsplot"},
        {"video paid, then confirmed", 2, 500, true, 3, 500, false, "AddEvent EM2_furniture_video_ad_click"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordManager::CleanRecord(PlotData::Table);
        for (auto [p, m] : prePasses) PlotData::SaveMissionPass(p, m, 1, false);
        RestartGame();
        U().SetUserGold(c.gold);
        DropOnRug();
        WaitOpened();
        ClickAndWait(CardPath(c.card), 1);
        shop->calls.clear();
        ClickAndWait(ConfirmPath(), 1);
        if (c.videoPays) {
            EXPECT_TRUE(ShopHas("AddEvent EM2_furniture_video_ad_imp"));
            EXPECT_TRUE(ShopHas("ShowRewardVideo adsplot"));
            // The advert side answers: the design is unlocked, not chosen.
            PlotSelect::Instance()->AfterAds();
            std::int32_t unlocked = 0;
            EXPECT_EQ(PlotData::MissionPassStatu(1, 3, unlocked), 1);
            EXPECT_NE(unlocked & 4, 0);
            EXPECT_FALSE(Panel().adsMark(2)->activeSelf());
            EXPECT_EQ(Panel().SpriteOf(Panel().confirmImg()), Panel().confirmFrame()[0]);
            EXPECT_TRUE(Panel().panel()->activeSelf());
            ClickAndWait(ConfirmPath(), 1);
            // A video that pays after the panel has closed unlocks nothing more.
            const std::string designs = PlotData::ReadTypeText(1);
            PlotSelect::Instance()->AfterAds();
            EXPECT_EQ(PlotData::ReadTypeText(1), designs);
        }
        if (c.shopCall) {
            EXPECT_TRUE(ShopHas(c.shopCall)) << c.shopCall;
        }
        EXPECT_EQ(Panel().panel()->activeSelf(), c.panelStays);
        EXPECT_EQ(U().GetUserGold(), c.goldAfter);
        if (!c.panelStays) {
            WaitStepEnd();
            EXPECT_EQ(Panel().plotId, -1);
            EXPECT_TRUE(Shown(c.design == 1 ? "Rug1_new" : c.design == 2 ? "Rug2" : "Rug3"));
        } else {
            rt().Step(120);
            EXPECT_FALSE(Page().StepRunning());
        }
        EXPECT_EQ(PlotData::MissionPassStatu(1, 3), c.design);
    }
}

// The game killed at every store write from the confirm of a gold design on:
// after the next start the gold is taken and design 2 stored, or neither.
TEST_F(DesignPanel, AKillAtAnyWriteOfAGoldDesignKeepsTheGoldAndTheDesignTogether) {
    bool covered = false;
    for (int k = 1; k <= 30 && !covered; ++k) {
        SCOPED_TRACE("killed after write " + std::to_string(k));
        RecordManager::CleanRecord(PlotData::Table);
        for (auto [p, m] : prePasses) PlotData::SaveMissionPass(p, m, 1, false);
        RestartGame();
        U().SetUserGold(1000);
        DropOnRug();
        WaitOpened();
        ClickAndWait(CardPath(1), 1);
        const int run = RunKilledAtWrite(k, [this] {
            engine::Automation::Click(ConfirmPath());
            return PlotData::MissionPassStatu(1, 3) == 2 && U().GetUserGold() == 700;
        });
        ASSERT_GE(run, 0);
        covered = run == 1;
        RestartGame();
        const bool bought = PlotData::MissionPassStatu(1, 3) == 2;
        EXPECT_EQ(U().GetUserGold(), bought ? 700 : 1000);
        EXPECT_TRUE(PlotData::MissionIsPass(1, 3));
        if (!bought) {
            EXPECT_EQ(PlotData::MissionPassStatu(1, 3), 1);
        }
    }
    EXPECT_TRUE(covered);
}

namespace {

class SceneCopy : public DesignPanel {
protected:
    void WriteStory() override {
        DesignPanel::WriteStory();
        WriteFile("Resources/UI/Test/PlotShow.json", R"({"name": "Show", "components": [
            {"type": "RectTransform", "sizeDelta": [768, 1024]}, {"type": "PlotShow", "sceneHolder": "Holder"}],
            "children": [{"name": "Holder", "components": [{"type": "RectTransform"}]}]})");
    }
};

}  // namespace

TEST_F(SceneCopy, ACopyOfTheRoomFollowsItsPiecesOnlyForTheSceneItShows) {
    OpenHousePage();
    engine::GameObject* made = engine::Instantiate("UI/Test/PlotShow", Page().transform());
    ASSERT_NE(made, nullptr);
    rt().Step(1);
    auto* show = made->GetComponent<PlotShow>();
    engine::GameObject* room = Page().objScene();
    show->changeShowScene(room, 1);
    ASSERT_NE(show->objScene(), nullptr);
    EXPECT_EQ(show->objScene()->transform()->parent(), show->sceneHolder()->transform());
    const int n = room->transform()->childCount();
    ASSERT_EQ(show->objScene()->transform()->childCount(), n);
    // The room changes: the copy follows for scene 1, not for another.
    RoomObject("Rug2")->SetActive(true);
    RoomObject("SofaOld")->SetActive(false);
    show->freshObj(2, room);
    auto copyOf = [&](const std::string& name) {
        for (int i = 0; i < n; ++i)
            if (room->transform()->GetChild(i)->gameObject()->name() == name)
                return show->objScene()->transform()->GetChild(i)->gameObject();
        return static_cast<engine::GameObject*>(nullptr);
    };
    EXPECT_FALSE(copyOf("Rug2")->activeSelf());
    show->freshObj(1, room);
    EXPECT_TRUE(copyOf("Rug2")->activeSelf());
    EXPECT_FALSE(copyOf("SofaOld")->activeSelf());
    // A new scene replaces the copy; destroying leaves none.
    const engine::Ref<engine::GameObject> first(show->objScene());
    show->changeShowScene(room, 3);
    rt().Step(1);
    EXPECT_FALSE(first);
    EXPECT_EQ(show->PlotId, 3);
    show->DestoryScene();
    EXPECT_EQ(show->objScene(), nullptr);
}
