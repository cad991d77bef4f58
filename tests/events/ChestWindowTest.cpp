// The chest window opened from the lobby's chest buttons and played through
// its buttons on the simulated clock: the drop, the three cards dealt by the
// chest's "light_star" events, the claim without the video, the video card
// paid, not paid, or paid after the close, the end asked for twice, and a
// game killed at every store write of a payout.
#include "ChestFixture.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/Settings.h"
#include "lobby/LevelScene.h"

using namespace chesttest;

namespace {

struct Goods {
    std::int32_t gold, lives, booster4, stars, nextLevelChest;
    bool operator==(const Goods&) const = default;
};

Goods Now() {
    UserData& u = UserData::Instance();
    return {u.GetUserGold(), u.GetUserLife(), u.GetUserPropByID(4), u.GetUserStarBox(), u.GetNexMagicBoxLevel()};
}

std::ostream& operator<<(std::ostream& os, const Goods& g) {
    return os << "gold " << g.gold << " lives " << g.lives << " hammers " << g.booster4 << " stars " << g.stars
              << " level chest at " << g.nextLevelChest;
}

class ChestWindowTest : public ChestTest {};

}  // namespace

// The star chest drops, the open button deals card 1 on "open", card 2 on
// "open2" and card 3 on "open3", each from its own pool, and card 3 lies
// locked until its video.
TEST_F(ChestWindowTest, TheStarChestDropsAndDealsItsThreeCards) {
    SetCards({Card{8, 50}, Card{7, 1}, Card{4, 1}});
    SetStars(25);
    OpenChest();
    TreasureChestWindow* w = Window();
    EXPECT_EQ(w->chestType, 1);
    EXPECT_EQ(w->btnText->text(), "Open");
    EXPECT_FALSE(Shown(w->clickADBtn));
    EXPECT_FALSE(Shown(w->topCloseBtn));
    EXPECT_EQ(ShopCount("AddEvent EM2_starbox_video_ad_imp"), 1);
    EXPECT_EQ(ShopCount("AliyunAdsLog video chest1 exposure none"), 1);

    ClickAndWait(std::string(kWindow) + "clickBtn", 2);
    EXPECT_EQ(w->session()->key, (std::array<std::string, 3>{"A1", "A2", "A3"}));
    EXPECT_TRUE(Shown(w->clickMask));
    EXPECT_FALSE(Shown(w->clickBtn));
    // The cards come one after the other, each when the chest's animation
    // reaches its light.
    std::vector<std::string> seen;
    ASSERT_TRUE(rt().RunUntil(
        [&] {
            const std::string now = w->ChestSkeleton()->AnimationName() + (w->card1 ? "1" : "") +
                                    (w->card2 ? "2" : "") + (w->card3 ? "3" : "");
            if (seen.empty() || seen.back() != now) seen.push_back(now);
            return w->playEnd;
        },
        600));
    EXPECT_EQ(seen.front(), "open");
    EXPECT_EQ(seen.back(), "open3123");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "open21"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "open312"), seen.end());

    rt().Step(20);
    EXPECT_EQ(w->btnText->text(), "Claim");
    EXPECT_TRUE(Shown(w->clickADBtn));
    EXPECT_FALSE(Shown(w->clickMask));
    // Faces: coins, a life, and the locked booster.
    auto card = [](engine::GameObject* c) { return c->GetComponent<TreasureChesCard>(); };
    EXPECT_EQ(card(w->card1.Get())->numText->text(), "+50");
    EXPECT_EQ(card(w->card1.Get())->titileText->text(), "Coins");
    EXPECT_EQ(card(w->card2.Get())->titileText->text(), "Life");
    EXPECT_EQ(card(w->card3.Get())->titileText->text(), "Booster");
    EXPECT_TRUE(Shown(card(w->card3.Get())->lockImage));
    EXPECT_FALSE(Shown(card(w->card1.Get())->lockImage));
    auto* t3 = w->card3->transform();
    EXPECT_NEAR(t3->localPosition().x, 210, 0.5f);
    EXPECT_NEAR(t3->localPosition().y, 425, 0.5f);
    EXPECT_NEAR(t3->localScale().x, 1, 1e-3f);
    EXPECT_EQ(engine::Time::timeScale(), 1);
}

