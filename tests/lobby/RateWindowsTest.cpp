// The rating guide after a coin flight, the rate-us popup and the like-us
// window, pressed as a player presses them, with their records and the
// feedback mail.
#include "SettingWindowFixture.h"

#include "lobby/LevelSceneFX.h"
#include "lobby/LobbyHooks.h"
#include "lobby/RateWindows.h"

using namespace lobbytest;

namespace {

// Windows of UIType::Normal hang under this path, so the helpers below take paths that start with
// the window's name.
const std::string kNormal = "UIManager/DefaultUI/Canvas/Normal/";
// The whole address is compared, so an added line such as a device name would fail the tests.
// Spaces are written %20, the parentheses %28 and %29, and the body ends with an escaped carriage
// return and line feed.
const std::string kMail =
    "mailto:support@swapstead.example?subject=My%20Swapstead%20%28User%20Feedback%29%20v1.0.0"
    "&body=--------------------------------%0D%0A";

class RateWindowsTest : public SettingWindowFixture {
protected:
    // Gives an empty string when no window is open, so a check that a window has gone also holds
    // on an empty stack.
    std::string Top() {
        UIWindowBase* top = UIManager::s_UIStackManager()->GetLastUI(UIType::Normal);
        return top ? top->UIName() : "";
    }
    // An object that is missing, or active itself under an inactive parent, counts as not shown.
    bool ShownAt(const std::string& path) {
        engine::GameObject* go = engine::GameObject::Find(kNormal + path);
        return go && go->activeInHierarchy();
    }
    // A path under the window's "Bg" is a tap beside its panel.
    void Press(const std::string& path, int frames = 30) {
        // The length is tested first because size() - 3 would wrap round on a shorter path and
        // compare() would throw. "RateUsWindow/Bg" ends in "/Bg" and becomes a tap near the
        // screen's corner.
        if (path.size() > 3 && path.compare(path.size() - 3, 3, "/Bg") == 0) {
            engine::Automation::Tap({10, 10});
            rt().Step(frames);
        } else {
            ClickAndWait(kNormal + path, frames);
        }
    }
    // "?" stands for a missing object or one without a Text, which keeps it apart from a label
    // that is there but empty.
    std::string TextIn(const std::string& path) {
        engine::GameObject* go = engine::GameObject::Find(kNormal + path);
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text() : "?";
    }
    // A coin flight that asks for the rating, run until its mask is gone.
    void CoinFlightAskingForRating() {
        LevelSceneFX::Instance()->AddGold(50, true, true);
        rt().Step(120);
    }
    // Two records decide about the prompt: this one marks it as due, and RateUsFinish, read below,
    // keeps it away even when it is marked due again.
    void MakeDue() { RecordManager::SaveRecord("Huodong", "RateUs", true); }
    bool Finished() { return RecordManager::GetBoolRecord("Huodong", "RateUsFinish", false); }
    // Keeps, in their order, just the event logs and the native rating call, so opened addresses
    // and other bridge calls do not disturb the comparison. rfind with position 0 tests for a
    // prefix.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const auto& c : bridge->calls)
            if (c.rfind("EventLog", 0) == 0 || c == "NativeRateUs") out.push_back(c);
        return out;
    }
};

TEST_F(RateWindowsTest, TheGuideAsksFirstThenOffersTheRatingAndStopsOnceRated) {
    ASSERT_TRUE(Settle());
    CoinFlightAskingForRating();
    ASSERT_EQ(Top(), "RateGuidWindow");
    EXPECT_TRUE(ShownAt("RateGuidWindow/Root/obj1"));
    EXPECT_FALSE(ShownAt("RateGuidWindow/Root/obj2"));

    // Not liked: the mail opens and the question stays.
    Press("RateGuidWindow/Root/obj1/DontLikeBtn");
    EXPECT_EQ(bridge->urls, std::vector<std::string>{kMail});
    EXPECT_EQ(Top(), "RateGuidWindow");

    Press("RateGuidWindow/Root/obj1/LikeBtn");
    EXPECT_FALSE(ShownAt("RateGuidWindow/Root/obj1"));
    EXPECT_TRUE(ShownAt("RateGuidWindow/Root/obj2"));
    EXPECT_FLOAT_EQ(engine::GameObject::Find(kNormal + "RateGuidWindow/Root/obj2")->transform()->localScale().x, 1.0f);

    // "Later" closes the guide without settling it: NeedShow stays true, so the next flight that
    // asks brings the question back from its first page.
    Press("RateGuidWindow/Root/obj2/LaterBtn");
    EXPECT_NE(Top(), "RateGuidWindow");
    EXPECT_TRUE(RateGuidWindow::NeedShow());

    // Again, and this time rated: it never comes back.
    CoinFlightAskingForRating();
    ASSERT_EQ(Top(), "RateGuidWindow");
    Press("RateGuidWindow/Root/obj1/LikeBtn");
    Press("RateGuidWindow/Root/obj2/RateBtn");
    EXPECT_NE(Top(), "RateGuidWindow");
    EXPECT_FALSE(RateGuidWindow::NeedShow());
    // The calls were not cleared between the two rounds, so this also shows that the mail, like
    // and later buttons log no event.
    EXPECT_EQ(Lines(), std::vector<std::string>{"NativeRateUs"});
    CoinFlightAskingForRating();
    EXPECT_NE(Top(), "RateGuidWindow");
    // A flight that does not ask opens nothing either way.
    RecordManager::SaveRecord(UserData::c_table, RateGuidWindow::NeedShowKey, true);
    // The key was just set back to true, so the last argument alone keeps the guide closed here.
    LevelSceneFX::Instance()->AddGold(50, true, false);
    rt().Step(120);
    EXPECT_NE(Top(), "RateGuidWindow");
}

