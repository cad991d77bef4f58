// The Aliyun lines: their pairs, the inventory block and the device suffix,
// the day counters and the registration time.
#include "ShopFixture.h"

#include "data/UserDataDifficult.h"
#include "engine/Clock.h"
#include "engine/Settings.h"
#include "framework/RecordManager.h"
#include "shop/AliyunLog.h"

namespace shoptest {
namespace {

// Checks the text lines AliyunLog builds: key:value pairs, each ended by a bar, followed for many
// kinds of line by the inventory block and then by the device suffix. A test sets up the player,
// calls one log method and compares the newest line from Last with the expected pairs plus
// kEmptyBlock and Suffix. User data has to be initialised first, because both tails read the
// player's state. Lines from the game's start are cleared in SetUp, though settings written by
// them remain.
class AliyunTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        side->linesWithoutSink.clear();
    }
    AliyunLog& A() { return AliyunLog::Instance(); }
    std::string Last() const {
        const auto lines = AliyunLines();
        // With no line at all this gives an empty text, so the comparison fails with a readable
        // message instead of calling back() on an empty list.
        return lines.empty() ? "" : lines.back();
    }
    // The suffix of a player who has passed `passed` levels, city as given.
    static std::string Suffix(std::int32_t passed, const std::string& city, std::int64_t reg = 1767258000) {
        // Only the registration time, the city and the passed levels vary. Suffix(2, "HK", 0)
        // gives regtime:0|basetime:1767258000|versioncode:1.0.0|city:HK|maxlevelid:2| and so on
        // the same pattern for others.
        return "regtime:" + std::to_string(reg) + "|basetime:1767258000|versioncode:1.0.0|city:" + city +
               "|maxlevelid:" + std::to_string(passed) + "|";
    }
    // The block of a freshly initialised player: five lives and nothing else. A test that gives
    // props or gold must spell out its own block.
    static constexpr const char* kEmptyBlock =
        "prop1:0|prop2:0|prop3:0|prop4:0|prop5:0|prop6:0|life:5|lifebox:0|coin:0|";
};

TEST_F(AliyunTest, TheTeamLineCarriesTheInventoryBlockAndTheDeviceSuffix) {
    U().InitUserData();
    U().AddUserPropByID(1, 3);
    U().AddUserGold(120);
    A().TeamLog(EMTeamType::join);
    EXPECT_EQ(Last(), "logtype:teamlog|eventtype:join|prop1:3|prop2:0|prop3:0|prop4:0|prop5:0|prop6:0|life:5|"
                      "lifebox:0|coin:120|" + Suffix(0, "HK"));
    // The registration time is also kept in the settings, with the same value the suffix shows.
    EXPECT_EQ(engine::Settings::GetString(AliyunLog::RegTimeKey), "1767258000");
}

TEST_F(AliyunTest, TheCityComesFromTheRecordsAndAnEmptyOneReadsAsDashes) {
    U().InitUserData();
    struct Case {
        std::optional<std::string> stored;
        std::string shown;
    };
    // A missing record reads as HK, but a stored empty text as two dashes. The bar and the colon
    // separate pairs in a line, so each becomes an underscore: D|E: turns into D_E_.
    const Case cases[] = {{std::nullopt, "HK"}, {"", "--"}, {"DE", "DE"}, {"D|E:", "D_E_"}};
    for (const auto& c : cases) {
        // The logger holds the city in a member, so it is emptied for each case to make the new
        // record count.
        A().city.clear();
        RecordManager::CleanRecord(UserData::c_table);
        U().InitUserData();
        if (c.stored) RecordManager::SaveRecord(UserData::c_table, "city", *c.stored);
        A().TeamRankLog(EMTeamRankType::Teams);
        EXPECT_EQ(Last(), std::string("logtype:teamranklog|eventtype:Teams|") + kEmptyBlock + Suffix(0, c.shown));
    }
}

TEST_F(AliyunTest, EventCountsRiseOnPopupsAndClicksOnly) {
    U().InitUserData();
    // Popups and icon clicks share one counter, giving 1, 2, 3. Receiving reports the count
    // without raising it, so it stays at 3.
    const std::pair<EMEventState, int> steps[] = {
        {EMEventState::popup, 1}, {EMEventState::popup, 2}, {EMEventState::clickicon, 3}, {EMEventState::receive, 3}};
    for (const auto& [state, count] : steps) {
        A().EventLog(EMEventType::sign, state);
        EXPECT_EQ(Last(), "logtype:eventlog|eventtype:sign|eventstate:" + EnumName(state) +
                              "|thislevelid:1|howmonytimes:" + std::to_string(count) + "|" + kEmptyBlock +
                              Suffix(0, "HK"));
    }
    EXPECT_EQ(RecordManager::GetIntRecord(AliyunLog::EventTable, "sign_1_1", 0), 3);
}

