#include "data/Startup.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/DatedKeys.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "data/UserPurchaseData.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Settings.h"
#include "framework/CountDownTimerManager.h"
#include "framework/FrameworkServices.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"

namespace data {
namespace {

struct UserDataPlayer : PlayerServices {
    std::int32_t GetUserSelectLevel() override { return UserData::Instance().GetUserSelectLevel(); }
};

constexpr const char* kEntryObject = "[GameEntry]";

// Whether the value's text reads as the kind it was stored as; the record
// store writes only texts, bools, ints (64-bit for the countdowns' start
// times) and floats, and texts always read.
bool ReadsAsItsKind(const SingleField& f) {
    switch (f.m_type) {
        case FieldType::Bool: return StringUtils::ParseBool(f.m_content).has_value();
        case FieldType::Int: return StringUtils::ParseInt64(f.m_content).has_value();
        case FieldType::Float: return StringUtils::ParseFloat(f.m_content).has_value();
        default: return true;
    }
}

// Every record table the player has: the settings store's entries (without
// the kept copies of broken ones) and the legacy record files.
std::set<std::string> StoredTables() {
    std::set<std::string> tables;
    for (const auto& [name, text] : engine::Settings::Store().All())
        if (name.find(".broken") == std::string::npos && !RecordManager::IsPlainSetting(name)) tables.insert(name);
    const auto folder = engine::Paths::PersistentDataPath() / RecordManager::c_directoryName;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == std::string(".") + RecordManager::c_expandName)
            tables.insert(it->path().stem().string());
    return tables;
}

}  // namespace

std::size_t SetAsideUnreadableValues() {
    std::size_t setAside = 0;
    for (const auto& table : StoredTables()) {
        try {
            // The text as stored, before this run rewrites anything of it.
            const std::string stored = RecordManager::GetRecordJsonData(table);
            const RecordTable& parsed = RecordManager::GetData(table);
            std::vector<std::string> unreadable;
            for (const auto& [key, field] : parsed)
                if (!ReadsAsItsKind(field)) unreadable.push_back(key);
            if (unreadable.empty()) continue;
            RecordTable kept = parsed;
            for (const auto& key : unreadable) kept.Remove(key);
            RecordManager::KeepBroken(table, stored,
                                      "has values that do not read as their kind ->" +
                                          StringUtils::Join(unreadable, ", ") + "<-; they read as absent");
            RecordManager::SaveRecordDataFile(table, RecordManager::Serialize(kept));
            setAside += unreadable.size();
        } catch (const std::exception& e) {
            engine::Log::Error("checking the record table ->" + table + "<- failed: " + e.what());
        }
    }
    return setAside;
}

void RegisterServices() {
    // Before the framework can ask the player's state anything (the hub's
    // launch reads the select level).
    SetAsideUnreadableValues();
    FrameworkServices::SetPlayer(std::make_shared<UserDataPlayer>());
}

void EnsureCountDownTimerManager() {
    if (CountDownTimerManager::Instance()) return;
    engine::GameObject* entry = engine::GameObject::Find(kEntryObject);
    if (!entry) {
        entry = engine::GameObject::Create(kEntryObject);
        engine::DontDestroyOnLoad(entry);
    }
    entry->AddComponent<CountDownTimerManager>();
}

void CommitCachedProgress() {
    auto& user = UserData::Instance();
    auto& hard = UserDataDifficult::Instance();
    // A win decided but never booked (the game closed before the win
    // window): booked now, whole, with the stars it had reached; a note
    // left behind by a booked win or a cache already committed goes.
    if (const auto owed = user.GetOwedWin()) {
        const bool due = owed->hard ? hard.GetCacheUserLevel() > hard.GetUserLevel()
                                    : user.GetCacheUserLevel() > user.GetUserLevel() ||
                                          user.GetCacheUserStageLevel() > user.GetUserStageLevel();
        if (due) user.BookWin(owed->hard, owed->stars);
        else user.ClearOwedWin();
    }
    if (user.GetCacheUserLevel() > user.GetUserLevel()) user.SetUserLevel(user.GetCacheUserLevel());
    if (user.GetCacheUserStageLevel() > user.GetUserStageLevel()) user.SetUserStageLevel(user.GetCacheUserStageLevel());
    if (hard.GetCacheUserLevel() > hard.GetUserLevel()) hard.SetUserLevel(hard.GetCacheUserLevel());
    // What the last wins earned, if the game closed before the lobby paid
    // it; then the streak ends, its steps with it, as a streak never
    // outlives a cold start.
    user.PayPendingWin();
    user.ResetWinningStreak();
    RecordManager::SaveRecord(UserData::c_table, "LastWinningStreakTyp", 0);
}

void RunStartupSteps() {
    RegisterServices();
    EnsureCountDownTimerManager();
    // Made first: the facades register their per-day keys, so the sweep knows them.
    auto& user = UserData::Instance();
    UserPurchaseData::Instance();
    auto& dated = DatedKeys::Instance();
    dated.Sweep();
    dated.WatchDayChange();
    // Before the first-run values: a build without its level count stops here,
    // having written nothing.
    user.GetMaxLevel();
    user.InitUserData();
    CommitCachedProgress();
}

}  // namespace data
