// The hard-level ladder's window: its tiers, taking a pack (counted and
// credited at once, shown afterwards), and what a kill or a stale window
// cannot do twice.
#include "LobbyEventsFixture.h"

#include "BoardIdle.h"

#include "board/mechanics/MechanicsEntry.h"
#include "board/model/CandyGameManage.h"
#include "board/model/LevelManage.h"
#include "data/UserDataDifficult.h"
#include "events/ChallengeWindow.h"
#include "events/DifficultLevelWindow.h"
#include "framework/RecordManager.h"
#include "level/GameScene.h"
#include "level/LevelComponents.h"
#include "lobby/LevelScene.h"

using namespace eventstest;

namespace {

// These tests plant the ladder's two numbers, hard levels passed and packs taken, open the window
// afresh and read its parts back by path. A pack waits when its tier has been reached and the
// stored count has not yet passed it, so every expectation follows from that pair. SetLadder has
// to come before Open, as the checks are made on a newly opened window. Tests that pay take a
// snapshot of the purse first and compare it after the press, after the show or after a restart.
// The door tests at the end add the board and walk from the lobby into a ladder level and back.
constexpr const char* kWin = "DifficultLevelWindow/";
const std::string kPanel = std::string(kWin) + "Panel/";
const std::string kTake = kPanel + "rewardNumObj/rewardBtn";

class LadderTest : public LobbyEventsTest {
protected:
    UserDataDifficult& L() { return UserDataDifficult::Instance(); }
    // The count goes straight into the record table, with no range check on the way, so a test can
    // also plant values that no play would leave behind.
    void SetLadder(std::int32_t passed, std::int32_t taken) {
        L().SetUserLevel(passed);
        RecordManager::SaveRecord(UserDataDifficult::c_table, "RewardCount", taken);
    }
    // Returns null when the window did not open. Whatever is up is closed first and given two
    // frames to go, so the window returned was built after the records were set.
    DifficultLevelWindow* Open() {
        UIManager::CloseAllUI(false);
        rt().Step(2);
        LobbyServices::Windows().Open("DifficultLevelWindow");
        rt().Step(2);
        return UIManager::GetUI<DifficultLevelWindow>();
    }
    // The icons of the strip's items, in order.
    std::vector<std::string> Strip() {
        // Each entry is the sprite's name, a space and the number's text, with "?" for a part that
        // is absent. An inactive item is skipped, and so is the one named difficultRewardObj even
        // if it is active.
        std::vector<std::string> out;
        engine::GameObject* items = Obj(kPanel + "topTrs/stripItems");
        for (int i = 0; items && i < items->transform()->childCount(); ++i) {
            engine::GameObject* item = items->transform()->GetChild(i)->gameObject();
            if (!item->activeSelf() || item->name() == "difficultRewardObj") continue;
            auto* icon = levelui::Find<engine::Image>(item, "rewardImg");
            auto* num = levelui::Find<engine::Text>(item, "rewardNum");
            out.push_back((icon && icon->sprite() ? icon->sprite()->name() : "?") + " " + (num ? num->text() : "?"));
        }
        return out;
    }
    // The index into p is the prop's id, so slot 0 stays zero and ids 1 to 9 fit.
    struct Goods {
        std::int32_t gold, life, p[10];
    };
    Goods Now() {
        Goods g{U().GetUserGold(), U().GetUserLife(), {}};
        for (int i = 1; i <= 9; ++i) g.p[i] = U().GetUserPropByID(i);
        return g;
    }
};

}  // namespace

