/*
 * Holds the current loading veil once per runtime, for the team code to open and close; the
 * pointer is never null, as SetVeil(null) stores a fresh default.
 */
#include "social/SocialServices.h"

#include "engine/Runtime.h"
#include "framework/UIManager.h"
#include "framework/UIStackManager.h"

namespace social {
namespace {

struct SocialServicesState {
    explicit SocialServicesState(engine::Runtime&) {}
    std::shared_ptr<SocialVeil> veil = std::make_shared<SocialVeil>();
};

SocialServicesState& State() { return engine::Runtime::Get().Service<SocialServicesState>(); }

}  // namespace

bool SocialVeil::TopBarEmpty() {
    // Without a UI manager the layer counts as empty, so CheckNetwrokAction then asks for a veil.
    if (!UIManager::IsInit()) return true;
    UIStackManager* stack = UIManager::s_UIStackManager();
    return !stack || !stack->GetLastUI(UIType::TopBar);
}

SocialVeil& SocialServices::Veil() { return *State().veil; }

void SocialServices::SetVeil(std::shared_ptr<SocialVeil> veil) {
    State().veil = veil ? std::move(veil) : std::make_shared<SocialVeil>();
}

}  // namespace social
