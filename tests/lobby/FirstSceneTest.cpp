// The first scene: who waits for the story pack and who goes straight to the
// lobby, the version answers, the attempts with the load-error window
// between them, stalled downloads, the cellular-data question, the new
// player's start, the default language and the cloud-save check.
#include "FirstSceneFixture.h"

#include "engine/Clock.h"
#include "engine/Graphic.h"
#include "engine/Time.h"
#include "framework/ApplicationManager.h"
#include "framework/LanguageManager.h"
#include "lobby/LevelScene.h"
#include "lobby/LobbyWindows.h"
#include "lobby/testing/RecordingSettingsBridge.h"

using namespace lobbytest;

namespace {

using Request = std::shared_ptr<ScriptedPackRequest>;

// An attempt that has already failed. Its counterpart is a default ScriptedPackRequest, which the
// tests below hand out as the attempt that succeeds.
Request FailedRequest() {
    auto r = std::make_shared<ScriptedPackRequest>();
    r->Fail("network");
    return r;
}

// An attempt still under way. The test and the scene share the object, so a test moves the
// download on by writing to delivery->requests.at(0) between frames.
Request PendingRequest(PackStatus status, float progress = 0) {
    auto r = std::make_shared<ScriptedPackRequest>();
    r->done = false;
    r->status = status;
    r->progress = progress;
    return r;
}

// Closes the load-error window as a player does, once it shows.
bool CloseErrorWindow(engine::Runtime& rt) {
    if (!rt.RunUntil([] { return UIManager::GetUI("LoadErrWindow") != nullptr; }, 120)) return false;
    rt.Step(20);  // the window's enter animation
    engine::Automation::Click("btn");
    rt.Step(2);
    return true;
}

}  // namespace

// Each row makes its player in the lobby run of NewInstall, then restarts at the first scene. A
// player past plot 1 needs the pack and fetches it even with the server unreachable; the others
// fetch when the server announces 4 against a stored 0.
TEST_F(FirstSceneTest, WhoWaitsForThePackAndWhoGoesStraightToTheLobby) {
    struct Case {
        const char* who;
        int player;  // 0 new, 1 in plot 1, 2 past plot 1
        const char* versionAnswer;  // nullptr: unreachable
        int retrieves;
        bool removed;
    } cases[] = {
        {"new player", 0, nullptr, 0, false},
        {"player in plot 1", 1, nullptr, 0, false},
        {"player past plot 1", 2, nullptr, 1, false},
        {"player in plot 1, newer server version", 1, "4", 1, true},
        {"new player, newer server version", 0, "4", 1, true},
    };
    for (const auto& c : cases) {
        NewInstall();
        if (c.player == 1) InPlotOne();
        if (c.player == 2) PastPlotOne();
        // NewInstall replaces the HTTP, delivery, social and story doubles, so anything scripted
        // on them has to be set after it and before the start.
        if (c.versionAnswer) http->answer = HttpAnswer{true, c.versionAnswer, ""};
        StartAtFirstScene();
        ASSERT_TRUE(ReachLobby()) << c.who;
        EXPECT_EQ(delivery->Retrieves(), c.retrieves) << c.who;
        EXPECT_EQ(std::count(delivery->calls.begin(), delivery->calls.end(), "Remove plotasset"), c.removed ? 1 : 0)
            << c.who;
        EXPECT_EQ(ApplicationManager::plotResource() != nullptr, c.retrieves > 0) << c.who;
        EXPECT_EQ(http->urls, std::vector<std::string>{std::string(kVersionServer) + "/family/version.json"}) << c.who;
        // Directly, without the overlay and the pass-through scene.
        EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "LoadingScene"), 0) << c.who;
        // StoredVersion falls back to 0 when the record is missing, so 0 covers both a start that
        // stored nothing and a fetch that recorded the local version 0.
        EXPECT_EQ(StoredVersion(), c.versionAnswer ? 4 : 0) << c.who;
    }
    // Past plot 1 with the bundle loaded in this process: a restart here
    // (a language change) does not fetch again.
    const int before = delivery->Retrieves();
    // This part uses what the last row left behind: its newer version forced a fetch, so a bundle
    // is held. A row added at the end has to leave one too.
    ASSERT_NE(ApplicationManager::plotResource(), nullptr);
    GameEntry::ChangeScene(ApplicationManager::MainScene);
    // Wait for MainScene first. LevelScene may still be the active scene right after ChangeScene,
    // and ReachLobby on its own would then return at once.
    ASSERT_TRUE(rt().RunUntil([] { return engine::Runtime::Get().activeScene() == "MainScene"; }, 120));
    ASSERT_TRUE(ReachLobby());
    EXPECT_EQ(delivery->Retrieves(), before);
}

