#pragma once
// Level window tests: the shipped assets with every component type the
// windows use, the hub started (frame timers), the player's first-run
// values, the UI root, a recording shop side and an entry that records scene
// changes instead of making them. The platform plays all 1200 levels, so the
// hard and very hard levels of the list can be reached.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "board/model/BoardEntry.h"
#include "data/AppInfo.h"
#include "data/FrameworkTables.h"
#include "data/Startup.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Clock.h"
#include "engine/Input.h"
#include "engine/Presentation.h"
#include "engine/Skeleton.h"
#include "framework/ApplicationManager.h"
#include "framework/FrameworkServices.h"
#include "framework/GameTopTip.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "framework/testing/RecordingServices.h"
#include "board/mechanics/MechanicsEntry.h"
#include "board/model/CandyGameManage.h"
#include "board/model/LevelManage.h"
#include "level/GameScene.h"
#include "level/LevelComponents.h"
#include "level/testing/RecordingLevelServices.h"

namespace leveltest {

class LevelTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::RegisterPresentationComponents();
        engine::RegisterAnimationComponents();
        RegisterFrameworkComponents();
        board::RegisterBoardComponents();
        level::RegisterLevelComponents();
        EngineTest::SetUp();
        StartGame();
    }

    // The game closed and started again on the same records.
    void RestartGame() {
        Restart();
        StartGame();
    }

    // A running win streak of `streak` on a day of that type (1 crown days,
    // 2 flower days); the clock moves to such a day of the first week.
    void SetStreak(std::int32_t streak, std::int32_t dayType) {
        // 2026-01-05 is a Monday, 2026-01-03 a Saturday, 2026-01-01 a Thursday.
        const double day = dayType == 1 ? 4 : dayType == 2 ? 2 : 0;
        engine::Clock::Set(kStartTime + day * 86400);
        RecordManager::SaveRecord(UserData::c_table, "LastWinningStreakTyp", dayType);
        RecordManager::SaveRecord(UserData::c_table, "NowWinningStreak", streak);
    }

    void StartGame() {
        data::AppInfo::SetPlatform(data::AppPlatform::Mobile);
        data::RegisterFrameworkTables();
        data::RegisterServices();
        ApplicationManager::Init();
        data::RunStartupSteps();
        RegisterWindowServices();
        UIManager::Init();
        shop = InstallRecordingLevelShop();
        entry = std::make_shared<RecordingEntry>();
        FrameworkServices::SetEntry(entry);
    }

    UserData& U() { return UserData::Instance(); }

    // Opens a window by class and lets its enter animation run.
    template <class W>
    W* Open() {
        auto* w = UIManager::OpenUIWindow<W>();
        rt().Step(2);
        return w;
    }

    // A press on a window's button by its path in the window's template, as
    // a player makes it, and the frames after it.
    void Press(UIWindowBase* w, const std::string& path, int frames = 2) {
        ASSERT_NE(w, nullptr);
        engine::Automation::Click(w->gameObject()->Path() + "/" + path);
        rt().Step(frames);
    }

    // The text of the tip above the windows while it shows, else empty.
    static std::string TipShown() {
        engine::GameObject* root = UIManager::UIRoot();
        auto* tip = root ? root->GetComponentInChildren<GameTopTip>(true) : nullptr;
        engine::Text* text = tip ? tip->txtTip.Get() : nullptr;
        return text && text->gameObject()->activeInHierarchy() ? text->text() : std::string();
    }
    // Puts a tip that still shows away, so the next one is seen anew.
    static void HideTip() {
        engine::GameObject* root = UIManager::UIRoot();
        auto* tip = root ? root->GetComponentInChildren<GameTopTip>(true) : nullptr;
        if (engine::Text* text = tip ? tip->txtTip.Get() : nullptr) text->gameObject()->SetActive(false);
    }

    // The mark a player sees on a sound or music switch: of its marks that
    // show, the last drawn, which covers the ones before it where they share
    // the switch's spot ("" when a shown mark stands elsewhere, half covered).
    static std::string SeenMark(const engine::Ref<engine::GameObject>& offMark) {
        engine::GameObject* off = offMark.Get();
        engine::Transform* sw = off ? off->transform()->parent() : nullptr;
        if (!sw) return "";
        auto spot = [](engine::GameObject* go) {
            auto* r = dynamic_cast<engine::RectTransform*>(go->transform());
            return r ? std::pair{r->anchoredPosition(), r->sizeDelta()} : std::pair{engine::Vec2{}, engine::Vec2{}};
        };
        std::string seen;
        for (int i = 0; i < sw->childCount(); ++i) {
            engine::GameObject* mark = sw->GetChild(i)->gameObject();
            if (!mark->activeSelf() || !mark->GetComponent<engine::Image>()) continue;
            if (spot(mark) != spot(off)) return "";
            seen = mark->name();
        }
        return seen;
    }

    static bool Shown(engine::GameObject* go) { return go && go->activeSelf(); }
    static bool Shown(const engine::Ref<engine::GameObject>& go) { return Shown(go.Get()); }

    std::shared_ptr<RecordingLevelShop> shop;
    std::shared_ptr<RecordingEntry> entry;
};

// A level scene with its controller: the first level's board built and the
// HUD laid out, the board's mechanics registered so pieces fall and match,
// and the goals a test asks for set up in place of the level's own.
class LevelSceneTest : public LevelTest {
protected:
    struct Goal {
        int code;
        std::string key;
        std::int32_t count;
    };

    void SetUp() override;
    GameScene* StartLevel();
    // Frames until play is open and the ready-go window, which would cover a
    // window opened over the level, has gone.
    bool PastReadyGo() {
        return RunUntil([] {
            auto* b = CandyGameManage::InstanceManage();
            return b && b->isInitGame && !UIManager::GetUI("ReadyGoWindow");
        });
    }
    // Replaces the level's goals and sets the slots up again.
    void SetGoals(GameScene* g, const std::vector<Goal>& goals);
    Candy* Piece(int row, int col) const;
    // Frames until the predicate holds (false after `frames`).
    bool RunUntil(const std::function<bool()>& done, int frames = 600) { return rt().RunUntil(done, frames); }

    std::shared_ptr<RecordingEndWindows> windows;
};

}  // namespace leveltest

namespace leveltest {

inline void LevelSceneTest::SetUp() {
    LevelTest::SetUp();
    board::RegisterMechanics();
    windows = InstallRecordingEndWindows();
}

inline GameScene* LevelSceneTest::StartLevel() {
    rt().RegisterScene("GameScene", [] { GameScene::Place(); });
    rt().LoadSceneNow("GameScene");
    rt().Step(1);
    return GameScene::Instance();
}

inline void LevelSceneTest::SetGoals(GameScene* g, const std::vector<Goal>& goals) {
    auto& level = LevelManage::Instance();
    level.iLevelType.clear();
    for (std::size_t i = 0; i < goals.size(); ++i) {
        level.iLevelType.push_back(goals[i].code);
        if (i < level.target.size()) level.target[i] = {goals[i].key, goals[i].count};
    }
    g->InitTargets();
}

inline Candy* LevelSceneTest::Piece(int row, int col) const {
    auto* b = CandyGameManage::InstanceManage();
    return b ? b->GetCandy(row, col) : nullptr;
}

}  // namespace leveltest
