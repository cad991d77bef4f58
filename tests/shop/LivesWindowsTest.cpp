// The lives windows in the lobby, pressed as a player presses them: the
// refill for coins, a video for a life three times a day, the stored lives
// taken one by one with their flight, and a game killed right after a tap
// or a refill, which keeps the goods exactly once.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

#include "KillChild.h"
#include "PurchaseFixture.h"

#include "engine/Clock.h"
#include "engine/Settings.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneFX.h"
#include "shop/AdjustSdk.h"
#include "shop/BuyLivesWindow.h"
#include "shop/LivesWindow.h"

using namespace shoptest;

namespace {

// Kept with its closing slash, as is kList, so that a test appends the child's name; a path
// without it would run the two names together and find nothing.
constexpr const char* kBuy = "UIManager/DefaultUI/Canvas/Normal/BuyLivesWindow/Panel/";
constexpr const char* kList = "UIManager/DefaultUI/Canvas/Normal/LivesWindow/Panel/animObj/List/";
constexpr const char* kAddLife = "LevelSceneCanvas/TopBar/LifeBox/AddLife";
constexpr const char* kPlay = "LevelSceneCanvas/Pages/Content/MainPage/PlayButton";
constexpr const char* kPlayWindowPlay = "UIManager/DefaultUI/Canvas/Normal/PlayWindow/imageBG/playBtnObj";

// The same payload goes with all three advert callbacks. Its page is the one the window passes to
// ShowRewardedVideo, as the test of the three videos checks.
constexpr const char* kAd = R"({"type":"video","name":"admob","page":"vadonelive","adId":"ad7"})";

// Starts a test in a lobby that counts as initialised, with an empty log of calls to the Android
// side. The helpers open the windows, read what they show and play the Android side's part for
// adverts.
class LivesWindows : public PurchaseTest {
protected:
    void SetUp() override {
        PurchaseTest::SetUp();
        Ready();
    }
    // Runs again after every new start, since SetUp covers just the first one. Clearing the calls
    // keeps those of the start-up out of what Sent and CallsOf find.
    void Ready() {
        LevelScene::Instance()->initEnd = true;
        side->calls.clear();
    }
    // Opened as the lobby opens it when lives are short.
    void OpenBuy() {
        // A failed ASSERT here returns from this helper and not from the test, so the caller still
        // runs on and may report further failures.
        LevelServices::Shop().OpenBuyLivesWindow();
        rt().Step(3);
        ASSERT_EQ(TopOf(UIType::Normal), "BuyLivesWindow");
    }
    // The two sources alternate, beginning with the advert: StoreLives(1) stores an "AD Life",
    // StoreLives(2) adds a "Star Chest" after it.
    void StoreLives(int n) {
        for (int i = 0; i < n; ++i) U().AddUserBoxLife(i % 2 ? "Star Chest" : "AD Life");
    }
    // False both for a path that finds no object and for an object hidden by itself or by a
    // parent, so a renamed object also reads as not shown.
    bool Shows(const std::string& path) {
        auto* go = engine::GameObject::Find(path);
        return go && go->activeInHierarchy();
    }
    std::string TextOf(const std::string& path) {
        auto* go = engine::GameObject::Find(path);
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
    std::string Token(data::AdjustEventKey k) { return AdjustSdk::Instance().dicEvent[static_cast<std::size_t>(k)]; }
    // Counts the trackEvent calls since the log was last cleared. The token is looked for with
    // both its brackets, so one that is merely the beginning or end of a longer token does not
    // match.
    std::size_t Sent(data::AdjustEventKey k) {
        const auto calls = side->CallsOf("trackEvent");
        return std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& c) { return c.find("(" + Token(k) + ")") != std::string::npos; });
    }
    // The Android side reports the advert shown, rewarded and closed.
    void WatchVideo(bool toTheEnd = true) {
        side->Queue("ADAgent", "onAdShow", kAd);
        // Without this callback the advert is shown and closed but never rewarded, which is how a
        // player leaving early looks to the game.
        if (toTheEnd) side->Queue("ADAgent", "onRewarded", kAd);
        side->Queue("ADAgent", "onAdClosed", kAd);
        rt().Step(3);
    }
    // Null when the window is not open, so callers may follow the pointer only while LivesWindow
    // is up.
    LivesWindow* Lives() { return dynamic_cast<LivesWindow*>(UIManager::GetUI("LivesWindow")); }
};

