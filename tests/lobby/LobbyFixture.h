#pragma once
// Lobby tests: the game as the executable starts it (every component type,
// the four scenes, the entry made before the first scene, its start steps run
// on the first frame), on the shipped assets, starting in the lobby (or, for
// the first scene's tests, where FirstScene says). The IP
// lookup talks to a recording HTTP client; the shop side records its calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "board/model/BoardEntry.h"
#include "data/UserData.h"
#include "engine/Input.h"
#include "engine/Presentation.h"
#include "engine/Skeleton.h"
#include "framework/ApplicationManager.h"
#include "framework/UIManager.h"
#include "level/LevelComponents.h"
#include "level/testing/RecordingLevelServices.h"
#include "lobby/GameEntry.h"
#include "lobby/LobbyServices.h"
#include "lobby/LobbyStart.h"
#include "lobby/TransitionManager.h"
#include "lobby/testing/RecordingHttp.h"

namespace lobbytest {

class LobbyTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::RegisterPresentationComponents();
        engine::RegisterAnimationComponents();
        RegisterFrameworkComponents();
        board::RegisterBoardComponents();
        level::RegisterLevelComponents();
        lobby::RegisterLobbyComponents();
        EngineTest::SetUp();
        http = std::make_shared<RecordingHttp>();
        Boot();
    }

    // What the executable does before its first frame; then that frame.
    void Boot() {
        LobbyServices::SetHttp(http);
        Prepare();
        lobby::RegisterGameScenes(rt());
        GameEntry::Init();
        shop = InstallRecordingLevelShop();
        rt().sceneLoaded.Add([this](const std::string& name) { loaded.push_back(name); });
        rt().LoadSceneNow(FirstScene());
        rt().Step(1);
        loaded.clear();
    }

    // Runs before the entry is made: doubles to register for this runtime.
    virtual void Prepare() {}
    // The lobby itself; the first scene's tests start there instead.
    virtual std::string FirstScene() const { return ApplicationManager::LevelScene; }

    UserData& U() { return UserData::Instance(); }
    // Runs frames until the scene is active and no change is under way.
    bool Settle(int maxFrames = 120) {
        return rt().RunUntil([] { return TransitionManager::Get()->phase() == TransitionManager::Phase::Idle; },
                             maxFrames);
    }
    // A click on a UI object, then the frames an animated button needs to
    // spring back and report it.
    void ClickAndWait(const std::string& path, int frames = 15) {
        engine::Automation::Click(path);
        rt().Step(frames);
    }

    std::shared_ptr<RecordingHttp> http;
    std::shared_ptr<RecordingLevelShop> shop;
    std::vector<std::string> loaded;
};

}  // namespace lobbytest
