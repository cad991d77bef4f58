// The house page's progress bar and its two reward bags, pressed and paid
// through the page as a player does: the bags at the edges of their due
// shares, a pass that jumps from below 60 % to a full bar, a bag pressed
// twice before its window opens, the rows a bag pays, and a game killed at
// every store write of a claim.
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "HousePageFixture.h"

#include "data/UserData.h"
#include "engine/Input.h"
#include "engine/Settings.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "story/MissionMgr.h"
#include "story/PlotData.h"
#include "story/PlotProgress.h"
#include "story/PlotRewardWindow.h"

using namespace housetest;

namespace {

// The recorded hooks, with the page's own progress panel in place.
struct HooksWithPanel : RecordingHooks {
    void ProgressInitShow(std::int32_t plot, std::int32_t total, std::int32_t done) override {
        PlotHooks::ProgressInitShow(plot, total, done);
    }
    void ShowProgressOn(std::int32_t plot, std::function<void()> done) override {
        calls.push_back("ShowProgressOn " + std::to_string(plot));
        PlotHooks::ShowProgressOn(plot, std::move(done));
    }
};

class PlotProgressTest : public HousePageTest {
protected:
    void Prepare() override {
        HousePageTest::Prepare();
        hooks = std::make_shared<HooksWithPanel>();
        PlotMgr::SetHooks(hooks);
    }
    void WriteStory() override {
        HousePageTest::WriteStory();
        // Reward columns: Reward1 1, Number1 2, Reward2 3, Number2 4.
        WriteTable("PlotReward", 5,
                   {{"A1", {{1, "0"}, {2, "100"}, {3, "3"}, {4, "2"}}},
                    {"B1", {{1, "7"}, {2, "30"}}},
                    {"A2", {{1, "0"}, {2, "0"}, {3, "1"}}},
                    {"B2", {{1, "9"}, {2, "1"}, {3, "2"}, {4, "4"}}},
                    {"A16", {{1, "0"}, {2, "160"}}},
                    {"A17", {{1, "0"}, {2, "170"}}}});
    }

    PlotProgress& Panel() { return *PlotProgress::Instance(); }
    std::string BagPath(int bag) { return PathOf(Panel().bag(bag)->gameObject()); }
    // The bag pressed, then the frames until its window has paid and closed
    // and the panel is still.
    void PressBag(int bag, int frames = 15) { ClickAndWait(BagPath(bag), frames); }
    void PayOut() { rt().Step(4 * 60); }
    bool WindowOpen() { return UIManager::GetUI("PlotRewardWindow") != nullptr; }
    PlotRewardWindow* Window() { return dynamic_cast<PlotRewardWindow*>(UIManager::GetUI("PlotRewardWindow")); }
    int ShopCount(const std::string& part) {
        int n = 0;
        for (const auto& c : shop->calls) n += c.find(part) != std::string::npos;
        return n;
    }
    void Decorate(std::int32_t mission) {
        ASSERT_NE(Tip(mission), nullptr) << mission;
        TapTip(mission);
        DragTool(mission);
        ASSERT_TRUE(rt().RunUntil([this] { return Page().StepRunning(); }, 60)) << mission;
    }
    void Unclaim(std::int32_t plot) {
        RecordManager::SaveRecord(PlotData::Table, PlotProgress::ClaimKey(plot, 0), false);
        RecordManager::SaveRecord(PlotData::Table, PlotProgress::ClaimKey(plot, 1), false);
    }
};

class PlotProgressLater : public PlotProgressTest {
protected:
    void Prepare() override {
        prePasses = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}};
        PlotProgressTest::Prepare();
    }
};

class PlotProgressAtSixty : public PlotProgressTest {
protected:
    void Prepare() override {
        prePasses = {{1, 1}, {1, 2}, {1, 3}};  // 3 of 5
        PlotProgressTest::Prepare();
    }
};

}  // namespace

