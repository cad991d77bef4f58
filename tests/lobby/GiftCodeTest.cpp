// Gift codes typed into the settings window: what each answer shows and
// credits, codes that are no codes, answers that come with the window shut,
// twice, or while the game is stopped in the middle of the credit.
#include "SettingWindowFixture.h"

#include "engine/Settings.h"
#include "lobby/GiftCodes.h"
#include "lobby/LevelSceneFX.h"

using namespace lobbytest;

namespace {

const std::string& kWin = kSettingWin;

class GiftCodeTest : public SettingWindowFixture {
protected:
    std::string Picture() {
        auto* img = At("Reward/rewardImgObj")->GetComponent<engine::Image>();
        return img && img->sprite() ? img->sprite()->name() : "";
    }
    std::string Box() { return At("Panel/DuiHuanMaInput")->GetComponent<engine::InputField>()->text(); }
    // Leaves the reward panel by `button` and waits while its flight holds
    // the input mask over the lobby.
    void Leave(const std::string& button) {
        ClickAndWait(kWin + "Reward/" + button, 2);
        WaitMask();
    }
    void WaitMask() {
        rt().RunUntil([] {
            UIWindowBase* top = UIManager::s_UIStackManager()->GetLastUI(UIType::Normal);
            return !top || top->UIName() != "UIMaskWindow";
        }, 300);
        rt().Step(2);
    }
    int Flying(const std::string& name) {
        int n = 0;
        engine::Transform* layer = LevelSceneFX::Instance()->fxParent->transform();
        for (int i = 0; i < layer->childCount(); ++i)
            if (layer->GetChild(i)->gameObject()->name().rfind(name, 0) == 0) ++n;
        return n;
    }
    // Everything an answer can credit, in one line.
    std::string Purse() {
        std::string s = "gold " + std::to_string(U().GetUserGold()) + " ticket " + std::to_string(U().GetUserTicket()) +
                        " life " + std::to_string(U().GetUserLife() + static_cast<int>(U().GetUserBoxLife().size()));
        for (int id : {1, 2, 3, 4, 5, 6}) s += " p" + std::to_string(id) + " " + std::to_string(U().GetUserPropByID(id));
        return s;
    }
    std::size_t Sent() {
        std::size_t n = 0;
        for (const auto& c : bridge->calls) n += c.rfind("ActivityGameCode", 0) == 0;
        return n;
    }

};

TEST_F(GiftCodeTest, EachAnswerShowsAndCreditsWhatItSays) {
    ASSERT_TRUE(Settle());
    U().SetUserGold(100);
    U().SetUserTicket(10);
    U().SetUserLife(5);
    struct Case {
        const char* answer;
        const char* error;    // the error line's key, or null for a reward
        const char* picture;
        int count;
        const char* gained;   // the part of the purse that grows: "gold 600", ...
        std::vector<RewardObj> lines;
    };
    const Case cases[] = {
        {"Error:6001", "Duihuanma_GA_ERROR_RES_1", nullptr, 0, nullptr, {}},
        {"Error:6002", "Duihuanma_GA_ERROR_RES_2", nullptr, 0, nullptr, {}},
        {"Error:6003", "Duihuanma_GA_ERROR_RES_3", nullptr, 0, nullptr, {}},
        {"Error:6004", "Duihuanma_EMPTY", nullptr, 0, nullptr, {}},
        {"ServerError", "Duihuanma_EMPTY", nullptr, 0, nullptr, {}},
        {"gold500", "Duihuanma_EMPTY", nullptr, 0, nullptr, {}},          // no "_"
        {"gold_", "Duihuanma_EMPTY", nullptr, 0, nullptr, {}},
        {"gold_five", "Duihuanma_EMPTY", nullptr, 0, nullptr, {}},
        {"gold_0", "Duihuanma_EMPTY", nullptr, 0, nullptr, {}},
        {"gold_-5", "Duihuanma_EMPTY", nullptr, 0, nullptr, {}},
        {"gold_100000", "Duihuanma_EMPTY", nullptr, 0, nullptr, {}},
        {"ticket_1000", "Duihuanma_EMPTY", nullptr, 0, nullptr, {}},
        {"zhadan_1000", "Duihuanma_EMPTY", nullptr, 0, nullptr, {}},
        {"life_100", "Duihuanma_EMPTY", nullptr, 0, nullptr, {}},
        {"megagold_5", "Duihuanma_EMPTY", nullptr, 0, nullptr, {}},      // a kind inside, not in front
        {"diamond_5", "Duihuanma_EMPTY", nullptr, 0, nullptr, {}},
        {"gold_500", nullptr, "Prop/08", 500, "gold 600", {{8, 500}}},
        {"ticket_3", nullptr, "Prop/04", 3, "ticket 13", {}},
        {"life_2", nullptr, "Prop/09", 2, "life 7", {{7, 2}}},
        {"chongjibo_2", nullptr, "Prop/01", 2, "p1 2", {{1, 2}}},
        {"zhadan_3", nullptr, "Prop/02", 3, "p2 3", {{2, 3}}},
        {"jimu_4", nullptr, "Prop/03", 4, "p3 4", {{3, 4}}},
        {"chuizi_5", nullptr, "Prop/05", 5, "p4 5", {{4, 5}}},
        {"shuazi_6", nullptr, "Prop/07", 6, "p5 6", {{5, 6}}},
        {"chanzi_7", nullptr, "Prop/06", 7, "p6 7", {{6, 7}}},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string code = "CODE" + std::to_string(++i);
        bridge->answers[code] = c.answer;
        ASSERT_TRUE(Open());
        const std::string before = Purse();
        Redeem(code);
        ASSERT_NE(Window(), nullptr);
        if (c.error) {
            EXPECT_EQ(ErrorLine(), T(c.error));
            EXPECT_TRUE(Shown("Panel"));
            EXPECT_FALSE(Shown("Reward"));
            EXPECT_EQ(Box(), "");  // the hint shows again
            EXPECT_EQ(Purse(), before);
        } else {
            EXPECT_EQ(ErrorLine(), "");
            EXPECT_TRUE(Shown("Reward"));
            EXPECT_FALSE(Shown("Panel"));
            EXPECT_EQ(TextAt("Reward/reward_Text"), "+" + std::to_string(c.count));
            EXPECT_EQ(Picture(), c.picture);
            EXPECT_NE(Purse().find(c.gained), std::string::npos) << Purse();
            EXPECT_EQ(Window()->reward, c.lines);
            EXPECT_EQ(Window()->isTicket, std::string(c.answer).rfind("ticket_", 0) == 0);
            EXPECT_EQ(Window()->sku_res, std::string(c.answer).erase(std::string(c.answer).find('_'), 1));
            Leave("AgainBtn");
        }
        ClickAndWait(kWin + "Panel/CloseBtn", 30);
    }
    // The partner hears of each credit.
    EXPECT_NE(std::find(bridge->calls.begin(), bridge->calls.end(), "PropLog coin_get_cdkey 8 500 Gold"),
              bridge->calls.end());
    EXPECT_NE(std::find(bridge->calls.begin(), bridge->calls.end(), "PropLog prop_get_cdkey 99 3 Ticket"),
              bridge->calls.end());
}

TEST_F(GiftCodeTest, ACreditStopsAtWhatThePlayerMayHoldAndShowsWhatItGave) {
    ASSERT_TRUE(Settle());
    U().SetUserGold(UserData::c_maxGold - 40);
    U().SetUserTicket(UserData::c_maxTicket);
    bridge->answers = {{"GOLD", "gold_500"}, {"TICKET", "ticket_5"}};
    ASSERT_TRUE(Open());
    Redeem("GOLD");
    EXPECT_EQ(U().GetUserGold(), UserData::c_maxGold);
    EXPECT_EQ(TextAt("Reward/reward_Text"), "+40");
    EXPECT_EQ(Window()->reward, (std::vector<RewardObj>{{8, 40}}));
    Leave("AgainBtn");
    Redeem("TICKET");
    EXPECT_EQ(U().GetUserTicket(), UserData::c_maxTicket);
    EXPECT_EQ(TextAt("Reward/reward_Text"), "+0");
}

TEST_F(GiftCodeTest, AShopRowGoesThroughThePurchasePathAndClosesTheWindow) {
    ASSERT_TRUE(Settle());
    bridge->answers["PACK"] = "shop1";
    const std::string before = Purse();
    ASSERT_TRUE(Open());
    Redeem("PACK");
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(bridge->calls.back(), "CreditShopRow PACK shop1");
    // No kind step after it: nothing of its own credited, no error kept.
    EXPECT_EQ(Purse(), before);
    EXPECT_FALSE(GiftCodes::TakeOutcome().has_value());
}

TEST_F(GiftCodeTest, ACodeThatFailsThePatternIsNotSent) {
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Open());
    for (const char* code : {"", "AB-12", "ab c", "gift_1", "\xE7\xA4\xBC\xE5\x8C\x85", "ABC!"}) {
        SCOPED_TRACE(code);
        Redeem(code);
        EXPECT_EQ(ErrorLine(), T("Duihuanma_GA"));
        EXPECT_EQ(Sent(), 0u);
    }
    Redeem("Abc123");
    EXPECT_EQ(Sent(), 1u);
}

