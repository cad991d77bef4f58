/*
 * Drives the application hub through a test runtime and checks what comes out: hook calls, log
 * lines, stored records and the events and windows noted by recording services. A test first puts
 * records, mode or files in place, then launches the hub, because the launch itself already reads
 * the install time and sends events. After that it raises pause, focus or quit, or steps frames of
 * 1/60 s, and compares the results. The hub's state is static and shared by its callers, so the
 * last part also checks that a restart of the runtime clears it.
 */
#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "engine/Bundle.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "framework/ApplicationManager.h"
#include "framework/GlobalEvent.h"
#include "framework/MemoryManager.h"
#include "framework/RecordManager.h"
#include "framework/Timer.h"
#include "framework/testing/RecordingServices.h"

namespace {

// The recording services are installed in SetUp, before any launch, since the hub calls the shop
// while it starts.
class Hub : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        services.Install();
    }
    // Not part of SetUp, so a test can store an install time or choose the mode first. Only the
    // console is silenced; log_ still receives the lines that tests search for.
    void Launch() {
        ApplicationManager::Init();
        engine::Log::SetConsole(false);
    }
    RecordingServices services;
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(Hub, EngineCallbacksReachTheHooksInFrameOrder) {
    Launch();
    auto* go = engine::GameObject::Find("[ApplicationManager]");
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->dontDestroyOnLoad());
    EXPECT_EQ(ApplicationManager::Instance(), go->GetComponent<ApplicationManager>());

    ApplicationManager::s_OnAppFrame().Add([&] { calls.push_back("frame"); });
    ApplicationManager::s_OnAppLateFrame().Add([&] { calls.push_back("late"); });
    ApplicationManager::s_OnAppFixedStep().Add([&] { calls.push_back("fixed"); });
    ApplicationManager::s_OnAppPause().Add([&](bool p) { calls.push_back(p ? "pause" : "resume"); });
    ApplicationManager::s_OnAppFocus().Add([&](bool f) { calls.push_back(f ? "focus" : "blur"); });
    ApplicationManager::s_OnAppQuit().Add([&] { calls.push_back("quit"); });
    // Two frames make 0.033 s, which holds one fixed step of 0.02 s. That is why "fixed" is
    // missing after the first frame and appears once after the second.
    rt().Step(1);  // 1/60 s a frame: no fixed step of 0.02 s yet
    EXPECT_EQ(calls, (std::vector<std::string>{"frame", "late"}));
    calls.clear();
    rt().Step(1);  // the fixed step comes before the frame's update
    EXPECT_EQ(calls, (std::vector<std::string>{"fixed", "frame", "late"}));
    calls.clear();
    rt().RaisePause(true);
    rt().RaisePause(false);
    rt().RaiseFocus(false);
    rt().RaiseFocus(true);
    rt().RaiseQuit();
    EXPECT_EQ(calls, (std::vector<std::string>{"pause", "resume", "blur", "focus", "quit"}));
}

TEST_F(Hub, PauseFocusAndQuitAreGuardedTheFrameHookIsNot) {
    ApplicationManager::SetAppMode(AppMode::Developing);  // errors of the guard are visible then
    Launch();
    rt().Step(1);
    // The failing subscriber is added first on purpose: the one after it is never reached, because
    // the guard catches the exception outside the loop over subscribers.
    ApplicationManager::s_OnAppQuit().Add([] { throw std::runtime_error("quit subscriber failed"); });
    ApplicationManager::s_OnAppQuit().Add([&] { calls.push_back("after"); });
    ApplicationManager::s_OnAppPause().Add([](bool) { throw std::runtime_error("pause subscriber failed"); });
    EXPECT_NO_THROW(rt().RaiseQuit());
    EXPECT_NO_THROW(rt().RaisePause(true));
    EXPECT_TRUE(log_->Contains("quit subscriber failed"));
    EXPECT_TRUE(log_->Contains("pause subscriber failed"));
    EXPECT_TRUE(calls.empty());  // one guard around the whole hook

    int frames = 0;
    ApplicationManager::s_OnAppFrame().Add([] { throw std::runtime_error("frame subscriber failed"); });
    ApplicationManager::s_OnAppFrame().Add([&] { ++frames; });
    // Both frames throw. The engine logs the error and goes on, so the frame count reaches 3 with
    // the frame stepped above, while the second subscriber is skipped each time.
    rt().Step(2);
    EXPECT_TRUE(log_->Contains("exception in Update of ->[ApplicationManager]<-: frame subscriber failed"));
    EXPECT_EQ(frames, 0);  // the exception left the callback
    EXPECT_EQ(engine::Time::frameCount(), 3);
}

