// The lobby painted only where its drawings changed must be, frame after
// frame, the lobby painted whole: on its pages as the bottom buttons change
// them, with its windows opening and closing, and through the after-win
// sequence (flights, counters, the play button's skins). Left alone after
// that, a frame paints little.
#include "LobbyFixture.h"

#include <functional>
#include <memory>
#include <string>

#include "engine/Render.h"
#include "engine/Screen.h"
#include "framework/UIManager.h"
#include "lobby/LevelScene.h"

using namespace lobbytest;

namespace {

std::string FirstDifference(const engine::Bitmap& got, const engine::Bitmap& want) {
    if (got.width() != want.width() || got.height() != want.height()) return "sizes differ";
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (!(got.At(x, y) == want.At(x, y))) return "at " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

std::string Btn(int i) { return "LevelSceneCanvas/BottomBar/Cells/Cell" + std::to_string(i) + "/Btn"; }

class LobbyRepaintTest;

struct Journey {
    const char* name;
    // What the player does, with the frames between drawn both ways.
    std::function<void(LobbyRepaintTest&)> play;
};

class LobbyRepaintTest : public LobbyTest, public ::testing::WithParamInterface<Journey> {
public:
    // Frames drawn as the window draws them, each compared with a frame
    // painted whole every `every` frames.
    void Watch(int frames, int every = 4) {
        auto& fr = engine::FrameRenderer::Get();
        for (int f = 0; f < frames; ++f) {
            rt().Step(1);
            fr.Render();
            if (f % every != every - 1) continue;
            whole->Render();
            const std::string diff = FirstDifference(fr.frame(), whole->frame());
            ASSERT_EQ(diff, "") << "frame " << f;
        }
    }
    // A press as the player makes it, then `frames` frames watched.
    void Press(const std::string& path, int frames = 30) {
        engine::Automation::Click(path);
        Watch(frames);
    }
    void Back(int frames = 30) {
        engine::Automation::Key("Escape");
        Watch(frames);
    }
    UserData& User() { return U(); }
    engine::Runtime& Runtime() { return rt(); }

protected:
    void SetUp() override {
        LobbyTest::SetUp();
        // A small screen: the same lobby, laid out for it, at a quarter of
        // the pixels to paint twice.
        engine::Screen::SetResolution(270, 480);
        rt().Step(1);
        whole = std::make_unique<engine::FrameRenderer>(rt());
        whole->SetRepaintChangedOnly(false);
        engine::FrameRenderer::Get().Render();
    }
    void TearDown() override {
        whole.reset();
        LobbyTest::TearDown();
    }
    std::unique_ptr<engine::FrameRenderer> whole;
};

const Journey kJourneys[] = {
    {"Pages",
     [](LobbyRepaintTest& t) {
         for (int page : {0, 1, 3, 4, 2}) t.Press(Btn(page));
     }},
    {"PlayWindow",
     [](LobbyRepaintTest& t) {
         t.Press("LevelSceneCanvas/Pages/Content/MainPage/PlayButton");
         ASSERT_NE(UIManager::GetUI("PlayWindow"), nullptr);
         t.Back();
     }},
    {"SettingsWindow",
     [](LobbyRepaintTest& t) {
         t.Press("LevelSceneCanvas/Pages/Content/MainPage/LeftUI/Setting");
         ASSERT_NE(UIManager::GetUI("SettingWindow"), nullptr);
         t.Back();
     }},
    {"AfterWin",
     [](LobbyRepaintTest& t) {
         // What a won level 1 leaves for the lobby, then the lobby again.
         UserData& u = t.User();
         u.SetUserLevel(2);
         u.gameWin = true;
         u.nowStar = 3;
         u.AddPendingWin(3, u.GetDailyTaskOpen() ? u.GetDailyTaskIndex() : -1);
         u.AddUserTicket(1);
         ++u.flyTicket;
         UIManager::CloseAllUI(false);
         t.Runtime().LoadSceneNow(ApplicationManager::LevelScene);
         t.Watch(60 * 4);
     }},
};

}  // namespace

TEST_P(LobbyRepaintTest, FramesPaintedWhereChangedEqualFramesPaintedWhole) {
    GetParam().play(*this);
    if (HasFatalFailure()) return;
    // Then left alone: once the lobby came to rest a frame paints a small
    // part of it (a clock may tick, a looping hint may bob; on this small
    // screen each takes a larger share).
    rt().Step(120);
    Watch(40);
    auto& fr = engine::FrameRenderer::Get();
    fr.Render();
    const long long area = 270LL * 480;
    EXPECT_LT(fr.lastPaintedPixels(), area / 4);
}

INSTANTIATE_TEST_SUITE_P(Lobby, LobbyRepaintTest, ::testing::ValuesIn(kJourneys),
                         [](const ::testing::TestParamInfo<Journey>& p) { return std::string(p.param.name); });
