// The lobby after a won level: the reward flights, the after-win sequence on
// the simulated clock, what it pays (once, also across a kill), the play
// button's skins and the one popup that opens by itself.
#include "LobbyFixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "data/UserDataDifficult.h"
#include "engine/Clock.h"
#include "framework/RecordManager.h"
#include "board/model/LevelManage.h"
#include "level/GameScene.h"
#include "level/PropUnlockWindow.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneEvent.h"
#include "lobby/LevelSceneFX.h"
#include "lobby/LobbyHooks.h"
#include "lobby/LobbyWindows.h"

using namespace lobbytest;
using Popup = LevelSceneEvent::Popup;

namespace {

// Brings the player back to the lobby after a win and counts frames until the entry unlocks it,
// comparing what is paid, shown and opened. ReturnWon leaves the records of a won level and
// reloads the scene, and RunEntry then steps until initEnd. The first lobby entry must be finished
// before a test prepares its own return, so most tests begin with RunEntry. Credits are saved
// apart from the flights that show them, and the tests look at both. Restart and Boot cut a
// sequence short to show that the rest is paid once.
constexpr int kFps = 60;
// Rounding keeps a product such as 0.05 * 60, which a float may hold slightly below 3, from losing
// a frame.
int Frames(float seconds) { return static_cast<int>(std::lround(seconds * kFps)); }

// A lobby tutorial that takes the return: nothing else opens.
struct TutorialTakesTheReturn : LobbyHooks {
    // Returning true claims this return to the lobby, so no popup may follow.
    bool LifeAddGuid() override { return true; }
};

// A test's name as one folder name: a parameterised test's has a "/".
std::string Flat(std::string name) {
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// Adds to the lobby fixture a larger level count, the return from a won level, and readers for
// what the player would see: flying objects, counters, the play button's animation and the mask.
class AfterWinTest : public LobbyTest {
protected:
    // The shipped assets with a hundred levels, so that what starts past the
    // shipped levels (the piggy bank above 34, the win streak from 50) can
    // be reached: every entry is a link to the shipped one but the level
    // count.
    void SetUp() override {
        namespace fs = std::filesystem;
        // The process id and the test name keep tests that run at the same time out of each
        // other's folder.
        assets_ = fs::path(::testing::TempDir()) /
                  ("afterwin-assets-" + std::to_string(::getpid()) + "-" +
                   Flat(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A folder left by a run that broke off would make the links below fail because they exist
        // already.
        fs::remove_all(assets_);
        // StreamingAssets is made as a real folder and its entries are linked one by one. If the
        // folder itself were a link, writing the level count would change the shipped file.
        fs::create_directories(assets_ / "StreamingAssets");
        for (const auto& entry : fs::directory_iterator(assetsDir_))
            if (entry.path().filename() != "StreamingAssets") fs::create_directory_symlink(entry.path(), assets_ / entry.path().filename());
        for (const auto& entry : fs::directory_iterator(assetsDir_ / "StreamingAssets"))
            if (entry.path().filename() != "maxLevel.txt")
                fs::create_symlink(entry.path(), assets_ / "StreamingAssets" / entry.path().filename());
        std::ofstream(assets_ / "StreamingAssets" / "maxLevel.txt") << "100\n";
        // The path must be changed before the base SetUp, which starts the lobby from it.
        assetsDir_ = assets_;
        LobbyTest::SetUp();
    }
    void TearDown() override {
        LobbyTest::TearDown();
        // The folder is deleted after the lobby is down. remove_all deletes the links and does not
        // follow them, so the shipped assets stay.
        std::filesystem::remove_all(assets_);
    }
    std::filesystem::path assets_;

    // The three accessors look the instance up at each call, so they stay right after a scene
    // change. They need a loaded lobby, as a null instance would be dereferenced.
    LevelScene& Lobby() { return *LevelScene::Instance(); }
    LevelSceneEvent& Events() { return *LevelSceneEvent::Instance(); }
    LevelSceneFX& FX() { return *LevelSceneFX::Instance(); }
    static bool EntryDone() { return LevelScene::Instance() && LevelScene::Instance()->initEnd; }

    // The lobby again, as a scene change brings it, with what is open closed.
    void Reopen() {
        UIManager::CloseAllUI(false);
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(1);
        // A failed ASSERT leaves only this helper. The calling test runs on.
        ASSERT_NE(LevelScene::Instance(), nullptr);
    }
    // What a won normal level leaves for the lobby (the win window's booking,
    // the bonus phase's ticket), then the lobby.
    void ReturnWon(std::int32_t passed, std::int32_t stars, bool ticket = true) {
        U().SetUserLevel(passed);
        U().gameWin = true;
        U().nowStar = stars;
        // The index -1 says that no daily task is open, so the win marks none.
        U().AddPendingWin(stars, U().GetDailyTaskOpen() ? U().GetDailyTaskIndex() : -1);
        if (ticket) {
            // The ticket is credited here already. flyTicket only tells the lobby how many it
            // still has to show arriving.
            U().AddUserTicket(1);
            ++U().flyTicket;
        }
        Reopen();
    }
    // Frames until the entry has unlocked the lobby (-1: it never did).
    int RunEntry(int max = kFps * 30) {
        for (int n = 0; n < max; ++n) {
            // The check comes before the step, so a lobby that is already unlocked gives 0. The
            // frame that Reopen ran is not counted.
            if (EntryDone()) return n;
            rt().Step(1);
        }
        return EntryDone() ? max : -1;
    }
    // The flying objects of a kind under the effect layer.
    int Flying(const std::string& name) {
        int n = 0;
        engine::Transform* layer = FX().fxParent->transform();
        // Searching from position 0 makes this a prefix test, so copies with something added to
        // their name are counted too.
        for (int i = 0; i < layer->childCount(); ++i)
            if (layer->GetChild(i)->gameObject()->name().rfind(name, 0) == 0) ++n;
        return n;
    }
    // A missing label reads "?", which sets it apart from an empty one in a failure.
    std::string Shown(engine::Text* t) { return t ? t->text() : std::string("?"); }
    std::string StarText() { return Shown(Events().starText.Get()); }
    std::string PlayAnimation() {
        auto* sk = Events().playBtnAnimation.Get();
        // Track 0 may have no current entry, and that case reads as an empty name.
        auto entry = sk ? sk->state().GetCurrent(0) : nullptr;
        return entry ? entry->animationName() : "";
    }
    bool MaskOpen() { return UIManager::GetUI("UIMaskWindow") != nullptr; }
    bool Sent(const std::string& event) {
        return std::find(shop->calls.begin(), shop->calls.end(), "AddEvent " + event) != shop->calls.end();
    }
};

}  // namespace

// ---- flights --------------------------------------------------------------------------------------

TEST_F(AfterWinTest, CoinFlightsShareTheGoldAndTheCounterEndsAtTheTotal) {
    ASSERT_GE(RunEntry(), 0);
    struct Case {
        std::int32_t gold, count, share, last;
    };
    // The last coin carries the remainder. For 999 gold, 14 coins of 66 make 924 and the fifteenth
    // brings 75. For 3 gold the share of five coins is 0, so the last coin brings all 3.
    const Case cases[] = {{1, 1, 1, 1}, {3, 5, 0, 3}, {999, 15, 66, 75}, {2000, 5, 400, 400}, {10000, 20, 500, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gold);
        EXPECT_EQ(LevelSceneFX::CoinsFor(c.gold), (LevelSceneFX::CoinShares{c.count, c.share, c.last}));
        U().SetUserGold(1000);
        FX().AddGold(c.gold, true, false);
        // The caller's part of the contract: the counter counts up to the total.
        levelui::SetText(Lobby().Top_GoldText.Get(), "1000");
        EXPECT_TRUE(MaskOpen());
        // The short wait comes before the first reading, so the counter is sampled from when it
        // shows 1000.
        rt().Step(Frames(0.05f));
        std::int64_t last = 1000;
        bool rising = true;
        for (int f = 0; f < Frames(6); ++f) {
            rt().Step(1);
            const std::int64_t now = std::stoll(Lobby().Top_GoldText->text());
            // Each frame is compared with the one before, since a counter that jumped back for a
            // moment would still end at the right total.
            rising = rising && now >= last;
            last = now;
        }
        EXPECT_TRUE(rising) << "the counter only counts up";
        EXPECT_EQ(Lobby().Top_GoldText->text(), std::to_string(1000 + c.gold));
        EXPECT_EQ(Flying("fx_coin_rotation"), 0);
        EXPECT_FALSE(MaskOpen());
    }
    // Quiet credits keep the cap too.
    U().SetUserGold(99990);
    FX().AddGold(50, false, false);
    // 99990 + 50 would be 100040, so the credit has to stop at the cap. The second try shows the
    // same for a credit with coins in flight.
    EXPECT_EQ(U().GetUserGold(), UserData::c_maxGold);
    U().SetUserGold(99990);
    FX().AddGold(50, true, false);
    EXPECT_EQ(U().GetUserGold(), UserData::c_maxGold);
}

TEST_F(AfterWinTest, BoosterIconsFlyAtMostFourToThePlayButton) {
    ASSERT_GE(RunEntry(), 0);
    const std::vector<RewardObj> six = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}};
    struct Case {
        std::size_t lines;
        int icons;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{6, 4}}) {
        SCOPED_TRACE(c.lines);
        const std::int32_t gold = U().GetUserGold();
        // The first lines of the list are handed over. Six lines still give four icons, and an
        // empty list gives none but opens the mask all the same.
        FX().GiveProps({six.begin(), six.begin() + static_cast<long>(c.lines)}, 1, nullptr, nullptr);
        EXPECT_TRUE(MaskOpen());
        // At 0.6 s the icons are in the air and can be counted. One second later the time is 1.6
        // s, just past the mask's end.
        rt().Step(Frames(0.6f));
        EXPECT_EQ(Flying("GiveProps"), c.icons);
        rt().Step(Frames(1.0f));
        EXPECT_FALSE(MaskOpen()) << "the mask goes 1.5 s after the call";
        // Landing on the default target makes the play button take them.
        bool taken = false;
        for (int f = 0; f < Frames(2.0f); ++f) {
            rt().Step(1);
            // The arrival animation may be over by the end of the wait, so it is looked for in
            // each frame.
            taken = taken || PlayAnimation() == "daoju_0";
        }
        EXPECT_EQ(Flying("GiveProps"), 0);
        EXPECT_EQ(taken, c.icons > 0);
        EXPECT_EQ(U().GetUserGold(), gold) << "icons credit nothing";
        Events().WinningStreak(0, false);
    }
}