TEST_F(LadderTest, EachTierShowsItsProgressWaitingPacksAndStrip) {
    // The waiting packs are the tiers reached less the packs taken. With 7 passed and none taken,
    // the tiers of 3 and 7 are both reached, so two wait, while the progress already runs towards
    // 10.
    struct Case {
        std::int32_t passed, taken;
        const char* progress;  // "" for the completed ladder
        float fill;
        std::int32_t waiting;
        std::vector<std::string> strip;
    };
    // The strip belongs to the tier being worked on, not to the pack that waits: at 3 passed pack
    // 1 waits but the strip shows a2. On the completed ladder it stays at the last tier.
    const std::vector<std::string> a1{"Prop/target_icon_8a +100", "Prop/target_icon_1a +1"},
        a2{"Prop/target_icon_8a +150", "Prop/target_icon_2a +1"}, a3{"Prop/target_icon_8a +200", "Prop/target_icon_3a +1"},
        a4{"Prop/target_icon_7a +2", "Prop/target_icon_4a +2"}, a5{"Prop/target_icon_8a +500", "Prop/target_icon_9a +2"};
    // The totals sit on both sides of each tier's end (2 and 3, 6 and 7, 9 and 10, 14 and 15, 19
    // and 20), where an off-by-one would show. The bar is filled from zero and not from the
    // previous tier: 7 of 10 gives 0.7.
    const Case cases[] = {
        {0, 0, "0/3", 0.0f, 0, a1},      {2, 0, "2/3", 2.0f / 3, 0, a1},  {3, 0, "3/7", 3.0f / 7, 1, a2},
        {6, 1, "6/7", 6.0f / 7, 0, a2},  {7, 0, "7/10", 0.7f, 2, a3},     {9, 2, "9/10", 0.9f, 0, a3},
        {10, 1, "10/15", 10.0f / 15, 2, a4}, {14, 3, "14/15", 14.0f / 15, 0, a4}, {15, 3, "15/20", 0.75f, 1, a5},
        {19, 4, "19/20", 0.95f, 0, a5},  {20, 3, "", 0, 2, a5},           {20, 5, "", 0, 0, a5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.passed) + " passed, " + std::to_string(c.taken) + " taken");
        SetLadder(c.passed, c.taken);
        ASSERT_NE(Open(), nullptr);
        const bool done = c.passed == 20;
        EXPECT_EQ(Shown(kPanel + "NomalImg"), !done);
        EXPECT_EQ(Shown(kPanel + "MaxImg"), done);
        if (!done) {
            EXPECT_EQ(Text(kPanel + "NomalImg/nowLevelProgressText"), c.progress);
            EXPECT_NEAR(Img(kPanel + "NomalImg/nowLevelProgress")->fillAmount(), c.fill, 1e-5);
        }
        EXPECT_EQ(Shown(kPanel + "rewardNumObj"), c.waiting > 0);
        EXPECT_EQ(Shown(kPanel + "norewardObj"), c.waiting == 0);
        // The badge is read only while a pack waits, because its parent is hidden otherwise.
        if (c.waiting > 0) {
            EXPECT_EQ(Text(kPanel + "rewardNumObj/rewardBtn/rewardBadge/rewardNumText"), std::to_string(c.waiting));
        }
        EXPECT_EQ(Strip(), c.strip);
        // The window names the next level to play, so 2 passed reads "Level 3"; at 20 there is no
        // next one and the number stops there.
        EXPECT_EQ(Text(kPanel + "levelText"), "Level " + std::to_string(done ? 20 : c.passed + 1));
    }
}