namespace {

// One version answer and its outcome, starting from a stored version 3. lineVersion is the version
// stored afterwards. what also becomes the test's name, so it must be unique and made of letters,
// digits and underscores.
struct VersionCase {
    const char* what;
    HttpAnswer answer;
    int lineVersion;
    bool removed;
};

// Against the stored 3, a 7 removes the old pack and is stored, while a 2 is stored without
// removing anything. Unusable answers leave 3: the number has to fill the whole body apart from a
// trailing line break, so 7a and 7.5 are refused, and 99999999999 is beyond the 2147483647 of a
// 32-bit int.
const VersionCase kVersionCases[] = {
    {"newer", {true, "7", ""}, 7, true},
    {"newer_with_a_line_break", {true, "7\n", ""}, 7, true},
    {"equal", {true, "3", ""}, 3, false},
    {"older", {true, "2", ""}, 2, false},
    {"unreachable", {false, "", "timeout"}, 3, false},
    {"not_a_number", {true, "<html>", ""}, 3, false},
    {"a_number_and_more", {true, "7a", ""}, 3, false},
    {"a_fraction", {true, "7.5", ""}, 3, false},
    {"negative", {true, "-7", ""}, 3, false},
    {"empty", {true, "", ""}, 3, false},
    {"too_large", {true, "99999999999", ""}, 3, false},
};

class VersionAnswer : public FirstSceneTest, public ::testing::WithParamInterface<VersionCase> {};

}  // namespace

// The player is past plot 1, so the pack is fetched whatever the answer is, and each row gets as
// far as recording a version.
TEST_P(VersionAnswer, IsStoredOrLeftAsTheLocalVersion) {
    const VersionCase& c = GetParam();
    NewInstall();
    PastPlotOne();
    RecordManager::SaveRecord("Version", "versionNo", 3);
    http->answer = c.answer;
    StartAtFirstScene();
    ASSERT_TRUE(ReachLobby());
    // A completed fetch records the version the server announced, or the
    // local one when there was no usable answer.
    EXPECT_EQ(StoredVersion(), c.lineVersion);
    EXPECT_EQ(std::count(delivery->calls.begin(), delivery->calls.end(), "Remove plotasset"), c.removed ? 1 : 0);
    // An equal and an unusable answer both end at 3, so the body tells them apart: 3 gives no
    // error line, 7a or the empty body of a timeout does. An older 2 ends at 2 and is not an
    // error.
    EXPECT_EQ(log_->Contains("mainscene::Get error"), c.lineVersion == 3 && c.answer.body != "3");
}

INSTANTIATE_TEST_SUITE_P(Answers, VersionAnswer, ::testing::ValuesIn(kVersionCases),
                         [](const ::testing::TestParamInfo<VersionCase>& i) { return std::string(i.param.what); });

TEST_F(FirstSceneTest, WithoutAnHttpsVersionServerNoRequestIsMadeAndTheLocalVersionStands) {
    for (const char* server : {"", "http://content.test"}) {
        WriteSettings(server);
        NewInstall();
        PastPlotOne();
        RecordManager::SaveRecord("Version", "versionNo", 3);
        // The answer 9 would give a request away: the stored version would then end as 9 instead
        // of 3.
        http->answer = HttpAnswer{true, "9", ""};
        StartAtFirstScene();
        ASSERT_TRUE(ReachLobby()) << server;
        EXPECT_TRUE(http->urls.empty()) << server;
        EXPECT_EQ(StoredVersion(), 3) << server;
        EXPECT_EQ(delivery->Retrieves(), 1) << server;
    }
}