TEST_F(RateWindowsTest, ClosingTheRateUsWindowLetsThePromptComeBack) {
    ASSERT_TRUE(Settle());
    for (const char* way : {"RateUsWindow/Panel/CloseBtn", "RateUsWindow/Bg"}) {
        SCOPED_TRACE(way);
        bridge->calls.clear();
        // Closing the window takes the due mark away, so each way of closing needs it set again.
        MakeDue();
        ASSERT_TRUE(U().GetRateUs());
        ASSERT_TRUE(LobbyHooks::Get().OpenRateUsWindow());
        rt().Step(30);
        ASSERT_EQ(Top(), "RateUsWindow");
        EXPECT_EQ(TextIn("RateUsWindow/Panel/txt_title"), T("Thanks"));
        EXPECT_EQ(TextIn("RateUsWindow/Panel/txt_info"), T("PleaseRateUs"));
        EXPECT_EQ(TextIn("RateUsWindow/Panel/RateUsBtn/txt_btn"), T("Setting_rateus"));
        Press(way);
        EXPECT_NE(Top(), "RateUsWindow");
        EXPECT_FALSE(U().GetRateUs());
        // The mark is gone but the prompt is not finished, which is why marking it due once more
        // brings it back at the end of the test.
        EXPECT_FALSE(Finished());
        EXPECT_EQ(Lines(), std::vector<std::string>{"EventLog rateus close"});
    }
    MakeDue();
    EXPECT_TRUE(U().GetRateUs());
}

TEST_F(RateWindowsTest, TheRateUsWindowsButtons) {
    ASSERT_TRUE(Settle());
    // Not liked: the mail, the window stays, the prompt is not due now.
    MakeDue();
    ASSERT_TRUE(LobbyHooks::Get().OpenRateUsWindow());
    rt().Step(30);
    Press("RateUsWindow/Panel/NotLikeBtn");
    EXPECT_EQ(Top(), "RateUsWindow");
    EXPECT_EQ(bridge->urls, std::vector<std::string>{kMail});
    // The due mark goes with the press itself, while the window is still open.
    EXPECT_FALSE(U().GetRateUs());

    // The rate button: the store page, then the window closes.
    Press("RateUsWindow/Panel/RateUsBtn");
    EXPECT_NE(Top(), "RateUsWindow");
    EXPECT_EQ(bridge->urls.back(), "https://play.google.com/store/apps/details?id=com.swapstead.game");
    // This button opens the store page by its address and makes no NativeRateUs call, unlike the
    // like window's button. It logs the receipt before the close and leaves the prompt unfinished.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"EventLog rateus receive", "EventLog rateus close"}));
    EXPECT_FALSE(Finished());
}

TEST_F(RateWindowsTest, AfterTheLikeButtonThePromptNeverReturns) {
    ASSERT_TRUE(Settle());
    struct Case { const char* button; std::vector<std::string> lines; };
    const Case cases[] = {
        {"LikeUsWindow/Panel/LikeBtn", {"EventLog rateus receive", "NativeRateUs"}},
        {"LikeUsWindow/Panel/NotLikeBtn", {"EventLog rateus close"}},
        {"LikeUsWindow/Panel/CloseBtn", {"EventLog rateus close"}},
        {"LikeUsWindow/Bg", {"EventLog rateus close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The case before left the finish record set, and with it MakeDue alone would not make the
        // prompt due.
        RecordManager::SaveRecord("Huodong", "RateUsFinish", false);
        MakeDue();
        bridge->calls.clear();
        ASSERT_TRUE(LobbyHooks::Get().OpenRateUsWindow());
        rt().Step(30);
        Press("RateUsWindow/Panel/LikeBtn");
        ASSERT_EQ(Top(), "LikeUsWindow");
        // The finish record is written by the time the like window is up, before any of its
        // buttons is pressed. That is why closing it, or tapping beside it, ends the prompt just
        // as rating does.
        EXPECT_TRUE(Finished());
        Press(c.button);
        EXPECT_NE(Top(), "LikeUsWindow");
        EXPECT_EQ(Lines(), c.lines);
        // Marked due again later: still not shown.
        MakeDue();
        EXPECT_FALSE(U().GetRateUs());
    }
}

TEST_F(RateWindowsTest, TheFeedbackMailCarriesTheVersionAndNoDevice) {
    EXPECT_EQ(FeedbackMailURL(), kMail);
}

}  // namespace
