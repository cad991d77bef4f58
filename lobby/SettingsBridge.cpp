#include "lobby/SettingsBridge.h"

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "lobby/GiftCodes.h"

namespace {

struct BridgeState {
    explicit BridgeState(engine::Runtime&) {}
    std::shared_ptr<SettingsBridge> bridge = std::make_shared<SettingsBridge>();
};

BridgeState& State() { return engine::Runtime::Get().Service<BridgeState>(); }

}  // namespace

SettingsBridge& SettingsBridge::Get() { return *State().bridge; }

void SettingsBridge::Set(std::shared_ptr<SettingsBridge> bridge) {
    State().bridge = bridge ? std::move(bridge) : std::make_shared<SettingsBridge>();
}

void SettingsBridge::ActivityGameCode(const std::string&) { GiftCodes::Answer("Error:6001"); }

bool SettingsBridge::CreditOnce(const std::string& code, const std::string&, const std::function<void()>&) {
    // Without the shop's ledger nothing could tell a second delivery from
    // the first, so nothing is given.
    engine::Log::Warning("gift code ->" + code + "<- not credited: no purchase ledger");
    return false;
}

void SettingsBridge::OpenURL(const std::string& url) { engine::Log::Info("open URL " + url); }