TEST_F(Hub, PauseRecordsLocalTicksAndResumeRestoresTheFrameRate) {
    Launch();
    // A rate other than 60 is set first, so the last check shows that resuming sets 60 itself. It
    // does not bring back the 30 that was in force before the pause.
    engine::Time::SetTargetFrameRate(30);
    rt().RaisePause(true);
    auto* hub = ApplicationManager::Instance();
    // 2026-01-01 09:00:00 in 100 ns ticks since 0001-01-01.
    EXPECT_EQ(hub->t1, 621355968000000000LL + static_cast<std::int64_t>(kStartTime) * 10000000LL);
    SetNow(kStartTime + 5);
    rt().RaisePause(false);
    // One second is 10,000,000 ticks, so five seconds between pause and resume give a difference
    // of 50,000,000.
    EXPECT_EQ(hub->t2 - hub->t1, 5 * 10000000LL);
    EXPECT_EQ(engine::Time::targetFrameRate(), 60);
}

TEST_F(Hub, FirstLaunchWritesTheInstallTimeAndSendsNoRetention) {
    Launch();
    EXPECT_EQ(services.shop->events, (std::vector<AdjustEventKey>{AdjustEventKey::UserOpen_New}));
    // The install time is stored as text in whole seconds. Later launches measure retention from
    // it, so the format has to stay readable for them.
    EXPECT_EQ(RecordManager::GetStringRecord("AdjustEvent", "FirstInstall", ""), "1767258000");
    EXPECT_EQ(ApplicationManager::SceneName(), "MainScene");
    EXPECT_EQ(Timer::Count(), 0u);
    EXPECT_EQ(ApplicationManager::s_OnAppFrame().Count(), 2u);  // memory manager, then timers
}

TEST_F(Hub, RetentionEventsByTimeSinceInstall) {
    using K = AdjustEventKey;
    struct Case {
        std::int64_t since;
        std::int32_t selectLevel;
        std::int32_t usedProps;
        std::vector<K> events;
    };
    // The limits are one, three and seven days in seconds, and each counts from its exact second:
    // 86399 sends nothing, 86400 sends the first event. A later launch sends the earlier days'
    // events too. The counts of 50 in the first rows show that levels and props do not matter
    // before day seven; from then on 9 is too few and 10 is enough.
    const Case cases[] = {
        {86399, 50, 50, {K::UserOpen_New}},
        {86400, 50, 50, {K::UserOpen_New, K::EM1_1d_rentention_user}},
        {259199, 50, 50, {K::UserOpen_New, K::EM1_1d_rentention_user}},
        {259200, 50, 50, {K::UserOpen_New, K::EM1_1d_rentention_user, K::EM1_3d_rentention_user}},
        {604800, 9, 9,
         {K::UserOpen_New, K::EM1_1d_rentention_user, K::EM1_3d_rentention_user, K::EM1_7d_rentention_user}},
        {604800, 10, 10,
         {K::UserOpen_New, K::EM1_1d_rentention_user, K::EM1_3d_rentention_user, K::EM1_7d_rentention_user,
          K::EM1_level_10times_7day_user, K::EM1_prop_10times_7day_user}},
    };
    for (const auto& c : cases) {
        // The clock stands still and the install time moves back instead, which gives the same
        // age.
        RecordManager::SaveRecord("AdjustEvent", "FirstInstall", std::to_string(static_cast<std::int64_t>(kStartTime) - c.since));
        RecordManager::SaveRecord("UserData", "UsePropNum", c.usedProps);
        services.player->selectLevel = c.selectLevel;
        services.shop->events.clear();
        // The first case goes through the whole start, the later ones call AppLaunch on the hub
        // that already exists. The events are cleared just before, so each case sees only its own.
        ApplicationManager::Instance() ? ApplicationManager::Instance()->AppLaunch() : Launch();
        EXPECT_EQ(services.shop->events, c.events) << c.since;
    }
}

TEST_F(Hub, ABrokenInstallTimeIsKeptAndOnlySkipsRetention) {
    // A text that is no number. The launch must log it and carry on, and must not replace it with
    // the current time, which would make an old player look new.
    RecordManager::SaveRecord("AdjustEvent", "FirstInstall", "soon");
    Launch();
    EXPECT_EQ(services.shop->events, (std::vector<AdjustEventKey>{AdjustEventKey::UserOpen_New}));
    EXPECT_EQ(RecordManager::GetStringRecord("AdjustEvent", "FirstInstall", ""), "soon");
    EXPECT_TRUE(log_->Contains("->FirstInstall<-"));
}