TEST_F(AliyunTest, LevelLinesByStateAndStage) {
    U().InitUserData();
    A().LevelLog(EMLevelState::enter, 0, nullptr);
    EXPECT_EQ(Last(), std::string("logtype:levellog|thislevelid:1|levelstate:enter|levelmode:0|") + kEmptyBlock +
                          Suffix(0, "HK"));

    U().SetNowStar(2);
    std::map<EMProps, std::int32_t> used{{EMProps::prop4, 2}, {EMProps::prop9, 1}};
    // 412.7 seconds are reported as 300, the longest time a line gives. The used props follow in
    // the order of the map, each with its count.
    A().LevelLog(EMLevelState::win, 412.7f, &used);
    EXPECT_EQ(Last(), std::string("logtype:levellog|thislevelid:1|levelstate:win|levelmode:0|coinplay:0|adsplay:0|"
                                  "movecount:0|nowmovecount:0|levelmovecount:0|faiseveraltimes:0|"
                                  "enterseveraltimes:0|leveltarget:0|collecttarget:0|onestarscore:0|"
                                  "twostarscore:0|threestarscore:0|score:0|levelstar:2|usetime:300|"
                                  "useprop4:2|useprop9:1|") +
                          kEmptyBlock + Suffix(0, "HK"));
    A().LevelLog(EMLevelState::fail, 59.9f, nullptr);
    // 59.9 is cut to 59, not rounded to 60.
    EXPECT_NE(Last().find("|score:0|usetime:59|"), std::string::npos) << Last();

    // The champion stage: every normal level passed.
    const std::int32_t max = U().GetMaxLevel();
    U().SetUserLevel(max);
    // The champion stage gives the id 20000 + 7 = 20007 with mode 2; the stage number is used as
    // it is.
    U().SetUserStageLevel(7);
    A().LevelLog(EMLevelState::retry, 0, nullptr);
    EXPECT_TRUE(Last().starts_with("logtype:levellog|thislevelid:20007|levelstate:retry|levelmode:2|")) << Last();

    // A hard level of the ladder.
    U().SetUserLevel(4);
    auto& hard = UserDataDifficult::Instance();
    // Two hard levels passed means the third is played: 10000 + 2 + 1 = 10003, with mode 1.
    hard.SetUserLevel(2);
    hard.isDifficultLevel = true;
    A().LevelLog(EMLevelState::enter, 0, nullptr);
    EXPECT_TRUE(Last().starts_with("logtype:levellog|thislevelid:10003|levelstate:enter|levelmode:1|")) << Last();
    // Prop lines take the level id from the same state, so they too name the hard level.
    A().PropLog(EMPropsGetLocaltion::none, EMUsePropLocaltion::leveconsume, 4, 1, false);
    EXPECT_TRUE(Last().starts_with("logtype:propslog|propstype:useprops|propscategory:prop4|uselocaltion:leveconsume|"
                                   "usenumber:1|thislevelid:10003|"))
        << Last();
    // The ladder's data is a singleton, so the flag is put back to keep later tests on normal
    // levels.
    hard.isDifficultLevel = false;
}