// The second row traced: attempt 1 fails, closing the window starts attempt 2, which succeeds, so
// there are 2 retrieves and the server's version 2 is stored. After three failures no attempt is
// left, and closing the third window leads to the lobby without a bundle.
TEST_F(FirstSceneTest, AttemptsWithTheLoadErrorWindowBetweenThem) {
    struct Case {
        const char* what;
        int failures;  // attempts that fail before one succeeds
        int retrieves;
        bool bundle;
    } cases[] = {
        {"success", 0, 1, true},
        {"one failure, then success", 1, 2, true},
        {"two failures, then success", 2, 3, true},
        {"three failures", 3, 3, false},
    };
    for (const auto& c : cases) {
        NewInstall();
        PastPlotOne();
        RecordManager::SaveRecord("Version", "versionNo", 1);
        http->answer = HttpAnswer{true, "2", ""};
        const int failures = c.failures;
        // Attempts are counted from 1, so with failures at 2 the attempts 1 and 2 fail and attempt
        // 3 succeeds.
        delivery->make = [failures](int attempt) {
            return attempt <= failures ? FailedRequest() : std::make_shared<ScriptedPackRequest>();
        };
        StartAtFirstScene();
        for (int i = 0; i < std::min(c.failures, MainScene::kAttempts); ++i) {
            ASSERT_TRUE(CloseErrorWindow(rt())) << c.what << " attempt " << i + 1;
            // Closing the window starts the next attempt; the game goes on.
            EXPECT_FALSE(rt().quitRequested()) << c.what;
        }
        ASSERT_TRUE(ReachLobby()) << c.what;
        EXPECT_EQ(delivery->Retrieves(), c.retrieves) << c.what;
        EXPECT_EQ(ApplicationManager::plotResource() != nullptr, c.bundle) << c.what;
        // Without the pack the old version stays, so the next start fetches again.
        EXPECT_EQ(StoredVersion(), c.bundle ? 2 : 1) << c.what;
        EXPECT_TRUE(shop->Called("AddEvent EM1_opening_pass_user")) << c.what;
    }
    // That next start does fetch again.
    delivery->make = nullptr;
    // This continues from the last row, the one with three failures: the double still counts its 3
    // retrieves, 1 is stored and the server still answers 2. One successful fetch brings the count
    // to 4 and the version to 2.
    StartAtFirstScene();
    ASSERT_TRUE(ReachLobby());
    EXPECT_EQ(delivery->Retrieves(), 4);
    EXPECT_EQ(StoredVersion(), 2);
}

TEST_F(FirstSceneTest, TheNextAttemptWaitsUntilThePlayerClosesTheErrorWindow) {
    NewInstall();
    PastPlotOne();
    delivery->make = [](int attempt) { return attempt == 1 ? FailedRequest() : std::make_shared<ScriptedPackRequest>(); };
    StartAtFirstScene();
    ASSERT_TRUE(rt().RunUntil([] { return ErrorShown(); }, 120));
    // 600 frames with the window open must change nothing; an attempt that started by itself would
    // show up as a second retrieve.
    rt().Step(600);
    EXPECT_EQ(rt().activeScene(), "MainScene");
    EXPECT_EQ(delivery->Retrieves(), 1);
    auto* err = UIManager::GetUI<LoadErrWindow>();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->title->text(), "Download failed");
    EXPECT_EQ(err->text->text(), LanguageManager::GetTextByKey("LoadFail_e1"));
    // A tap beside the window closes it too.
    engine::Automation::Tap({10, 10});
    ASSERT_TRUE(ReachLobby());
    EXPECT_EQ(delivery->Retrieves(), 2);
    EXPECT_NE(ApplicationManager::plotResource(), nullptr);
}

