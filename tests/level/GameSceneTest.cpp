// The level scene's controller: score per removal and cascade step, the
// climbing score and the stars, the goal slot layouts, moves, the back key,
// and play opening through the ready-go window.
#include "LevelFixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "board/model/BoardServices.h"
#include "board/model/CandyGameManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "level/GameScene.h"
#include "level/ReadyGoWindow.h"

using namespace leveltest;

namespace {

// Fixture for the cases that need a live scene. LayoutFor, PointsFor, BackgroundFor and
// StarMarkPosition need no scene, so they are tested with plain TEST below. The scene owns the
// controller, so a GameScene pointer is good only until another scene is loaded.
class GameSceneTest : public LevelTest {
protected:
    // The first level's scene with its controller, board built, HUD laid out.
    GameScene* StartLevel() {
        // Registration has to come before the load, because the registered function is what places
        // the controller. One frame is then run, so callers see a controller that has been through
        // its first step. Callers check the result for null before using it.
        rt().RegisterScene("GameScene", [] { GameScene::Place(); });
        rt().LoadSceneNow("GameScene");
        rt().Step(1);
        return GameScene::Instance();
    }
    bool ReadyGoOpen() const { return UIManager::GetUI("ReadyGoWindow") != nullptr; }
    // Overwrites the star scores in the shared LevelManage, not in the scene. A test that looks at
    // star marks or the bar calls InitStar afterwards, so that the scene picks up the new values.
    static void SetStars(std::int32_t s1, std::int32_t s2, std::int32_t s3) {
        auto& level = LevelManage::Instance();
        level.levelMasteryScore1 = s1;
        level.levelMasteryScore2 = s2;
        level.levelMasteryScore3 = s3;
    }
};

TEST(GameScenePoints, EachSkillTimesTheCascadeStep) {
    struct Case {
        SkillType skill;
        std::int32_t score, cascade, points;
    };
    // A special piece has a fixed worth times the cascade step, and its score argument is ignored:
    // SkillF with 999 at step 2 is 60 * 2 = 120. A plain piece is worth 30 per step when the score
    // is 0, but a score passed in is taken as it stands, so 3120 at step 7 stays 3120.
    const Case cases[] = {
        {SkillType::SkillF, 0, 1, 60},   {SkillType::SkillF, 999, 2, 120}, {SkillType::SkillH, 0, 3, 270},
        {SkillType::SkillV, 0, 1, 90},   {SkillType::SkillT, 0, 2, 240},   {SkillType::SkillC, 5, 1, 300},
        {SkillType::None, 0, 1, 30},     {SkillType::None, 0, 4, 120},     {SkillType::None, 3120, 7, 3120},
        {SkillType::None, 120, 1, 120},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameScene::PointsFor(c.skill, c.score, c.cascade), c.points)
            << "skill " << static_cast<int>(c.skill) << " score " << c.score << " cascade " << c.cascade;
}

TEST(GameSceneLayout, SlotsForOneToFourGoals) {
    struct Case {
        int count;
        std::vector<engine::Vec3> points;
        float scale;
    };
    // Slots shrink as goals are added so they fit the same panel. Three goals sit as two above and
    // one below, four as two rows of two.
    const Case cases[] = {
        {1, {{0, 0, 0}}, 1.0f},
        {2, {{-48, 0, 0}, {41, 0, 0}}, 0.9f},
        {3, {{-46, 22, 0}, {42, 22, 0}, {3, -40, 0}}, 0.8f},
        {4, {{-45, 24, 0}, {42, 24, 0}, {-45, -42, 0}, {42, -42, 0}}, 0.75f},
    };
    for (const auto& c : cases) {
        const auto layout = GameScene::LayoutFor(c.count);
        // This must stop the test on a mismatch, because the loop below indexes layout.points by
        // the expected size.
        ASSERT_EQ(layout.points.size(), c.points.size()) << c.count;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_FLOAT_EQ(layout.points[i].x, c.points[i].x) << c.count << " slot " << i;
            EXPECT_FLOAT_EQ(layout.points[i].y, c.points[i].y) << c.count << " slot " << i;
        }
        EXPECT_FLOAT_EQ(layout.scale, c.scale) << c.count;
    }
}