TEST_F(LadderTest, TakingAPackCreditsItAtOnceAndTheShowPaysNothingMore) {
    SetLadder(20, 3);
    ASSERT_NE(Open(), nullptr);
    const Goods before = Now();
    // A bare click and a single frame, where Press would run fifteen: the count and the purse must
    // be right before any of the show has played.
    engine::Automation::Click(Normal(kTake));
    rt().Step(1);
    // Counted and credited before the pack has even started to open: pack 4
    // is two lives and two hammers.
    EXPECT_EQ(L().GetRewardCount(), 4);
    const Goods taken = Now();
    EXPECT_EQ(taken.p[4], before.p[4] + 2);
    EXPECT_EQ(taken.gold, before.gold);
    // A life may land in the purse or in the life box, so the two are added together, and the sum
    // is checked as a lower bound only.
    EXPECT_GE(taken.life + static_cast<std::int32_t>(U().GetUserBoxLife().size()), before.life + 2);
    EXPECT_TRUE(Shown(std::string(kWin) + "rewardMask"));
    // One pack still waits, but the dimmer covers its button while this one
    // opens, and a continue tap before the pack has shown does nothing.
    EXPECT_TRUE(Shown(kTake));
    // Shown tells only that an object is active, not that it can be reached. The throw is what
    // proves that the dimmer takes the tap.
    EXPECT_THROW(engine::Automation::Click(Normal(kTake)), std::exception);
    engine::Automation::Click(Normal(std::string(kWin) + "rewardMask"));
    rt().Step(1);
    EXPECT_EQ(L().GetRewardCount(), 4);
    EXPECT_TRUE(Shown(std::string(kWin) + "rewardMask"));
    // The pack bursts open on its effect's "boom": its two rewards show.
    Wait(0.8f);
    int shown = 0;
    engine::GameObject* mask = Obj(std::string(kWin) + "rewardMask");
    // Finding the name at position 0 is a prefix test, so a suffix after GivePropsUI2 does not
    // matter; each match adds one.
    for (int i = 0; i < mask->transform()->childCount(); ++i)
        shown += mask->transform()->GetChild(i)->gameObject()->name().rfind("GivePropsUI2", 0) == 0;
    EXPECT_EQ(shown, 2);
    Wait(1.0f);
    EXPECT_TRUE(Shown(std::string(kWin) + "rewardText"));
    Press(std::string(kWin) + "rewardMask", 40);
    EXPECT_FALSE(Shown(std::string(kWin) + "rewardMask"));
    // Compared with the purse as it stood right after the tap: had the show paid as well, there
    // would be four hammers more than at the start and not two.
    const Goods after = Now();
    EXPECT_EQ(after.p[4], taken.p[4]);
    EXPECT_EQ(after.gold, taken.gold);
    EXPECT_EQ(L().GetRewardCount(), 4);
    // The icons fly to the play button behind the lobby's veil.
    Wait(2.0f);
    EXPECT_EQ(Now().p[4], taken.p[4]);
    // The last pack: its rewards, and then nothing waits.
    Press(kTake, 1);
    // The count goes from 4 to 5, so this is the fifth pack: 500 gold and two of prop 9, again
    // credited within one frame.
    EXPECT_EQ(L().GetRewardCount(), 5);
    EXPECT_EQ(U().GetUserGold(), after.gold + 500);
    EXPECT_EQ(U().GetUserPropByID(9), after.p[9] + 2);
    Wait(2.0f);
    Press(std::string(kWin) + "rewardMask", 40);
    EXPECT_FALSE(Shown(kPanel + "rewardNumObj"));
    EXPECT_TRUE(Shown(kPanel + "norewardObj"));
    // An exact count, so that booking the same props a second time would fail here even if the
    // purse looked right.
    EXPECT_EQ(shop->Count("AliyunPropLog difficultypack none 9 2 1"), 1);
}

TEST_F(LadderTest, AStaleButtonTakesNoPackThatDoesNotWait) {
    // Three passed reaches the first tier only, so one pack waits, and a stored count of 1 leaves
    // nothing to take.
    SetLadder(3, 0);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(Shown(kTake));
    // The pack was taken elsewhere (a second window, an older copy of the
    // records) while this window still offers it.
    RecordManager::SaveRecord(UserDataDifficult::c_table, "RewardCount", 1);
    const Goods before = Now();
    // The press must check the count again instead of relying on what the window drew when it
    // opened. The default fifteen frames also give a wrongly started show time to raise its mask.
    Press(kTake);
    EXPECT_EQ(L().GetRewardCount(), 1);
    EXPECT_EQ(Now().gold, before.gold);
    EXPECT_EQ(Now().p[1], before.p[1]);
    EXPECT_FALSE(Shown(std::string(kWin) + "rewardMask"));
}

TEST_F(LadderTest, AStoredCountThatNamesNoPackReadsAsNone) {
    // Valid counts run from 0 to 5. The values are one past the end, far past it and below zero.
    for (std::int32_t stored : {6, 99, -1}) {
        SCOPED_TRACE(stored);
        SetLadder(3, stored);
        // Cleared on each round, or the message of the round before would satisfy the check.
        log_->Clear();
        ASSERT_NE(Open(), nullptr);
        EXPECT_TRUE(log_->Contains("names no pack"));
        EXPECT_EQ(Text(kPanel + "rewardNumObj/rewardBtn/rewardBadge/rewardNumText"), "1");
        // Read anew for each value, since the round before has already added its 100 gold.
        const std::int32_t gold = U().GetUserGold();
        Press(kTake, 1);
        // Read as none taken: the first pack, and the count starts again from it.
        EXPECT_EQ(L().GetRewardCount(), 1);
        EXPECT_EQ(U().GetUserGold(), gold + 100);
    }
}