TEST_F(GiftCodeTest, WithoutARedeemerEveryCodeDoesNotExist) {
    SettingsBridge::Set(nullptr);
    ASSERT_TRUE(Settle());
    const int gold = U().GetUserGold();
    ASSERT_TRUE(Open());
    Redeem("ANYCODE1");
    EXPECT_EQ(ErrorLine(), "This gift code does not exist.");
    EXPECT_EQ(U().GetUserGold(), gold);
    // And a reward answer without a ledger gives nothing away.
    GiftCodes::Answer("gold_500");
    EXPECT_EQ(U().GetUserGold(), gold);
}

TEST_F(GiftCodeTest, AnAnswerWithTheWindowShutIsCreditedAndShownAtTheNextOpening) {
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Open());
    Redeem("LATE");  // the answer takes its time
    ClickAndWait(kWin + "Panel/CloseBtn", 30);
    ASSERT_EQ(Window(), nullptr);
    const int gold = U().GetUserGold();
    GiftCodes::Answer("gold_500");
    EXPECT_EQ(U().GetUserGold(), gold + 500);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Shown("Reward"));
    EXPECT_EQ(TextAt("Reward/reward_Text"), "+500");
    // Shown once only.
    Leave("AgainBtn");
    ClickAndWait(kWin + "Panel/CloseBtn", 30);
    ASSERT_TRUE(Open());
    EXPECT_FALSE(Shown("Reward"));
    EXPECT_EQ(U().GetUserGold(), gold + 500);
}

