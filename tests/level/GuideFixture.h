#pragma once
// A level scene with the tutorial installed: a level entered directly, the
// ready-go window run to its end, and helpers that reach the board's cells on
// the screen and hand-made steps to the controller.
#include <map>
#include <utility>
#include <vector>

#include "LevelFixture.h"
#include "board/model/DataManage.h"
#include "board/model/GameManage.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "level/GameGuide.h"
#include "level/GameGuideManage.h"

namespace leveltest {

class GuideSceneTest : public LevelSceneTest {
protected:
    void SetUp() override {
        LevelSceneTest::SetUp();
        guide = &GameGuideManage::Install();
    }

    // Level `level` with its own script, played up to the end of the ready-go window.
    GameScene* Play(int level) {
        CandyGameManage::SetDirectLevel(level);
        GameScene* g = StartLevel();
        auto* board = CandyGameManage::InstanceManage();
        EXPECT_TRUE(board && RunUntil([&] { return board->isInitGame; }, 900));
        rt().Step(1);
        return g;
    }

    // The screen point of a cell's centre.
    static engine::Vec2 CellOnScreen(int row, int col) {
        auto* b = GameManage::Instance();
        const engine::Vec3 local = GameManage::GetPositionByRowCol(row, col);
        auto* parent = b ? b->CandyObjParent.Get() : nullptr;
        const engine::Vec3 world = parent ? parent->TransformPoint(local) : local;
        const engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    static void Swipe(int r1, int c1, int r2, int c2) { engine::Automation::Drag(CellOnScreen(r1, c1), CellOnScreen(r2, c2)); }
    static void DoubleTap(int row, int col) {
        engine::Automation::Tap(CellOnScreen(row, col));
        engine::Automation::Tap(CellOnScreen(row, col));
    }
    // Presses the panel's continue button as a player would.
    static void PressContinue() {
        auto* btn = GameGuide::Instance() ? GameGuide::Instance()->guidePanelBtn.Get() : nullptr;
        ASSERT_TRUE(btn && btn->gameObject()->activeInHierarchy());
        engine::Automation::Tap(engine::Automation::ScreenCenterOf(btn->gameObject()));
    }

    // A step of type `type` with the given marks on a board of the current size.
    static GuideData MakeStep(int type, const std::map<std::pair<int, int>, std::string>& marks = {}) {
        GuideData d;
        d.guideType = type;
        d.panelText = "step " + std::to_string(type);
        if (GuideData::MarksCells(type)) {
            d.candyObj.assign(static_cast<std::size_t>(DataManage::GribHeight),
                              std::vector<std::string>(static_cast<std::size_t>(DataManage::GribWidth), "0"));
            for (const auto& [cell, m] : marks)
                d.candyObj[static_cast<std::size_t>(cell.first)][static_cast<std::size_t>(cell.second)] = m;
        }
        return d;
    }
    // The controller running these steps, at the first.
    void RunSteps(std::vector<GuideData> steps) {
        guide->guideList = std::move(steps);
        guide->iGuidCount = static_cast<int>(guide->guideList.size());
        guide->isGuide = true;
        guide->checkNextGuide = false;
        guide->iStep = 1;
    }
    int BoardPieces() const {
        auto* b = GameManage::Instance();
        return b ? static_cast<int>(b->AllCandies().size()) : 0;
    }
    bool BoardIdle() const {
        auto* b = GameManage::Instance();
        if (!b) return false;
        for (const auto& p : b->AllCandies())
            if (p && !p->GetIsNone()) return false;
        return true;
    }

    GameGuideManage* guide = nullptr;
};

}  // namespace leveltest
