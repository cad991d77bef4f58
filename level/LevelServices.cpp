/*
 * Keeps the replaceable services of the level layer in one state object per runtime and supplies
 * the default behaviour behind them. Callers fetch a service through its getter at the time of
 * use; start-up code swaps implementations through the setters. The defaults that need to tell the
 * player something all end in ShowSceneTip, which picks a visible tip or falls back to the log.
 */
#include "level/LevelServices.h"

#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "framework/GameTopTip.h"
#include "framework/LanguageManager.h"
#include "framework/Singleton.h"
#include "framework/UIManager.h"

namespace {

// Each pointer starts with a default object and the setters turn null into a fresh default, so the
// getters can dereference without a check.
struct LevelServicesState {
    explicit LevelServicesState(engine::Runtime&) {}
    std::shared_ptr<LevelShop> shop = std::make_shared<LevelShop>();
    std::shared_ptr<LevelEndWindows> endWindows = std::make_shared<LevelEndWindows>();
    std::int32_t buyMoveCurrentTarget = 0;
    std::shared_ptr<LevelPropGuide> propGuide = std::make_shared<LevelPropGuide>();
    std::shared_ptr<LevelHttp> http = std::make_shared<LevelHttp>();
};

// Needs a current runtime. The state belongs to it, so registrations and the goal total don't
// carry over to the next one.
LevelServicesState& State() { return engine::Runtime::Get().Service<LevelServicesState>(); }

}  // namespace

LevelShop& LevelServices::Shop() { return *State().shop; }

void LevelServices::SetShop(std::shared_ptr<LevelShop> s) {
    // Replacing the shop drops this state's share of the old one, so a reference taken from Shop()
    // earlier may dangle afterwards; fetch it again instead of storing it.
    State().shop = s ? std::move(s) : std::make_shared<LevelShop>();
}

LevelEndWindows& LevelServices::EndWindows() { return *State().endWindows; }

void LevelServices::SetEndWindows(std::shared_ptr<LevelEndWindows> w) {
    State().endWindows = w ? std::move(w) : std::make_shared<LevelEndWindows>();
}

std::int32_t& LevelServices::BuyMoveCurrentTarget() { return State().buyMoveCurrentTarget; }

LevelPropGuide& LevelServices::PropGuide() { return *State().propGuide; }

void LevelServices::SetPropGuide(std::shared_ptr<LevelPropGuide> g) {
    State().propGuide = g ? std::move(g) : std::make_shared<LevelPropGuide>();
}

LevelHttp& LevelServices::Http() { return *State().http; }

void LevelServices::SetHttp(std::shared_ptr<LevelHttp> h) {
    State().http = h ? std::move(h) : std::make_shared<LevelHttp>();
}

void LevelEndWindows::OpenWinWindow() {
    // What the win window books when it opens; its looks and offers come
    // with the window.
    auto& user = UserData::Instance();
    // Difficulty and stars are read at this moment, so both must be final before the call.
    user.BookWin(UserDataDifficult::Instance().isDifficultLevel, user.GetNowStar());
}

void ShowSceneTip(const std::string& text) {
    // The scene's own tip while no window covers it; over a window, the tip
    // of the window root, which stands above every window (the scene's would
    // be dimmed by the window that asked for it).
    engine::GameObject* ui = UIManager::UIRoot();
    GameTopTip* sceneTip = nullptr;
    if (auto* rt = engine::Runtime::Current())
        for (auto& root : rt->roots())
            if (root.get() != ui)
                if ((sceneTip = root->GetComponentInChildren<GameTopTip>(false))) break;
    GameTopTip* tip = sceneTip;
    // If a window is showing but the window root has no tip, the scene's tip is kept; a covered
    // message is still better than none.
    if (!tip || UIManager::IsHasUIShowing()) {
        if (GameTopTip* top = ui ? ui->GetComponentInChildren<GameTopTip>(true) : nullptr) tip = top;
    }
    if (tip) {
        tip->Tip(text);
        return;
    }
    engine::Log::Info("tip: " + text);
}

void ShowNoVideoTip() { ShowSceneTip(LanguageManager::GetTextByKey("NoVideo")); }

void ShowNoPurchaseTip() { ShowSceneTip(LanguageManager::GetTextByKey("NoPurchase")); }

void LevelShop::OpenBuyLivesWindow() { ShowSceneTip(LanguageManager::GetTextByKey("YouDonIthaveAnyExtraLives")); }

void LevelShop::OpenGameShopWindow() { ShowSceneTip(LanguageManager::GetTextByKey("Shop_tip")); }

void LevelShop::PropUnLockReward(const std::vector<RewardObj>&) {
    UIWindowBase* top = UIManager::s_UIStackManager()->GetLastUI(UIType::Normal);
    // The name check keeps another window that has come to the top from being closed by mistake.
    // The rewards are ignored here.
    if (top && top->UIName() == "PropUnlockWindow") UIManager::CloseUIWindow(top, true);
}