// Moving progress saves an attempt from the time limit while the status is Downloading. In
// Retrieving and Pending the attempt fails although the progress moves, and a download that stands
// at 0.1 fails too.
TEST_F(FirstSceneTest, StalledAndLongPendingDownloadsFailAfterFiveMinutes) {
    struct Case {
        const char* what;
        PackStatus status;
        bool moving;
        bool fails;
    } cases[] = {
        {"downloading without progress", PackStatus::Downloading, false, true},
        {"retrieving with moving progress", PackStatus::Retrieving, true, true},
        {"pending with moving progress", PackStatus::Pending, true, true},
        {"downloading with moving progress", PackStatus::Downloading, true, false},
    };
    for (const auto& c : cases) {
        NewInstall();
        PastPlotOne();
        const PackStatus status = c.status;
        delivery->make = [status](int attempt) {
            return attempt == 1 ? PendingRequest(status, 0.1f) : std::make_shared<ScriptedPackRequest>();
        };
        StartAtFirstScene();
        rt().Step(10);
        auto request = delivery->requests.at(0);
        // Ten minutes, a second a frame.
        for (int s = 0; s < 600 && !ErrorShown(); ++s) {
            // 0.001 a second takes the moving download from 0.1 to about 0.7 in 600 seconds, so it
            // changes in each frame and stays below the cap of 0.8. The time is twice the limit,
            // enough to show that a moving download is not cut off.
            if (c.moving) request->progress = std::min(0.8f, request->progress + 0.001f);
            rt().Frame(1.0);
        }
        EXPECT_EQ(ErrorShown(), c.fails) << c.what;
        if (!c.fails) {
            EXPECT_GT(MainScene::Instance()->progressBar->fillAmount(), 0.5f) << c.what;  // the bar follows
            request->done = true;
            request->status = PackStatus::Available;
        } else {
            ASSERT_TRUE(CloseErrorWindow(rt()));
        }
        ASSERT_TRUE(ReachLobby()) << c.what;
        EXPECT_EQ(delivery->Retrieves(), c.fails ? 2 : 1) << c.what;
    }
}

// WaitingForWifi makes the scene ask about cellular data, and the attempt stands still until the
// answer. Yes lets the same request go on; no ends the attempt with the usual error window.
TEST_F(FirstSceneTest, TheCellularDataQuestion) {
    for (bool accept : {true, false}) {
        NewInstall();
        PastPlotOne();
        delivery->make = [](int) { return PendingRequest(PackStatus::WaitingForWifi); };
        StartAtFirstScene();
        ASSERT_TRUE(rt().RunUntil([this] { return delivery->pendingCellular != nullptr; }, 60)) << accept;
        rt().Step(30);
        EXPECT_EQ(rt().activeScene(), "MainScene");  // the question is awaited
        delivery->AnswerCellular(CellularAnswer{"", accept});
        if (accept) {
            auto request = delivery->requests.at(0);
            rt().Step(5);
            request->status = PackStatus::Downloading;
            request->progress = 0.5f;
            rt().Step(5);
            // Half of the download fills 0.45 of the bar, not 0.5. The tolerance allows for float
            // rounding.
            EXPECT_NEAR(MainScene::Instance()->progressBar->fillAmount(), 0.45f, 1e-4f);
            request->done = true;
            request->status = PackStatus::Available;
            ASSERT_TRUE(ReachLobby());
            EXPECT_EQ(delivery->Retrieves(), 1);
            EXPECT_NE(ApplicationManager::plotResource(), nullptr);
        } else {
            // Declined: the attempt failed; each later attempt asks again.
            for (int i = 0; i < MainScene::kAttempts; ++i) {
                ASSERT_TRUE(CloseErrorWindow(rt())) << i;
                // The first question was refused above, so the loop closes three windows but
                // answers two more questions: after the last window there is no attempt left to
                // ask.
                if (i + 1 < MainScene::kAttempts) {
                    ASSERT_TRUE(rt().RunUntil([this] { return delivery->pendingCellular != nullptr; }, 60)) << i;
                    delivery->AnswerCellular(CellularAnswer{"", false});
                }
            }
            ASSERT_TRUE(ReachLobby());
            EXPECT_EQ(delivery->Retrieves(), 3);
            EXPECT_EQ(ApplicationManager::plotResource(), nullptr);
        }
    }
}