TEST(GameSceneBackground, UnlockedByLevelsPassed) {
    // Up to level 20 every pick gives the first background, even picks beyond the number unlocked.
    // The second appears from level 21 and the third from 101, so both sides of each limit are
    // checked.
    for (int pick = 0; pick < 6; ++pick) EXPECT_EQ(GameScene::BackgroundFor(20, pick), "GameScene/BG/game_bg_1");
    for (int pick = 0; pick < 6; ++pick) EXPECT_NE(GameScene::BackgroundFor(100, pick), "GameScene/BG/game_bg_3");
    EXPECT_EQ(GameScene::BackgroundFor(21, 1), "GameScene/BG/game_bg_2");
    EXPECT_EQ(GameScene::BackgroundFor(101, 2), "GameScene/BG/game_bg_3");
}

TEST(GameSceneStars, MarksStayOnTheBarForBrokenThresholds) {
    // Zero or out-of-order star scores must still draw: no division by zero.
    const std::int32_t cases[][2] = {{0, 0}, {100, 0}, {500, 300}, {-5, 300}, {150, 300}};
    for (const auto& c : cases) {
        // The marks lie on a circle of radius 90 centred at (0, 45), which is why 45 is taken off
        // y before measuring. The extra 0.01 allows for float rounding. A score above the top one,
        // such as 500 of 300, must not leave the circle either.
        const auto p = GameScene::StarMarkPosition(c[0], c[1]);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c[0] << "/" << c[1];
        EXPECT_LE(std::hypot(p.x, p.y - 45), 90.01f);
    }
    // Half of the top score is the lowest point of the half ring: x is 0 and y is 45 - 90 = -45.
    const auto half = GameScene::StarMarkPosition(150, 300);
    EXPECT_NEAR(half.x, 0, 1e-3);
    EXPECT_NEAR(half.y, -45, 1e-3);
}

TEST(GameSceneStars, ShippedLevelsHaveAscendingPositiveThresholds) {
    const auto folder = std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "Resources/Data";
    int seen = 0;
    for (const auto& dir : std::filesystem::recursive_directory_iterator(folder)) {
        const auto name = dir.path().filename().string();
        // Only regular files named lv*.json count as levels; other data files in the tree are
        // passed over.
        if (!dir.is_regular_file() || name.rfind("lv", 0) != 0 || dir.path().extension() != ".json") continue;
        std::ifstream in(dir.path());
        // The false argument turns parse exceptions off, so a malformed file comes back as a
        // discarded value and is skipped on the next line instead of ending the test.
        const auto j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded() || !j.contains("levelMasteryScore3")) continue;
        // Level files may hold these numbers as text or as JSON numbers, so both forms are read. A
        // missing key throws from at().
        auto num = [&](const char* k) {
            const auto& v = j.at(k);
            return v.is_string() ? std::stoi(v.get<std::string>()) : v.get<int>();
        };
        const int s1 = num("levelMasteryScore1"), s2 = num("levelMasteryScore2"), s3 = num("levelMasteryScore3");
        // Equal neighbours are accepted: 1000, 1000, 2000 passes, while 1000, 900, 2000 fails. The
        // first score must be above 0.
        EXPECT_TRUE(s1 > 0 && s1 <= s2 && s2 <= s3) << dir.path() << ": " << s1 << " " << s2 << " " << s3;
        ++seen;
    }
    // Without this the test would pass on an empty or wrong folder, having compared nothing.
    EXPECT_GT(seen, 0);
}

TEST_F(GameSceneTest, RegistersItselfWithTheBoardWhileItLives) {
    auto* g = StartLevel();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(BoardServices::Scene().Exists());
    // The score is added through the board's service and read back from the controller, which
    // shows that both reach the same object.
    BoardServices::Scene().AddScore(SkillType::SkillT, 0);
    EXPECT_EQ(BoardServices::Scene().toScore(), g->toScore);
    // A scene registered without a build function has no controller, so loading it must clear both
    // the instance and the board's link to it. A link left behind would point at a destroyed
    // scene.
    rt().RegisterScene("Empty");
    rt().LoadSceneNow("Empty");
    rt().Step(1);
    EXPECT_EQ(GameScene::Instance(), nullptr);
    EXPECT_FALSE(BoardServices::Scene().Exists());
}

TEST_F(GameSceneTest, AddScoreUsesTheBoardsCascadeStep) {
    auto* g = StartLevel();
    ASSERT_NE(g, nullptr);
    auto* board = GameManage::Instance();
    ASSERT_NE(board, nullptr);
    g->toScore = 0;
    // AddScore takes its cascade step from the board's removeIndex, not from an argument. With 3
    // the specials and plain pieces are tripled, while the explicit 120 is not.
    board->removeIndex = 3;
    g->AddScore(SkillType::SkillC, 0);  // 900
    g->AddScore(SkillType::None, 0);    // 90
    g->AddScore(SkillType::None, 120);  // 120
    EXPECT_EQ(g->toScore, 1110);
}

