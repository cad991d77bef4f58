#include "lobby/SettingsBridge.h"

#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "lobby/GiftCodes.h"

namespace {

struct BridgeState {
    explicit BridgeState(engine::Runtime&) {}
    std::shared_ptr<SettingsBridge> bridge = std::make_shared<SettingsBridge>();
    SettingsBridge::UrlOpener opener;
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

void SettingsBridge::SetUrlOpener(UrlOpener opener) { State().opener = std::move(opener); }

void SettingsBridge::OpenURL(const std::string& url) {
    // Our own pages and mails only: an address from a setting never starts
    // another program or reads a file.
    if (url.rfind("https://", 0) != 0 && url.rfind("mailto:", 0) != 0) {
        engine::Log::Warning("URL not opened: ->" + url + "<-");
        return;
    }
    const auto& opener = State().opener;
    if (!opener) {
        engine::Log::Info("open URL " + url);
        return;
    }
    opener(url);
}

SettingsBridge::UrlOpener SettingsBridge::DesktopUrlOpener() {
    return [](const std::string& url) {
        // No shell between us and the opener: the URL is one argument.
        std::string program = "xdg-open";
        std::string arg = url;
        char* argv[] = {program.data(), arg.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
            engine::Log::Warning("no URL opener for ->" + url + "<-");
            return;
        }
        // Some openers stay until the browser closes: a helper thread reaps
        // it, so the game never waits and no zombie is left.
        std::thread([pid] {
            int status = 0;
            waitpid(pid, &status, 0);
        }).detach();
    };
}
