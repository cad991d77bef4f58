/*
 * Forwards the lobby's hooks to the windows, the story service and the guide, through one
 * replaceable object held in a runtime service.
 */
#include "lobby/LobbyHooks.h"

#include "engine/Runtime.h"
#include "framework/UIManager.h"
#include "lobby/LobbyServices.h"
#include "lobby/LevelSceneGuid.h"
#include "lobby/RateWindows.h"

namespace {
struct LobbyHooksState {
    explicit LobbyHooksState(engine::Runtime&) {}
    // Starts with a default object, and Set never stores null, so Get can dereference without a
    // test.
    std::shared_ptr<LobbyHooks> hooks = std::make_shared<LobbyHooks>();
};
LobbyHooksState& State() { return engine::Runtime::Get().Service<LobbyHooksState>(); }
}  // namespace

// The reference owns nothing; a later Set may destroy the object behind it.
LobbyHooks& LobbyHooks::Get() { return *State().hooks; }

void LobbyHooks::Set(std::shared_ptr<LobbyHooks> hooks) {
    // Passing null restores the default hooks.
    State().hooks = hooks ? std::move(hooks) : std::make_shared<LobbyHooks>();
}

bool LobbyHooks::OpenRateUsWindow() { return UIManager::OpenUIWindow<RateUsWindow>() != nullptr; }

void LobbyHooks::OpenRateGuidWindow() {
    if (RateGuidWindow::NeedShow()) UIManager::OpenUIWindow<RateGuidWindow>();
}

bool LobbyHooks::PlotTipCanShow() { return LobbyServices::Story().PlotTipCanShow(); }
void LobbyHooks::ShowPlotTip() { LobbyServices::Story().ShowPlotTip(); }
namespace {
// Takes the guide's step as a member pointer and answers false when there is no guide, the same as
// for a step that declines.
template <class F>
bool AskGuide(F step) {
    LevelSceneGuid* guide = LevelSceneGuid::Instance();
    return guide && (guide->*step)();
}
}  // namespace

bool LobbyHooks::LifeAddGuid() { return AskGuide(&LevelSceneGuid::LifeAddGuid); }
bool LobbyHooks::InitGuid() { return AskGuide(&LevelSceneGuid::InitGuid); }
bool LobbyHooks::LevelBoxOpenGuid() { return AskGuide(&LevelSceneGuid::LevelBoxOpenGuid); }
bool LobbyHooks::StarBoxOpenGuid() { return AskGuide(&LevelSceneGuid::StarBoxOpenGuid); }
bool LobbyHooks::MyKitchenOpenGuid() { return AskGuide(&LevelSceneGuid::MyKitchenOpenGuid); }
