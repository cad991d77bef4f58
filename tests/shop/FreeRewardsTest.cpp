// The lobby's free rewards: the day's set drawn from the table by how rich
// the player is, kept for the day and written for the reward grant; the
// lobby's icon drawing it and asking for the video of its rank, 120 s apart
// and three a day; the explanation window and the short notice; the table's
// check.
#include <fstream>
#include <set>

#include "PurchaseFixture.h"
#include "ShopFixture.h"

#include "engine/Clock.h"
#include "engine/Random.h"
#include "framework/LanguageManager.h"
#include "framework/StringUtils.h"
#include "lobby/LevelScene.h"
#include "shop/ADSWindow.h"
#include "shop/AdsSdkMgr.h"
#include "shop/AdsShowTipWindow.h"

using namespace shoptest;

namespace {

constexpr const char* kIcon = "LevelSceneCanvas/Pages/Content/MainPage/RightUI/Column/Content/ADS";

// Fixture on top of the purchase tests. Draw() asks for the day's set and Rows() spells table rows
// the way the set spells its fields, so a test can look a drawn field up in the table by plain
// string comparison.
class FreeRewards : public PurchaseTest {
protected:
    void SetUp() override {
        PurchaseTest::SetUp();
        LevelScene::Instance()->initEnd = true;
        // Calls recorded while the base fixture started up are dropped last, so a test counts only
        // its own.
        side->calls.clear();
    }
    // Coins and the stock of boosters 1 to 3 and 4 to 6 (spread over them).
    void Goods(std::int32_t gold, std::int32_t b123, std::int32_t b456) {
        U().SetUserGold(gold);
        // Adding the negated stock brings each booster to 0 whatever the fixture gave. The whole
        // amounts then go to boosters 1 and 4, so each group's sum is exactly the number passed
        // in.
        for (std::int32_t id = 1; id <= 6; ++id) U().AddUserPropByID(id, -U().GetUserPropByID(id));
        U().AddUserPropByID(1, b123);
        U().AddUserPropByID(4, b456);
    }
    // A set is "id|num#id|num#id|num#id|num#table": one reward for rank 1, one for rank 2, two for
    // rank 3, then the table number. A failed draw is reported and yields "", since ASSERT cannot
    // be used in a function that returns a value.
    std::string Draw() {
        auto set = ADSWindow::Instance().GetReward();
        EXPECT_TRUE(set.has_value());
        return set.value_or("");
    }
    // Adds up two places where a tracked event can end up, so only the growth between two readings
    // means anything.
    std::size_t Logged() { return side->linesWithoutSink.size() + side->CallsOf("ODtrackEvents").size(); }
    // Rewards of one table at one rank, as "id1|num1", or "id1|num1#id2|num2" at rank 3, where one
    // row gives both.
    static std::vector<std::string> Rows(const std::string& table, std::int32_t pos) {
        std::vector<std::string> out;
        for (const auto& row : data::DataConfigADSWindow::Instance().dDataObj) {
            using C = data::ConfigADSWindowType;
            const std::string& type = row[static_cast<std::size_t>(C::type)];
            // Table 3 takes every row whose type is neither type1 nor type2, not only those
            // spelled type3.
            if ((table == "type3" ? type != "type1" && type != "type2" : type == table) &&
                row[static_cast<std::size_t>(C::pos)] == std::to_string(pos))
                out.push_back(row[static_cast<std::size_t>(C::id1)] + "|" + row[static_cast<std::size_t>(C::num1)] +
                              (pos == 3 ? "#" + row[static_cast<std::size_t>(C::id2)] + "|" +
                                              row[static_cast<std::size_t>(C::num2)]
                                        : ""));
        }
        return out;
    }
};

TEST_F(FreeRewards, TheShippedTableHasEveryRankOfEveryTableAndOnlyRewardsTheGrantsKnow) {
    EXPECT_EQ(ADSWindow::CheckTable(), std::vector<std::string>{});
}

TEST_F(FreeRewards, TheTableIsChosenByCoinsThenTheBoostersInStock) {
    struct Case {
        const char* name;
        std::int32_t gold, b123, b456;
        std::int32_t table;
    };
    // The 1000-coin cases keep one booster group below 10 and the other at 10 or more, which
    // leaves a single possible table. With both at 10 the table is random, and that has its own
    // test.
    const Case cases[] = {
        {"999 coins, boosters aplenty", 999, 50, 50, 1},
        {"999 coins, no boosters", 999, 0, 0, 1},
        {"1000 coins, boosters 4 to 6 at 9", 1000, 20, 9, 2},
        {"1000 coins, boosters 1 to 3 at 9", 1000, 9, 10, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the set kept for the day would come back and every case would see the first
        // one's draw.
        U().DelADSWindow();
        Goods(c.gold, c.b123, c.b456);
        const auto fields = StringUtils::Split(Draw(), '#');
        // Must stop the test here, as the lines below index up to fields[4].
        ASSERT_EQ(fields.size(), 5u);
        EXPECT_EQ(fields[4], std::to_string(c.table));
        const std::string t = "type" + std::to_string(c.table);
        // Each rank's reward comes from its own rank of that table, and the
        // fourth field is the second reward of the same rank-3 row.
        for (std::int32_t rank = 1; rank <= 2; ++rank) {
            const auto rows = Rows(t, rank);
            EXPECT_NE(std::find(rows.begin(), rows.end(), fields[rank - 1]), rows.end()) << fields[rank - 1];
        }
        const auto threes = Rows(t, 3);
        // The pair is looked up joined: checked singly, two rewards from different rank-3 rows
        // would pass too.
        EXPECT_NE(std::find(threes.begin(), threes.end(), fields[2] + "#" + fields[3]), threes.end());
        EXPECT_EQ(U().GetADSWindosRewards(), fields[0] + "#" + fields[1] + "#" + fields[2] + "#" + fields[3] + "#" +
                                                 fields[4]);
    }
}

TEST_F(FreeRewards, ARichPlayerWithBothStocksDrawsTableTwoOrThreeAlike) {
    // A fixed seed makes the counts repeatable. An even split of 400 draws gives 200 each with a
    // standard deviation of 10, so the bound of 150 lies five deviations away.
    engine::Random::Seed(42);
    Goods(5000, 10, 10);
    int two = 0, three = 0;
    for (int i = 0; i < 400; ++i) {
        U().DelADSWindow();
        const std::string last = StringUtils::Split(Draw(), '#').back();
        two += last == "2";
        three += last == "3";
    }
    EXPECT_EQ(two + three, 400);
    EXPECT_GT(two, 150);
    EXPECT_GT(three, 150);
}

TEST_F(FreeRewards, TheDaysSetStaysForTheDayAndANewDayDrawsAgain) {
    Goods(500, 0, 0);
    const std::string first = Draw();
    const std::size_t logged = Logged();
    EXPECT_GT(logged, 0u);
    // The second call must return the kept set and log nothing more, which shows that it did not
    // draw again.
    EXPECT_EQ(Draw(), first);
    EXPECT_EQ(Logged(), logged);

    // Raised to 1 first, so that the 0 read after the day change proves a reset.
    U().AddPlayVideoCountByADSWindow();
    engine::Clock::Advance(24 * 3600);
    // The old set has lapsed by itself; a new one exists only after the next Draw().
    EXPECT_FALSE(U().GetADSWindowRandmoReward());
    EXPECT_EQ(U().GetPlayVideoCountByADSWindow(), 0);
    Draw();
    EXPECT_TRUE(U().GetADSWindowRandmoReward());
    EXPECT_GT(Logged(), logged);
}

// The icon draws the day's set, asks for the video of the count watched
// today, waits 120 s between videos and is gone after the third.
TEST_F(FreeRewards, TheLobbyIconAsksForTheVideoOfItsRankAndKeepsTheWaitAndTheLimit) {
    side->answers["hasVideo"] = true;
    U().SetUserLevel(20);
    rt().Step(2);
    ASSERT_TRUE(engine::GameObject::Find(kIcon) && engine::GameObject::Find(kIcon)->activeInHierarchy());
    const char* expected[] = {"adswindows1_1", "adswindows1_2", "adswindows1_3"};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        // Cleared each round, so the comparison below demands exactly one request per click.
        side->calls.clear();
        Click(kIcon, 3);
        // All three ranks ask for the same advert unit; only the location tells them apart.
        EXPECT_EQ(side->CallsOf("ShowRewardedVideo"), std::vector<std::string>{"activity.ShowRewardedVideo(vaddailylist)"});
        EXPECT_EQ(EnumName(AdsSdkMgr::Instance()->ADLocaltion), expected[n]);
        EXPECT_EQ(StringUtils::Split(U().GetADSWindosRewards(), '#').size(), 5u);
        // The grant counts the paid video; the next waits 120 s.
        U().AddPlayVideoCountByADSWindow();
        rt().Step(2);
        if (n == 2) break;
        side->calls.clear();
        Click(kIcon, 3);
        EXPECT_TRUE(side->CallsOf("ShowRewardedVideo").empty());
        // The wait is counted in whole seconds.
        engine::Clock::Advance(118);
        // 118 s plus the few frames run so far is still short of 120, so the click must be
        // refused. The 2 s added afterwards complete the wait.
        rt().Step(2);
        Click(kIcon, 3);
        EXPECT_TRUE(side->CallsOf("ShowRewardedVideo").empty());
        engine::Clock::Advance(2);
        rt().Step(2);
    }
    // The wait is let run out first, so a missing icon can only be due to the limit of three.
    engine::Clock::Advance(120);
    rt().Step(2);
    const auto* icon = engine::GameObject::Find(kIcon);
    EXPECT_TRUE(!icon || !icon->activeInHierarchy());
}

TEST_F(FreeRewards, TheExplanationMarksItselfSeenAndTheNoticeClosesItself) {
    UIManager::OpenUIWindow("AdsShowTipWindow");
    rt().Step(3);
    EXPECT_TRUE(RecordManager::GetBoolRecord(AdsShowTipWindow::kTable, AdsShowTipWindow::kShownKey, false));
    auto* text = engine::GameObject::Find(std::string(kNormal) + "AdsShowTipWindow/Panel/textTips");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetComponent<engine::Text>()->text(), LanguageManager::GetTextByKey("home_adv_tip_1") + "\n" +
                                                              LanguageManager::GetTextByKey("home_adv_tip_2") + "\n" +
                                                              LanguageManager::GetTextByKey("home_adv_tip_3"));
    Click(std::string(kNormal) + "AdsShowTipWindow/Panel/OkBtn", 3);
    EXPECT_EQ(UIManager::GetUI("AdsShowTipWindow"), nullptr);