// The page sets the panel up parked, at its plot's share, with the rows'
// previews; a press on a bag that is not due shows that preview.
TEST_F(PlotProgressAtSixty, ThePageSetsThePanelUpParkedAtItsShareWithThePreviews) {
    OpenHousePage();
    ASSERT_NE(PlotProgress::Instance(), nullptr);
    EXPECT_FLOAT_EQ(Panel().fill(), 0.6f);
    EXPECT_EQ(Panel().currSceneId, 1);
    auto* rect = dynamic_cast<engine::RectTransform*>(Panel().gameObject()->transform());
    EXPECT_FLOAT_EQ(rect->anchoredPosition().x, Panel().defaultX - 200);
    // Bag 1's row: gold x100 and booster 3 x2; bag 2's: +30m lives.
    auto label = [&](int bag, int slot) {
        engine::GameObject* s = Panel().slot(bag, slot);
        return s->activeSelf() ? s->transform()->Find("Text")->gameObject()->GetComponent<engine::Text>()->text() : "-";
    };
    EXPECT_EQ(label(0, 1), "x100");
    EXPECT_EQ(label(0, 4), "x2");
    EXPECT_EQ(label(0, 0), "-");
    EXPECT_EQ(label(1, 0), "+30m");
    EXPECT_EQ(label(1, 1), "-");
    EXPECT_FALSE(Panel().bubble(1)->activeSelf());
    PressBag(1);
    EXPECT_TRUE(Panel().bubble(1)->activeSelf());
    EXPECT_FALSE(WindowOpen());
    // A tap on the room hides the bubbles again through the page.
    Panel().HideBags();
    EXPECT_FALSE(Panel().bubble(1)->activeSelf());
}

// At each share, a press opens the bag that is due and pays its row once;
// any other press previews.
TEST_F(PlotProgressTest, ABagOpensWhenItsShareIsReachedAndPreviewsBelowIt) {
    OpenHousePage();
    struct Case {
        std::int32_t done, total;
        bool bag1Opens, bag2Opens;
    };
    const Case cases[] = {
        {59, 100, false, false},
        {60, 100, true, false},
        {99, 100, true, false},
        {999999, 1000000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + "/" + std::to_string(c.total));
        Unclaim(1);
        Panel().initShow(1, c.total, c.done, Panel().defaultX, 200, 0.2f);
        for (int bag = 0; bag < 2; ++bag) {
            const bool opens = bag == 0 ? c.bag1Opens : c.bag2Opens;
            const std::int32_t gold = U().GetUserGold();
            const std::int32_t prop3 = U().GetUserPropByID(3);
            PressBag(bag);
            EXPECT_EQ(Panel().bubble(bag)->activeSelf(), !opens) << "bag " << bag;
            PayOut();
            EXPECT_FALSE(WindowOpen());
            EXPECT_EQ(PlotProgress::Claimed(1, bag), opens) << "bag " << bag;
            if (bag == 0) {
                EXPECT_EQ(U().GetUserGold(), gold + (opens ? 100 : 0));
                EXPECT_EQ(U().GetUserPropByID(3), prop3 + (opens ? 2 : 0));
            } else {
                EXPECT_EQ(U().GetInfiniteLife(), opens);
            }
            Panel().HideBags();
        }
    }
}

// The bag's animations and faces: opened sprite after the pay, and the next
// set-up disables a paid bag's button.
TEST_F(PlotProgressAtSixty, APaidBagShowsOpenedAndItsButtonIgnoresPressesAfterTheNextSetUp) {
    OpenHousePage();
    PressBag(0, 2);
    rt().Step(20);
    ASSERT_NE(Panel().bagAnim(0), nullptr);
    EXPECT_TRUE(Panel().bagAnim(0)->gameObject()->activeSelf());
    EXPECT_EQ(Panel().bagAnim(0)->AnimationName(), "open1");
    PayOut();
    EXPECT_FALSE(Panel().bagAnim(0)->gameObject()->activeSelf());
    EXPECT_TRUE(Panel().bag(0)->gameObject()->activeSelf());
    EXPECT_EQ(Panel().bag(0)->sprite()->name(), "UI/Plot/Progress/bag1_open");
    PlotHooks().ProgressInitShow(1, 0, 0);
    EXPECT_EQ(Panel().bagButton(0)->btnstate, BtnState::Disabled);
    EXPECT_EQ(Panel().bagButton(1)->btnstate, BtnState::Nomal);
}