TEST_F(AfterWinTest, StarFlightsLandOneByOneIntoTheStarChest) {
    ASSERT_GE(RunEntry(), 0);
    struct Case {
        std::int32_t asked, flown;
    };
    // The flight shows one to three stars. A number outside that range, here 0 and 4, is flown as
    // three.
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{0, 3}, Case{4, 3}}) {
        SCOPED_TRACE(c.asked);
        // The stars were credited before they fly.
        RecordManager::SaveRecord(UserData::c_table, "StarBox", c.flown);
        FX().ShowStar(FX().playBtn.Get(), FX().starBox.Get(), c.asked);
        // The saved total already includes the stars, so the label starts lower by the number in
        // flight: 3 saved less 3 flying shows 0.
        EXPECT_EQ(StarText(), "0/20");
        // Each star keeps the index of its first sighting. Its Ref goes empty when the star is
        // destroyed, and that moment is taken as its landing.
        std::vector<engine::Ref<engine::GameObject>> stars;
        std::vector<std::size_t> order;
        std::vector<std::string> shown;
        for (int f = 0; f < Frames(3); ++f) {
            rt().Step(1);
            engine::Transform* layer = FX().fxParent->transform();
            for (int i = 0; i < layer->childCount(); ++i) {
                engine::GameObject* go = layer->GetChild(i)->gameObject();
                if (go->name().rfind("LevelStar", 0) != 0) continue;
                // A star stays under the layer for many frames and must be entered once only, or
                // the count and the indexes would be wrong.
                if (std::none_of(stars.begin(), stars.end(), [go](const auto& r) { return r.Get() == go; }))
                    stars.emplace_back(go);
            }
            for (std::size_t i = 0; i < stars.size(); ++i)
                if (!stars[i] && std::find(order.begin(), order.end(), i) == order.end()) {
                    order.push_back(i);
                    // The label is read in the same frame as the landing. Two stars landing in one
                    // frame would record the same text and fail the comparison.
                    shown.push_back(StarText());
                }
        }
        ASSERT_EQ(stars.size(), static_cast<std::size_t>(c.flown));
        // For three stars the expected lists are 0, 1, 2 and "1/20", "2/20", "3/20".
        std::vector<std::size_t> inOrder(stars.size());
        std::vector<std::string> counts;
        for (std::size_t i = 0; i < inOrder.size(); ++i) {
            inOrder[i] = i;
            counts.push_back(std::to_string(i + 1) + "/20");
        }
        EXPECT_EQ(order, inOrder) << "star 1 lands first";
        EXPECT_EQ(shown, counts) << "each landing shows one more star";
        EXPECT_EQ(U().GetUserStarBox(), c.flown) << "landings credit nothing more";
    }
}