// Claimed without the video, cards 1 and 2 are paid and card 3 is not,
// whatever it holds; the star chest keeps the stars above 20, and the coins
// count up on the top bar.
TEST_F(ChestWindowTest, AClaimWithoutTheVideoPaysCardsOneAndTwoOnly) {
    struct Case {
        const char* what;
        Card card3;
    };
    const Case cases[] = {{"a booster", {4, 1}}, {"gold", {8, 300}}, {"a life", {7, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestartGame();
        U().SetUserLife(2);
        SetCards({Card{8, 50}, Card{7, 1}, c.card3});
        SetStars(25);
        const Goods before = Now();
        OpenChest();
        Deal();
        Press("clickBtn");
        // The end runs while the window is still up; nothing is paid before
        // it has closed.
        EXPECT_EQ(Now(), before);
        ASSERT_TRUE(rt().RunUntil([] { return !Window(); }, 300));
        EXPECT_EQ(Now(), (Goods{before.gold + 50, before.lives + 1, before.booster4, 5, before.nextLevelChest}));
        rt().Step(300);
        EXPECT_EQ(LevelScene::Instance()->Top_GoldText->text(), std::to_string(before.gold + 50));
        EXPECT_EQ(LevelSceneEvent::Instance()->starText->text(), "5/20");
        EXPECT_EQ(ShopCount("PlayRewardVideo chest1"), 0);
    }
}

// No card gave gold: the coin flight is asked for with 0 and shows nothing,
// the booster on card 1 is paid and flown, and the lobby is free again.
TEST_F(ChestWindowTest, AChestWithoutGoldFliesNoCoinsAndFreesTheLobby) {
    SetCards({Card{5, 2}, Card{7, 1}, Card{4, 1}});
    SetStars(20);
    const Goods before = Now();
    OpenChest();
    Deal();
    Press("clickBtn");
    Finish();
    EXPECT_EQ(Now(), (Goods{before.gold, before.lives + 1, before.booster4, 0, before.nextLevelChest}));
    EXPECT_EQ(U().GetUserPropByID(5), 2);
    EXPECT_EQ(LevelScene::Instance()->Top_GoldText->text(), std::to_string(before.gold));
    EXPECT_EQ(UIManager::GetUI("UIMaskWindow"), nullptr);
    EXPECT_FALSE(U().CanUseStarBox());
}

// The video card asks at the chest's place; once the video paid, card 3 is
// unlocked, paid and flown, once, however often the payout is told.
TEST_F(ChestWindowTest, AVideoThatPaysUnlocksAndPaysCardThreeOnce) {
    struct Case {
        int type;
        const char* place;
    };
    for (const Case c : {Case{1, "chest1"}, Case{2, "chest2"}}) {
        SCOPED_TRACE(c.place);
        RestartGame();
        U().SetUserLife(2);
        SetCards({Card{8, 50}, Card{7, 1}, Card{4, 2}});
        SetStars(21);
        U().SetUserLevel(U().GetNexMagicBoxLevel());  // the level chest is due
        const Goods before = Now();
        OpenChest(c.type);
        Deal();
        Press("clickADBtn");
        EXPECT_EQ(ShopCount(std::string("PlayRewardVideo ") + c.place), 1);
        EXPECT_FALSE(Shown(Window()->clickADBtn));
        EXPECT_FALSE(Shown(Window()->clickBtn));
        shop->Finish(true);
        EXPECT_TRUE(Window()->isAdReward);
        EXPECT_FALSE(Shown(Window()->card3->GetComponent<TreasureChesCard>()->lockImage));
        ASSERT_TRUE(Window()->fx_ui_baoxiang_suolian);
        shop->Finish(true);  // told again
        Finish();
        shop->Finish(true);  // and again after the close
        rt().Step(10);
        const bool star = c.type == 1;
        EXPECT_EQ(Now(), (Goods{before.gold + 50, before.lives + 1, before.booster4 + 2, star ? 1 : 21,
                                before.nextLevelChest + (star ? 0 : 10)}));
    }
}

// A video closed without its reward: nothing changes until the top close
// shows, 3.05 s after the video was asked for; it (or the back key, which
// does nothing before) ends the chest without card 3.
TEST_F(ChestWindowTest, AVideoThatDoesNotPayLeavesTheTopCloseWithoutCardThree) {
    SetCards({Card{8, 50}, Card{7, 1}, Card{4, 1}});
    SetStars(20);
    const Goods before = Now();
    OpenChest();
    Deal();
    Press("clickADBtn");
    shop->Finish(false);
    rt().Step(60 * 3);
    EXPECT_FALSE(Shown(Window()->topCloseBtn));
    engine::Automation::Key("Escape");
    rt().Step(30);
    ASSERT_NE(Window(), nullptr);
    rt().Step(6);
    ASSERT_TRUE(Shown(Window()->topCloseBtn));
    // Once it shows, the back key works as the top close.
    engine::Automation::Key("Escape");
    Finish();
    EXPECT_EQ(Now(), (Goods{before.gold + 50, before.lives + 1, before.booster4, 0, before.nextLevelChest}));
}

// The video's reward comes after the player closed the chest: card 3 is
// paid once, on its own, with no flight.
TEST_F(ChestWindowTest, AVideoThatPaysAfterTheCloseCreditsCardThreeOnce) {
    SetCards({Card{8, 50}, Card{7, 1}, Card{4, 3}});
    SetStars(20);
    const Goods before = Now();
    OpenChest();
    Deal();
    Press("clickADBtn");
    rt().Step(60 * 3 + 10);
    Press("topCloseBtn");
    Finish();
    const Goods closed{before.gold + 50, before.lives + 1, before.booster4, 0, before.nextLevelChest};
    EXPECT_EQ(Now(), closed);
    shop->Finish(true);
    shop->Finish(true);
    rt().Step(60);
    EXPECT_EQ(Now(), (Goods{closed.gold, closed.lives, closed.booster4 + 3, 0, closed.nextLevelChest}));
}

// The end asked for twice: the top close pressed while the chain of a paid
// video still plays, and the claim pressed twice. The chest is paid and
// counted once.
TEST_F(ChestWindowTest, TheEndSequenceRunsOnce) {
    SetCards({Card{8, 50}, Card{7, 1}, Card{4, 1}});
    SetStars(45);
    Goods before = Now();
    OpenChest();
    Deal();
    Press("clickADBtn");
    rt().Step(60 * 3 + 10);
    shop->Finish(true);
    Press("topCloseBtn");  // while the chain effect plays
    Finish();
    EXPECT_EQ(Now(), (Goods{before.gold + 50, before.lives + 1, before.booster4 + 1, 25, before.nextLevelChest}));

    before = Now();
    OpenChest();
    Deal();
    Press("clickBtn", 1);
    engine::Automation::Click(std::string(kWindow) + "clickBtn");
    Finish();
    EXPECT_EQ(Now(), (Goods{before.gold + 50, before.lives + 1, before.booster4, 5, before.nextLevelChest}));
}

// Two quick taps while the cards are dealt run the game at double speed
// until the next card starts.
TEST_F(ChestWindowTest, ADoubleTapFastForwardsTheDeal) {
    SetCards({Card{8, 50}, Card{7, 1}, Card{4, 1}});
    SetStars(20);
    OpenChest();
    ClickAndWait(std::string(kWindow) + "clickBtn", 2);
    ASSERT_TRUE(rt().RunUntil([] { return bool(Window()->card1); }, 200));
    engine::Automation::Tap({270, 480});
    engine::Automation::Tap({270, 480});
    EXPECT_EQ(engine::Time::timeScale(), 2);
    ASSERT_TRUE(rt().RunUntil([] { return bool(Window()->card2); }, 200));
    EXPECT_EQ(engine::Time::timeScale(), 1);
    ASSERT_TRUE(rt().RunUntil([] { return Window()->playEnd; }, 400));
    EXPECT_EQ(engine::Time::timeScale(), 1);
}

// The game killed at every store write from the claim on: after the next
// start the chest is either paid and counted, or neither (and still due).
TEST_F(ChestWindowTest, AKillDuringThePayoutPaysAndCountsTogetherOrNeither) {
    SetCards({Card{8, 50}, Card{7, 1}, Card{4, 1}});
    SetStars(25);
    const Goods before = Now();
    const Goods paid{before.gold + 50, before.lives + 1, before.booster4, 5, before.nextLevelChest};
    bool covered = false;
    for (int k = 1; k <= 30 && !covered; ++k) {
        SCOPED_TRACE("killed at write " + std::to_string(k));
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            OpenChest();
            Deal();
            int writes = 0;
            engine::Settings::Store().SetWriteHook([&](bool) {
                if (++writes == k) raise(SIGKILL);
            });
            Press("clickBtn");
            rt().RunUntil([] { return !Window(); }, 300);
            rt().Step(300);
            _exit(Now() == paid ? 0 : 3);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            covered = true;
        }
        RestartGame();
        const Goods after = Now();
        EXPECT_TRUE(after == before || after == paid) << after;
        // Back to before the chest for the next kill point.
        RecordManager::WriteGroup([&] {
            U().SetUserGold(before.gold);
            U().SetUserLife(before.lives);
            RecordManager::SaveRecord(UserData::c_table, "StarBox", before.stars);
        });
        RestartGame();
        SetCards({Card{8, 50}, Card{7, 1}, Card{4, 1}});
    }
    EXPECT_TRUE(covered);
}