TEST_F(GiftCodeTest, ACodeIsCreditedOnceWhateverComesTwice) {
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Open());
    // A double press sends twice before any answer; each is answered, and
    // the answer may also be delivered once more.
    Redeem("TWICE");
    ClickAndWait(kWin + "Panel/searchButtonObj");
    EXPECT_EQ(Sent(), 2u);
    for (int i = 0; i < 3; ++i) GiftCodes::Answer("zhadan_3");
    EXPECT_EQ(U().GetUserPropByID(2), 3);
    EXPECT_EQ(Window()->reward, (std::vector<RewardObj>{{2, 3}}));
    // A new start with the same answer coming back: still once.
    Restart();
    Boot();
    GiftCodes::Send("TWICE");
    GiftCodes::Answer("zhadan_3");
    EXPECT_EQ(U().GetUserPropByID(2), 3);
}

TEST_F(GiftCodeTest, AGameStoppedInTheMiddleOfTheCreditCreditsOnceAfterwards) {
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Open());
    const int gold = U().GetUserGold();
    GiftCodes::Send("KILLED");
    // Stopped at the first store write of the credit: the group never commits.
    engine::Settings::Store().SetWriteHook([](bool) { throw std::runtime_error("stopped"); });
    GiftCodes::Answer("gold_500");
    engine::Settings::Store().SetWriteHook(nullptr);
    EXPECT_FALSE(RecordManager::GetBoolRecord(RecordingSettingsBridge::LedgerTable, "KILLED", false));
    Restart();
    Boot();
    EXPECT_EQ(U().GetUserGold(), gold);
    // Delivered again after the start: credited now, and only now.
    GiftCodes::Send("KILLED");
    GiftCodes::Answer("gold_500");
    GiftCodes::Answer("gold_500");
    EXPECT_EQ(U().GetUserGold(), gold + 500);
}

TEST_F(GiftCodeTest, LeavingTheRewardPanelFliesTheReward) {
    ASSERT_TRUE(Settle());
    bridge->answers = {{"COINS", "gold_500"}, {"TICKETS", "ticket_3"}};
    ASSERT_TRUE(Open());
    Redeem("COINS");
    // Continue: the window goes and one icon of the coins flies to the play button.
    ClickAndWait(kWin + "Reward/ContinueBtn", 2);
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(Flying("GiveProps"), 1);
    rt().Step(300);
    EXPECT_EQ(Flying("GiveProps"), 0);

    ASSERT_TRUE(Open());
    Redeem("TICKETS");
    // Again: back to the settings, and the ticket flies to the top bar.
    ClickAndWait(kWin + "Reward/AgainBtn", 2);
    EXPECT_EQ(Flying("Ticket"), 1);
    EXPECT_EQ(Flying("GiveProps"), 0);
    WaitMask();
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Shown("Panel"));
    EXPECT_FALSE(Shown("Reward"));
    EXPECT_TRUE(Window()->reward.empty());
    EXPECT_FALSE(Window()->isTicket);
}

TEST_F(GiftCodeTest, TheSupportMailAndItsEscaping) {
    EXPECT_EQ(SettingWindow::GetEmail(), "support@swapstead.example");
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"a b", "a%20b"},
        {"My game v1.0", "My%20game%20v1.0"},
        {"1+1=2&x", "1%2B1%3D2%26x"},
        {"\xE2\x98\x85", "%E2%98%85"},  // a star, in UTF-8
        {"--\r\n", "--%0D%0A"},
    };
    for (const auto& c : cases) EXPECT_EQ(SettingWindow::MyEscapeURL(c.in), c.out) << c.in;
}

}  // namespace