TEST_F(LadderTest, AGameKilledWhileThePackOpensKeepsItOnce) {
    // Seven passed reaches two tiers and one pack is taken, so exactly one waits, and after the
    // restart none may.
    SetLadder(7, 1);
    ASSERT_NE(Open(), nullptr);
    const Goods before = Now();
    engine::Automation::Click(Normal(kTake));
    // This is 36 frames, shorter than the 0.8 seconds after which the other test finds the rewards
    // on screen, so the game ends in the middle of the show.
    Wait(0.6f);
    Restart();
    Boot();
    // Pack 2 (150 gold and a bomb) is in the purse and counted; the window
    // offers nothing more.
    EXPECT_EQ(L().GetRewardCount(), 2);
    EXPECT_EQ(U().GetUserGold(), before.gold + 150);
    EXPECT_EQ(U().GetUserPropByID(2), before.p[2] + 1);
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(Shown(kPanel + "rewardNumObj"));
    // Opening the ladder again must not make up for the show that was cut short: the gold is still
    // one pack above the start.
    EXPECT_EQ(U().GetUserGold(), before.gold + 150);
}

TEST_F(LadderTest, PlayStartsTheHardLevelOrOffersLives) {
    SetLadder(4, 1);
    U().SetUserLife(0);
    ASSERT_NE(Open(), nullptr);
    Press(kPanel + "playBtn");
    EXPECT_TRUE(shop->Called("BuyLivesWindow"));
    EXPECT_EQ(UIManager::GetUI("PlayWindow"), nullptr);
    // The hard-level flag must stay down when play is refused.
    EXPECT_FALSE(L().isDifficultLevel);
    // The same window is pressed again without being reopened, so the lives have to be looked up
    // at the press.
    U().SetUserLife(3);
    Press(kPanel + "playBtn");
    EXPECT_NE(UIManager::GetUI("PlayWindow"), nullptr);
    EXPECT_TRUE(L().isDifficultLevel);
}

TEST_F(LadderTest, TheReturnFromAHardLevelAndTheInvitationOpenTheLadder) {
    rt().Step(60);
    // Both flags are set before the scene loads, so the lobby finds them on arrival as it would
    // after a won hard level.
    U().gameWin = true;
    L().isDifficultLevel = true;
    UIManager::CloseAllUI(false);
    rt().LoadSceneNow(ApplicationManager::LevelScene);
    rt().Step(5);
    EXPECT_NE(UIManager::GetUI<DifficultLevelWindow>(), nullptr);
    EXPECT_EQ(UIManager::GetUI("LobbyStandInWindow"), nullptr);

    // The ladder opened by the return is closed first; otherwise the last check would pass without
    // the invitation doing anything.
    UIManager::CloseAllUI(false);
    rt().Step(2);
    UIManager::OpenUIWindow<ChallengeWindow>();
    rt().Step(2);
    Press("ChallengeWindow/Panel/PlayBtn", 40);
    EXPECT_EQ(UIManager::GetUI<ChallengeWindow>(), nullptr);
    EXPECT_NE(UIManager::GetUI<DifficultLevelWindow>(), nullptr);
}

// An empty list from CheckTable means no complaints. A pack is a list of id and amount pairs, so
// {8, 100} is the "+100" beside target_icon_8a in the first tier's strip. A number past the fifth
// pack yields an empty list and a log entry, not a neighbour's rewards.
TEST_F(LadderTest, TheShippedPacksPassTheirCheck) {
    EXPECT_EQ(DifficultLevelWindow::CheckTable(), std::vector<std::string>{});
    EXPECT_EQ(DifficultLevelWindow::Pack(1), (std::vector<RewardObj>{{8, 100}, {1, 1}}));
    log_->Clear();
    EXPECT_TRUE(DifficultLevelWindow::Pack(6).empty());
    EXPECT_TRUE(log_->Contains("no pack ->A6<-"));
}