TEST_F(Hub, FocusInALevelAfterAPurchaseOpensNoPauseWindow) {
    Launch();
    rt().Step(1);
    int focusHook = 0;
    ApplicationManager::s_OnAppFocus().Add([&](bool) { ++focusHook; });
    // SceneName returns a reference, so the test can place the hub in a level without loading one.
    ApplicationManager::SceneName() = ApplicationManager::GameScene;

    services.shop->inPayOn = true;
    // The return from a purchase uses up the flag and ends there: no hook and no timer. The 30
    // frames are half a second, well past the 0.2 s delay, so a timer started by mistake would
    // show.
    rt().RaiseFocus(true);
    EXPECT_FALSE(services.shop->inPayOn);
    EXPECT_EQ(focusHook, 0);
    rt().Step(30);
    EXPECT_TRUE(services.windows->opened.empty());

    rt().RaiseFocus(true);
    EXPECT_EQ(focusHook, 1);
    // 11 frames are 0.183 s and 14 are 0.233 s, so the window has to open between the two checks.
    rt().Step(11);
    EXPECT_TRUE(services.windows->opened.empty());  // 0.2 s not yet reached
    rt().Step(3);
    EXPECT_EQ(services.windows->opened, (std::vector<std::string>{"GamePauseWindow"}));

    // Already on top: the timer runs, its callback opens nothing.
    rt().RaiseFocus(true);
    rt().Step(14);
    EXPECT_EQ(services.windows->opened.size(), 1u);
}

TEST_F(Hub, FocusCasesThatReturnEarly) {
    Launch();
    rt().Step(1);
    int focusHook = 0;
    ApplicationManager::s_OnAppFocus().Add([&](bool) { ++focusHook; });
    ApplicationManager::SceneName() = ApplicationManager::GameScene;

    services.shop->rewardAdOn = true;
    services.shop->interAdOn = true;
    // One return clears both ad flags, so the next focus gain is judged by the windows alone.
    rt().RaiseFocus(true);
    EXPECT_FALSE(services.shop->interAdOn || services.shop->rewardAdOn);

    // With these windows on the stack neither the pause window nor the hook may follow.
    services.windows->normalStack = {"PlayWindow", "WinWindow"};
    rt().RaiseFocus(true);
    rt().Step(20);
    EXPECT_TRUE(services.windows->opened.empty());
    EXPECT_EQ(focusHook, 0);

    // Outside a level nothing opens; the hook hears it.
    ApplicationManager::SceneName() = ApplicationManager::LevelScene;
    // Marks a return from the background. The focus gain then reports one launch of the kind
    // "backup".
    RecordManager::SaveRecord("UserData", "isBackUpRun", true);
    rt().RaiseFocus(true);
    rt().Step(20);
    EXPECT_TRUE(services.windows->opened.empty());
    EXPECT_EQ(focusHook, 1);
    EXPECT_EQ(services.shop->launches, (std::vector<std::pair<std::string, std::string>>{{"backup", "Game"}}));

    // In Developing mode a focus gain returns at once.
    ApplicationManager::SetAppMode(AppMode::Developing);
    rt().RaiseFocus(true);
    EXPECT_EQ(focusHook, 1);
    // The early return concerns only the gain; losing focus still reaches the hook in this mode.
    rt().RaiseFocus(false);
    EXPECT_EQ(focusHook, 2);
}

TEST_F(Hub, PackingRoundTripsAnyText) {
    // The last text is given with its length, since it holds a zero byte that would otherwise end
    // it. Packing must treat the text as bytes and not stop there.
    const std::string texts[] = {"", "a", "ab", "abc",
                                 R"({"Plot":"{\"m_type\":0}","n":"\u00e9"})",
                                 "\xE4\xB8\xAD\xE6\x96\x87\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 \xF0\x9F\x8E\x82",
                                 std::string(100000, 'x') + std::string("\0\xff", 2)};
    for (const auto& t : texts) {
        const std::string packed = ApplicationManager::CompressString(t);
        EXPECT_EQ(packed.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(packed.size() % 4, 0u);
        EXPECT_EQ(ApplicationManager::DecompressString(packed), t);
    }
    // gzip of "hello" made elsewhere (another writer's header bytes).
    EXPECT_EQ(ApplicationManager::DecompressString("H4sIAAAAAAACA8tIzcnJBwCGphA2BQAAAA=="), "hello");
    // A text that unpacks to exactly the limit is still a table.
    const std::string largest(ApplicationManager::MaxUnpackedSize, 'x');
    EXPECT_EQ(ApplicationManager::DecompressString(ApplicationManager::CompressString(largest)), largest);

    // Packed texts come from a server.
    const std::string bad[] = {
        "not base64!",
        "aGVsbG8=",
        "H4sIAAAAAAACA8tIzcnJ",
        "H4sIAAAAAAACA8tIzcnJBwCGphA2BQAAAGp1bms=",  // "hello", then "junk"
        "H4sIAAAAAAACA8tIzcnJBwCGphA2BQAAAB+LCAAAAAAAAgPLSM3JyQcAhqYQNgUAAAA=",  // "hello" twice
        ApplicationManager::CompressString(largest + "x"),  // unpacks past the limit (a few KB packed)
        std::string(ApplicationManager::MaxUnpackedSize * 2, 'A'),  // more than any table packs to
    };
    for (const auto& b : bad)
        EXPECT_THROW(ApplicationManager::DecompressString(b), std::runtime_error) << b.substr(0, 80);
}