TEST_F(LivesWindows, TheLobbysOpenersReachTheLivesWindow) {
    struct Case {
        const char* name;
        const char* button;
        std::int32_t lives;
        bool opens;
    };
    const Case cases[] = {
        {"add a life with 3", kAddLife, 3, true},
        {"add a life when full", kAddLife, 5, false},
        {"play without lives", kPlay, 0, true},
        // The play window's own Play, its last life spent meanwhile.
        {"the play window's play without lives", kPlayWindowPlay, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestartGame();
        Ready();
        // Compares addresses, not text: it works because the table holds this very constant. A
        // case with the same path written out as a literal could miss this branch.
        if (c.button == kPlayWindowPlay) {
            // One life lets Play open the play window. It is taken away below, so the window's own
            // button is pressed with none left.
            U().SetUserLife(1);
            Click(kPlay, 15);
            ASSERT_EQ(TopOf(UIType::Normal), "PlayWindow");
        }
        U().SetUserLife(c.lives);
        Click(c.button, 15);  // the play buttons swell before they act
        EXPECT_EQ(TopOf(UIType::Normal) == "BuyLivesWindow", c.opens);
    }
}

TEST_F(LivesWindows, TheWindowShowsTheLivesAndTheTimeToTheNextOne) {
    U().SetUserLife(3);
    OpenBuy();
    EXPECT_EQ(TextOf(std::string(kBuy) + "LifeIcon/lifeText"), "3");
    EXPECT_TRUE(Shows(std::string(kBuy) + "nextLifeText/lifeTimeText"));
    EXPECT_FALSE(Shows(std::string(kBuy) + "fullText"));
    EXPECT_EQ(TextOf(std::string(kBuy) + "RefillBtn/goldNumText"), "100");
    U().SetUserLife(5);
    rt().Step(1);
    EXPECT_EQ(TextOf(std::string(kBuy) + "LifeIcon/lifeText"), "5");
    EXPECT_FALSE(Shows(std::string(kBuy) + "nextLifeText"));
    EXPECT_TRUE(Shows(std::string(kBuy) + "fullText"));
}

// The price is the same however many lives are missing: 2 lives and 100 coins become 5 and 0, and
// no life with 750 coins becomes 5 and 650. One coin short, nothing is sold and the shop opens
// over the window, which stays.
TEST_F(LivesWindows, ARefillSellsTheMissingLivesForOneHundredCoins) {
    struct Case {
        const char* name;
        std::int32_t lives, gold;
        std::int32_t livesAfter, goldAfter;
        bool shopOpens, stays;
    };
    const Case cases[] = {
        {"99 coins", 2, 99, 2, 99, true, true},
        {"100 coins", 2, 100, 5, 0, false, false},
        {"no life and plenty of coins", 0, 750, 5, 650, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestartGame();
        Ready();
        U().SetUserLife(c.lives);
        U().SetUserGold(c.gold);
        // Read anew for each case because the count is saved and survives the restart; the check
        // below is therefore on the difference.
        const std::int32_t refills = U().GetRefillLifeTime();
        OpenBuy();
        Click(std::string(kBuy) + "RefillBtn", 3);
        EXPECT_EQ(U().GetUserLife(), c.livesAfter);
        EXPECT_EQ(U().GetUserGold(), c.goldAfter);
        EXPECT_EQ(U().GetRefillLifeTime(), refills + (c.shopOpens ? 0 : 1));
        EXPECT_EQ(UIManager::GetUI("GameShopWindow") != nullptr, c.shopOpens);
        EXPECT_EQ(UIManager::GetUI("BuyLivesWindow") != nullptr, c.stays);
        EXPECT_EQ(Sent(data::AdjustEventKey::EM2_life_coin_ad_click), c.shopOpens ? 0u : 1u);
    }
}

TEST_F(LivesWindows, TheThirdRefillEverSendsItsEventOnce) {
    for (int refill = 1; refill <= 4; ++refill) {
        SCOPED_TRACE(refill);
        // The refill before left 5 lives and no coins. Both are set back, or the next press would
        // find nothing missing and nothing to pay with.
        U().SetUserLife(1);
        U().SetUserGold(100);
        // Cleared each time round, so the fourth turn proves that the event is not sent again
        // rather than counting the third turn's once more.
        side->calls.clear();
        OpenBuy();
        Click(std::string(kBuy) + "RefillBtn", 3);
        EXPECT_EQ(U().GetRefillLifeTime(), refill);
        EXPECT_EQ(Sent(data::AdjustEventKey::EM1_refill_lives_3times_user), refill == 3 ? 1u : 0u);
    }
}

TEST_F(LivesWindows, ThreeVideosADayThenTheStoredLivesInstead) {
    side->answers["hasVideo"] = true;
    // From 1 life, three videos lead to 2, 3 and 4, so the limit of 5 never gets in the way of a
    // reward.
    U().SetUserLife(1);
    StoreLives(1);
    for (int video = 1; video <= 3; ++video) {
        SCOPED_TRACE(video);
        OpenBuy();
        EXPECT_TRUE(Shows(std::string(kBuy) + "ADBtn/ADObj"));
        EXPECT_FALSE(Shows(std::string(kBuy) + "ADBtn/MainBtn"));
        side->calls.clear();
        Click(std::string(kBuy) + "ADBtn", 3);
        EXPECT_EQ(side->CallsOf("ShowRewardedVideo"), std::vector<std::string>{"activity.ShowRewardedVideo(vadonelive)"});
        // The window is gone before the advert has reported anything; the life comes from the
        // callbacks alone, with the window closed.
        EXPECT_EQ(UIManager::GetUI("BuyLivesWindow"), nullptr);
        WatchVideo();
        EXPECT_EQ(U().GetUserLife(), 1 + video);
        EXPECT_EQ(U().GetBuyLivesADNum(), video);
    }
    // The fourth opening offers the stored life, and the button opens them.
    OpenBuy();
    EXPECT_FALSE(Shows(std::string(kBuy) + "ADBtn/ADObj"));
    EXPECT_TRUE(Shows(std::string(kBuy) + "ADBtn/MainBtn"));
    side->calls.clear();
    Click(std::string(kBuy) + "ADBtn", 3);
    EXPECT_TRUE(side->CallsOf("ShowRewardedVideo").empty());
    EXPECT_EQ(TopOf(UIType::Normal), "LivesWindow");
    UIManager::CloseUIWindow("LivesWindow", false);
    rt().Step(2);

    // A new day brings the video back; the no-ads pack takes it away for good.
    engine::Clock::Advance(24 * 3600);
    OpenBuy();
    EXPECT_TRUE(Shows(std::string(kBuy) + "ADBtn/ADObj"));
    UIManager::CloseUIWindow("BuyLivesWindow", false);
    rt().Step(2);
    // Set while the new day's videos are still unused, so the missing video can be put down to the
    // pack and not to the daily count.
    U().SetNoADS();
    OpenBuy();
    EXPECT_FALSE(Shows(std::string(kBuy) + "ADBtn/ADObj"));
}

TEST_F(LivesWindows, AVideoClosedEarlyOrNotReadyGivesNoLife) {
    U().SetUserLife(2);
    side->answers["hasVideo"] = false;
    OpenBuy();
    Click(std::string(kBuy) + "ADBtn", 3);
    EXPECT_EQ(UIManager::GetUI("BuyLivesWindow"), nullptr);
    EXPECT_EQ(U().GetUserLife(), 2);

    side->answers["hasVideo"] = true;
    OpenBuy();
    Click(std::string(kBuy) + "ADBtn", 3);
    WatchVideo(false);
    EXPECT_EQ(U().GetUserLife(), 2);
    // An unrewarded video does not use up one of the day's three.
    EXPECT_EQ(U().GetBuyLivesADNum(), 0);
}

TEST_F(LivesWindows, UnlimitedLivesCloseTheWindowOnTheNextFrame) {
    U().SetUserLife(2);
    OpenBuy();
    U().AddInfiniteLifeTime(60);
    rt().Step(2);
    EXPECT_EQ(UIManager::GetUI("BuyLivesWindow"), nullptr);
}

// 4 lives and 2 stored: the first row's life is the player's at the tap and
// shows on the counter when it lands; the second finds no room.
TEST_F(LivesWindows, AStoredLifeIsTakenAtTheTapAndLandsOnTheCounter) {
    U().SetUserLife(4);
    StoreLives(2);
    OpenBuy();
    Click(std::string(kBuy) + "StoredBtn", 3);
    ASSERT_EQ(TopOf(UIType::Normal), "LivesWindow");
    ASSERT_TRUE(Shows(std::string(kList) + "Item1"));
    ASSERT_TRUE(Shows(std::string(kList) + "Item2"));
    // Rows are numbered from Item1; the unnumbered Item stays hidden even when the list has rows.
    EXPECT_FALSE(Shows(std::string(kList) + "Item"));

    // A single step after the tap, so that the checks below see the life already credited and
    // still in the air.
    Click(std::string(kList) + "Item1/GetBtn", 1);
    EXPECT_EQ(U().GetUserLife(), 5);
    EXPECT_EQ(U().GetUserBoxLife().size(), 1u);
    EXPECT_EQ(Lives()->Flying(), 1);
    // Both counters wait for the landing.
    rt().Step(1);
    EXPECT_EQ(TextOf("LevelSceneCanvas/TopBar/LifeBox/LifeText"), "4");

    Click(std::string(kList) + "Item2/GetBtn", 1);
    EXPECT_TRUE(Shows("UIManager/DefaultUI/Canvas/Normal/LivesWindow/Panel/animObj/tipText"));
    EXPECT_EQ(U().GetUserBoxLife().size(), 1u);
    EXPECT_EQ(U().GetUserLife(), 5);

    // Far more steps than the flight needs, so the test does not depend on its exact length.
    rt().Step(600);
    EXPECT_EQ(Lives()->Flying(), 0);
    EXPECT_EQ(LevelSceneFX::iFlyLife, 0);
    EXPECT_EQ(TextOf("LevelSceneCanvas/TopBar/LifeBox/LifeText"), "5");
    EXPECT_EQ(TextOf("UIManager/DefaultUI/Canvas/Normal/LivesWindow/Panel/Top/Top_LifeText"), "5");
    // The list closes up after the landing: the one life left is shown in the first row and the
    // second row goes.
    EXPECT_TRUE(Shows(std::string(kList) + "Item1"));
    EXPECT_FALSE(Shows(std::string(kList) + "Item2"));
    EXPECT_EQ(U().GetUserLife(), 5);
    EXPECT_EQ(U().GetUserBoxLife().size(), 1u);
}

TEST_F(LivesWindows, ClosingTheWindowMidFlightKeepsTheLifeAndFreesTheCounter) {
    U().SetUserLife(2);
    StoreLives(1);
    OpenBuy();
    Click(std::string(kBuy) + "StoredBtn", 3);
    Click(std::string(kList) + "Item1/GetBtn", 1);
    UIManager::CloseUIWindow("LivesWindow", false);
    rt().Step(3);
    // This count is static and outlives the window. Closing has to bring it back to 0, as the
    // lobby's counter holds its old number while a life is on its way.
    EXPECT_EQ(LevelSceneFX::iFlyLife, 0);
    EXPECT_EQ(U().GetUserLife(), 3);
    EXPECT_TRUE(U().GetUserBoxLife().empty());
    EXPECT_EQ(TextOf("LevelSceneCanvas/TopBar/LifeBox/LifeText"), "3");
}

TEST_F(LivesWindows, WithoutStoredLivesTheListShowsItsEmptyState) {
    U().SetUserLife(2);
    OpenBuy();
    Click(std::string(kBuy) + "StoredBtn", 3);
    ASSERT_EQ(TopOf(UIType::Normal), "LivesWindow");
    EXPECT_TRUE(Shows("UIManager/DefaultUI/Canvas/Normal/LivesWindow/Panel/animObj/noLiveItem"));
    EXPECT_FALSE(Shows(std::string(kList) + "Item"));
    EXPECT_FALSE(Shows(std::string(kList) + "Item1"));
}

// Lengths are divided by the canvas's pixels per unit before the speed applies: a path of 12 units
// takes 2 seconds, and so does one of 1200 pixels at 100 pixels a unit.
TEST_F(LivesWindows, AFlightLastsItsPathLengthOverSixUnitsASecond) {
    const engine::Vec3 icon{0, 8, 0};
    struct Case {
        const char* name;
        engine::Vec3 from;
        float unit;
    };
    const Case cases[] = {{"a row near the icon", {0, 6, 0}, 1}, {"a row far below", {0, -4, 0}, 1},
                          {"the same far row on a canvas of 100 pixels a unit", {0, -400, 0}, 100}};
    float near = 0, far = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::Vec3 to{icon.x * c.unit, icon.y * c.unit, 0};
        const auto path = LivesWindow::FlightPath(c.from, to, 0, c.unit);
        ASSERT_EQ(path.size(), 5u);
        // The path first swings aside and slightly down before it makes for the icon. The offset
        // and its tolerance scale with the unit.
        EXPECT_NEAR(path[1].x - c.from.x, 0.9f * c.unit, 1e-3f * c.unit);
        EXPECT_NEAR(path[1].y - c.from.y, -0.3f * c.unit, 1e-3f * c.unit);
        float length = 0;
        for (std::size_t i = 1; i < path.size(); ++i)
            length += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
        const float time = LivesWindow::FlightTime(path, c.unit);
        EXPECT_NEAR(time, length / c.unit / 6.0f, 1e-4f);
        // Cases are told apart by their address in the table, so the loop must take them by
        // reference. Their order matters too: the third is compared with the time the second
        // stored.
        if (&c == &cases[0]) near = time;
        if (&c == &cases[1]) far = time;
        if (&c == &cases[2]) {
            EXPECT_NEAR(time, far, 1e-4f);
        }
    }
    EXPECT_GT(far, near);
}

// ---- a game killed at each store write after the tap or the refill ----

constexpr const char* kDirVar = "SWAPSTEAD_LIVES_KILL_DIR";
constexpr const char* kAfterVar = "SWAPSTEAD_LIVES_KILL_AFTER";
// Chooses the press: "tap" takes a stored life, any other value buys the refill.
constexpr const char* kWhatVar = "SWAPSTEAD_LIVES_KILL_WHAT";

// StartOn also makes the lobby ready, both in the child and in the parent when it starts the game
// on what a child left.
class LivesKill : public LivesWindows {
protected:
    void StartOn(const std::filesystem::path& dir) {
        PurchaseTest::StartOn(dir);
        Ready();
    }
};

// The child: 4 lives and 2 stored (the tap) or 2 lives and 100 coins (the
// refill), killed after the k-th store write from the press on.
TEST_F(LivesKill, DISABLED_ChildPressesAndIsKilled) {
    const char* dir = std::getenv(kDirVar);
    const char* after = std::getenv(kAfterVar);
    const char* what = std::getenv(kWhatVar);
    // Also reached when someone runs the disabled tests by hand; without the three variables it
    // stops before it touches any folder.
    if (!dir || !after || !what) GTEST_SKIP() << "run by the kill table only";
    StartOn(dir);
    const bool tap = std::string(what) == "tap";
    U().SetUserLife(tap ? 4 : 2);
    U().SetUserGold(100);
    if (tap) StoreLives(2);
    OpenBuy();
    // The list is opened before the hook is set, so neither the preparation nor this click counts
    // towards k.
    if (tap) Click(std::string(kBuy) + "StoredBtn", 3);
    const long k = std::atol(after);
    long writes = 0;
    bool noted = false;
    // Notes the write that commits the first group from the press on: the
    // one that holds the goods.
    engine::Settings::Store().SetWriteHook([&](bool groupEnd) {
        // Writes count from 1, and the kill comes before the note: a child killed at the commit
        // itself leaves no group_end. The parent reads that file from the unkilled run alone.
        if (++writes == k) raise(SIGKILL);
        if (groupEnd && !noted) {
            noted = true;
            std::ofstream(dataDir_ / "group_end") << writes;
        }
    });
    if (tap) Click(std::string(kList) + "Item1/GetBtn", 1);
    else Click(std::string(kBuy) + "RefillBtn", 1);
    // Ends without destructors or tear-down, so the folder stays for the parent, and the status 0
    // tells it that the press ran through.
    std::_Exit(0);
}

class LivesKillTable : public LivesKill, public ::testing::WithParamInterface<const char*> {};

TEST_P(LivesKillTable, AKillAtAnyWriteKeepsTheGoodsOnce) {
    const std::filesystem::path root = testsupport::MakeTempDir("liveskill");
    const char* what = GetParam();
    auto startChild = [&](const std::filesystem::path& dir, long k) {
        std::filesystem::create_directories(dir);
        return StartChildTest("LivesKill.DISABLED_ChildPressesAndIsKilled",
                              {{kDirVar, dir.string()}, {kAfterVar, std::to_string(k)}, {kWhatVar, what}});
    };
    const bool tap = std::string(what) == "tap";
    const auto whole = root / "whole";
    // A number no run reaches, so this child is never killed and shows at which write the group
    // commits.
    const int status = WaitForChild(startChild(whole, 1L << 30));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    long end = 0;
    std::ifstream(whole / "group_end") >> end;
    // A missing note leaves end at 0 and fails here. More than 1 is needed so that at least one
    // kill falls before the commit.
    ASSERT_GT(end, 1);
    // Every write up to the group's commit, and the one after it; a few
    // children run ahead of the checks.
    RunAhead(end + 1, [&](long k) { return startChild(root / std::to_string(k), k); }, [&](long k, int st) {
        SCOPED_TRACE("killed at store write " + std::to_string(k) + ", the group commits at " + std::to_string(end));
        // A failed ASSERT leaves just this check; the remaining children are still waited for and
        // looked at.
        ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
        StartOn(root / std::to_string(k));
        const std::int32_t lives = U().GetUserLife();
        if (tap) {
            const auto stored = static_cast<std::int32_t>(U().GetUserBoxLife().size());
            // The life is either still stored or already the player's: 4 and 2, or 5 and 1. A sum
            // of 5 would mean a lost life, 7 a doubled one.
            EXPECT_EQ(lives + stored, 6);
            EXPECT_TRUE(lives == 4 || lives == 5) << lives;
        } else {
            const std::int32_t gold = U().GetUserGold();
            // Lives, coins and the refill count must change together. Mixtures such as 5 lives
            // with 100 coins, or 2 lives with none, mean that the group was torn apart.
            EXPECT_TRUE((lives == 2 && gold == 100 && U().GetRefillLifeTime() == 0) ||
                        (lives == 5 && gold == 0 && U().GetRefillLifeTime() == 1))
                << lives << " lives, " << gold << " coins";
        }
    });
    std::error_code ec;
    // With the error code passed in, a folder that cannot be removed does not throw and fail the
    // test.
    std::filesystem::remove_all(root, ec);
}

// The parameter itself becomes the end of the test's name, so it has to stay a plain word that
// gtest accepts there.
INSTANTIATE_TEST_SUITE_P(Presses, LivesKillTable, ::testing::Values("tap", "refill"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