// A player who has passed nothing in plot 1 is started afresh, even with mission 3_1 on record:
// the 7 leftover tickets become 2. One passed mission of plot 1 is enough to keep tickets and
// records.
TEST_F(FirstSceneTest, ANewPlayerStartsWithAnEmptyStoryAndTwoTicketsAndOneWhoDecoratedKeepsTheRoom) {
    // A brand-new player, with leftovers in the story's records.
    NewInstall();
    story->plotOne = {1, 2};
    RecordManager::SaveRecord("Plot", "Ticket", 7);
    Pass(3, 1);
    RecordManager::SaveRecord("UserData", "PlotGuid_03_2", true);
    RecordManager::SaveRecord("UserData", "Plot_ticket_Guid", true);
    StartAtFirstScene();
    ASSERT_TRUE(ReachLobby());
    EXPECT_EQ(U().GetUserTicket(), 2);
    EXPECT_FALSE(RecordManager::GetData("Plot").Contains("MissionIsPass_3_1"));
    // The fallback is true, so a false result proves that false was stored; a record that was
    // merely missing would fail the check.
    EXPECT_FALSE(RecordManager::GetBoolRecord("UserData", "PlotGuid_03_2", true));
    EXPECT_FALSE(RecordManager::GetBoolRecord("UserData", "Plot_ticket_Guid", true));
    EXPECT_EQ(story->replaced, 1);  // the story scans its emptied table again
    EXPECT_FALSE(U().initGame);
    // The lobby gets one frame after becoming active, so that its counter can take over the
    // tickets.
    rt().Step(1);
    EXPECT_EQ(LevelScene::Instance()->Top_TicketText->text(), "2");

    // One who decorated in the opening and quit before level 1.
    NewInstall();
    story->plotOne = {1, 2};
    Pass(1, 1);
    U().SetUserTicket(1);
    StartAtFirstScene();
    ASSERT_TRUE(ReachLobby());
    EXPECT_EQ(U().GetUserTicket(), 1);
    EXPECT_TRUE(RecordManager::GetBoolRecord("Plot", "MissionIsPass_1_1", false));
    EXPECT_EQ(story->replaced, 0);
    rt().Step(1);
    EXPECT_EQ(LevelScene::Instance()->Top_TicketText->text(), "1");
    // The counter follows the tickets.
    U().AddUserTicket(3);
    rt().Step(1);
    EXPECT_EQ(LevelScene::Instance()->Top_TicketText->text(), "4");
}

// A scene change inside the process leaves the streak at 2, a new process resets it to 0. Both
// pass through the same first scene, so entering that scene must not be what ends the streak.
TEST_F(FirstSceneTest, ARestartAtTheFirstSceneKeepsTheStreakAColdStartEndsIt) {
    NewInstall();
    engine::Clock::Advance(2 * 86400);  // a Saturday: a day with win streaks
    // Two wins in a row today, as the lobby's after-win sequence stores them.
    RecordManager::SaveRecord("UserData", "LastWinningStreakTyp", 2);
    RecordManager::SaveRecord("UserData", "NowWinningStreak", 2);
    ASSERT_EQ(U().GetNowWinningStreak(), 2);
    GameEntry::ChangeScene(ApplicationManager::MainScene);
    ASSERT_TRUE(rt().RunUntil([] { return engine::Runtime::Get().activeScene() == "MainScene"; }, 120));
    ASSERT_TRUE(ReachLobby());
    EXPECT_EQ(U().GetNowWinningStreak(), 2);
    StartAtFirstScene();
    ASSERT_TRUE(ReachLobby());
    EXPECT_EQ(U().GetNowWinningStreak(), 0);
    // The fallback of -1 tells a stored 0 from a missing record.
    EXPECT_EQ(RecordManager::GetIntRecord("UserData", "LastWinningStreakTyp", -1), 0);
}

// A stored language wins over the system's, and once BeginningPlotShown is set none is taken from
// the system. With neither on record, Russian gives BE and Korean gives EN.
TEST_F(FirstSceneTest, TheDefaultLanguageComesFromTheSystemOnlyWhileNoneIsStored) {
    struct Case {
        const char* system;
        const char* stored;  // nullptr: none
        bool openingShown;
        const char* expected;
    } cases[] = {
        {"Russian", nullptr, false, "BE"},   {"Belarusian", nullptr, false, "BE"},
        {"Korean", nullptr, false, "EN"},    {"ChineseTraditional", nullptr, false, "CNC"},
        {"ChineseSimplified", nullptr, false, "CN"}, {"Italian", nullptr, false, "ITA"},
        {"Russian", "FR", false, "FR"},      {"Russian", nullptr, true, ""},
    };
    for (const auto& c : cases) {
        systemLanguage = c.system;
        NewInstall();
        // NewInstall has already run the lobby once, which may have left records here, so they are
        // emptied to make the start find no language.
        RecordManager::CleanRecord("UserData");
        if (c.stored) RecordManager::SaveRecord("UserData", "Language", std::string(c.stored));
        if (c.openingShown) RecordManager::SaveRecord("UserData", "BeginningPlotShown", true);
        StartAtFirstScene();
        EXPECT_EQ(RecordManager::GetStringRecord("UserData", "Language", ""), c.expected) << c.system;
    }
}