    UIManager::OpenUIWindow("ADSTipWindow");
    rt().Step(40);  // 0.67 s
    EXPECT_NE(UIManager::GetUI("ADSTipWindow"), nullptr);
    // Now 52 frames, about 0.87 s: the notice has to close between 0.67 s and this point.
    rt().Step(12);
    EXPECT_EQ(UIManager::GetUI("ADSTipWindow"), nullptr);
}

TEST_F(FreeRewards, ABrokenTableIsNamedAndDrawsNothing) {
    std::ifstream in(std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "Resources/Data/GameData/ConfigADSWindow.csv");
    std::string csv, line;
    while (std::getline(in, line)) {
        // The comma in the prefix keeps "A3," from matching a longer key such as A30.
        if (line.starts_with("A3,")) line = "A3,type1,2,10,1,0,0";   // no such reward
        if (line.starts_with("A5,")) line = "A5,type1,3,8,60,1,0";   // nothing to give
        if (line.starts_with("A8,")) line = "A8,type2,1,5,lots,0,0"; // no number
        // 7 is a valid number, so this row gets no fault of its own. With A14 spoilt as well,
        // table 3 is left without rank 1, which is reported as the table's fault.
        if (line.starts_with("A13,")) line = "A13,type3,7,1,1,0,0";  // offered at no rank
        if (line.starts_with("A14,")) line = "A14,type3,x,2,1,0,0";  // neither
        csv += line + "\n";
    }
    assetsDir_ = MakeOverlayAssets({{"Resources/Data/GameData/ConfigADSWindow.csv", csv}});
    // The overlay has to be in place before the restart, which is when the game picks it up.
    RestartGame();
    const auto faults = ADSWindow::CheckTable();
    const std::vector<std::string> expected{
        "A3 id1: ->10<- is no reward (1 to 9)",
        "A5 num2: ->0<- is no whole number above 0",
        "A8 num1: ->lots<- is no whole number above 0",
        "A14 pos: ->x<- is no number",
        "table 3 has no row for rank 1",
    };
    EXPECT_EQ(faults, expected);
    // Each of the three tables has a fault, so the result does not depend on which one the
    // player's coins and boosters would choose.
    EXPECT_FALSE(ADSWindow::Instance().GetReward().has_value());
    EXPECT_FALSE(U().GetADSWindowRandmoReward());
    EXPECT_EQ(U().GetADSWindosRewards(), "");
}

}  // namespace
