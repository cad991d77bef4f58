/*
 * Makes the lobby known to the engine in two separate steps: component classes under the names
 * templates use, and the game's scenes with the code some of them need at set-up. Neither step
 * builds a scene or a component itself; the registrations are used when a template or scene is
 * loaded, so both have to be in place before the first scene opens.
 */
#include "lobby/LobbyStart.h"

#include "engine/ComponentRegistry.h"
#include "framework/ApplicationManager.h"
#include "level/GameScene.h"
#include "lobby/GameEntry.h"
#include "lobby/CDKWindow.h"
#include "lobby/DragScroll.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneActivity.h"
#include "lobby/LevelSceneEvent.h"
#include "lobby/LevelSceneFX.h"
#include "lobby/LevelSceneGuid.h"
#include "lobby/LevelSceneLiveBox.h"
#include "lobby/LevelSceneShop.h"
#include "lobby/LevelScrollView.h"
#include "lobby/LoadingScene.h"
#include "lobby/LobbyWidgets.h"
#include "lobby/LobbyWindows.h"
#include "lobby/MainScene.h"
#include "lobby/MapsManager.h"
#include "lobby/RateWindows.h"
#include "lobby/SettingWindow.h"
#include "lobby/TransitionManager.h"

namespace lobby {

void RegisterLobbyComponents() {
    using engine::ComponentRegistry;
    // The string is what a template is matched by, not the C++ name. Renaming a class leaves
    // templates working as long as its string stays; changing the string cuts off the templates
    // that use it.
    ComponentRegistry::Register<GameEntry>("GameEntry");
    ComponentRegistry::Register<TransitionManager>("TransitionManager");
    ComponentRegistry::Register<LoadingScene>("LoadingScene");
    ComponentRegistry::Register<LevelScene>("LevelScene");
    ComponentRegistry::Register<LevelScrollView>("LevelScrollView");
    ComponentRegistry::Register<LevelSceneActivity>("LevelSceneActivity");
    ComponentRegistry::Register<LevelSceneLiveBox>("LevelSceneLiveBox");
    ComponentRegistry::Register<LevelSceneLanguage>("LevelSceneLanguage");
    ComponentRegistry::Register<LifeBoxItem>("LifeBoxItem");
    ComponentRegistry::Register<SwingBT>("SwingBT");
    ComponentRegistry::Register<DragScroll>("DragScroll");
    ComponentRegistry::Register<LevelSceneShop>("LevelSceneShop");
    ComponentRegistry::Register<ShopPakage>("ShopPakage");
    ComponentRegistry::Register<ShopGold>("ShopGold");
    ComponentRegistry::Register<ShopProp>("ShopProp");
    ComponentRegistry::Register<MainScene>("MainScene");
    ComponentRegistry::Register<LoadErrWindow>("LoadErrWindow");
    ComponentRegistry::Register<LoadArchiveWindow>("LoadArchiveWindow");
    ComponentRegistry::Register<MainWindow>("MainWindow");
    ComponentRegistry::Register<LevelSceneExitGameWindow>("LevelSceneExitGameWindow");
    ComponentRegistry::Register<PrivacyPolicyWindow>("PrivacyPolicyWindow");
    // The popup LobbyWindows::Open shows for any name other than "SettingWindow".
    ComponentRegistry::Register<LobbyStandInWindow>("LobbyStandInWindow");
    ComponentRegistry::Register<LevelSceneFX>("LevelSceneFX");
    ComponentRegistry::Register<LevelSceneEvent>("LevelSceneEvent");
    ComponentRegistry::Register<LevelSceneGuid>("LevelSceneGuid");
    ComponentRegistry::Register<CDKWindow>("CDKWindow");
    ComponentRegistry::Register<MapsManager>("MapsManager");
    ComponentRegistry::Register<MapScrollRect>("MapScrollRect");
    ComponentRegistry::Register<MapBtn>("MapBtn");
    ComponentRegistry::Register<SettingWindow>("SettingWindow");
    ComponentRegistry::Register<RateGuidWindow>("RateGuidWindow");
    ComponentRegistry::Register<RateUsWindow>("RateUsWindow");
    ComponentRegistry::Register<LikeUsWindow>("LikeUsWindow");
}

void RegisterGameScenes(engine::Runtime& rt) {
    // This scene and the next are registered by name alone, with no set-up code, unlike the two
    // after them.
    rt.RegisterScene(ApplicationManager::MainScene);
    rt.RegisterScene(ApplicationManager::LevelScene);
    // The lambda defers Place to the scene's set-up; called directly here, it would run at
    // registration, before there is a level scene to place anything in. It captures nothing, so it
    // holds no state from one load to the next.
    rt.RegisterScene(ApplicationManager::GameScene, [] { GameScene::Place(); });
    // The pass-through scene's component comes with its set-up, so the scene's
    // file stays loadable without the lobby.
    rt.RegisterScene(ApplicationManager::LoadingScene,
                     [] { engine::GameObject::Create("LoadingScene")->AddComponent<LoadingScene>(); });
}

}  // namespace lobby