TEST_F(AliyunTest, ResourceAndPurchaseLines) {
    U().InitUserData();
    struct Case {
        std::function<void(AliyunLog&)> call;
        std::string line;  // before the block and the suffix
        // Purchase and login lines go straight from their own pairs to the suffix, with no
        // inventory block.
        bool block;
    };
    // Prop id 99 has no category, so that pair is left out of the line, while 8 reads as coins and
    // 7 as life. Free text has its separators replaced: the amount |x:y becomes _x_y. Two quite
    // different product ids lead to the same type, coin1.
    const Case cases[] = {
        {[](AliyunLog& a) { a.PropLog(EMPropsGetLocaltion::levegain, EMUsePropLocaltion::none, 99, 10, true); },
         "logtype:propslog|propstype:getprops|getlocaltion:levegain|getnumber:10|thislevelid:1|", true},
        {[](AliyunLog& a) { a.PropLog(EMPropsGetLocaltion::shopbuy, EMUsePropLocaltion::none, 8, 300, true); },
         "logtype:propslog|propstype:getprops|propscategory:coins|getlocaltion:shopbuy|getnumber:300|thislevelid:1|",
         true},
        {[](AliyunLog& a) { a.PropLog(EMPropsGetLocaltion::none, EMUsePropLocaltion::buylife, 7, 1, false); },
         "logtype:propslog|propstype:useprops|propscategory:life|uselocaltion:buylife|usenumber:1|thislevelid:1|",
         true},
        {[](AliyunLog& a) { a.PurchaseLog("com.google.pirrowen.newyear2", EMPurchaseState::paymentsuccessful, "4.99"); },
         "logtype:purchaselog|purchasetype:coin1|paystate:paymentsuccessful|purchaseamount:4.99|", false},
        {[](AliyunLog& a) { a.PurchaseLog("bt_qlmv730496218.gold.499", EMPurchaseState::launchpayment, "|x:y"); },
         "logtype:purchaselog|purchasetype:coin1|paystate:launchpayment|purchaseamount:_x_y|", false},
        {[](AliyunLog& a) { a.AdsLog(EMADType::video, EMAdLocaltion::buymoves, EMADState::click, EMADPlatform::none); },
         "logtype:adlog|adtype:video|adplatform:none|adlocaltion:buymoves|adstate:click|thislevelid:1|", true},
        {[](AliyunLog& a) { a.ChristmasLog(EMChristmasType::Select, "3|x:y"); },
         "logtype:Christmasactlog|eventtype:Select|missionid:3_x_y|", true},
        {[](AliyunLog& a) { a.LoginLog(EMLoginState::opengame); },
         "logtype:userdatalog|userdatatype:opengame|maxlevelid:0|", false},
    };
    for (const auto& c : cases) {
        c.call(A());
        // The block stays empty in every case, even after a line about 300 bought coins: logging
        // reports a change and does not make it.
        EXPECT_EQ(Last(), c.line + (c.block ? kEmptyBlock : "") + Suffix(0, "HK"));
    }
}

TEST_F(AliyunTest, APurchaseTypeComesFromTheShopRow) {
    // Rows without a type of their own, such as GiftNovice, and an empty row name fall back to
    // coin1.
    const std::pair<std::string, EMPurchaseType> rows[] = {
        {"shop1", EMPurchaseType::package1},       {"shop6", EMPurchaseType::package6},
        {"gold1", EMPurchaseType::coin1},          {"gold6", EMPurchaseType::coin6},
        {"PiggyBank", EMPurchaseType::piggybank},  {"SpecialOffer", EMPurchaseType::SpecialOffer},
        {"LimitedOffer", EMPurchaseType::LimitedOffer}, {"October_3", EMPurchaseType::october3},
        {"Christmas_2", EMPurchaseType::Christmas_2}, {"NewYear_2", EMPurchaseType::NewYear_2},
        {"GiftNovice", EMPurchaseType::coin1},     {"LiveGiftSuper", EMPurchaseType::coin1},
        {"", EMPurchaseType::coin1},
    };
    for (const auto& [row, type] : rows) EXPECT_EQ(AliyunLog::PurchaseTypeOfRow(row), type) << row;
}

TEST_F(AliyunTest, TheRegistrationTimeIsFixedByTheFirstLine) {
    U().InitUserData();
    // As if no line had been built before this one.
    engine::Settings::DeleteKey(AliyunLog::RegTimeKey);
    // A player who already has passed levels when the time is first fixed gets 0 instead of the
    // current time.
    U().SetUserLevel(2);
    A().LoginLog(EMLoginState::startgame);
    EXPECT_EQ(Last(), "logtype:userdatalog|userdatatype:startgame|maxlevelid:2|" + Suffix(2, "HK", 0));
    U().SetUserLevel(0);
    A().LoginLog(EMLoginState::startgame);
    // Back at level 0 the player looks new, yet the stored 0 stays: later lines do not fix the
    // time again.
    EXPECT_TRUE(Last().find("regtime:0|") != std::string::npos);
}

}  // namespace
}  // namespace shoptest

namespace shoptest {
namespace {

TEST_F(AliyunTest, TheClockOfTheLevelLogsRoundsHalvesToEven) {
    // A tie goes to the even neighbour: 1000.5 gives 1000 and 1001.5 gives 1002. Rounding halves
    // upwards would give 1001 for the first. The values just beside the tie go to the nearer
    // second.
    const std::pair<double, std::string> cases[] = {
        {1000.5, "1000"}, {1001.5, "1002"}, {1000.49, "1000"}, {1000.51, "1001"}};
    for (const auto& [at, text] : cases) {
        engine::Clock::Set(at);
        EXPECT_EQ(AliyunLog::GetNowTime(), text);
    }
}

}  // namespace
}  // namespace shoptest
