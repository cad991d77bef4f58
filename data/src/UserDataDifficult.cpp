/*
 * Keeps the progress of the difficult levels as records in one table, reached through small typed
 * helpers. The stored level drives the rest: GetUserSelectLevel derives the level to play from it,
 * and AddUserLevel raises it and then calls the cloud copy, which SetUserLevel alone does not do.
 * The two first-tip queries change the record they read, so they cannot be repeated freely.
 */
#include "data/UserDataDifficult.h"

#include <algorithm>
#include <limits>

#include "data/CloudCopy.h"
#include "framework/RecordManager.h"

namespace {

std::int32_t Get(const std::string& key, std::int32_t def) {
    return RecordManager::GetIntRecord(UserDataDifficult::c_table, key, def);
}
void Save(const std::string& key, std::int32_t v) { RecordManager::SaveRecord(UserDataDifficult::c_table, key, v); }
bool GetBool(const std::string& key, bool def) {
    return RecordManager::GetBoolRecord(UserDataDifficult::c_table, key, def);
}
void SaveBool(const std::string& key, bool v) { RecordManager::SaveRecord(UserDataDifficult::c_table, key, v); }

std::string PlayedKey(std::int32_t type) { return "hardlv" + std::to_string(type) + "playedstatus"; }

}  // namespace

std::int32_t UserDataDifficult::GetUserLevel() const { return Get("UserLevel", 0); }
void UserDataDifficult::SetUserLevel(std::int32_t level) { Save("UserLevel", std::min(level, c_maxLevel)); }

void UserDataDifficult::AddUserLevel() {
    const std::int32_t level = GetUserLevel();
    // The guard avoids integer overflow, because the cap in SetUserLevel is applied only after the
    // addition.
    SetUserLevel(level == std::numeric_limits<std::int32_t>::max() ? level : level + 1);
    PlayerStateServices::CloudCopy().UpUserDifficultLevel();
}

std::int32_t UserDataDifficult::GetUserSelectLevel() const {
    // A stored level of 0 selects level 1; at c_maxLevel the selection stays there.
    const std::int32_t level = GetUserLevel();
    return level < c_maxLevel ? level + 1 : c_maxLevel;
}

std::int32_t UserDataDifficult::GetCacheUserLevel() const { return Get("UserLevelCache", 0); }
// Replaces the cached level, capped at c_maxLevel; nothing is added.
void UserDataDifficult::AddCacheUserLevel(std::int32_t level) { Save("UserLevelCache", std::min(level, c_maxLevel)); }

std::int32_t UserDataDifficult::GetRewardCount() const { return Get("RewardCount", 0); }
void UserDataDifficult::SetRewardCount() {
    const std::int32_t n = GetRewardCount();
    Save("RewardCount", n == std::numeric_limits<std::int32_t>::max() ? n : n + 1);
}

bool UserDataDifficult::GetHardLvGetGold() const { return GetBool("hardlvgetcold", false); }
void UserDataDifficult::SetHardLvGetGold(bool status) { SaveBool("hardlvgetcold", status); }

bool UserDataDifficult::TakeTip(const std::string& key) {
    // The old value is read before the flag is set, so the first call returns false and later ones
    // true.
    const bool shown = GetBool(key, false);
    SaveBool(key, true);
    return shown;
}
bool UserDataDifficult::GetFirstDifficult1Tip() { return TakeTip("hardLvTiped"); }
bool UserDataDifficult::GetFirstDifficult2Tip() { return TakeTip("superHardLvTiped"); }
bool UserDataDifficult::GetFirstDifficult() const { return GetBool("isFirst", true); }

std::int32_t UserDataDifficult::GetDifficultPlayedStatu(std::int32_t type) const { return Get(PlayedKey(type), 0); }
void UserDataDifficult::SetDifficultPlayedStatu(std::int32_t type, std::int32_t status) {
    Save(PlayedKey(type), status);
}