TEST_F(AfterWinTest, TheParabola) {
    const engine::Vec2 a{0, 0}, b{4, 2};
    struct Case {
        float t;
        engine::Vec2 at;
    };
    // The height is added to the straight line and is zero at both ends. Halfway, the line is at
    // (2, 1) and the full 1.5 is added, giving 2.5.
    for (const Case c : {Case{0, {0, 0}}, Case{0.5f, {2, 1 + 1.5f}}, Case{1, {4, 2}}}) {
        const engine::Vec2 p = LevelSceneFX::Parabola(a, b, 1.5f, c.t);
        EXPECT_NEAR(p.x, c.at.x, 1e-5f) << c.t;
        EXPECT_NEAR(p.y, c.at.y, 1e-5f) << c.t;
    }
}

TEST_F(AfterWinTest, TheTicketCounterAfterANormalAndAHardLadderReturn) {
    ASSERT_GE(RunEntry(), 0);
    U().SetUserTicket(10);
    // A normal win: shown one short until the ticket lands.
    ReturnWon(8, 1);
    EXPECT_EQ(LevelSceneFX::iFlyTicket, 1);
    // The player owns 11 by now, 10 and the one ReturnWon credited. The label holds one back while
    // it is in flight.
    EXPECT_EQ(Lobby().Top_TicketText->text(), "10");
    ASSERT_GE(RunEntry(), 0);
    EXPECT_EQ(Lobby().Top_TicketText->text(), "11");
    EXPECT_EQ(LevelSceneFX::iFlyTicket, 0);
    // The ladder's win credits a ticket too, but nothing flies it.
    U().AddUserTicket(1);
    ++U().flyTicket;
    U().gameWin = true;
    UserDataDifficult::Instance().isDifficultLevel = true;
    Reopen();
    EXPECT_TRUE(EntryDone());
    // Nothing will land here, so the count in flight must be cleared and the label must show all
    // 12 at once. Otherwise it would stay one short.
    EXPECT_EQ(LevelSceneFX::iFlyTicket, 0);
    EXPECT_EQ(Lobby().Top_TicketText->text(), "12");
    EXPECT_EQ(UIManager::GetUI("LobbyStandInWindow") != nullptr, true) << "the ladder's window";
    EXPECT_FALSE(MaskOpen());
}

// ---- the entry and the sequence -----------------------------------------------------------------------