TEST_F(Hub, StoryBundleLoadsOnce) {
    ApplicationManager::SetAppMode(AppMode::Developing);
    Launch();
    WriteFile(assetsDir_ / "StreamingAssets" / "plotasset", engine::Bundle::Pack({}));
    auto* hub = ApplicationManager::Instance();
    // Two calls before any frame has run: the second must see the running load and start no other,
    // which the count of start lines below confirms.
    hub->StartLoadingSubPacket();
    hub->StartLoadingSubPacket();
    EXPECT_TRUE(ApplicationManager::loadRunning());
    rt().Step(3);
    EXPECT_TRUE(ApplicationManager::plotResFlag());
    EXPECT_FALSE(ApplicationManager::loadRunning());
    ASSERT_TRUE(ApplicationManager::plotResource());
    EXPECT_EQ(ApplicationManager::plotResource()->name, "plotasset");
    int starts = 0;
    for (auto& l : log_->Lines()) starts += l == "logshow = PlotAssetTest load2: start load:plotasset";
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(log_->Contains("logshow = PlotAssetTest load2: load end"));
    // With the bundle already there a further call has nothing to do, so no load may be running
    // afterwards.
    hub->StartLoadingSubPacket();
    EXPECT_FALSE(ApplicationManager::loadRunning());
}

TEST_F(Hub, AStoryBundleThatFailedToLoadIsAskedForAgainOnTheNextCall) {
    Launch();
    auto* hub = ApplicationManager::Instance();
    // A file that is no bundle, then none at all: each call is one attempt
    // that ends without a bundle, and never stays running.
    WriteFile(assetsDir_ / "StreamingAssets" / "plotasset", "bundle");
    // The file is removed at the end of the first round, so the second one finds none. Removing it
    // again then does no harm. A running flag left set would block the later calls for good.
    for (int attempt = 0; attempt < 2; ++attempt) {
        hub->StartLoadingSubPacket();
        EXPECT_TRUE(ApplicationManager::loadRunning()) << attempt;
        rt().Step(3);
        EXPECT_FALSE(ApplicationManager::loadRunning()) << attempt;
        EXPECT_FALSE(ApplicationManager::plotResource()) << attempt;
        std::filesystem::remove(assetsDir_ / "StreamingAssets" / "plotasset");
    }
    WriteFile(assetsDir_ / "StreamingAssets" / "plotasset", engine::Bundle::Pack({}));
    // The same hub now finds a proper bundle, so the two failures must not have been remembered.
    hub->StartLoadingSubPacket();
    rt().Step(3);
    ASSERT_TRUE(ApplicationManager::plotResource());
    EXPECT_TRUE(ApplicationManager::plotResource()->contents);
}

TEST_F(Hub, HubStateGoesWithTheRuntime) {
    Launch();
    // Both values are set away from their defaults and go through references into static state.
    // Only the restart can bring them back, and it must also drop the hub and its subscribers, or
    // one test would leak into the next.
    ApplicationManager::SceneName() = "GameScene";
    ApplicationManager::iNowMapID() = 4;
    Restart();
    EXPECT_EQ(ApplicationManager::SceneName(), "MainScene");
    EXPECT_EQ(ApplicationManager::iNowMapID(), 0);
    EXPECT_EQ(ApplicationManager::Instance(), nullptr);
    EXPECT_TRUE(ApplicationManager::s_OnAppFrame().Empty());
}

// The developer's F3 key empties the caches, in Developing mode only.
TEST_F(Hub, DeveloperKeyFreesMemoryOnlyWhileDeveloping) {
    Launch();
    int freed = 0;
    GlobalEvent::AddEvent(MemoryEvent::FreeHeapMemory, EventHandle([&](const ObjectArray&) { ++freed; }));
    // The mode is changed after the launch, so the key has to look at it on each press. In Release
    // the press frees nothing, and the same key right after the change does.
    ApplicationManager::SetAppMode(AppMode::Release);
    engine::Automation::Key("F3");
    EXPECT_EQ(freed, 0);
    ApplicationManager::SetAppMode(AppMode::Developing);
    engine::Automation::Key("F3");
    EXPECT_EQ(freed, 1);
}