// Two presses before the window opens: the bag pays once, the key is set,
// the gold is reported once.
TEST_F(PlotProgressAtSixty, TwoPressesWithinTheOpeningPayTheBagOnce) {
    OpenHousePage();
    const std::int32_t gold = U().GetUserGold();
    // The opening animation ends before the window opens: the closed bag is
    // back under the finger, and pressed again.
    PressBag(0, 12);
    ASSERT_FALSE(Panel().bag(0)->gameObject()->activeSelf());
    ASSERT_TRUE(rt().RunUntil([this] { return Panel().bag(0)->gameObject()->activeSelf(); }, 36));
    EXPECT_FALSE(WindowOpen());
    PressBag(0, 12);
    PayOut();
    rt().Step(120);
    EXPECT_EQ(U().GetUserGold(), gold + 100);
    EXPECT_EQ(U().GetUserPropByID(3), 2);
    EXPECT_TRUE(PlotProgress::Claimed(1, 0));
    EXPECT_EQ(ShopCount("coin_get_decoration"), 1);
    EXPECT_EQ(ShopCount("prop_get_decoration"), 1);
    EXPECT_FALSE(WindowOpen());
    // And once more, after it was paid: a preview.
    PressBag(0);
    PayOut();
    EXPECT_EQ(U().GetUserGold(), gold + 100);
    EXPECT_TRUE(Panel().bubble(0)->activeSelf());
}

// The rows a bag pays: what is credited, what its window shows and reports.
TEST_F(PlotProgressTest, EachBagPaysItsOwnPlotsRow) {
    OpenHousePage();
    struct Case {
        std::int32_t plot, bag;
        std::int32_t gold;
        std::vector<std::pair<std::int32_t, std::int32_t>> props;  // id, count
        bool lives;
        std::vector<std::pair<int, std::string>> shown;            // slot, label
    };
    const Case cases[] = {
        {1, 0, 100, {{3, 2}}, false, {{1, "x100"}, {4, "x2"}}},     // gold with a booster
        {1, 1, 0, {}, true, {{0, "+30min"}}},                       // minutes, an empty second place
        {2, 0, 0, {}, false, {}},                                   // a zero and an empty count
        {2, 1, 0, {{9, 1}, {2, 4}}, false, {{8, "x1"}, {2, "x4"}}},  // two boosters
        {16, 0, 160, {}, false, {{1, "x160"}}},                      // the last plot with rows of its own
        {17, 0, 160, {}, false, {{1, "x160"}}},                      // later plots read plot 16's row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("plot " + std::to_string(c.plot) + " bag " + std::to_string(c.bag));
        const std::int32_t gold = U().GetUserGold();
        std::map<std::int32_t, std::int32_t> before;
        for (auto [id, n] : c.props) before[id] = U().GetUserPropByID(id);
        const auto calls = shop->calls.size();
        Panel().initShow(c.plot, 1, 1, Panel().defaultX, 200, 0.2f);
        PressBag(c.bag);
        ASSERT_TRUE(rt().RunUntil([&] { return PlotProgress::Claimed(c.plot, c.bag); }, 120));
        ASSERT_NE(Window(), nullptr);
        rt().Step(2);
        for (int s = 0; s < PlotRewardWindow::kSlots; ++s) {
            engine::GameObject* slot = Window()->props[static_cast<std::size_t>(s)].Get();
            std::string want = "-";
            for (auto& [ws, label] : c.shown)
                if (ws == s) want = label;
            const std::string got =
                slot->activeSelf() ? slot->transform()->Find("Text")->gameObject()->GetComponent<engine::Text>()->text()
                                   : "-";
            EXPECT_EQ(got, want) << "slot " << s;
        }
        EXPECT_EQ(Window()->rewardlist.size(), c.props.size());
        PayOut();
        EXPECT_FALSE(WindowOpen());
        EXPECT_TRUE(PlotProgress::Claimed(c.plot, c.bag));
        EXPECT_EQ(U().GetUserGold(), gold + c.gold);
        for (auto [id, n] : c.props) EXPECT_EQ(U().GetUserPropByID(id), before[id] + n) << "booster " << id;
        if (c.lives) {
            EXPECT_EQ(U().GetInfiniteLifeTime().substr(0, 5), "00:29");
        }
        int logs = 0;
        for (std::size_t i = calls; i < shop->calls.size(); ++i) logs += shop->calls[i].find("_get_decoration") != std::string::npos;
        EXPECT_EQ(logs, static_cast<int>(c.props.size()) + (c.gold > 0 ? 1 : 0));
    }
}

