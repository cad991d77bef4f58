// The level's settings menu (its conditions, slides, sound and music
// switches, exit, and the board kept from input while it is open), the
// character's states, and the HUD's combo banner and five-moves warning.
#include "HudFixture.h"

#include "board/mechanics/CandyChange.h"
#include "board/mechanics/MoveFinder.h"
#include "framework/AudioPlayManager.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/GameSceneFX.h"
#include "level/GameSceneProp.h"
#include "level/GameSceneRole.h"
#include "level/GameSceneSetting.h"

using namespace leveltest;

namespace {

// Records each sound with whether sound effects were on when it played.
struct HeardAudio : BoardAudio {
    std::vector<std::string> heard;
    // The switch is read at the moment of the call, so an entry also tells whether the state had
    // been flipped before or after the sound was asked for.
    void PlaySFX2D(data::AudioKey key, bool, float) override {
        heard.push_back(std::string(data::DataAudio::KeyName(key)) + (GameSceneSetting::SFXOn() ? "" : " (muted)"));
    }
    // Music is dropped, so the list holds sound effects alone and can be compared whole.
    void PlayMusic(data::AudioKey, int, float, bool, float) override {}
};

class LevelSettingTest : public HudTest {
protected:
    // Looked up on each use and not kept, because a test may call Play again and must then see the
    // menu of the new scene.
    static GameSceneSetting* M() { return GameSceneSetting::Instance(); }
    float ItemY(const engine::Ref<engine::RectTransform>& r) const { return r->anchoredPosition().y; }
};

// Half way through the 0.2 s the slide has covered 1 - (1 - 0.5)^2 = 0.75 of its 400 units: 60 +
// 300 = 360. A time past the end, here 0.5 s, holds the end value and does not overshoot.
TEST(LevelSettingSlide, EasesOutQuadraticallyToItsEnd) {
    GameSceneSetting::DOAnchorYSelf s;
    s.len = 0.2f;
    s.beginY = 60;
    s.endY = 460;
    struct Case {
        float t, y;
    };
    for (const Case c : {Case{0, 60}, Case{0.1f, 360}, Case{0.2f, 460}, Case{0.5f, 460}})
        EXPECT_NEAR(GameSceneSetting::SlideY(s, c.t), c.y, 1e-3f) << c.t;
}

TEST_F(LevelSettingTest, TheMenuOpensOnlyWhenPlayAllowsIt) {
    struct Case {
        std::int32_t moves;
        bool boosterChosen, won, opens;
    };
    // One move left is too few and two are enough. The last two cases have ten moves, so only the
    // chosen booster or the win can be what refuses the press.
    for (const Case c : {Case{1, false, false, false}, Case{2, false, false, true}, Case{10, true, false, false},
                         Case{10, false, true, false}}) {
        SCOPED_TRACE(c.moves);
        // Put in stock before the level starts, so the booster case has a prop 4 to choose.
        U().AddUserPropByID(4, 1);
        auto* g = Play(10);
        log->clear();
        g->iMoveNum = c.moves;
        if (c.boosterChosen) GameSceneProp::Instance()->OnClickProp(4);
        g->isWin = c.won;
        // Drops whatever choosing the booster logged, so the count below belongs to the settings
        // press alone.
        log->clear();
        M()->ClickSetting();
        EXPECT_EQ(M()->isShowSetting, c.opens);
        EXPECT_EQ(Count("sound button"), c.opens ? 1 : 0) << "a refused press is silent";
    }
}

TEST_F(LevelSettingTest, ItemsSlideOutAndBackAndAPressMidSlideOnlySounds) {
    Play(0);
    M()->ClickSetting();
    ASSERT_TRUE(M()->isShowSetting);
    // The open flag and the moving flag are both set within the press, before a frame has run; the
    // slide only follows them.
    EXPECT_TRUE(M()->isMoving);
    EXPECT_TRUE(Shown(M()->settingDownBtn));
    EXPECT_TRUE(Shown(M()->settingBGButton));
    // Six frames leave the slide still running. The log is cleared after them so that the opening
    // press's own sound is not counted with the second one.
    rt().Step(6);
    log->clear();
    M()->ClickSetting();
    EXPECT_TRUE(M()->isShowSetting) << "a press during the slide changes nothing";
    EXPECT_EQ(Count("sound button"), 1);
    ASSERT_TRUE(RunUntil([] { return !M()->isMoving; }, 60));
    // The items end 120 apart, at 460, 340 and 220, and the shade reaches its full alpha by the
    // time the slide is over.
    EXPECT_NEAR(ItemY(M()->exitObj), 460, 0.01f);
    EXPECT_NEAR(ItemY(M()->soundObj), 340, 0.01f);
    EXPECT_NEAR(ItemY(M()->musicObj), 220, 0.01f);
    EXPECT_NEAR(M()->settingBG->color().a, GameSceneSetting::kOpenAlpha, 0.01f);
    M()->ClickSetting();
    EXPECT_FALSE(M()->isShowSetting);
    ASSERT_TRUE(RunUntil([] { return !M()->isMoving; }, 60));
    // All three items share one resting place, 60, whatever height they opened to. The background
    // button is hidden again by the end of the closing slide.
    for (const auto* r : {&M()->musicObj, &M()->soundObj, &M()->exitObj}) EXPECT_NEAR(ItemY(*r), 60, 0.01f);
    EXPECT_FALSE(Shown(M()->settingBGButton));
}

TEST_F(LevelSettingTest, WhileTheMenuIsOpenTheBoardTakesNoSwap) {
    auto* g = Play(0);
    // The drag uses a pair the move finder offers, so it is a legal swap and a refusal can be put
    // down to the open menu.
    ASSERT_TRUE(MoveFinder::Instance().ChekRemoveCandy());
    const auto moves = MoveFinder::Instance().RealMoves();
    ASSERT_FALSE(moves.empty());
    const MovePair m = moves.front();
    M()->ClickSetting();
    // The same state as the menu's own flag, read through the scene service the board is given.
    ASSERT_TRUE(BoardServices::Scene().isShowSetting());
    const std::int32_t before = LevelManage::Instance().iMove;
    engine::Automation::Drag(ScreenOf(m.from.row, m.from.col), ScreenOf(m.to.row, m.to.col));
    rt().Step(30);
    // Thirty frames on, no move has been spent and no swap is under way; the count alone would
    // miss a swap that had started but not yet been paid for.
    EXPECT_EQ(LevelManage::Instance().iMove, before);
    EXPECT_FALSE(CandyChange::Flags().isSwitch);
    // Closed again, the same drag is a move.
    M()->ClickSetting();
    ASSERT_TRUE(RunUntil([] { return !M()->isMoving; }, 60));
    engine::Automation::Drag(ScreenOf(m.from.row, m.from.col), ScreenOf(m.to.row, m.to.col));
    ASSERT_TRUE(RunUntil([&] { return LevelManage::Instance().iMove == before - 1; }, 120));
    // The scene keeps its own count of moves, which has to follow the board's when the swap is
    // paid for.
    EXPECT_EQ(g->iMoveNum, before - 1);
}

TEST_F(LevelSettingTest, SoundAndMusicSwitchAndPersist) {
    auto heard = std::make_shared<HeardAudio>();
    // Installed before the level starts; the exact list checked further down therefore also shows
    // that starting the level plays no sound effect through it.
    BoardServices::SetAudio(heard);
    Play(0);
    EXPECT_EQ(SeenMark(M()->SFXClose), "SFXOn");
    EXPECT_EQ(SeenMark(M()->MusicClose), "MusicOn");
    M()->ClickSound();
    EXPECT_FALSE(GameSceneSetting::SFXOn());
    EXPECT_TRUE(Shown(M()->SFXClose));
    EXPECT_EQ(SeenMark(M()->SFXClose), "SFXClose");
    M()->ClickSound();
    EXPECT_TRUE(GameSceneSetting::SFXOn());
    EXPECT_FALSE(Shown(M()->SFXClose));
    EXPECT_EQ(SeenMark(M()->SFXClose), "SFXOn");
    // Each press flips the switch first and then asks for the button sound, so the first is asked
    // for while off and the second while on.
    EXPECT_EQ(heard->heard, (std::vector<std::string>{"button (muted)", "button"}))
        << "switching off is silent, switching on is heard";
    M()->ClickMusic();
    EXPECT_FALSE(GameSceneSetting::MusicOn());
    EXPECT_TRUE(Shown(M()->MusicClose));
    EXPECT_EQ(SeenMark(M()->MusicClose), "MusicClose");
    // The fallback passed is 1, so a record that was never written would read as full volume and
    // fail here.
    EXPECT_FLOAT_EQ(RecordManager::GetFloatRecord(AudioPlayManager::RecordTable, AudioPlayManager::MusicVolumeKey, 1), 0);
    // A new level scene shows the stored state.
    Play(0);
    // Music was switched once and stays off; sound was switched twice and is back on.
    EXPECT_TRUE(Shown(M()->MusicClose));
    EXPECT_FALSE(Shown(M()->SFXClose));
}

TEST_F(LevelSettingTest, ExitClosesTheMenuAndAsksToLeave) {
    Play(0);
    M()->ClickSetting();
    ASSERT_TRUE(RunUntil([] { return !M()->isMoving; }, 60));
    M()->ClickExit();
    EXPECT_FALSE(M()->isShowSetting);
    EXPECT_NE(UIManager::GetUI("ExitGameWindow"), nullptr);
}

TEST_F(LevelSettingTest, TheDebugItemShowsOnlyAfterTheDeveloperSwitch) {
    for (bool debug : {false, true}) {
        // Set before Play, so each pass builds its level scene with the flag already in place.
        GameSceneProp::isDebug = debug;
        Play(0);
        M()->ClickSetting();
        EXPECT_EQ(Shown(M()->objDebugSwith), debug);
        if (debug) {
            const bool before = GameSceneProp::Instance()->IsShowDebugBT();
            M()->ClickDebugSwitch();
            EXPECT_NE(GameSceneProp::Instance()->IsShowDebugBT(), before);
        }
    }
    // The flag is static and outlives the fixture, so it is put back for the tests that run after
    // this one.
    GameSceneProp::isDebug = false;
}

// ---- the character -----------------------------------------------------------

TEST(LevelRole, EachStatePlaysItsAnimation) {
    using P = GameSceneRole::Play;
    struct Case {
        std::string name;
        std::int32_t moves;
        std::optional<P> play;
    };
    // Three moves left is the worried range: succeed loops at once with 4 moves, but with 3 it
    // first plays 3bu_to_succeed a single time, and skill_compose then plays nothing. The second
    // value of each play is whether it loops.
    const Case cases[] = {
        {"skill_compose", 4, P{"skill_compose", false}}, {"skill_compose", 3, std::nullopt},
        {"succeed", 4, P{"succeed", true}},              {"succeed", 3, P{"3bu_to_succeed", false}},
        {"static_3bu", 3, P{"static_3bu", false}},       {"3bu", 3, P{"3bu", true}},
        {"3bu_loser", 0, P{"3bu_loser", false}},         {"loser", 0, P{"loser", true}},
        {"AddMove", 5, P{"loser_to_static", false}},     {"dance", 5, P{"static", false}},
    };
    for (const auto& c : cases) EXPECT_EQ(GameSceneRole::AnimFor(c.name, "static", c.moves, 0), c.play) << c.name;
}

TEST(LevelRole, AnIdleNeverFollowsItself) {
    // Tries every pick from 0 to 2 after each idle, so a pick that lands on the idle just played
    // must give another one.
    for (const char* old : GameSceneRole::kIdles)
        for (int pick = 0; pick < 3; ++pick) {
            const auto play = GameSceneRole::AnimFor("static", old, 10, pick);
            ASSERT_TRUE(play);
            EXPECT_NE(play->anim, old);
            EXPECT_FALSE(play->loop);
        }
    // After a state that is no idle, every idle can follow.
    EXPECT_EQ(GameSceneRole::AnimFor("static", "skill_compose", 10, 0)->anim, "static");
}

TEST(LevelRole, EachEndedAnimationLeadsToTheNext) {
    using N = std::pair<std::string, std::string>;
    struct Case {
        std::string ended;
        std::optional<N> next;
    };
    // Each pair is the state to ask for next and the one to pass as the old state. After static02
    // it is static with static02 as old, which keeps that idle from repeating. The looping succeed
    // and loser lead nowhere.
    const Case cases[] = {
        {"static02", N{"static", "static02"}},          {"loser_to_static", N{"static", "loser_to_static"}},
        {"skill_compose", N{"static", "skill_compose"}}, {"static_3bu", N{"3bu", "static"}},
        {"3bu_loser", N{"loser", "static"}},            {"3bu_to_succeed", N{"", "succeed"}},
        {"succeed", std::nullopt},                      {"loser", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(GameSceneRole::AfterAnim(c.ended), c.next) << c.ended;
}

TEST_F(LevelSettingTest, TheCharacterCelebratesLateWinsThroughItsWorriedFace) {
    auto* g = Play(0);
    auto* role = GameSceneRole::Instance();
    ASSERT_NE(role, nullptr);
    g->iMoveNum = 3;
    role->PlayAnim("succeed", "static");
    EXPECT_EQ(role->Current(), "3bu_to_succeed");
    // Nothing asks for succeed again: the end of the single animation brings it on, and the 200
    // frames after it show that it stays.
    ASSERT_TRUE(RunUntil([&] { return role->Current() == "succeed"; }, 120));
    rt().Step(200);
    EXPECT_EQ(role->Current(), "succeed") << "the celebration loops";
}

// ---- HUD effects -------------------------------------------------------------

TEST(LevelHudBanner, LongCascadesEarnTheirBanner) {
    struct Case {
        std::int32_t combo;
        int image;  // -1: none
        float time;
    };
    // The banner changes at 4, 6, 8 and 10, and a combo between two steps keeps the lower one, as
    // 5 and 9 do. From 10 up it is the last image, held 1.8 s instead of 1.6 s.
    for (const Case c : {Case{3, -1, 0}, Case{4, 0, 1.6f}, Case{5, 0, 1.6f}, Case{6, 1, 1.6f}, Case{8, 2, 1.6f},
                         Case{9, 2, 1.6f}, Case{10, 3, 1.8f}, Case{25, 3, 1.8f}}) {
        const auto b = GameSceneFX::BannerFor(c.combo);
        // Stops the test before the value is read if a banner is missing; a combo that rightly has
        // none is skipped on the next line.
        ASSERT_EQ(b.has_value(), c.image >= 0) << c.combo;
        if (!b) continue;
        EXPECT_EQ(b->image, c.image) << c.combo;
        EXPECT_FLOAT_EQ(b->time, c.time) << c.combo;
    }
}

TEST_F(LevelSettingTest, ABannerOnScreenOrAWonLevelShowsNoOther) {
    auto* g = Play(0);
    auto* fx = GameSceneFX::Instance();
    log->clear();
    const float shownAt = engine::Time::time();
    BoardServices::Scene().PlayCombo(4);
    EXPECT_TRUE(fx->comboMove);
    EXPECT_TRUE(Shown(fx->comboText[0]->gameObject()));
    BoardServices::Scene().PlayCombo(12);
    // The combo of 12 would earn a higher banner, yet it neither replaces the one on screen nor
    // adds a sound.
    EXPECT_EQ(*log, std::vector<std::string>{"sound good"});
    // Gone after its 1.6 s and the 0.4 s out.
    ASSERT_TRUE(RunUntil([&] { return !fx->comboMove; }, 150));
    // 1.6 s and 0.4 s make 2.0 s; the bound sits slightly lower because time is only seen in whole
    // frames.
    EXPECT_GE(engine::Time::time() - shownAt, 1.95f);
    g->isWin = true;
    BoardServices::Scene().PlayCombo(12);
    EXPECT_FALSE(fx->comboMove);
}

TEST_F(LevelSettingTest, FiveMovesWarnOnAMoveOrAddedMovesButNotOnAContinue) {
    auto* g = Play(0);
    auto& level = LevelManage::Instance();
    log->clear();
    level.iMove = 5;
    g->RefreshMove(true);
    level.iMove = 3;
    g->AddMove(2);
    g->AddMoveRealive(5);
    level.iMove = 6;
    g->RefreshMove(true);
    // The two warnings come from the refresh at 5 and from AddMove taking 3 to 5. The continue and
    // the refresh at 6 add none.
    EXPECT_EQ(Count("sound ui_revive"), 2);
}

TEST_F(LevelSettingTest, OneMagicBallAtATimeThroughTheBoardsSeam) {
    Play(0);
    auto& scene = BoardServices::Scene();
    EXPECT_FALSE(scene.isUsingMQ());
    scene.SetUsingMQ(true);
    EXPECT_TRUE(scene.isUsingMQ());
    // The board's setter and the scene effects share one flag, so either side sees what the other
    // has set.
    EXPECT_TRUE(GameSceneFX::Instance()->isUsingMQ);
    scene.SetUsingMQ(false);
    EXPECT_FALSE(scene.isUsingMQ());
}

}  // namespace
