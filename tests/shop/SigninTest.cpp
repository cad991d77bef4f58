// The seven-day sign-in as the player meets it: the window the lobby opens,
// its days, its claim and its video claim, pressed through their paths; the
// grant pays a day once, doubled only for a video watched to its end.
#include "RewardFixture.h"
#include "ShopFixture.h"

#include <algorithm>

#include "data/DatedKeys.h"
#include "engine/Clock.h"
#include "engine/Graphic.h"
#include "events/SigninWindow.h"
#include "framework/RecordManager.h"
#include "lobby/LevelScene.h"
#include "shop/AdjustSdk.h"
#include "lobby/LobbyServices.h"

namespace shoptest {
namespace {

constexpr const char* kWindow = "UIManager/DefaultUI/Canvas/Normal/SigninWindow/";
// The strings below are built from kPanel when the program starts. Objects in one source file are
// initialised from top to bottom, so kPanel has to stay above kClaim and kVideo.
const std::string kPanel = std::string(kWindow) + "Panel/";
const std::string kClaim = kPanel + "MainBtn";
const std::string kVideo = kPanel + "ADBtn";
constexpr const char* kColumn = "LevelSceneCanvas/Pages/Content/MainPage/RightUI/Column/Content/";

class SigninTest : public RewardTest {
protected:
    // Opens the window by name and lets 30 frames pass before anything reads its objects. The
    // ASSERT leaves only this helper when it fails, so the calling test still runs on.
    void OpenWindow() {
        LobbyServices::Windows().Open("SigninWindow");
        rt().Step(30);
        ASSERT_NE(Window(), nullptr);
    }
    // Null both when no such UI exists and when it is of another class. IsOpen asks something
    // else: whether the window is the top one of the Normal layer.
    static SigninWindow* Window() { return dynamic_cast<SigninWindow*>(UIManager::GetUI("SigninWindow")); }
    static bool IsOpen() { return TopOf(UIType::Normal) == "SigninWindow"; }
    // Which of a day's three groups shows: 1 to come, 2 today's, 3 claimed.
    static int StateOf(int day) {
        // The groups are tried in rising order and the first active one wins.
        for (int s = 1; s <= 3; ++s) {
            auto* go = engine::GameObject::Find(kPanel + "Days/Day" + std::to_string(day) + "/state" + std::to_string(s));
            if (go && go->activeInHierarchy()) return s;
        }
        // 0 is no valid state, so a day with no visible group fails every comparison in the tests.
        return 0;
    }
    static std::string TextAt(const std::string& path) {
        auto* go = engine::GameObject::Find(path);
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
    static bool Active(const std::string& path) {
        auto* go = engine::GameObject::Find(path);
        return go && go->activeInHierarchy();
    }
    // Writes the stored cycle day directly, without a claim and without touching the mark that
    // says today is signed. The reader below falls back to 1, so a player with no record stands on
    // day 1.
    void Cycle(std::int32_t day) { RecordManager::SaveRecord(UserData::c_table, "SigninNum", day); }
    std::int32_t Cycle() { return RecordManager::GetIntRecord(UserData::c_table, "SigninNum", 1); }
    void NextDay() {
        // Moves the clock on by 86400 s, a full day, then runs one frame so that the game can see
        // the new date.
        engine::Clock::Set(engine::Clock::NowPrecise() + 86400);
        rt().Step(1);
    }
};

TEST_F(SigninTest, TheDaysShowWhatIsClaimedTodaysAndToCome) {
    struct Case {
        std::int32_t cycle;
        std::vector<int> states;  // days 1 to 7
    };
    // On cycle day 4, days 1 to 3 read 3 (claimed), day 4 reads 2 (today's) and days 5 to 7 read 1
    // (to come).
    const Case cases[] = {
        {1, {2, 1, 1, 1, 1, 1, 1}},
        {4, {3, 3, 3, 2, 1, 1, 1}},
        {7, {3, 3, 3, 3, 3, 3, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("cycle day " + std::to_string(c.cycle));
        Cycle(c.cycle);
        OpenWindow();
        std::vector<int> states;
        for (int d = 1; d <= 7; ++d) states.push_back(StateOf(d));
        EXPECT_EQ(states, c.states);
        // The label lies inside the state group and repeats its number: on cycle day 7 the path
        // ends in state2/state2Text, on the other two in state1/state1Text.
        EXPECT_EQ(TextAt(kPanel + "Days/Day7/state" + std::to_string(c.states[6]) + "/state" +
                         std::to_string(c.states[6]) + "Text"),
                  "Day 7");
        // Closing lets the next case open the window afresh with its own cycle day. Whether the
        // window object is gone or merely emptied, the check below reads 0 days.
        Click(std::string(kPanel) + "CloseBtn", 40);
        EXPECT_EQ(Window() ? Window()->dayList.size() : 0u, 0u);
    }
}

TEST_F(SigninTest, TheOpeningAndTheClaimAreReported) {
    using K = data::AdjustEventKey;
    // Builds the exact text the fake side records for a tracked event, with the token looked up in
    // dicEvent by the key's number. The comparison in sent is for the whole call, not a part of
    // it.
    auto token = [](K k) { return "activity.trackEvent(" + AdjustSdk::Instance().dicEvent[static_cast<std::size_t>(k)] + ")"; };
    auto sent = [this](const std::string& call) {
        const auto& calls = side->calls;
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    };
    // Both words must stand in the same line; finding them in two different lines does not count.
    auto line = [this](const std::string& a, const std::string& b) {
        for (const auto& l : side->linesWithoutSink)
            if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
        return false;
    };
    OpenWindow();
    EXPECT_TRUE(sent(token(K::EM2_signin_video_ad_imp)));
    EXPECT_TRUE(line("signday", "exposure"));
    bool partner = false;
    // One single call has to carry both the advert's name and show_button, hence the pair of
    // searches within each call.
    for (const auto& c : side->CallsOf("ODtrackEvents"))
        partner |= c.find("vadsignin") != std::string::npos && c.find("show_button") != std::string::npos;
    EXPECT_TRUE(partner);
    // Drops the calls made by the opening, so what the checks below find among them was sent by
    // the claim.
    side->calls.clear();
    Click(kClaim, 2);
    EXPECT_TRUE(sent(token(K::New_28_Finish)));
    EXPECT_TRUE(sent(token(K::EM1_1st_signin_user)));
    bool resource = false;
    for (const auto& c : side->CallsOf("ODtrackEvents")) resource |= c.find("coin_get_signin") != std::string::npos;
    EXPECT_TRUE(resource);
    EXPECT_TRUE(line("dailyrewards", "50"));
}

TEST_F(SigninTest, OnlyADayWhoseFirstRewardIsGoldShowsItsCount) {
    OpenWindow();
    // Day 1: 50 gold; day 2: a booster; day 4: two boosters; day 5: gold and a life.
    EXPECT_TRUE(Active(kPanel + "Days/Day1/state2/state2NumText"));
    // The cycle stands on day 1, so day 1 is looked up in its state2 group and the later days in
    // state1.
    EXPECT_EQ(TextAt(kPanel + "Days/Day1/state2/state2NumText"), "50");
    EXPECT_FALSE(Active(kPanel + "Days/Day2/state1/state1NumText"));
    EXPECT_FALSE(Active(kPanel + "Days/Day4/state1/state1NumText"));
    // Day 5 also gives a life, yet its label shows the first reward's count alone.
    EXPECT_EQ(TextAt(kPanel + "Days/Day5/state1/state1NumText"), "150");
}

TEST_F(SigninTest, TheTimeToTomorrowReadsInTwoDigitsEach) {
    // 23:59:30 on the fixture's day.
    RestartAt(kStartTime + 14 * 3600 + 59 * 60 + 30);
    OpenWindow();
    // The start time is 09:00:00, since 14 h 59 min 30 s later it is 23:59:30. That leaves 30 s to
    // midnight.
    EXPECT_EQ(TextAt(kPanel + "tomorrowTime"), "00:00:30");
    rt().Step(60);  // one second of the game's clock later
    EXPECT_EQ(TextAt(kPanel + "tomorrowTime"), "00:00:29");
}

TEST_F(SigninTest, AClaimPaysTheDayOnceAndTheCycleWrapsAfterDaySeven) {
    // cycle is the stored day before the claim and next the one after it; gold and props (booster
    // id to count) are what the claim must add; coinsFly says whether the gold counter is checked
    // in flight.
    struct Case {
        std::int32_t cycle;
        std::int32_t gold;
        std::map<std::int32_t, std::int32_t> props;
        bool coinsFly;
        std::int32_t next;
    };
    const Case cases[] = {
        {1, 50, {}, true, 2},
        // A first reward that is not gold: the booster is credited and flies.
        {2, 0, {{1, 1}}, false, 3},
        {6, 0, {{5, 1}, {6, 1}, {9, 1}}, false, 7},
        {7, 300, {{1, 2}, {2, 2}, {3, 2}}, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("cycle day " + std::to_string(c.cycle));
        RestartAt(kStartTime);
        Cycle(c.cycle);
        // Each case restarts at the same time, so today is the very date the case before has
        // signed. Without clearing that dated mark, every claim after the first would be refused.
        RecordManager::SaveRecord(UserData::c_table, "SigninDay" + data::DatedKeys::Today(data::DateForm::YearMonthDay), false);
        const std::int32_t gold = U().GetUserGold();
        std::map<std::int32_t, std::int32_t> before;
        // Boosters are compared with their count before the claim, so whatever the player already
        // owns does not matter.
        for (const auto& [id, n] : c.props) before[id] = Prop(id);
        OpenWindow();
        Click(kClaim, 2);
        // Two frames after the press the whole day is already credited, while the rewards still
        // fly: the credit does not wait for the animation.
        EXPECT_EQ(U().GetUserGold(), gold + c.gold);
        for (const auto& [id, n] : c.props) EXPECT_EQ(Prop(id), before[id] + n) << "booster " << id;
        EXPECT_TRUE(U().GetTodaySinin());
        EXPECT_EQ(Cycle(), c.next);
        EXPECT_TRUE(Flying());
        if (c.coinsFly) {
            // The counter is set back by the coins in flight and counts up.
            EXPECT_EQ(LevelScene::Instance()->Top_GoldText->text(), std::to_string(gold));
            // For day 1 the counter first shows the old gold and, 300 frames later, the old gold
            // plus 50.
            rt().Step(300);
            EXPECT_EQ(LevelScene::Instance()->Top_GoldText->text(), std::to_string(gold + c.gold));
        }
        rt().Step(40);
        EXPECT_FALSE(IsOpen());
    }
    // After day 7 the next opening, on the next day, shows no day claimed.
    NextDay();
    // The last case claimed day 7 and stored 1, so day 1 is today's again and day 7 has gone back
    // from claimed to come.
    OpenWindow();
    EXPECT_EQ(StateOf(1), 2);
    EXPECT_EQ(StateOf(7), 1);
}

TEST_F(SigninTest, ASecondClaimOnTheSameDayPaysNothingWhoeverAsks) {
    OpenWindow();
    Click(kClaim, 40);
    const std::int32_t gold = U().GetUserGold();
    ASSERT_EQ(Cycle(), 2);
    // The window again (the popup after a win does not look): shown without
    // its buttons, and a grant asked anyway pays nothing.
    OpenWindow();
    EXPECT_FALSE(Active(kClaim));
    EXPECT_FALSE(Active(kVideo));
    // Called directly, past the hidden buttons, so the refusal has to come from the grant itself
    // and not from the window.
    events::SigninGrant(false);
    EXPECT_EQ(U().GetUserGold(), gold);
    Click(std::string(kPanel) + "CloseBtn", 40);
    // A doubled video's reward for the same day.
    ASSERT_TRUE(LevelServices::Shop().ShowRewardVideo("signday"));
    // The second argument says whether the video was watched to its end. Here it was, and the day
    // still pays nothing because it is signed.
    Watch("vadsignin", true);
    EXPECT_EQ(U().GetUserGold(), gold);
    EXPECT_EQ(Cycle(), 2);
    EXPECT_TRUE(log_->Contains("today is signed already"));
}

TEST_F(SigninTest, TheVideoClaimDoublesTheDayOnlyWhenWatchedToItsEnd) {
    // Day 3: 50 gold and 2 of booster 2.
    Cycle(3);
    // Doubled, the day must add 2 x 50 = 100 gold and 2 x 2 = 4 of booster 2.
    const std::int32_t gold = U().GetUserGold(), booster = Prop(2);
    OpenWindow();
    Click(kVideo, 2);
    EXPECT_EQ(side->CallsOf("ShowRewardedVideo"), std::vector<std::string>{"activity.ShowRewardedVideo(vadsignin)"});
    // Closed early: nothing, the window stays with both buttons.
    Watch("vadsignin", false);
    EXPECT_EQ(U().GetUserGold(), gold);
    EXPECT_FALSE(U().GetTodaySinin());
    EXPECT_TRUE(IsOpen());
    EXPECT_TRUE(Active(kClaim));
    EXPECT_TRUE(Active(kVideo));

    // The advert's events are sent one by one here instead of through Watch, so that the reward
    // and the close can each arrive twice.
    Click(kVideo, 2);
    Advert("show", "vadsignin");
    Advert("reward", "vadsignin");
    // The reward arrives again, and the close twice: paid once.
    Advert("reward", "vadsignin");
    Advert("close", "vadsignin");
    Advert("close", "vadsignin");
    EXPECT_EQ(U().GetUserGold(), gold + 100);
    EXPECT_EQ(Prop(2), booster + 4);
    EXPECT_EQ(Cycle(), 4);
    // Only the coins fly.
    EXPECT_EQ(LevelScene::Instance()->Top_GoldText->text(), std::to_string(gold));
    rt().Step(40);
    EXPECT_FALSE(IsOpen());
}

TEST_F(SigninTest, AVideoNotReadyLeavesTheWindowWithBothButtons) {
    side->answers["hasVideo"] = false;
    OpenWindow();
    Click(kVideo, 2);
    // With no video ready the press must not even ask the side to show one.
    EXPECT_TRUE(side->CallsOf("ShowRewardedVideo").empty());
    EXPECT_TRUE(IsOpen());
    EXPECT_TRUE(Active(kClaim));
    EXPECT_TRUE(Active(kVideo));
    EXPECT_FALSE(U().GetTodaySinin());
    // Pressed again once a video is ready, it plays.
    side->answers["hasVideo"] = true;
    Click(kVideo, 2);
    EXPECT_EQ(side->CallsOf("ShowRewardedVideo").size(), 1u);
}

TEST_F(SigninTest, ADoubledDayWhoseWindowWentIsCreditedWithoutAFlight) {
    Cycle(5);  // 150 gold and a life
    U().SetUserLife(1);
    const std::int32_t gold = U().GetUserGold();
    OpenWindow();
    Click(kVideo, 2);
    // The window is closed while the video is still out, so the reward arrives with no window to
    // fly from. It must be credited all the same: 2 x 150 = 300 gold, and 1 + 2 = 3 lives.
    Click(std::string(kPanel) + "CloseBtn", 60);
    ASSERT_FALSE(IsOpen());
    Watch("vadsignin", true);
    EXPECT_EQ(U().GetUserGold(), gold + 300);
    EXPECT_EQ(U().GetUserLife(), 3);
    EXPECT_FALSE(Flying());
    EXPECT_EQ(Cycle(), 6);
}

TEST_F(SigninTest, AStoredCycleDayOutsideTheWeekReadsAsDayOne) {
    // One value above the week, zero, and a negative one.
    for (std::int32_t stored : {9, 0, -3}) {
        SCOPED_TRACE(stored);
        RestartAt(kStartTime);
        Cycle(stored);
        RecordManager::SaveRecord(UserData::c_table, "SigninDay" + data::DatedKeys::Today(data::DateForm::YearMonthDay), false);
        // Cleared for each case, so the message found below names this case's value.
        log_->Clear();
        const std::int32_t gold = U().GetUserGold();
        OpenWindow();
        EXPECT_EQ(StateOf(1), 2);
        EXPECT_TRUE(log_->Contains("stored cycle day ->" + std::to_string(stored) + "<-"));
        Click(kClaim, 2);
        EXPECT_EQ(U().GetUserGold(), gold + 50);
        // The cycle goes on from the day 1 that was shown, not from the stored value.
        EXPECT_EQ(Cycle(), 2);
    }
}

TEST_F(SigninTest, TheFirstLobbyOfARunOpensTheWindowWhileTodayIsNotSigned) {
    // The unsigned pass has to come first, because signing today is not undone within the loop.
    for (bool signedToday : {false, true}) {
        SCOPED_TRACE(signedToday ? "signed today" : "not signed");
        UIManager::CloseAllUI(false);
        if (signedToday) U().SetTodySignin();
        U().SetUserLevel(6);
        // Set before each scene load, so the second pass also counts as the first lobby of a run.
        U().initGame = true;
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(40);
        EXPECT_EQ(IsOpen(), !signedToday);
    }
}

TEST_F(SigninTest, TheLobbyIconOpensTheWindowWhileTodayIsNotSigned) {
    U().SetUserLevel(5);
    rt().LoadSceneNow(ApplicationManager::LevelScene);
    rt().Step(3);
    auto* icon = engine::GameObject::Find(std::string(kColumn) + "Signin");
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(icon->activeInHierarchy());
    Click(std::string(kColumn) + "Signin", 30);
    ASSERT_TRUE(IsOpen());
    const std::int32_t gold = U().GetUserGold();
    Click(kClaim, 40);
    EXPECT_EQ(U().GetUserGold(), gold + 50);
}

TEST_F(SigninTest, TheTableCheckNamesEveryCellTheGrantsCannotPay) {
    // The shipped table must be free of faults before a broken one is tried.
    EXPECT_EQ(shop::CheckSign7Table(), std::vector<std::string>{});
    // Two heading rows come before the days. The sixth day row carries A7 instead of A6, and since
    // rows are matched by position, it is A6 that is reported while the seventh row fits.
    const std::string csv =
        "Key,Reward1,Number1,Reward2,Number2,Reward3,Number3,Reward4,Number4\n"
        "day,id,n,id,n,id,n,id,n\n"
        "A1,8,50,,,,,,\n"
        "A2,10,1,,,,,,\n"
        "A3,8,0,2,1.5,,,,\n"
        "A4,,3,,,,,,\n"
        "A5,8,150,7,-1,,,,\n"
        "A7,8,300,,,,,,\n"
        "A7,8,300,,,,,,\n";
    // The overlay replaces the one table, and the restart and boot make the game load it.
    assetsDir_ = MakeOverlayAssets({{"Resources/Data/GameData/ConfigSign7.csv", csv}});
    Restart();
    Boot();
    const std::vector<std::string> faults = shop::CheckSign7Table();
    const std::vector<std::string> expected = {
        "A2 Reward1: ->10<- is no reward (boosters 1 to 6 and 9, 7, 8)",
        "A3 Number1: ->0<- is no whole number above 0",
        "A3 Number2: ->1.5<- is no whole number above 0",
        "A4 Number1: ->3<- counts no reward",
        "A5 Number2: ->-1<- is no whole number above 0",
        "A6: the row is missing (its first cell is ->A7<-)",
    };
    // Equal sizes together with every expected text being found mean exactly these faults, in
    // whatever order they are listed.
    EXPECT_EQ(faults.size(), expected.size()) << testing::PrintToString(faults);
    for (const auto& e : expected) EXPECT_NE(std::find(faults.begin(), faults.end(), e), faults.end()) << e;
    // The start-up says so too.
    EXPECT_TRUE(log_->Contains("sign-in table ConfigSign7: A2 Reward1"));
}

}  // namespace
}  // namespace shoptest