// ---- the ladder's door in the lobby -------------------------------------------------

namespace {

// The lobby with the level's windows and board, so that a ladder level can be
// played from the ladder's window.
class LadderDoorTest : public LadderTest {
protected:
    // The mechanics and the level's windows are registered here, ahead of the test body, because
    // pressing play leads into windows and a board that the lobby alone does not bring.
    void SetUp() override {
        LadderTest::SetUp();
        board::RegisterMechanics();
        level::RegisterLevelWindows();
    }
    // The path starts from the window's own object, so it holds whichever layer the window sits
    // on. A failed ASSERT leaves only this helper, not the test that called it.
    void PressIn(const char* window, const std::string& path, int frames = 30) {
        UIWindowBase* w = UIManager::GetUI(window);
        ASSERT_NE(w, nullptr) << window << " is not open";
        engine::Automation::Click(w->gameObject()->Path() + "/" + path);
        rt().Step(frames);
    }
};

// A full scene path: the door belongs to the lobby's own canvas, so Normal must not be put in
// front of it.
constexpr const char* kDoor = "LevelSceneCanvas/Pages/Content/MainPage/LeftUI/DifficultLevel";

}  // namespace

TEST_F(LadderDoorTest, TheLobbysDoorOpensTheLadderWhoseNextLevelStartsAndComesBackToIt) {
    SetLadder(2, 0);
    U().SetUserLife(5);
    // The lobby must have finished starting before its windows are closed, or one opened late
    // could lie over the door.
    ASSERT_TRUE(rt().RunUntil([] { return LevelScene::Instance() && LevelScene::Instance()->initEnd; }, 600));
    UIManager::CloseAllUI(false);
    rt().Step(2);
    ClickAndWait(kDoor, 20);
    ASSERT_NE(UIManager::GetUI<DifficultLevelWindow>(), nullptr) << "the door opens the ladder";
    EXPECT_EQ(Text(kPanel + "NomalImg/nowLevelProgressText"), "2/3");

    Press(kPanel + "playBtn", 30);
    ASSERT_NE(UIManager::GetUI("PlayWindow"), nullptr);
    EXPECT_TRUE(L().isDifficultLevel);
    // The first ladder level tells what a hard level is, once.
    EXPECT_TRUE(Shown("PlayWindow/guidMask"));
    // The guide is dismissed before play is pressed, as its mask is up over the window.
    PressIn("PlayWindow", "guidMask/Panel/Continue");
    PressIn("PlayWindow", "imageBG/playBtnObj");
    // Ready means that the scene is active, the level and the board are initialised, the board is
    // at rest and no window is up. The pointers are tested before their fields, since early frames
    // may have neither object. The limit is 1800 frames, thirty seconds at 60 a second.
    const bool playing = rt().RunUntil(
        [] {
            auto* g = GameScene::Instance();
            auto* b = CandyGameManage::InstanceManage();
            return engine::Runtime::Get().activeScene() == "GameScene" && g && g->isInit && b && b->isInitGame &&
                   testsupport::BoardIdle() && !UIManager::IsHasUIShowing();
        },
        60 * 30);
    ASSERT_TRUE(playing) << "the ladder's level never opened for play";
    EXPECT_TRUE(L().isDifficultLevel);
    // The level played is the one after those passed: 2 passed selects 3.
    EXPECT_EQ(L().GetUserSelectLevel(), 3);

    // The level's "<" leaves it at once; the lobby opens the ladder again.
    engine::Automation::Click(GameScene::Instance()->gameObject()->Path() + "/UI/Back");
    // Both halves are needed: the scene becomes active before its start has necessarily opened the
    // window.
    ASSERT_TRUE(rt().RunUntil(
        [] { return engine::Runtime::Get().activeScene() == "LevelScene" && UIManager::GetUI<DifficultLevelWindow>(); },
        60 * 30))
        << "back in the lobby, the ladder's window is open again";
    // The flag must be down again once the lobby is back, while the passed count below stays as it
    // was.
    EXPECT_FALSE(L().isDifficultLevel);
    EXPECT_EQ(L().GetUserLevel(), 2) << "a level left undecided passes nothing";
}
