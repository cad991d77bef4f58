// Offers that cannot be served on this device: with no video ready and no
// store, every offer button of the level windows tells the player so in the
// tip above the windows, and nothing is paid, spent or started.
#include "LevelFixture.h"
#include "TextFit.h"

#include <functional>

#include "framework/LanguageManager.h"
#include "level/LevelComponents.h"
#include "level/PlayWindow.h"
#include "level/RePlayWindow.h"
#include "level/WinWindow.h"

using namespace leveltest;

namespace {

// Presses offer buttons while the fixture's shop says what is available, then compares the tip,
// the shop's requests and the player's goods. SetUp starts a level and gets past the ready-go
// window, so the windows open over a level in play. Each refused offer goes through the same
// steps: open, hide the old tip, take a snapshot, press, wait, compare. The other tests cover a
// video that does start and the width of the tips in each language.
class UnavailableOfferTest : public LevelSceneTest {
protected:
    void SetUp() override {
        LevelSceneTest::SetUp();
        level::RegisterLevelWindows();
        g = StartLevel();
        ASSERT_TRUE(PastReadyGo());
    }

    // What the player owns and what a video would have given the next start.
    struct Goods {
        std::int32_t gold, lives, moves;
        std::vector<std::int32_t> boosters;
        bool startBonus;
        // The defaulted comparison covers every field, so a new field is compared without further
        // code, but Now must fill it.
        bool operator==(const Goods&) const = default;
    };
    Goods Now() {
        // The braces fill the fields in their declared order. The boosters start empty and are
        // appended below for ids 1 to 9.
        Goods n{U().GetUserGold(), U().GetUserLife(), LevelManage::Instance().iMove, {}, U().playGameAD};
        for (std::int32_t id = 1; id <= 9; ++id) n.boosters.push_back(U().GetUserPropByID(id));
        return n;
    }

    // A win of that many stars whose score stays short of three stars.
    WinWindow* Win(std::int32_t stars) {
        // The score must stay under score3Star: a one-star win with a three-star score is offered
        // the pack instead of the video.
        U().toScore = 0;
        U().score3Star = 1000;
        U().SetNowStar(stars);
        auto* w = WinWindow::OpenForWin();
        rt().RunUntil([w] { return w->initEnd; }, 600);
        return w;
    }

    GameScene* g = nullptr;
};

}  // namespace

TEST_F(UnavailableOfferTest, EveryOfferWithoutAVideoOrAStoreSaysSoAndChangesNothing) {
    const std::string noVideo = LanguageManager::GetTextByKey("NoVideo");
    const std::string noPurchase = LanguageManager::GetTextByKey("NoPurchase");
    ASSERT_FALSE(noVideo.empty());
    ASSERT_FALSE(noPurchase.empty());
    struct Case {
        const char* name;
        std::function<UIWindowBase*()> open;
        const char* button;
        // This is a reference to one of the two strings above, which must outlive the cases.
        const std::string& tip;
    };
    const std::vector<Case> cases = {
        {"play window: the bonus video", [this] { return Open<PlayWindow>(); }, "adbtn", noVideo},
        {"replay window: retry with a bonus", [this] { return Open<RePlayWindow>(); }, "adbtn", noVideo},
        {"win window: the three-star video", [this] { return Win(1); }, "Panel/offerGroup/adBtn", noVideo},
        {"win window: the reward video", [this] {
             auto* w = Win(3);
             EXPECT_TRUE(w->isBegin3TimesCoin);
             return w;
         }, "Panel/offerGroup/adBtn", noVideo},
        {"win window: the pack", [this] {
             // Three star videos in a day turn the offer into the pack. The count is filled up
             // from where it stands, and nothing here lowers it again, so a star-video case placed
             // after this one would get the pack.
             for (std::int32_t i = U().GetWinADNum(); i < 3; ++i) U().AddWinADNum();
             auto* w = Win(1);
             EXPECT_TRUE(w->isShowPacakage);
             return w;
         }, "Panel/offerGroup/adBtn", noPurchase},
    };
    shop->videoAvailable = false;
    shop->storeAvailable = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With three lives in hand, the retry has no reason to ask for more, which the
        // BuyLivesWindow check below relies on.
        U().SetUserLife(3);
        auto* w = c.open();
        ASSERT_NE(w, nullptr);
        HideTip();
        shop->calls.clear();
        entry->sceneChanges.clear();
        // The snapshot comes after the opening because opening a win books it and gives a life
        // back. Taken earlier, it would differ without any press.
        const Goods before = Now();
        Press(w, c.button);
        EXPECT_EQ(TipShown(), c.tip);
        // A full second lets a delayed payment or scene change show up before the comparison.
        rt().Step(60);
        EXPECT_TRUE(Now() == before) << "nothing paid or spent";
        EXPECT_TRUE(shop->pending.empty());
        EXPECT_TRUE(entry->sceneChanges.empty()) << "the player stays where the offer was";
        EXPECT_FALSE(shop->Called("BuyLivesWindow"));
        UIManager::CloseAllUI(false);
        rt().Step(1);
    }
}

TEST_F(UnavailableOfferTest, AnOfferThatStartsItsVideoShowsNoTip) {
    shop->videoAvailable = true;
    U().SetUserLife(3);
    auto* w = Open<RePlayWindow>();
    HideTip();
    Press(w, "adbtn");
    EXPECT_EQ(TipShown(), "");
    // One request is waiting for its result, so the video was started once.
    EXPECT_EQ(shop->pending.size(), 1u);
}

TEST_F(UnavailableOfferTest, TheTipsFitInEveryLanguage) {
    std::vector<std::string> misfits;
    for (const char* lang : testsupport::kLanguages) {
        LanguageManager::ChangeLanguage(lang);
        for (const char* key : {"NoVideo", "NoPurchase"}) {
            ShowSceneTip(LanguageManager::GetTextByKey(key));
            rt().Step(1);
            ASSERT_FALSE(TipShown().empty()) << key << " in " << lang;
            // The search starts at the UI root because the tip lies above the windows and not in
            // one. Misfits are collected over all languages, so one run lists them together.
            testsupport::LabelMisfits(UIManager::UIRoot(), lang, misfits);
        }
    }
    LanguageManager::ChangeLanguage("EN");
    EXPECT_EQ(StringUtils::Join(misfits, "\n"), "");
}