TEST_F(AfterWinTest, TheFourEntryPaths) {
    ASSERT_GE(RunEntry(), 0);
    struct Case {
        const char* name;
        // The setter runs just before the scene is loaded again, so it describes the state the
        // entry finds.
        std::function<void(UserData&)> set;
        bool unlockedAtOnce;
        const char* window;  // stand-in title, "" none
    };
    const Case cases[] = {
        {"first entry of the run", [](UserData& u) { u.initGame = true; u.SetUserLevel(6); }, true, "SigninWindow"},
        {"lives gift", [](UserData& u) {
             u.SetUserLevel(40);
             u.SetUserLife(0);
         }, false, "LiveGiftWindow"},
        {"hard ladder", [](UserData& u) { u.gameWin = true; UserDataDifficult::Instance().isDifficultLevel = true; }, true,
         "DifficultLevelWindow"},
        {"after a lost level", [](UserData& u) { u.SetUserLevel(8); }, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(U());
        Reopen();
        EXPECT_EQ(EntryDone(), c.unlockedAtOnce);
        // The cast gives null when no window is open, which the next line turns into the empty
        // title of the last case.
        auto* standIn = dynamic_cast<LobbyStandInWindow*>(UIManager::GetUI("LobbyStandInWindow"));
        EXPECT_EQ(standIn ? standIn->title->text() : "", c.window);
        // The entry uses up both flags. Left standing, they would send the next return down the
        // same path.
        EXPECT_FALSE(U().initGame);
        EXPECT_FALSE(UserDataDifficult::Instance().isDifficultLevel);
        UIManager::CloseAllUI(false);
        // The gift case took all lives. Giving them back keeps the next return from opening the
        // gift again.
        U().SetUserLife(5);
        EXPECT_GE(RunEntry(), 0) << "every path unlocks the lobby";
        EXPECT_EQ(Events().lastPopup, Popup::None);
    }
}

namespace {

// Describes one return to the lobby: what was won, extra state to prepare, how long the entry
// takes and what the player has afterwards.
struct SequenceCase {
    const char* name;
    std::int32_t passed, stars;
    bool ticket;
    std::function<void(UserData&)> set;
    // The value is written as a sum of the waits, so a changed wait can be found in the cases it
    // touches.
    float seconds;          // from the lobby's first frame to its unlocking
    std::int32_t starBox;   // after
    std::int32_t piggy;     // after
    std::int32_t gold;      // after
};

void Nothing(UserData&) {}

// One, two and three stars add 1.0, 1.2 and 1.4 s, and a ticket adds 1.5 s. Three stars with a
// ticket make 4.63 s, or 278 frames. The piggy bank takes 15 for each star and stops at 600: 580 +
// 45 would be 625. A bank already at 600 leaves out the 0.32 s.
const SequenceCase kSequenceCases[] = {
    {"no_star", 8, 0, false, Nothing, 0.01f + 0.32f + 1.4f, 0, 0, 0},
    {"one_star", 8, 1, false, Nothing, 0.01f + 1.0f + 0.32f + 1.4f, 1, 0, 0},
    {"two_stars", 8, 2, false, Nothing, 0.01f + 1.2f + 0.32f + 1.4f, 2, 0, 0},
    {"three_stars_and_the_ticket", 8, 3, true, Nothing, 0.01f + 1.4f + 0.32f + 1.5f + 1.4f, 3, 0, 0},
    {"the_level_chests_level", 9, 1, false, Nothing, 0.01f + 1.0f + 0.32f + 1.4f, 1, 0, 0},
    {"the_piggy_bank_below_600", 40, 2, false, Nothing, 0.01f + 1.2f + 0.32f + 1.4f, 2, 30, 0},
    {"the_piggy_bank_reaching_600", 40, 3, false,
     [](UserData&) { RecordManager::SaveRecord("Activity", "JinzhuGold", 580); }, 0.01f + 1.4f + 0.32f + 1.4f, 3, 600, 0},
    {"the_piggy_bank_at_600", 40, 3, false,
     [](UserData&) { RecordManager::SaveRecord("Activity", "JinzhuGold", 600); }, 0.01f + 1.4f + 1.4f, 3, 600, 0},
    {"the_hard_levels_coins", 8, 1, false,
     [](UserData& u) {
         // The five coins are credited before the return, and the records only ask the lobby to
         // show them. The gold must therefore end at 5 and not at 10, after a further 2.0 s.
         UserDataDifficult::Instance().SetHardLvGetGold(true);
         GameScene::addGold = 5;
         u.AddUserGold(5);
         RecordManager::SaveRecord(UserData::c_table, "UserHardLevelRewardGold", 5);
     },
     0.01f + 1.0f + 0.32f + 2.0f + 1.4f, 1, 0, 5},
    {"the_kitchens_ingredient", 8, 1, false,
     [](UserData&) { RecordManager::SaveRecord("Kitchen", "KitchenFood_Fly", 3); }, 0.01f + 1.0f + 0.32f + 1.4f, 1, 0, 0},
};

// Adds the case parameter to the fixture, so each case runs as a test of its own with a new lobby
// and its own assets folder.
class TheSequence : public AfterWinTest, public ::testing::WithParamInterface<SequenceCase> {};

}  // namespace

TEST_P(TheSequence, RunsItsStepsWithTheirWaits) {
    ASSERT_GE(RunEntry(), 0);
    const SequenceCase& c = GetParam();
    RecordManager::SaveRecord(UserData::c_table, "StarBox", 0);
    RecordManager::SaveRecord("Activity", "JinzhuGold", 0);
    U().SetUserGold(0);
    U().SetUserLevel(c.passed);
    // The case's own state comes after the resets above. The other way round, the piggy bank's 580
    // or 600 would be overwritten with 0.
    c.set(U());
    ReturnWon(c.passed, c.stars, c.ticket);
    EXPECT_TRUE(MaskOpen()) << "nothing can be touched meanwhile";
    const int frames = RunEntry();
    // The steps end on whole frames and Reopen has already run one, so three frames of difference
    // are allowed.
    EXPECT_NEAR(frames, Frames(c.seconds), 3);
    EXPECT_EQ(U().GetUserStarBox(), c.starBox);
    EXPECT_EQ(StarText(), std::to_string(c.starBox) + "/20");
    EXPECT_EQ(U().GetJinzhuGold(), c.piggy);
    EXPECT_TRUE(U().GetPendingWin().Empty());
    EXPECT_FALSE(MaskOpen());
    // Flights may go on after the lobby is unlocked. The gold label is read once they have had
    // three seconds to end.
    rt().Step(Frames(3));
    EXPECT_EQ(Lobby().Top_GoldText->text(), std::to_string(c.gold));
    // The marks that asked for the ingredient and the coins must be used up, or the next return
    // would show them again.
    EXPECT_EQ(RecordManager::GetIntRecord("Kitchen", "KitchenFood_Fly", 0), 0);
    EXPECT_FALSE(UserDataDifficult::Instance().GetHardLvGetGold());
}

INSTANTIATE_TEST_SUITE_P(Cases, TheSequence, ::testing::ValuesIn(kSequenceCases),
                         [](const ::testing::TestParamInfo<SequenceCase>& i) { return std::string(i.param.name); });

TEST_F(AfterWinTest, TheDailyTaskMarkIsPaidWhenItsIconLands) {
    ASSERT_GE(RunEntry(), 0);
    U().SetUserLevel(20);
    U().SetDailyTaskOpenDay();
    const std::int32_t day = U().GetDailyTaskIndex();
    ASSERT_GE(day, 0);
    const std::int32_t won[] = {5, 5, 5, 5, 5, 3, 0};
    U().AddDailyTaskNum(day, won, 0);
    // Which tasks are set depends on the day, and without one that counts these items there is no
    // progress to follow.
    if (U().GetLastDailyTaskAdd(day) <= 0) GTEST_SKIP() << "no task counts these on this day";
    ReturnWon(20, 3, false);
    const std::int32_t progress = U().CheckDailyProgress(day)[0];
    // The new progress is saved already, but the progress shown last must lag behind it until the
    // icon lands.
    EXPECT_NE(U().GetDailyTaskPrevProgress(day, 1), progress);
    const int frames = RunEntry();
    // The task's flight adds 2.0 s to the three-star sequence: 5.13 s in all, or 308 frames.
    EXPECT_NEAR(frames, Frames(0.01f + 1.4f + 0.32f + 2.0f + 1.4f), 3) << "the sequence waits for the task's flight";
    EXPECT_EQ(U().GetDailyTaskPrevProgress(day, 1), progress);
    EXPECT_TRUE(U().GetPendingWin().dailyTaskIndexes.empty());
}

// ---- paid once ---------------------------------------------------------------------------------------

// Kills at: before the stars leave, with the stars in the air, during the
// ticket, during the play button's animation, and after the end (frames).
class ClosedMidSequence : public AfterWinTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClosedMidSequence, PaysTheRestOnceAtItsNextStart) {
    ASSERT_GE(RunEntry(), 0);
    RecordManager::SaveRecord(UserData::c_table, "StarBox", 0);
    RecordManager::SaveRecord("Activity", "JinzhuGold", 0);
    U().SetUserTicket(0);
    ReturnWon(60, 3, true);
    // The ticket was credited before the lobby opened, so the count is taken here and neither the
    // cut nor the restart may change it.
    const std::int32_t tickets = U().GetUserTicket();
    rt().Step(GetParam());
    Restart();
    Boot();
    EXPECT_EQ(U().GetUserStarBox(), 3);
    // Three stars bring 3 * 15 = 45 wherever the sequence was cut. A payment run twice would show
    // 90.
    EXPECT_EQ(U().GetJinzhuGold(), 45);
    EXPECT_EQ(U().GetUserTicket(), tickets);
    EXPECT_TRUE(U().GetPendingWin().Empty());
    // Only a day with a streak counts the step; none is counted twice.
    EXPECT_LE(U().GetNowWinningStreak(), 1);
    // And the next start pays nothing more.
    Restart();
    Boot();
    EXPECT_EQ(U().GetUserStarBox(), 3);
    EXPECT_EQ(U().GetJinzhuGold(), 45);
    // The entry must still come to its end after two restarts, with nothing pending.
    ASSERT_GE(RunEntry(), 0);
}

