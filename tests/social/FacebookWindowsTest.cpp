// The like and share windows, pressed as a player presses them: the like's
// boosters and their flight, the feedback mail, and what a share's answer
// pays (first share 500 gold, then none; the Christmas share task).
#include "SocialLoginFixture.h"
#include "framework/GameTopTip.h"
#include "framework/LanguageManager.h"
#include "lobby/LobbyServices.h"
#include "lobby/testing/RecordingSettingsBridge.h"
#include "social/FacebookWindows.h"

namespace {

using socialtest::SocialLoginTest;

const std::string kNormal = "UIManager/DefaultUI/Canvas/Normal/";

class FacebookWindowsTest : public SocialLoginTest {
protected:
    void Prepare() override {
        SocialLoginTest::Prepare();
        bridge = std::make_shared<RecordingSettingsBridge>();
        SettingsBridge::Set(bridge);
    }
    void Open(const std::string& name) {
        LobbyServices::Windows().Open(name);
        rt().Step(30);
    }
    bool IsOpen(const std::string& name) { return UIManager::GetUI(name) != nullptr; }
    bool Shown(const std::string& path) {
        engine::GameObject* go = engine::GameObject::Find(kNormal + path);
        return go && go->activeInHierarchy();
    }
    std::int32_t Gold() { return U().GetUserGold(); }
    bool Christmas(const char* key) { return RecordManager::GetBoolRecord("Christmas", key, false); }
    std::int32_t TaskNum() { return RecordManager::GetIntRecord("Christmas", "TaskNum", 0); }
    void Share(const platform::SocialShareResult& answer) {
        Open("FacebookShareWindow");
        ASSERT_TRUE(IsOpen("FacebookShareWindow"));
        ClickAndWait(kNormal + "FacebookShareWindow/Panel/ShareBtn", 30);
        ASSERT_EQ(sdk->shares.size(), 1u);
        sdk->AnswerShare(answer);
    }

    std::shared_ptr<RecordingSettingsBridge> bridge;
};

TEST_F(FacebookWindowsTest, LikeGivesThreeBoostersAtOnceAndFliesThemAsTheWindowCloses) {
    Open("FacebookLikeWindow");
    ASSERT_TRUE(IsOpen("FacebookLikeWindow"));
    const std::int32_t before[] = {U().GetUserPropByID(1), U().GetUserPropByID(2), U().GetUserPropByID(3)};
    engine::Automation::Click(kNormal + "FacebookLikeWindow/Panel/LikeBtn");
    rt().Step(3);
    for (int id = 1; id <= 3; ++id) EXPECT_EQ(U().GetUserPropByID(id), before[id - 1] + 1) << id;
    EXPECT_TRUE(U().GetFacebookLike());
    EXPECT_EQ(bridge->urls, std::vector<std::string>{"https://social.swapstead.example/swapstead"});
    EXPECT_TRUE(IsOpen("FacebookLikeWindow"));  // 0.2 s have not passed
    // A second press while it waits pays nothing more.
    engine::Automation::Click(kNormal + "FacebookLikeWindow/Panel/LikeBtn");
    rt().Step(40);
    EXPECT_FALSE(IsOpen("FacebookLikeWindow"));
    for (int id = 1; id <= 3; ++id) EXPECT_EQ(U().GetUserPropByID(id), before[id - 1] + 1) << id;

    // Liked before (the lobby hides the icon then): the window pays nothing.
    Open("FacebookLikeWindow");
    ClickAndWait(kNormal + "FacebookLikeWindow/Panel/LikeBtn", 40);
    for (int id = 1; id <= 3; ++id) EXPECT_EQ(U().GetUserPropByID(id), before[id - 1] + 1) << id;
}

TEST_F(FacebookWindowsTest, NotLikeOpensTheFeedbackMailWithTheVersionAndStaysOpen) {
    Open("FacebookLikeWindow");
    ClickAndWait(kNormal + "FacebookLikeWindow/Panel/NotLikeBtn");
    EXPECT_EQ(bridge->urls, std::vector<std::string>{"mailto:support@swapstead.example?subject="
                                                     "%E2%98%85My%20Swapstead%20v1.0.0%E2%98%85"
                                                     "&body=--------------------------------%0D%0A"});
    EXPECT_TRUE(IsOpen("FacebookLikeWindow"));
    EXPECT_EQ(U().GetUserPropByID(1) + U().GetUserPropByID(2) + U().GetUserPropByID(3), 0);
}

namespace {
// One of the game's floating tips (the lobby's or the window root's) shows `text`.
bool TipSays(const std::string& text) {
    for (auto& root : engine::Runtime::Get().roots()) {
        GameTopTip* tip = root->GetComponentInChildren<GameTopTip>(true);
        if (tip && tip->txtTip && tip->txtTip->gameObject()->activeSelf() && tip->txtTip->text() == text) return true;
    }
    return false;
}
}  // namespace

TEST_F(FacebookWindowsTest, WhatAShareAnswerPays) {
    struct Case {
        const char* name;
        platform::SocialShareResult answer;
        bool pays;
    };
    const Case cases[] = {
        {"success without a post id", {false, "", ""}, true},
        {"success with a post id", {false, "", "1001_42"}, true},
        {"cancelled", {true, "", ""}, false},
        {"failed", {false, "network down", ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordManager::CleanRecord("Christmas");
        U().SetUserGold(100);
        log_->Clear();
        Share(c.answer);
        EXPECT_FALSE(IsOpen("FacebookShareWindow"));
        EXPECT_EQ(Gold(), c.pays ? 600 : 100);
        // The window has gone: a failure says so in the game's tip; a share the
        // player cancelled or that went through needs no word.
        const bool failed = !c.pays && !c.answer.cancelled;
        EXPECT_EQ(TipSays(LanguageManager::GetTextByKey("Share_failed")), failed);
        EXPECT_EQ(Christmas("isShare"), c.pays);
        EXPECT_EQ(Christmas("todayShare"), c.pays);
    }
    EXPECT_EQ(sdk->lastShare.link, "https://swapstead.example/christmas");
    EXPECT_EQ(sdk->lastShare.picture, "https://swapstead.example/share/christmas.png");
}

TEST_F(FacebookWindowsTest, TheFirstSharePays500ThenNoneAndCountsTheShareTask) {
    Open("FacebookShareWindow");
    EXPECT_TRUE(Shown("FacebookShareWindow/Panel/addGold"));
    UIManager::CloseUIWindow(UIManager::GetUI("FacebookShareWindow"), false);
    rt().Step(5);

    RecordManager::SaveRecord("Christmas", "nowTaskIndex", 5);
    U().SetUserGold(0);
    Share({false, "", ""});
    EXPECT_EQ(Gold(), 500);
    EXPECT_EQ(TaskNum(), 1);

    RecordManager::SaveRecord("Christmas", "todayShare", false);
    Open("FacebookShareWindow");
    EXPECT_FALSE(Shown("FacebookShareWindow/Panel/addGold"));
    ClickAndWait(kNormal + "FacebookShareWindow/Panel/ShareBtn", 30);
    sdk->AnswerShare({false, "", "7_7"});
    EXPECT_EQ(Gold(), 500);  // no second 500
    EXPECT_TRUE(Christmas("todayShare"));
    EXPECT_EQ(TaskNum(), 2);  // the share task still counts

    // Another task current: the share does not count for it.
    RecordManager::SaveRecord("Christmas", "nowTaskIndex", 3);
    Share({false, "", ""});
    EXPECT_EQ(TaskNum(), 2);
}

}  // namespace
