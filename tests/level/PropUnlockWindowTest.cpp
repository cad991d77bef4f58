// The booster unlock windows: what each passed level announces and credits,
// the claim, and the introduction's darkening over the play window.
#include "LevelFixture.h"
#include "engine/Input.h"
#include "framework/LanguageManager.h"
#include "level/PlayWindow.h"
#include "level/PropUnlockWindow.h"

using namespace leveltest;

namespace {

// These tests show that the opening does the crediting. The claim button adds nothing to the
// stock, so how often the window opens decides how much the player gets.
class PropUnlockWindowTest : public LevelTest {
protected:
    // Looks the window up among the open ones, so a closed window counts as gone even if its
    // object still exists.
    bool IsOpen() const { return UIManager::GetUI("PropUnlockWindow") != nullptr; }
};

}  // namespace

TEST_F(PropUnlockWindowTest, EachUnlockLevelAnnouncesAndCreditsItsBooster) {
    struct Case {
        int passed, booster;
        const char* icon;
        const char* name;
        const char* event;
    };
    // Booster ids and text keys part ways in the last row: booster 9 has icon 9 but the name text
    // 7. The ids differ from row to row, so each stock starts at none and must be exactly 3 after
    // its opening.
    const Case cases[] = {
        {7, 4, "Prop/target_icon_4c", "PropUnlock_info_name_text_4", "New_38_Finish"},
        {12, 5, "Prop/target_icon_5c", "PropUnlock_info_name_text_5", "New_65_Finish"},
        {17, 6, "Prop/target_icon_6c", "PropUnlock_info_name_text_6", "New_84_Finish"},
        {23, 9, "Prop/target_icon_9c", "PropUnlock_info_name_text_7", "New_84_Finish"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passed);
        U().SetUserLevel(c.passed);
        shop->calls.clear();
        auto* w = Open<PropUnlockWindow>();
        ASSERT_NE(w, nullptr);
        // Checked before any press: the three boosters are already in the user data while the
        // window is still showing them.
        EXPECT_EQ(U().GetUserPropByID(c.booster), 3);
        EXPECT_EQ(w->rewardlist, (std::vector<RewardObj>{{c.booster, 3}}));
        EXPECT_EQ(w->propIcon->sprite()->name(), c.icon);
        EXPECT_EQ(w->PropUnlock_info_name_text->text(), LanguageManager::GetTextByKey(c.name));
        // The title names the level that comes next, so 7 passed levels read "New booster at level
        // 8!".
        EXPECT_EQ(w->PropUnlock_title->text(), "New booster at level " + std::to_string(c.passed + 1) + "!");
        // The comparison covers order and number as well: the funnel event first, then one credit
        // entry, and nothing else.
        EXPECT_EQ(shop->calls, (std::vector<std::string>{
                                   std::string("AddEvent ") + c.event,
                                   "OndelPropLog resget prop_get_lvbox " + std::to_string(c.booster) + " 3 add Prop"}));
        // The claim flies them (no second credit) and the window goes.
        engine::Automation::Click(w->gameObject()->Path() + "/Panel/Claim");
        rt().Step(2);
        EXPECT_TRUE(shop->Called("PropUnLockReward " + std::to_string(c.booster) + "x3"));
        EXPECT_FALSE(IsOpen());
        // The claim passed the reward on for display, "4x3" in the first row, and the stock has
        // not grown to 6.
        EXPECT_EQ(U().GetUserPropByID(c.booster), 3);
    }
}

TEST_F(PropUnlockWindowTest, EveryOpeningCreditsAgainAndOtherLevelsCreditNothing) {
    U().SetUserLevel(7);
    Open<PropUnlockWindow>()->OnClickClose();  // closed without the claim: still credited
    rt().Step(2);
    Open<PropUnlockWindow>();
    // Two openings at the same level, three boosters each. Nothing records that the level was
    // already announced, so whoever opens this window has to make sure it happens once.
    EXPECT_EQ(U().GetUserPropByID(4), 6);
    UIManager::CloseAllUI(false);
    rt().Step(1);

    U().SetUserLevel(8);
    auto* w = Open<PropUnlockWindow>();
    // Eight passed levels unlock nothing. The list must be empty although the openings before this
    // one had filled it.
    EXPECT_TRUE(w->rewardlist.empty());
    // Booster 4 keeps the 6 from the first half of the test, and the others were never credited.
    for (int id : {4, 5, 6, 9}) EXPECT_EQ(U().GetUserPropByID(id), id == 4 ? 6 : 0);
}

TEST_F(PropUnlockWindowTest, TheIntroductionsDarkeningFitsThePlayWindowsPanel) {
    // The order matters, as the day's video count can only be raised: 0 is the case with the video
    // offer, 5 the one without.
    for (int watched : {0, 5}) {
        SCOPED_TRACE(watched);
        while (U().GetPlayADNum() < watched) U().AddPlayADNum();
        // Opened first because the introduction lies over it. The offer that shifts the play
        // window's panel shifts the darkening too, and without an offer both are at 0.
        Open<PlayWindow>();
        auto* w = Open<PropUnlock2Window>();
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->maskBG->transform()->localPosition().y, watched < 5 ? 118.0f : 0.0f);
        EXPECT_EQ(w->PropUnlock2_info->text(), LanguageManager::GetTextByKey("PropUnlock2_info"));
        EXPECT_EQ(w->PropUnlock2_btn->text(), LanguageManager::GetTextByKey("PropUnlock2_btn"));
        // It opens and closes without motion, over the play window.
        engine::Automation::Click(w->gameObject()->Path() + "/maskBG/Bottom/Panel/Close");
        rt().Step(2);
        EXPECT_EQ(UIManager::GetUI("PropUnlock2Window"), nullptr);
        // Closing the introduction must take away that window alone, leaving the player at the
        // play window.
        EXPECT_NE(UIManager::GetUI("PlayWindow"), nullptr);
        UIManager::CloseAllUI(false);
        rt().Step(1);
    }
}