// The frames are 0, 30, 120, 240 and 480. Three stars with a ticket take about 278 frames, so the
// last value lies past the end.
INSTANTIATE_TEST_SUITE_P(AtFrame, ClosedMidSequence,
                         ::testing::Values(Frames(0.0f), Frames(0.5f), Frames(2.0f), Frames(4.0f), Frames(8.0f)));

TEST_F(AfterWinTest, TheStreakStepIsPaidOnceOnAStreakDay) {
    // A Saturday: the streak counts.
    Restart(kStartTime + 2 * 86400);
    Boot();
    // The expected values below hold for day type 2 only, so the date is checked first.
    ASSERT_EQ(UserData::GetWinningType(), 2);
    ASSERT_GE(RunEntry(), 0);
    RecordManager::SaveRecord(UserData::c_table, "NowWinningStreak", 1);
    // The saved type must be today's. A different one would count as a change of day, and the
    // running streak would not stay.
    RecordManager::SaveRecord(UserData::c_table, "LastWinningStreakTyp", 2);
    ReturnWon(60, 2, false);
    // Entering the lobby is no change of day: the running streak stays.
    Events().ClearPlayBtnAnimation();
    EXPECT_EQ(U().GetNowWinningStreak(), 1);
    EXPECT_EQ(PlayAnimation(), "kong_1");
    ASSERT_GE(RunEntry(), 0);
    // The pending step raises the streak from 1 to 2, and the popup shown is the streak's.
    EXPECT_EQ(U().GetNowWinningStreak(), 2);
    EXPECT_EQ(Events().lastPopup, Popup::Liansheng);
    rt().Step(Frames(3));
    EXPECT_EQ(PlayAnimation(), "kong_2");
    // Paid once: nothing of it waits for the next start.
    EXPECT_EQ(U().GetPendingWin().streakSteps, 0);
}

