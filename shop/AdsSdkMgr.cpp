#include "shop/AdsSdkMgr.h"

#include <nlohmann/json.hpp>

#include "engine/Time.h"
#include "framework/AudioPlayManager.h"
#include "framework/RecordManager.h"
#include "shop/ShopLog.h"

std::optional<AdBase> ParseAdBase(const std::string& text) {
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto field = [&doc](const char* key) {
        auto it = doc.find(key);
        return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    return AdBase{field("type"), field("name"), field("page"), field("adId")};
}

namespace {
void Note(const char* step, const AdBase& ad) {
    shop::DevLog(std::string("advert step ") + step + ": " + ad.type + " " + ad.page);
}
}  // namespace

void AdsSdkMgr::OnRewardVideoShowCallback(const AdBase& ad) { Note("reward video shown", ad); }
void AdsSdkMgr::OnRewardVideoRewardCallback(const AdBase& ad) { Note("reward video rewarded", ad); }
void AdsSdkMgr::OnRewardVideoCloseCallback(const AdBase& ad) { Note("reward video closed", ad); }
void AdsSdkMgr::OnRewardVideoClickCallback(const AdBase& ad) { Note("reward video clicked", ad); }
void AdsSdkMgr::OnRewardVideoLoadFailCallback(EMADPlatform platform) {
    shop::DevLog("advert step reward video failed to load: " + EnumName(platform));
}
void AdsSdkMgr::OnInterstitialShowCallback(const AdBase& ad) { Note("interstitial shown", ad); }
void AdsSdkMgr::OnInterstitialCloseCallback(const AdBase& ad) { Note("interstitial closed", ad); }
void AdsSdkMgr::OnInterstitialClickCallback(const AdBase& ad) { Note("interstitial clicked", ad); }
void AdsSdkMgr::OnInterstitialLoadFailCallback(const AdBase& ad) { Note("interstitial failed to load", ad); }

void AdsSdkMgr::StopGame() {
    AudioPlayManager::SetMusicVolume(0);
    AudioPlayManager::SetSFXVolume(0);
    engine::Time::SetTimeScale(0);
}

void AdsSdkMgr::StartGame() {
    AudioPlayManager::SetMusicVolume(
        RecordManager::GetFloatRecord("GameSettingData", AudioPlayManager::MusicVolumeKey, 1.0f));
    AudioPlayManager::SetSFXVolume(RecordManager::GetFloatRecord("GameSettingData", AudioPlayManager::SFXVolumeKey, 1.0f));
    engine::Time::SetTimeScale(1);
}