TEST_F(GameSceneTest, ScoreClimbsByEightAndByFiveHundredOnceWon) {
    auto* g = StartLevel();
    ASSERT_NE(g, nullptr);
    // Star scores far above anything reached here keep stars out of the climb.
    SetStars(100000, 200000, 300000);
    g->nowScore = 0;
    g->toScore = 100;
    int frames = 0;
    // Twelve steps of 8 reach 96, and the thirteenth is cut off at 100 rather than going on to
    // 104. The limit of 100 frames ends the loop if the score stops moving.
    while (g->nowScore < g->toScore && frames < 100) {
        g->StepLevel();
        ++frames;
    }
    EXPECT_EQ(frames, 13);
    EXPECT_EQ(g->nowScore, 100);
    g->isWin = true;
    // With isWin set each step adds 500: 100 becomes 600, then 1100, and the third step is capped
    // at 1200.
    g->toScore = 1200;
    g->StepLevel();
    EXPECT_EQ(g->nowScore, 600);
    g->StepLevel();
    g->StepLevel();
    EXPECT_EQ(g->nowScore, 1200);
}

TEST_F(GameSceneTest, StarsOnlyStrictlyAboveTheirScores) {
    auto* g = StartLevel();
    ASSERT_NE(g, nullptr);
    struct Case {
        std::int32_t score;
        int stars;
    };
    const Case cases[] = {{99, 0}, {100, 0}, {101, 1}, {200, 1}, {201, 2}, {300, 2}, {301, 3}};
    for (const auto& c : cases) {
        SetStars(100, 200, 300);
        g->InitStar();
        // Starting one point short makes a single StepLevel land exactly on the tested score,
        // since the climb stops at toScore. This matters for 100 and 101, where one point decides
        // the star.
        g->nowScore = c.score - 1;
        g->toScore = c.score;
        g->StepLevel();
        EXPECT_EQ(GameScene::NowStar(), c.stars) << "score " << c.score;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(g->scoreStarLit[k]->enabled(), k < c.stars) << "score " << c.score << " star " << k;
    }
}

TEST_F(GameSceneTest, ZeroThresholdsFillTheBarWithoutDividing) {
    auto* g = StartLevel();
    ASSERT_NE(g, nullptr);
    // With all three scores at 0, any positive score is strictly above them, so one step to 8 must
    // light three stars and show a full bar.
    SetStars(0, 0, 0);
    g->InitStar();
    g->nowScore = 0;
    g->toScore = 8;
    g->StepLevel();
    EXPECT_FLOAT_EQ(g->ScoreBarFill(), 1.0f);
    EXPECT_EQ(GameScene::NowStar(), 3);
}

TEST_F(GameSceneTest, GoalSlotsFollowTheLevelsGoalCount) {
    auto* g = StartLevel();
    ASSERT_NE(g, nullptr);
    const int count = static_cast<int>(LevelManage::Instance().iLevelType.size());
    ASSERT_GE(count, 1);
    const auto layout = GameScene::LayoutFor(count);
    // All slots exist whatever the level asks for, and the spare ones are switched off. The loop
    // skips those before reading layout.points, which has just one entry per goal.
    for (int i = 0; i < GameScene::kMaxSlots; ++i) {
        auto* slot = g->targetSubParent[i].Get();
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->activeSelf(), i < count) << i;
        if (i >= count) continue;
        EXPECT_FLOAT_EQ(slot->transform()->localPosition().x, layout.points[i].x);
        EXPECT_FLOAT_EQ(slot->transform()->localScale().x, layout.scale);
        // This holds for goals whose total comes from the level data. Kinds counted from the
        // board, such as 3 and 16, may differ from target.value.
        EXPECT_EQ(g->iTargetMaxCount[i], LevelManage::Instance().target[i].value);
    }
    EXPECT_EQ(g->moveText->text(), std::to_string(LevelManage::Instance().iMove));
}

