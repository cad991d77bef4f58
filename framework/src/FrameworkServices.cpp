/*
 * Holds one replaceable service object for each area of the framework and hands out references to
 * them. The slots live in a runtime service and start with default implementations. Getters
 * dereference without a check, which works because the setters never leave a slot empty.
 */
#include "framework/FrameworkServices.h"

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "framework/ApplicationManager.h"

namespace {

struct FrameworkServicesState {
    explicit FrameworkServicesState(engine::Runtime&) {}
    std::shared_ptr<ShopServices> shop = std::make_shared<ShopServices>();
    std::shared_ptr<WindowServices> windows = std::make_shared<WindowServices>();
    std::shared_ptr<PlayerServices> player = std::make_shared<PlayerServices>();
    std::shared_ptr<EntryServices> entry = std::make_shared<EntryServices>();
};

FrameworkServicesState& State() { return engine::Runtime::Get().Service<FrameworkServicesState>(); }

// Passing null restores the default implementation. The old service is released here, so a
// reference taken from a getter should not be kept across a set.
template <class T>
void Put(std::shared_ptr<T>& slot, std::shared_ptr<T> s) {
    slot = s ? std::move(s) : std::make_shared<T>();
}

}  // namespace

ShopServices& FrameworkServices::Shop() { return *State().shop; }
WindowServices& FrameworkServices::Windows() { return *State().windows; }
PlayerServices& FrameworkServices::Player() { return *State().player; }
EntryServices& FrameworkServices::Entry() { return *State().entry; }
void FrameworkServices::SetShop(std::shared_ptr<ShopServices> s) { Put(State().shop, std::move(s)); }
void FrameworkServices::SetWindows(std::shared_ptr<WindowServices> s) { Put(State().windows, std::move(s)); }
void FrameworkServices::SetPlayer(std::shared_ptr<PlayerServices> s) { Put(State().player, std::move(s)); }
void FrameworkServices::SetEntry(std::shared_ptr<EntryServices> s) { Put(State().entry, std::move(s)); }

void EntryServices::ChangeScene(const std::string& sceneName) {
    // The name is recorded before the scene lookup, so code that runs during LoadScene already
    // sees the new one.
    ApplicationManager::SceneName() = sceneName;
    engine::Runtime& rt = engine::Runtime::Get();
    if (!rt.HasScene(sceneName)) {
        engine::Log::Error("ChangeScene: no scene ->" + sceneName + "<-");
        return;
    }
    rt.LoadScene(sceneName);
}