// ---- the play button -------------------------------------------------------------------------------

TEST_F(AfterWinTest, ThePlayButtonsSkins) {
    ASSERT_GE(RunEntry(), 0);
    const std::int32_t max = U().GetMaxLevel();
    struct Case {
        const char* name;
        std::function<void()> set;
        const char* skin;
    };
    // A level the level files mark hard and one they mark super-hard, if any.
    std::int32_t hard = 0, superHard = 0;
    for (std::int32_t l = 1; l <= max; ++l) {
        if (!superHard && LevelManage::GetVeryDifficult(l)) superHard = l;
        else if (!hard && LevelManage::GetDifficult(l)) hard = l;
    }
    std::vector<Case> cases = {
        {"a normal level", [] { UserData::Instance().SetUserLevel(0); }, "lv"},
        {"the ladder", [] { UserData::Instance().SetUserLevel(0); UserDataDifficult::Instance().isDifficultLevel = true; }, "hong"},
        {"the champion stage", [max] { UserData::Instance().SetUserLevel(max); }, "huang"},
    };
    // Passing the level before it makes the hard level the next to play, which is what the skin
    // describes. The case is left out when the level files mark no such level.
    if (hard) cases.push_back({"a hard level", [hard] { UserData::Instance().SetUserLevel(hard - 1); }, "hong"});
    if (superHard) cases.push_back({"a super-hard level", [superHard] { UserData::Instance().SetUserLevel(superHard - 1); }, "zi"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_EQ(Events().GetLevelBtnSkin(), c.skin);
        Events().SetPlayBtnAnimColorChg(1);
        Events().SetPlayBtnColor();
        EXPECT_EQ(Events().currSkin, c.skin);
        EXPECT_EQ(Events().playBtnAnimation->skeleton().skinName(), c.skin);
        // Each skin has its own button sprite, so the picture is checked along with the animation.
        const std::string sprite = std::string(c.skin) == "lv"     ? Events().spritePlayNormal
                                   : std::string(c.skin) == "hong" ? Events().spritePlayHard
                                   : std::string(c.skin) == "zi"   ? Events().spritePlaySuperHard
                                                                   : Events().spritePlayChampoin;
        EXPECT_EQ(Events().imgPlay->sprite() ? Events().imgPlay->sprite()->name() : "", sprite);
        // The ladder flag decides the skin, so left set it would carry over into the next case.
        UserDataDifficult::Instance().isDifficultLevel = false;
    }
    // After the win the button changes to the next level's colour on its
    // animation's event: the champion stage reached from the last level.
    U().SetUserStageLevel(1);
    ReturnWon(max, 1, false);
    // On the return the button still has the colour of the level just won, and the new one waits
    // in nextSkin until the sequence has run.
    EXPECT_EQ(Events().currSkin, "lv");
    EXPECT_EQ(Events().nextSkin, "huang");
    ASSERT_GE(RunEntry(), 0);
    EXPECT_EQ(Events().currSkin, "huang");
    EXPECT_EQ(Events().lastPopup, Popup::ChampionTip);
    // The hint arrow shows at level 3 only.
    ReturnWon(2, 1, false);
    ASSERT_GE(RunEntry(), 0);
    EXPECT_TRUE(Events().playTipArrow->activeSelf());
    ClickAndWait("LevelSceneCanvas/Pages/Content/MainPage/PlayButton");
    Events().StopPlayBtnTip();
    EXPECT_FALSE(Events().playTipArrow->activeSelf());
}

TEST_F(AfterWinTest, StreakAnimationsByDayType) {
    struct Case {
        std::int32_t streak, type;
        const char *still, *played, *arrival;
    };
    // Day type 2 uses the plain names, while types 0 and 1 repeat the number after an underscore.
    // The still and arrival names stop at 3 and the played name at 4: a streak of 5 on type 2
    // gives "kong_3", "4" and "daoju_3".
    const Case cases[] = {{0, 2, "kong_0", "0", "daoju_0"},     {1, 2, "kong_1", "1", "daoju_1"},
                          {1, 1, "kong_1_1", "1_1", "daoju_1_1"}, {3, 0, "kong_3_3", "3_3", "daoju_3_3"},
                          {5, 2, "kong_3", "4", "daoju_3"},     {4, 1, "kong_3_3", "4_4", "daoju_3_3"}};
    for (const auto& c : cases) {
        EXPECT_EQ(LevelSceneEvent::StillAnimation(c.streak, c.type), c.still);
        EXPECT_EQ(LevelSceneEvent::PlayedAnimation(c.streak, c.type), c.played);
        EXPECT_EQ(LevelSceneEvent::ArrivalAnimation(c.streak, c.type), c.arrival);
    }
}

// ---- the popup -------------------------------------------------------------------------------------

TEST_F(AfterWinTest, ThePopupPriorityOneRuleAboveAnother) {
    using F = LevelSceneEvent::PopupFacts;
    // The rules stand from the strongest to the weakest. Pointers to members let one loop set any
    // fact, so a new rule needs one more entry at its proper rank.
    const std::vector<std::pair<bool F::*, Popup>> rules = {
        {&F::flower, Popup::MiniGardenGift}, {&F::champion, Popup::ChampionTip},  {&F::jinzhu, Popup::Jinzhu},
        {&F::signin, Popup::Signin},         {&F::dailyFirst, Popup::DailyTaskFirst}, {&F::special2, Popup::SpecialGift2},
        {&F::paint, Popup::PaintCarnival},   {&F::gardenNew, Popup::MiniGardenNew}, {&F::weekend, Popup::WeekEndGift},
        {&F::novice, Popup::GiftNovice},     {&F::propUnlock, Popup::PropUnlock},   {&F::rateUs, Popup::RateUs},
    };
    for (std::size_t i = 0; i < rules.size(); ++i) {
        SCOPED_TRACE(LevelSceneEvent::PopupName(rules[i].second));
        F alone;
        alone.*rules[i].first = true;
        EXPECT_EQ(LevelSceneEvent::PopupOrder(alone).front(), rules[i].second);
        if (i > 0) {
            F both = alone;
            both.*rules[i - 1].first = true;
            // Each rule is tested against the one just above it. Neighbour by neighbour, this
            // fixes the whole order.
            EXPECT_EQ(LevelSceneEvent::PopupOrder(both).front(), rules[i - 1].second);
        }
        F streak = alone;
        streak.liansheng = true;
        // The streak's window does not merely come first: the list holds nothing else.
        EXPECT_EQ(LevelSceneEvent::PopupOrder(streak), std::vector<Popup>{Popup::Liansheng});
        F tutorial = alone;
        tutorial.lifeAddGuid = true;
        // A tutorial that has taken the return leaves the list empty, whatever else is due.
        EXPECT_TRUE(LevelSceneEvent::PopupOrder(tutorial).empty());
    }
    // Below the rating: the tutorials are asked, then the kitchen, then the
    // daily task's claim.
    F low;
    low.kitchen = low.dailyClaim = true;
    EXPECT_EQ(LevelSceneEvent::PopupOrder(low), (std::vector<Popup>{Popup::Tutorial, Popup::Kitchen, Popup::DailyTaskClaim}));
    F rating;
    rating.rateUs = rating.kitchen = true;
    EXPECT_EQ(LevelSceneEvent::PopupOrder(rating).front(), Popup::RateUs);
}

TEST_F(AfterWinTest, OnePopupOpensAndAHeldBackUnlockComesNextTime) {
    ASSERT_GE(RunEntry(), 0);
    // Level 7 with the rating due: the unlock, not the rating.
    RecordManager::SaveRecord("Huodong", "RateUs", true);
    ReturnWon(7, 1, false);
    ASSERT_GE(RunEntry(), 0);
    EXPECT_EQ(Events().lastPopup, Popup::PropUnlock);
    // The three boosters are credited when the window opens, before the claim is pressed. The
    // claim only makes them fly, as the later check of the same count shows.
    EXPECT_EQ(U().GetUserPropByID(4), 3);
    // Its claim flies the boosters to the play button.
    auto* unlock = UIManager::GetUI("PropUnlockWindow");
    ASSERT_NE(unlock, nullptr);
    ClickAndWait(unlock->gameObject()->Path() + "/Panel/Claim", 20);
    bool taken = false;
    for (int f = 0; f < Frames(2); ++f) {
        rt().Step(1);
        taken = taken || PlayAnimation() == "daoju_0";
    }
    EXPECT_TRUE(taken) << "the boosters reached the play button";
    EXPECT_EQ(UIManager::GetUI("PropUnlockWindow"), nullptr);
    EXPECT_EQ(U().GetUserPropByID(4), 3) << "the flight credits nothing more";

    // Level 12 taken by a tutorial: the unlock waits for the next return.
    LobbyHooks::Set(std::make_shared<TutorialTakesTheReturn>());
    ReturnWon(12, 1, false);
    ASSERT_GE(RunEntry(), 0);
    EXPECT_EQ(Events().lastPopup, Popup::None);
    EXPECT_EQ(U().GetUserPropByID(5), 0);
    // The unlock is neither lost nor credited while it waits: its level is saved and the boosters
    // stay at 0.
    EXPECT_EQ(U().GetWaitingPropUnlocks(), std::vector<std::int32_t>{12});
    // The replacement hooks must go before the next return, or they would take that one as well.
    LobbyHooks::Set(nullptr);
    // Level 13 brings no unlock into play here. The one that opens is level 12's, and opening it
    // empties the waiting list.
    ReturnWon(13, 1, false);
    ASSERT_GE(RunEntry(), 0);
    EXPECT_EQ(Events().lastPopup, Popup::PropUnlock);
    EXPECT_EQ(U().GetUserPropByID(5), 3);
    EXPECT_TRUE(U().GetWaitingPropUnlocks().empty());
    // Shown once: the next return opens something else or nothing.
    ReturnWon(14, 1, false);
    ASSERT_GE(RunEntry(), 0);
    EXPECT_NE(Events().lastPopup, Popup::PropUnlock);
    EXPECT_EQ(U().GetUserPropByID(5), 3);

    // The piggy bank full: its window once.
    U().SetUserLevel(40);
    RecordManager::SaveRecord("Activity", "JinzhuGold", 600);
    ReturnWon(40, 1, false);
    ASSERT_GE(RunEntry(), 0);
    EXPECT_EQ(Events().lastPopup, Popup::Jinzhu);
    ReturnWon(41, 1, false);
    ASSERT_GE(RunEntry(), 0);
    // The bank is still full on this return, so a fact that looked at the gold alone would open
    // the window again.
    EXPECT_NE(Events().lastPopup, Popup::Jinzhu);
}

TEST_F(AfterWinTest, TheTicketEvents) {
    struct Case {
        std::int32_t tickets, level;
        std::vector<std::string> events;
    };
    // A higher ticket band replaces the lower ones: 12 tickets send the cash10 events and none for
    // 5 or 1. The level adds a second event in some bands, and a count such as 3 at level 10 sends
    // none.
    const Case cases[] = {
        {12, 20, {"EM1_dr_cash10_user", "EM1_dr_cash10_lv20_user"}},
        {7, 20, {"EM1_dr_cash5_lv20_user"}},
        {3, 10, {}},
        {1, 10, {"EM1_dr_cash1_lv10_user"}},
        {150, 33, {"EM1_dr_cash100_user"}},
    };
    for (const auto& c : cases) EXPECT_EQ(LevelSceneEvent::TicketEvents(c.tickets, c.level), c.events) << c.tickets;
    // The end step sends them.
    ASSERT_GE(RunEntry(), 0);
    // The return adds one ticket, so the end step sees 12 at level 20, as in the first case above.
    U().SetUserTicket(11);
    ReturnWon(20, 1, true);
    ASSERT_GE(RunEntry(), 0);
    EXPECT_TRUE(Sent("EM1_dr_cash10_user"));
    EXPECT_TRUE(Sent("EM1_dr_cash10_lv20_user"));
}

// ---- the mask ----------------------------------------------------------------------------------------

TEST_F(AfterWinTest, AWindowOpenedOverTheMaskNeverLeavesTheLobbyLocked) {
    ASSERT_GE(RunEntry(), 0);
    FX().AddGold(100, true, false);
    ASSERT_TRUE(MaskOpen());
    rt().Step(Frames(0.5f));
    // The window is opened while the coins are still flying, which puts it above the mask.
    LobbyServices::Windows().Open("TicketTipWindow");
    rt().Step(Frames(1.5f));
    // Two seconds after the credit the flight no longer needs the mask, but under another window
    // the mask cannot close yet.
    EXPECT_TRUE(MaskOpen()) << "not on top: it waits";
    auto* cover = UIManager::GetUI("LobbyStandInWindow");
    ASSERT_NE(cover, nullptr);
    ClickAndWait(cover->gameObject()->Path() + "/Panel/CloseBtn", 30);
    EXPECT_EQ(UIManager::GetUI("LobbyStandInWindow"), nullptr);
    // Closing the upper window must make the mask check again. Otherwise it would go on blocking
    // the lobby with no flight left to release it.
    EXPECT_FALSE(MaskOpen()) << "on top again with nothing holding it";
}

TEST_F(AfterWinTest, TheDueRatingOpensTheRateUsWindowAsThePopup) {
    ASSERT_GE(RunEntry(), 0);
    // The offers' first showings are over; the lobby marks the rating due
    // itself at level 34.
    const std::vector<std::string> shown = {"DailyFirstTask", "GiftSpecialFirstOpen2", "GiftNoviceFirstOpen",
                                            "WeekEndGift_" + std::to_string(UserData::GetCurrentWeek())};
    for (const auto& key : shown)
        RecordManager::SaveRecord("DailyTaskData", key, true);
    ReturnWon(34, 1, false);
    ASSERT_GE(RunEntry(), 0);
    EXPECT_EQ(Events().lastPopup, Popup::RateUs);
    // The top window is checked as well as lastPopup, which shows that the chosen popup really
    // opened.
    UIWindowBase* top = UIManager::s_UIStackManager()->GetLastUI(UIType::Normal);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->UIName(), "RateUsWindow");
}
