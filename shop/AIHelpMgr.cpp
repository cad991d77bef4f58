/*
 * Passes the game's help requests to the current support desk, together with a profile of the
 * player. Awake must run first: it reads the three settings and sets available_, which the desk
 * calls test before doing anything. The profile joins a stored install id with a JSON text of
 * coarse buckets, so coins and level go out as ranges rather than exact numbers.
 */
#include "shop/AIHelpMgr.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "data/AppInfo.h"
#include "data/UserData.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "framework/RecordManager.h"
#include "framework/GameSettings.h"
#include "platform/SupportDesk.h"

using platform::Support;

void AIHelpMgr::Awake() {
    s_instance.Set(this);
    const std::string appKey = GameSettings::Get(AppKeySetting);
    const std::string domain = GameSettings::Get(DomainSetting);
    const std::string appId = GameSettings::Get(AppIdSetting);
    // All three settings are needed; if one is empty, Init is not called and later requests do
    // nothing.
    available_ = !appKey.empty() && !domain.empty() && !appId.empty();
    if (!available_) {
        engine::Log::Info("support desk unavailable: its app key, domain or app id is not set");
        return;
    }
    Support::Desk().Init(appKey, domain, appId, [](const std::string& what) { engine::Log::Info("support: " + what); });
}

void AIHelpMgr::showAllFAQSections(std::int32_t) {
    if (available_) Support::Desk().ShowAllFAQSections(true, true);
}

void AIHelpMgr::showConversation(std::int32_t) {
    if (available_) Support::Desk().ShowConversation(false);
}

void AIHelpMgr::showOperation(std::int32_t level) {
    if (!available_) return;
    // Level 50 still opens tab 0; level 51 is the first to get tab 1.
    if (level > 50) Support::Desk().ShowOperation(1, "Support", true, "CUSTOM WELCOME MSG FROM OPERATION");
    else Support::Desk().ShowOperation(0, "", false, "");
}

void AIHelpMgr::updateUserInfo() {
    if (!available_) return;
    platform::SupportProfile profile;
    profile.userId = InstallId();
    profile.userName = "AIHelper";
    profile.tags = "recharge,vip1,paid3";
    profile.customData = CustomData();
    Support::Desk().UpdateUserInfo(profile);
}

void AIHelpMgr::updateLanguage(const std::string& lan) {
    if (available_) Support::Desk().UpdateLanguage(lan);
}

// The bounds are not all alike: 2000 and 5000 belong to the higher bucket, while 200, 500 and 1000
// stay in the lower. So 1000 is coin3, 1001 coin4 and 2000 coin5.
std::string AIHelpMgr::GoldBucket(std::int32_t gold) {
    if (gold >= 5000) return "coin6";
    if (gold >= 2000) return "coin5";
    if (gold > 1000) return "coin4";
    if (gold > 500) return "coin3";
    if (gold > 200) return "coin2";
    return "coin1";
}

// Steps of a hundred: 1 to 100 give level1, 101 gives level2, 1000 gives level10, and everything
// above is level11. Below 1 the text is empty, and CustomData then leaves the field out.
std::string AIHelpMgr::LevelBucket(std::int32_t level) {
    if (level < 1) return "";
    if (level > 1000) return "level11";
    return "level" + std::to_string((level - 1) / 100 + 1);
}

std::string AIHelpMgr::CustomData() {
    auto& user = UserData::Instance();
    // The ordered type writes the fields in the order they are set here, not sorted by key.
    nlohmann::ordered_json data;
    data["vip"] = RecordManager::GetBoolRecord(UserData::c_table, "isVIP", false);
    data["channel"] = "GP";
    data["resource"] = GoldBucket(user.GetUserGold());
    const std::string level = LevelBucket(user.GetUserSelectLevel());
    if (!level.empty()) data["gameLevel"] = level;
    data["version"] = data::AppInfo::Version();
    data["device"] = "Desktop";
    data["from"] = "ori_setting";
    return data.dump();
}

// Made once and then read back from the records, so the id stays the same while that record
// exists.
std::string AIHelpMgr::InstallId() {
    std::string id = RecordManager::GetStringRecord(Table, InstallIdKey, "");
    if (!id.empty()) return id;
    // Random for looks only: making the id never moves the game's draws.
    const std::uint64_t a = engine::LooksRandom::Next() ^ static_cast<std::uint64_t>(engine::Clock::NowMillis());
    const std::uint64_t b = engine::LooksRandom::Next();
    // Two numbers padded to 16 hex digits make 32 characters plus the terminator, which fits in
    // 40. The padding keeps the length fixed even for small values.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    id = buf;
    RecordManager::SaveRecord(Table, InstallIdKey, id);
    return id;
}
