#include "data/Startup.h"

#include <memory>

#include "data/DatedKeys.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "data/UserPurchaseData.h"
#include "engine/GameObject.h"
#include "framework/CountDownTimerManager.h"
#include "framework/FrameworkServices.h"
#include "framework/RecordManager.h"

namespace data {
namespace {

struct UserDataPlayer : PlayerServices {
    std::int32_t GetUserSelectLevel() override { return UserData::Instance().GetUserSelectLevel(); }
};

constexpr const char* kEntryObject = "[GameEntry]";

}  // namespace

void RegisterServices() { FrameworkServices::SetPlayer(std::make_shared<UserDataPlayer>()); }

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
    if (user.GetCacheUserLevel() > user.GetUserLevel()) user.SetUserLevel(user.GetCacheUserLevel());
    if (user.GetCacheUserStageLevel() > user.GetUserStageLevel()) user.SetUserStageLevel(user.GetCacheUserStageLevel());
    auto& hard = UserDataDifficult::Instance();
    if (hard.GetCacheUserLevel() > hard.GetUserLevel()) hard.SetUserLevel(hard.GetCacheUserLevel());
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
