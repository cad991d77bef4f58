#include "framework/FrameworkServices.h"

#include "engine/Runtime.h"

namespace {

struct ServicesState {
    explicit ServicesState(engine::Runtime&) {}
    std::shared_ptr<ShopServices> shop = std::make_shared<ShopServices>();
    std::shared_ptr<WindowServices> windows = std::make_shared<WindowServices>();
    std::shared_ptr<PlayerServices> player = std::make_shared<PlayerServices>();
};

ServicesState& State() { return engine::Runtime::Get().Service<ServicesState>(); }

template <class T>
void Put(std::shared_ptr<T>& slot, std::shared_ptr<T> s) {
    slot = s ? std::move(s) : std::make_shared<T>();
}

}  // namespace

ShopServices& FrameworkServices::Shop() { return *State().shop; }
WindowServices& FrameworkServices::Windows() { return *State().windows; }
PlayerServices& FrameworkServices::Player() { return *State().player; }
void FrameworkServices::SetShop(std::shared_ptr<ShopServices> s) { Put(State().shop, std::move(s)); }
void FrameworkServices::SetWindows(std::shared_ptr<WindowServices> s) { Put(State().windows, std::move(s)); }
void FrameworkServices::SetPlayer(std::shared_ptr<PlayerServices> s) { Put(State().player, std::move(s)); }
