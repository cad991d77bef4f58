/*
 * Start clears the managers first and calls LoadSceneOut last, so the windows, handlers and timers
 * of the next scene cannot be swept away with the old ones.
 */
#include "lobby/LoadingScene.h"

#include "framework/ApplicationManager.h"
#include "framework/CountDownTimerManager.h"
#include "framework/GlobalEvent.h"
#include "framework/Timer.h"
#include "framework/UIManager.h"
#include "lobby/TransitionManager.h"

void LoadingScene::Awake() { s_instance.Set(this); }

void LoadingScene::Start() {
    UIManager::CloseAllUI(false);
    GlobalEvent::RemoveAllEvent();
    Timer::DestroyAllTimer(false);
    if (CountDownTimerManager* countdowns = CountDownTimerManager::Instance()) countdowns->ClearAllCountDown();
    TransitionManager::Get()->LoadSceneOut(ApplicationManager::SceneName());
}
