#pragma once
// Test doubles of the framework's upward services: they record every call and
// answer with what the test set. Install with Install(), which registers them
// for the current runtime.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/FrameworkServices.h"

struct RecordingShop : ShopServices {
    std::vector<AdjustEventKey> events;
    std::vector<std::pair<std::string, std::string>> launches;  // (page, target page)
    bool inPayOn = false;
    bool interAdOn = false;
    bool rewardAdOn = false;
    std::vector<std::string> supportLanguages;

    void AddEvent(AdjustEventKey k) override { events.push_back(k); }
    void LaunchAndUserExit(EMEvent, const std::string& page, const std::string& target) override {
        launches.emplace_back(page, target);
    }
    bool TakePurchaseReturned() override { return std::exchange(inPayOn, false); }
    bool TakeAdvertReturned() override {
        const bool any = interAdOn || rewardAdOn;
        interAdOn = rewardAdOn = false;
        return any;
    }
    void UpdateSupportLanguage(const std::string& code) override { supportLanguages.push_back(code); }
};

struct RecordingWindows : WindowServices {
    std::vector<std::string> normalStack;  // top is last
    std::vector<std::string> opened;

    std::string GetLastUIName(UIType layer) override {
        return layer == UIType::Normal && !normalStack.empty() ? normalStack.back() : "";
    }
    void OpenUIWindow(const std::string& name) override {
        opened.push_back(name);
        normalStack.push_back(name);
    }
};

struct RecordingPlayer : PlayerServices {
    std::int32_t selectLevel = 1;
    std::int32_t GetUserSelectLevel() override { return selectLevel; }
};

// Keeps the latch like the default and records scene changes without making them.
struct RecordingEntry : EntryServices {
    std::vector<std::string> sceneChanges;
    void ChangeScene(const std::string& sceneName) override { sceneChanges.push_back(sceneName); }
};

struct RecordingServices {
    std::shared_ptr<RecordingShop> shop = std::make_shared<RecordingShop>();
    std::shared_ptr<RecordingWindows> windows = std::make_shared<RecordingWindows>();
    std::shared_ptr<RecordingPlayer> player = std::make_shared<RecordingPlayer>();
    std::shared_ptr<RecordingEntry> entry = std::make_shared<RecordingEntry>();

    void Install() const {
        FrameworkServices::SetShop(shop);
        FrameworkServices::SetWindows(windows);
        FrameworkServices::SetPlayer(player);
        FrameworkServices::SetEntry(entry);
    }
};