// A pass that takes plot 2 from half to full: the panel slides in, the bar
// rises a step a frame, only bag 2 opens and pays; bag 1 stays for a press.
TEST_F(PlotProgressLater, AJumpFromBelowSixtyToAFullBarOpensOnlyTheFullBag) {
    U().SetUserTicket(20);
    OpenHousePage();
    ASSERT_EQ(Page().iCurPlotID, 2);
    Decorate(1);
    ASSERT_TRUE(rt().RunUntil([this] { return !Page().StepRunning(); }, 1500));
    rt().Step(30);
    EXPECT_FLOAT_EQ(Panel().fill(), 0.5f);
    EXPECT_FALSE(PlotProgress::Claimed(2, 0));
    const std::int32_t gold = U().GetUserGold();

    Decorate(13);
    ASSERT_TRUE(rt().RunUntil([this] { return Panel().onRewarding; }, 600));
    EXPECT_NE(UIManager::GetUI("UIMaskWindow"), nullptr);
    ASSERT_TRUE(rt().RunUntil([this] { return Panel().fill() > 0.5f; }, 120));
    const float first = Panel().fill();
    rt().Step(10);
    EXPECT_NEAR(Panel().fill() - first, 10 * PlotProgress::kStep, 1e-4f);
    ASSERT_TRUE(rt().RunUntil([this] { return WindowOpen(); }, 600));
    ASSERT_TRUE(rt().RunUntil([this] { return !Page().StepRunning(); }, 1500));
    EXPECT_FALSE(Panel().onRewarding);
    EXPECT_EQ(UIManager::GetUI("UIMaskWindow"), nullptr);
    EXPECT_FLOAT_EQ(Panel().fill(), 1.0f);
    EXPECT_TRUE(PlotProgress::Claimed(2, 1));
    EXPECT_FALSE(PlotProgress::Claimed(2, 0));
    EXPECT_EQ(U().GetUserPropByID(9), 1);
    EXPECT_EQ(U().GetUserPropByID(2), 4);
    EXPECT_EQ(U().GetUserGold(), gold);
    // Bag 1 was skipped on the way up: a press opens it (its row pays nothing
    // but is still marked).
    PressBag(0);
    PayOut();
    EXPECT_TRUE(PlotProgress::Claimed(2, 0));
}

// The game killed at every store write from the press on: after the next
// start the bag is either paid and marked or neither, and a press then pays
// it exactly once.
TEST_F(PlotProgressAtSixty, AKillAtAnyWriteOfAClaimPaysTheBagOnceAfterTheNextStart) {
    OpenHousePage();
    const std::int32_t gold = U().GetUserGold();
    bool covered = false;
    for (int k = 1; k <= 40 && !covered; ++k) {
        SCOPED_TRACE("killed after write " + std::to_string(k));
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int writes = 0;
            engine::Settings::Store().SetWriteHook([&](bool) {
                if (++writes == k) raise(SIGKILL);
            });
            PressBag(0);
            rt().RunUntil([] { return PlotProgress::Claimed(1, 0); }, 300);
            _exit(PlotProgress::Claimed(1, 0) ? 0 : 3);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            covered = true;  // the claim's writes are all behind us
        }
        RestartGame();
        OpenHousePage();
        const bool claimed = PlotProgress::Claimed(1, 0);
        EXPECT_EQ(U().GetUserGold(), gold + (claimed ? 100 : 0));
        EXPECT_EQ(U().GetUserPropByID(3), claimed ? 2 : 0);
        PressBag(0);
        PayOut();
        EXPECT_TRUE(PlotProgress::Claimed(1, 0));
        EXPECT_EQ(U().GetUserGold(), gold + 100);
        EXPECT_EQ(U().GetUserPropByID(3), 2);
        // Back to before the claim for the next kill point.
        RecordManager::WriteGroup([&] {
            Unclaim(1);
            U().SetUserGold(gold);
            U().DelUseAllPropByID(3);
        });
        RestartGame();
        OpenHousePage();
    }
    EXPECT_TRUE(covered);
}