TEST_F(GameSceneTest, MovesShowTheBoardsCountAndAddedMovesEndTheStreakFlag) {
    auto* g = StartLevel();
    ASSERT_NE(g, nullptr);
    auto& level = LevelManage::Instance();
    // Used moves are this starting figure less the current iMove. Taking 2 away gives 2 used;
    // AddMove(5) then leaves iMove 3 above the start, so the figure becomes -3. Negative values
    // are expected here.
    g->iAliyunMoveNum = level.iMove;
    level.iMove -= 2;
    g->RefreshMove(true);
    EXPECT_EQ(g->iMoveNum, level.iMove);
    EXPECT_EQ(g->iAliyunUseMoveNum, 2);
    EXPECT_EQ(BoardServices::Scene().iMoveNum(), level.iMove);
    g->isLianSheng = true;
    g->AddMove(5);
    EXPECT_FALSE(g->isLianSheng);
    EXPECT_EQ(g->moveText->text(), std::to_string(level.iMove));
    EXPECT_EQ(g->iAliyunUseMoveNum, -3);
}

TEST_F(GameSceneTest, ReadyGoOpensAfterTheBoardAndItsCloseOpensPlay) {
    StartLevel();
    auto* manage = CandyGameManage::InstanceManage();
    ASSERT_NE(manage, nullptr);
    // The window must not be there right after the first frame; it appears a little later, within
    // the limit of the next wait.
    EXPECT_FALSE(ReadyGoOpen());
    ASSERT_TRUE(rt().RunUntil([&] { return ReadyGoOpen(); }, 30));
    // Play stays shut while the window is up. The wait below sends no input, so isInitGame must
    // turn true by itself.
    EXPECT_FALSE(manage->isInitGame);
    ASSERT_TRUE(rt().RunUntil([&] { return manage->isInitGame; }, 600));
}

TEST_F(GameSceneTest, BackKeyLeavesReadyGoAloneThenAsksBeforeQuitting) {
    StartLevel();
    ASSERT_TRUE(rt().RunUntil([&] { return ReadyGoOpen(); }, 30));
    // While the window is open the key must neither change the scene nor close the window, as
    // closing it is what opens play.
    engine::Automation::Key("Escape");
    EXPECT_TRUE(entry->sceneChanges.empty());
    EXPECT_TRUE(ReadyGoOpen());
    ASSERT_TRUE(rt().RunUntil([&] { return !ReadyGoOpen(); }, 600));
    engine::Automation::Key("Escape");
    EXPECT_TRUE(UIManager::GetUI("ExitGameWindow")) << "the quit confirmation asks first";
    EXPECT_TRUE(entry->sceneChanges.empty());
    // A second press is its cancel.
    engine::Automation::Key("Escape");
    // The cancelled window is looked up only after two more frames, which gives its closing time
    // to finish.
    rt().Step(2);
    EXPECT_FALSE(UIManager::GetUI("ExitGameWindow"));
    EXPECT_TRUE(entry->sceneChanges.empty());
}

TEST_F(GameSceneTest, BackKeyDoesNothingDuringATutorial) {
    struct Guiding : LevelGuideServices {
        bool isGuide() override { return true; }
    };
    StartLevel();
    // Play must be open first; otherwise the key could be ignored because of the ready-go window
    // and the tutorial check would prove nothing.
    ASSERT_TRUE(rt().RunUntil([&] { return CandyGameManage::InstanceManage()->isInitGame; }, 600));
    rt().Step(2);
    BoardServices::SetGuide(std::make_shared<Guiding>());
    engine::Automation::Key("Escape");
    EXPECT_TRUE(entry->sceneChanges.empty());
    // The guide service is shared by the whole process, so it is cleared to keep later tests out
    // of tutorial mode.
    BoardServices::SetGuide(nullptr);
}

