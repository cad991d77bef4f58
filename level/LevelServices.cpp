#include "level/LevelServices.h"

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "framework/GameTopTip.h"
#include "framework/LanguageManager.h"
#include "framework/Singleton.h"
#include "framework/UIManager.h"

namespace {

struct LevelServicesState {
    explicit LevelServicesState(engine::Runtime&) {}
    std::shared_ptr<LevelShop> shop = std::make_shared<LevelShop>();
};

LevelServicesState& State() { return engine::Runtime::Get().Service<LevelServicesState>(); }

}  // namespace

LevelShop& LevelServices::Shop() { return *State().shop; }

void LevelServices::SetShop(std::shared_ptr<LevelShop> s) {
    State().shop = s ? std::move(s) : std::make_shared<LevelShop>();
}

void ShowSceneTip(const std::string& text) {
    if (auto* tip = FindObjectOfType<GameTopTip>()) {
        tip->Tip(text);
        return;
    }
    engine::Log::Info("tip: " + text);
}

void LevelShop::OpenBuyLivesWindow() { ShowSceneTip(LanguageManager::GetTextByKey("YouDonIthaveAnyExtraLives")); }

void LevelShop::OpenGameShopWindow() { ShowSceneTip(LanguageManager::GetTextByKey("Shop_tip")); }

void LevelShop::PropUnLockReward(const std::vector<RewardObj>&) {
    UIWindowBase* top = UIManager::s_UIStackManager()->GetLastUI(UIType::Normal);
    if (top && top->UIName() == "PropUnlockWindow") UIManager::CloseUIWindow(top, true);
}