// The way back leads through MainScene, where the system language would give BE again; the stored
// FR has to survive that.
TEST_F(FirstSceneTest, ALanguageChosenBeforeTheOpeningComesBackToTheLobbyAndStays) {
    systemLanguage = "Russian";
    NewInstall();
    RecordManager::CleanRecord("UserData");
    StartAtFirstScene();
    ASSERT_TRUE(ReachLobby());
    ASSERT_EQ(RecordManager::GetStringRecord("UserData", "Language", ""), "BE");
    UIManager::OpenUIWindow("LanguageWindow");
    rt().Step(20);
    engine::Automation::Click("UIManager/DefaultUI/Canvas/Normal/LanguageWindow/Root/FR/Button");
    ASSERT_TRUE(rt().RunUntil([] { return engine::Runtime::Get().activeScene() == "MainScene"; }, 120));
    ASSERT_TRUE(ReachLobby());
    EXPECT_EQ(RecordManager::GetStringRecord("UserData", "Language", ""), "FR");
    EXPECT_FALSE(RecordManager::GetBoolRecord("UserData", "BeginningPlotShown", false));
}

// The download is held at progress 0, so the scene stays and the message can be watched: 62 frames
// bring the second text and 62 more the first again.
TEST_F(FirstSceneTest, TheBarAndTheMessageUnderIt) {
    NewInstall();
    PastPlotOne();
    delivery->make = [](int) { return PendingRequest(PackStatus::Downloading, 0); };
    StartAtFirstScene();
    MainScene* scene = MainScene::Instance();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->downloadText->text(), "Downloading resources...");
    rt().Step(62);
    EXPECT_EQ(scene->downloadText->text(), "Please keep your network on.");
    rt().Step(62);
    EXPECT_EQ(scene->downloadText->text(), "Downloading resources...");
    delivery->requests.at(0)->progress = 0.5f;
    rt().Step(2);
    EXPECT_NEAR(scene->progressBar->fillAmount(), 0.45f, 1e-4f);
}

// The check runs for the combination of a login and RandomID 0; 77 stands for a player who already
// has an id.
TEST_F(FirstSceneTest, ALoggedInPlayerWithoutACloudIdGetsTheCloudSaveCheck) {
    struct Case {
        bool loggedIn;
        int randomId;
        bool checked;
    } cases[] = {{false, 0, false}, {true, 0, true}, {true, 77, false}};
    for (const auto& c : cases) {
        NewInstall();
        InPlotOne();
        RecordManager::SaveRecord("Facebook", "RandomID", c.randomId);
        social->loggedIn = c.loggedIn;
        StartAtFirstScene();
        ASSERT_TRUE(ReachLobby());
        EXPECT_EQ(social->calls == std::vector<std::string>{"WaitLoadCloudConfig"}, c.checked) << c.loggedIn << c.randomId;
    }
}

// The window shows levels one above the stored number: 11 appears as 12 and the server's 20 as 21.
// Gold is shown as it is.
TEST_F(FirstSceneTest, TheCloudSaveChoiceComparesAndTakesOneSide) {
    for (const char* side : {"ServerBtn", "LocalBtn"}) {
        NewInstall();
        U().SetUserLevel(11);
        U().AddUserGold(340);
        social->record = CloudSaveRecord{20, 5000, "2025-12-30 10:00"};
        UIManager::OpenUIWindow<LoadArchiveWindow>();
        rt().Step(20);
        auto* w = UIManager::GetUI<LoadArchiveWindow>();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->localLevelText->text(), "12");
        EXPECT_EQ(w->serverLevelText->text(), "21");
        EXPECT_EQ(w->localGoldText->text(), "340");
        EXPECT_EQ(w->serverGoldText->text(), "5000");
        EXPECT_EQ(w->serverTimeText->text(), "Last sync:2025-12-30 10:00");
        EXPECT_EQ(w->txt_Btn1->text(), "Load");
        // The choice closes the window, so w must not be used after this click.
        engine::Automation::Click(side);
        rt().Step(20);
        EXPECT_EQ(social->calls, std::vector<std::string>{side == std::string("ServerBtn") ? "GetServerData" : "GetLoaclData"});
        EXPECT_EQ(UIManager::GetUI("LoadArchiveWindow"), nullptr);
    }
}

