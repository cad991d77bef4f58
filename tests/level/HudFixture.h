#pragma once
// The level scene with its HUD parts (boosters, effects, character, settings
// menu, advert box), sounds and the tutorial's flag recorded, and helpers to
// open play, tap cells and read the specials on the board.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BoardIdle.h"
#include "LevelFixture.h"
#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/CandyGameManage.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "level/GameScene.h"

namespace leveltest {

// Sounds by their key, one line each ("sound button").
struct HudAudio : BoardAudio {
    std::shared_ptr<std::vector<std::string>> log;
    explicit HudAudio(std::shared_ptr<std::vector<std::string>> l) : log(std::move(l)) {}
    void PlaySFX2D(data::AudioKey key, bool, float) override {
        log->push_back("sound " + std::string(data::DataAudio::KeyName(key)));
    }
    void PlayMusic(data::AudioKey, int, float, bool, float) override {}
};

// The tutorial's flag as the test sets it.
struct HudGuide : LevelGuideServices {
    bool guide = false;
    bool isGuide() override { return guide; }
};

class HudTest : public LevelSceneTest {
protected:
    void SetUp() override {
        LevelSceneTest::SetUp();
        log = std::make_shared<std::vector<std::string>>();
        BoardServices::SetAudio(std::make_shared<HudAudio>(log));
        guide = std::make_shared<HudGuide>();
        BoardServices::SetGuide(guide);
    }

    static CandyGameManage* Board() { return CandyGameManage::InstanceManage(); }
    // Every piece is still and the board is not busy.
    static bool Idle() { return testsupport::BoardIdle(); }
    // The level after `passed` levels, once the ready-go window has closed
    // and the start bonuses are over. Past the level files that ship, the
    // board of level 12 stands in.
    static constexpr std::int32_t kShippedLevels = 17;
    GameScene* Play(std::int32_t passed) {
        U().SetUserLevel(passed);
        if (passed + 1 > kShippedLevels) CandyGameManage::SetDirectLevel(12);
        auto* g = StartLevel();
        EXPECT_TRUE(RunUntil([&] { return g->isInit && Board()->isInitGame && Idle(); }, 1500))
            << "level " << passed + 1 << ": bonuses started " << g->isInit << ", input " << Board()->isInitGame
            << ", still " << Idle() << ", tutorial " << BoardServices::Guide().isGuide();
        return g;
    }
    int Count(const std::string& line) const { return static_cast<int>(std::count(log->begin(), log->end(), line)); }
    // The specials on the board, in a fixed order.
    static std::vector<SkillType> Specials() {
        std::vector<SkillType> out;
        for (Candy* p : Board()->CandyObjArray.All())
            if (p->nowSkillType != SkillType::None) out.push_back(p->nowSkillType);
        std::sort(out.begin(), out.end());
        return out;
    }
    // A row or a column clearer counts as one kind here.
    static std::vector<SkillType> Kinds(std::vector<SkillType> v) {
        for (auto& s : v)
            if (s == SkillType::SkillV) s = SkillType::SkillH;
        std::sort(v.begin(), v.end());
        return v;
    }
    // The specials on the board now that were not in `before` (by kind).
    static std::vector<SkillType> Added(const std::vector<SkillType>& before) {
        std::vector<SkillType> now = Kinds(Specials());
        for (SkillType s : Kinds(before))
            if (auto it = std::find(now.begin(), now.end(), s); it != now.end()) now.erase(it);
        return now;
    }
    static engine::Vec2 ScreenOf(int row, int col) {
        Candy* p = Board()->GetCandy(row, col);
        const engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(p->transform()->position());
        return {s.x, s.y};
    }
    void TapCell(int row, int col) { engine::Automation::Tap(ScreenOf(row, col)); }

    std::shared_ptr<std::vector<std::string>> log;
    std::shared_ptr<HudGuide> guide;
};

}  // namespace leveltest
