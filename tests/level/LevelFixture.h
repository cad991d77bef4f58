#pragma once
// Level window tests: the shipped assets with every component type the
// windows use, the hub started (frame timers), the player's first-run
// values, the UI root, a recording shop side and an entry that records scene
// changes instead of making them. The platform plays all 1200 levels, so the
// hard and very hard levels of the list can be reached.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EngineFixture.h"
#include "board/model/BoardEntry.h"
#include "data/AppInfo.h"
#include "data/FrameworkTables.h"
#include "data/Startup.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Presentation.h"
#include "engine/Skeleton.h"
#include "framework/ApplicationManager.h"
#include "framework/FrameworkServices.h"
#include "framework/UIManager.h"
#include "framework/testing/RecordingServices.h"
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

    static bool Shown(engine::GameObject* go) { return go && go->activeSelf(); }
    static bool Shown(const engine::Ref<engine::GameObject>& go) { return Shown(go.Get()); }

    std::shared_ptr<RecordingLevelShop> shop;
    std::shared_ptr<RecordingEntry> entry;
};

}  // namespace leveltest