TEST_F(FirstSceneTest, TheOneButtonWindowGoesToTheLobby) {
    NewInstall();
    UIManager::OpenUIWindow<MainWindow>();
    rt().Step(20);
    // Forgets the scenes loaded so far, so the list below holds just what the button caused.
    // Unlike the start at the first scene, this window goes through LoadingScene.
    loaded.clear();
    engine::Automation::Click("PlayBtn");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(loaded, (std::vector<std::string>{"LoadingScene", "LevelScene"}));
}

// A pack that cannot be read counts as a failed attempt on both routes: the error window shows
// after each one and the lobby is reached without a bundle.
TEST_F(FirstSceneTest, TheDesktopDeliveryAndTheLocalBundleRefuseABadPackAsAFailedFetch) {
    // The pack file of the shipped assets: the build's (valid, empty) one, or
    // one with a bad name or a size that lies.
    auto writePack = [this](const std::string& bytes) {
        std::ofstream(assetsDir_ / "StreamingAssets" / "plotasset", std::ios::binary | std::ios::trunc) << bytes;
    };
    const std::string good = engine::Bundle::Pack({{engine::BundleAssetKind::Template, "Room_1", "{}"}});
    std::string badName = good;
    // ../Roo has six characters like Room_1, so the lengths in the pack still hold and the name
    // alone is bad.
    badName.replace(badName.find("Room_1"), 6, "../Roo");
    std::string badSize = good;
    // The contents {} are the last two bytes, so size - 6 is the first of the four bytes before
    // them.
    badSize[good.size() - 6] = 3;  // the asset says 3 bytes; 2 follow
    struct Case {
        const char* what;
        std::string pack;
        bool device;
        bool loads;
    } cases[] = {
        {"good pack, delivered", good, true, true},   {"bad name, delivered", badName, true, false},
        {"bad size, delivered", badSize, true, false}, {"good pack, local", good, false, true},
        {"bad name, local", badName, false, false},
    };
    for (const auto& c : cases) {
        writePack(c.pack);
        devicePath = c.device;
        NewInstall();
        PastPlotOne();
        // Prepare then passes nullptr to SetDelivery instead of the double. Set after NewInstall,
        // it counts from the restart on.
        desktopDelivery = true;
        StartAtFirstScene();
        if (!c.loads) {
            for (int i = 0; i < MainScene::kAttempts; ++i) ASSERT_TRUE(CloseErrorWindow(rt())) << c.what << " " << i;
        }
        ASSERT_TRUE(ReachLobby()) << c.what;
        const auto& bundle = ApplicationManager::plotResource();
        ASSERT_EQ(bundle != nullptr, c.loads) << c.what;
        if (bundle) {
            ASSERT_NE(bundle->contents, nullptr);
            EXPECT_NE(bundle->contents->LoadPrefab("Room_1"), nullptr) << c.what;
        }
        EXPECT_TRUE(c.loads || log_->Contains("bundle ->plotasset<-")) << c.what;
    }
}

// The pack request stays unfinished to keep the first scene on screen for the click. Level 8
// replaces the 5 set by PastPlotOne, and the FAQ call gets 9, the level to play.
TEST_F(FirstSceneTest, TheSupportButtonOpensTheFaqPagesForTheLevelToPlay) {
    NewInstall();
    PastPlotOne();
    delivery->make = [](int) { return PendingRequest(PackStatus::Downloading, 0); };
    U().SetUserLevel(8);
    StartAtFirstScene();
    ASSERT_NE(MainScene::Instance(), nullptr);
    auto bridge = std::make_shared<RecordingSettingsBridge>();
    SettingsBridge::Set(bridge);
    engine::Automation::Click("MainSceneCanvas/Support");
    rt().Step(2);
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{"ShowFAQs 9"}));
    // The bridge is set globally, so it is taken out again to keep this recorder away from later
    // tests.
    SettingsBridge::Set(nullptr);
}
