/*
 * Creates the shop's long-lived service objects and tells the component registry which class
 * stands behind each component name. The two functions do not call each other: Init adds its
 * components directly by type, while RegisterShopComponents only fills the table used for lookups
 * by name. Init keeps its once-only flag as a service of the runtime, so nothing here is held in a
 * global.
 */
#include "shop/SDKManager.h"

#include "engine/ComponentRegistry.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "shop/ADAgent.h"
#include "shop/ADSTipWindow.h"
#include "shop/AdsShowTipWindow.h"
#include "shop/AIHelpMgr.h"
#include "shop/AdsSdkMgr.h"
#include "shop/AndroidManager.h"
#include "shop/BuyLivesWindow.h"
#include "shop/GameShopWindow.h"
#include "shop/GoogleIAP.h"
#include "shop/JinzhuWindows.h"
#include "shop/LivesWindow.h"
#include "shop/OfferWindows.h"
#include "shop/PurchaseSuccessWindow.h"
#include "shop/PurchaseWindow.h"
#include "shop/RewardManager.h"
#include "shop/SandboxPayWindow.h"
#include "shop/ShopLoadingWindow.h"
#include "shop/StandInAdvert.h"

namespace {

struct SDKManagerState {
    explicit SDKManagerState(engine::Runtime&) {}
    // Belongs to the runtime's own service instance, so a new runtime starts with false and Init
    // builds a fresh set there.
    bool made = false;
};

// The object is marked to survive scene changes before its component is added, so the component
// already sits on a kept object when it starts.
template <class T>
T* MakeKept(const char* name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    engine::DontDestroyOnLoad(go);
    return go->AddComponent<T>();
}

}  // namespace

void SDKManager::Init() {
    auto& st = engine::Runtime::Get().Service<SDKManagerState>();
    if (st.made) return;
    // Set before anything is made: if a component created below called Init again, that call would
    // return at the guard instead of building a second set.
    st.made = true;
    MakeKept<GoogleIAP>(GoogleIAP::ObjectName);
    MakeKept<AndroidManager>(AndroidManager::ObjectName);
    MakeKept<IOSManager>(IOSManager::ObjectName);
    ADAgent* agent = MakeKept<ADAgent>(ADAgent::ObjectName);
    // Shares the agent's object, so it is kept across scenes without a mark of its own.
    agent->gameObject()->AddComponent<FacebookMgr>();
    MakeKept<AdsSdkMgr>(AdsSdkMgr::ObjectName);
    // Named like the social SDK's component, but the component lives on
    // "ADAgent": this object stays empty and goes with the first scene change.
    engine::GameObject::Create(FacebookMgr::ObjectName);
    MakeKept<AIHelpMgr>(AIHelpMgr::ObjectName);
    RewardManager::Init();
}

void RegisterShopComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<GoogleIAP>("GoogleIAP");
    ComponentRegistry::Register<AndroidManager>("AndroidManager");
    ComponentRegistry::Register<IOSManager>("IOSManager");
    ComponentRegistry::Register<ADAgent>("ADAgent");
    ComponentRegistry::Register<AdsSdkMgr>("AdsSdkMgr");
    ComponentRegistry::Register<AIHelpMgr>("AIHelpMgr");
    ComponentRegistry::Register<FacebookMgr>("FacebookMgr");
    ComponentRegistry::Register<ShopLoadingWindow>("ShopLoadingWindow");
    ComponentRegistry::Register<PurchaseSuccessWindow>("PurchaseSuccessWindow");
    ComponentRegistry::Register<GameShopWindow>("GameShopWindow");
    ComponentRegistry::Register<JinzhuWindow>("JinzhuWindow");
    ComponentRegistry::Register<JinzhuEndWindow>("JinzhuEndWindow");
    ComponentRegistry::Register<PurchaseWindow>("PurchaseWindow");
    ComponentRegistry::Register<BuyLivesWindow>("BuyLivesWindow");
    ComponentRegistry::Register<LivesWindow>("LivesWindow");
    ComponentRegistry::Register<AdsShowTipWindow>("AdsShowTipWindow");
    ComponentRegistry::Register<ADSTipWindow>("ADSTipWindow");
    ComponentRegistry::Register<SandboxPayWindow>("SandboxPayWindow");
    ComponentRegistry::Register<StandInAdvertWindow>("StandInAdvertWindow");
    ComponentRegistry::Register<SpecialOfferWindow>("SpecialOfferWindow");
    // The offers share one class, registered once under each configured name. "SpecialOfferWindow"
    // is skipped because it was bound to its own class just above, and a second registration would
    // tie the same name to OfferWindow. The std::string makes this a comparison of text, not of
    // pointers.
    for (const auto& offer : OfferWindow::Configs())
        if (std::string(offer.name) != "SpecialOfferWindow") ComponentRegistry::Register<OfferWindow>(offer.name);
}
