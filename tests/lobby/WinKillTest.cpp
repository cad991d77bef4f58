// A won level killed at every store write from the winning move to the lobby,
// then started again: the level is either not passed, with nothing of the win
// paid, or passed with its stars, its win count, its life and its ticket,
// each once.
#include "LobbyFixture.h"

#include "BoardIdle.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../shop/KillChild.h"
#include "board/mechanics/MechanicsEntry.h"
#include "board/model/CandyGameManage.h"
#include "board/model/LevelManage.h"
#include "engine/Settings.h"
#include "framework/RecordManager.h"
#include "level/GameScene.h"
#include "level/LevelComponents.h"
#include "lobby/LevelScene.h"

using namespace lobbytest;

namespace {

class WinKill : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        Register();
    }
    void Register() {
        board::RegisterMechanics();
        level::RegisterLevelWindows();
    }
    // The game started on another data folder.
    void StartOn(const std::filesystem::path& dir) {
        StopRuntime();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
        dataDir_ = dir;
        StartRuntime();
        Boot();
        Register();
    }
    bool RunUntil(const std::function<bool()>& done, int frames = 60 * 20) { return rt().RunUntil(done, frames); }

    struct State {
        std::int32_t level, starBox, lives, winsToday, winsInARow, tickets;
    };
    State Now() {
        return {U().GetUserLevel(), U().GetUserStarBox(),
                U().GetUserLife(),  U().GetGameWinNum(),
                RecordManager::GetIntRecord(UserData::c_table, "GameWin", 0), U().GetUserTicket()};
    }

    // Level 5 entered from the lobby with 4 lives, won by its last goal
    // with a star reached, the win window's Play pressed, the lobby's
    // sequence run to its end; store writes counted from the winning move.
    // When `killAt` is reached the process dies; the count of an unkilled
    // run is left in "writes".
    void PlayTheWin(long killAt) {
        U().SetUserLevel(4);
        U().SetUserLife(4);
        engine::Automation::Click("LevelSceneCanvas/Pages/Content/MainPage/PlayButton");
        rt().Step(15);
        auto* play = UIManager::GetUI("PlayWindow");
        ASSERT_NE(play, nullptr);
        engine::Automation::Click(play->gameObject()->Path() + "/imageBG/playBtnObj");
        ASSERT_TRUE(RunUntil(
            [] {
                auto* g = GameScene::Instance();
                auto* board = CandyGameManage::InstanceManage();
                return engine::Runtime::Get().activeScene() == "GameScene" && g && g->isInit && board &&
                       board->isInitGame && testsupport::BoardIdle() && !UIManager::IsHasUIShowing();
            },
            60 * 30));
        GameScene* g = GameScene::Instance();
        g->AddScore(SkillType::None, LevelManage::Instance().levelMasteryScore1 + 1);
        auto& level = LevelManage::Instance();
        level.iLevelType.assign({20});
        level.target[0] = {"", 1};
        g->InitTargets();
        rt().Step(60);  // the score and its star shown

        // What the win must add to: noted before the first write counted.
        std::ofstream(dataDir_ / "entered") << U().GetUserLife() << ' ' << U().GetUserTicket() << ' '
                                            << U().GetUserStarBox();
        long writes = 0;
        engine::Settings::Store().SetWriteHook([&writes, killAt](bool) {
            if (++writes == killAt) raise(SIGKILL);
        });
        g->CheckRemoveTarget20();
        ASSERT_TRUE(RunUntil([] { return UIManager::GetUI("WinWindow") != nullptr; }, 60 * 60));
        rt().Step(60);
        auto* win = UIManager::GetUI("WinWindow");
        ASSERT_NE(win, nullptr);
        engine::Automation::Click(win->gameObject()->Path() + "/Panel/playBtn");
        rt().Step(15);
        ASSERT_TRUE(RunUntil([] { return LevelScene::Instance() && LevelScene::Instance()->initEnd; }, 60 * 60));
        engine::Settings::Store().SetWriteHook({});
        std::ofstream(dataDir_ / "writes") << writes;
    }
};

}  // namespace

TEST_F(WinKill, DISABLED_ChildWinsAndIsKilled) {
    const char* dir = std::getenv(shoptest::kKillDirVar);
    const char* after = std::getenv(shoptest::kKillAfterVar);
    if (!dir || !after) GTEST_SKIP() << "run by the kill table";
    StartOn(dir);
    PlayTheWin(std::atol(after));
    if (HasFatalFailure()) return;
    std::_Exit(0);  // the folder stays for the table to look at
}

// The writes are taken three to a case, so that no case runs long; the case
// that reaches past the win's last write sees its child run to the end.
constexpr long kWritesPerCase = 3;
constexpr long kCases = 16;

class WinKillTable : public WinKill, public ::testing::WithParamInterface<long> {};

TEST_P(WinKillTable, AKillAtAnyStoreWriteOfAWonLevelLeavesItUnpassedOrPassedWithAllItPays) {
    const auto root = testsupport::MakeTempDir("winkill");
    const std::string child = "WinKill.DISABLED_ChildWinsAndIsKilled";
    const long first = GetParam() * kWritesPerCase + 1;
    bool ranToTheEnd = false;
    for (long k = first; k < first + kWritesPerCase && !ranToTheEnd; ++k) {
        SCOPED_TRACE("killed after store write " + std::to_string(k));
        const auto dir = root / std::to_string(k);
        const int st = shoptest::RunKilledChild(child, dir, k);
        if (WIFEXITED(st) && WEXITSTATUS(st) == 0) {
            // The win has fewer writes: it ran to the lobby unkilled.
            ranToTheEnd = true;
            ASSERT_LT(shoptest::ReadLong(dir / "writes"), k);
            continue;
        }
        ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
        std::int32_t lives = -1, tickets = -1, starBox = -1;
        std::ifstream(dir / "entered") >> lives >> tickets >> starBox;
        ASSERT_GE(lives, 0);
        StartOn(dir);
        const State s = Now();
        if (s.level == 4) {
            // Not passed: nothing of the win is paid.
            EXPECT_EQ(s.starBox, starBox);
            EXPECT_EQ(s.winsToday, 0);
            EXPECT_EQ(s.winsInARow, 0);
            EXPECT_EQ(s.tickets, tickets);
            EXPECT_EQ(s.lives, lives);
        } else {
            // Passed: the stars reached by then (at least the one the score
            // had at the win), the day's win, the life back and the ticket.
            EXPECT_EQ(s.level, 5);
            EXPECT_GE(s.starBox, starBox + 1);
            EXPECT_LE(s.starBox, starBox + 3);
            EXPECT_EQ(s.lives, std::min(lives + 1, UserData::c_maxLife));
            EXPECT_EQ(s.winsToday, 1);
            EXPECT_EQ(s.winsInARow, 1);
            EXPECT_EQ(s.tickets, tickets + 1);
        }
        EXPECT_FALSE(U().GetOwedWin().has_value());
        EXPECT_TRUE(U().GetPendingWin().Empty());
    }
    // The last case must reach the end of the win.
    if (GetParam() == kCases - 1) {
        EXPECT_TRUE(ranToTheEnd) << "the table ends before the win's last write";
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

INSTANTIATE_TEST_SUITE_P(Writes, WinKillTable, ::testing::Range(0L, kCases),
                         [](const ::testing::TestParamInfo<long>& p) {
                             return "From" + std::to_string(p.param * kWritesPerCase + 1);
                         });