TEST_F(GameSceneTest, TallScreensStretchTheMiddleBackground) {
    struct Case {
        int w, h;
        float scale;
    };
    // The middle background is stretched by height / width * 0.5 on very tall screens: 2400 / 1080
    // * 0.5 is about 1.11. At 2340 the same sum would give 1.08, yet the scale stays 1, so that
    // height is still on the unstretched side.
    const Case cases[] = {{1080, 2400, 2400.0f / 1080.0f * 0.5f}, {1080, 2340, 1.0f}, {1080, 1920, 1.0f}};
    for (const auto& c : cases) {
        // The size is set before the scene is loaded, because the background is scaled as the
        // scene is set up. Each case therefore loads the scene again and fetches a new pointer.
        engine::Screen::SetResolution(c.w, c.h);
        auto* g = StartLevel();
        ASSERT_NE(g, nullptr);
        EXPECT_NEAR(g->background[1]->transform()->localScale().x, c.scale, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR(g->background[0]->transform()->localScale().x, 1.0f, 1e-6);
    }
    // The resolution outlives the scene, so the default is put back for the tests that follow.
    engine::Screen::SetResolution(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
}

TEST_F(GameSceneTest, SpecialsMadeAreCountedAndTodaysTaskKindQueuesAPop) {
    auto* g = StartLevel();
    ASSERT_NE(g, nullptr);
    const std::int32_t d = U().GetDailyTaskIndex();
    struct Kind {
        int index;
        SkillType skill;
        int day;  // d modulo 7 that asks for it
    };
    // SkillH and SkillV share counter 1 and the same day. As an example, day 9 gives 9 % 7 = 2, so
    // only SkillT queues a pop.
    const Kind kinds[] = {{0, SkillType::SkillF, 6}, {1, SkillType::SkillH, 0}, {1, SkillType::SkillV, 0},
                          {2, SkillType::SkillT, 2}, {3, SkillType::SkillC, 4}};
    for (const auto& k : kinds) {
        g->task.clear();
        // Read anew for each kind, since counter 1 is raised twice in this loop.
        const auto before = g->roundCollect[static_cast<std::size_t>(k.index)];
        g->addRoundCollect(k.index, 3, k.skill, 4, 5);
        EXPECT_EQ(g->roundCollect[static_cast<std::size_t>(k.index)], before + 1);
        const bool wanted = d >= 0 && d % 7 == k.day;
        ASSERT_EQ(g->task.size(), wanted ? 1u : 0u) << "day " << d << " skill " << static_cast<int>(k.skill);
        if (wanted) {
            // The queued entry holds the last two arguments first, then the count argument, then
            // the skill as a number.
            EXPECT_EQ(g->task.front(), (std::array<std::int32_t, 4>{4, 5, 3, static_cast<int>(k.skill)}));
        }
    }
    if (d < 0) return;
    // A claimed day queues nothing, but the specials still count.
    U().SetDailyTaskFetched(d, 1);
    g->task.clear();
    for (const auto& k : kinds) g->addRoundCollect(k.index, 3, k.skill, 0, 0);
    EXPECT_TRUE(g->task.empty());
    // SkillH and SkillV each raised counter 1 once in the first loop and once in the second, which
    // makes 4.
    EXPECT_EQ(g->roundCollect[1], 4);
}

}  // namespace

// The bar is drawn as the half ring the star marks sit on: at each star's
// score its filled part ends right under that star's mark.
TEST_F(GameSceneTest, TheBarsFillEndsUnderEachStarMarkAtItsScore) {
    auto* g = StartLevel();
    ASSERT_NE(g, nullptr);
    // Uneven scores place the marks at a third, five sixths and the end of the half ring, so a bar
    // that fills in equal parts per star would fail.
    SetStars(1000, 2500, 3000);
    g->InitStar();
    engine::Image* bar = g->scoreProgress.Get();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->fillMethod(), engine::Image::FillMethod::Radial360);
    ASSERT_EQ(bar->fillOrigin(), 1) << "the fill starts on the left";
    ASSERT_FALSE(bar->fillClockwise()) << "and turns down through the bottom";
    engine::Transform* score = g->scoreStar[0]->transform()->parent();
    auto* rect = dynamic_cast<engine::RectTransform*>(bar->transform());
    ASSERT_NE(rect, nullptr);
    const engine::Rect r = rect->rect();
    // The marks are positioned in their parent's space and the bar in its own, so the bar's centre
    // goes through world space into the marks' space before the two are compared.
    const engine::Vec3 centre =
        score->InverseTransformPoint(rect->TransformPoint({r.center().x, r.center().y, 0}));
    const std::int32_t scores[3] = {1000, 2500, 3000};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        g->nowScore = scores[k] - 1;
        g->toScore = scores[k];
        g->StepLevel();
        // Left is pi, and turning down through the bottom increases the angle. A fillAmount of 1
        // is a full turn, so the half ring ends at 0.5. At 1000 of 3000 the fill is 1/6 and the
        // angle 240 degrees, which lies 45 left of the centre and about 78 below it.
        const float angle = 3.1415927f + bar->fillAmount() * 2 * 3.1415927f;
        const engine::Vec3 mark = g->scoreStar[k]->transform()->localPosition();
        EXPECT_NEAR(centre.x + 90 * std::cos(angle), mark.x, 0.5f);
        EXPECT_NEAR(centre.y + 90 * std::sin(angle), mark.y, 0.5f);
    }
}
