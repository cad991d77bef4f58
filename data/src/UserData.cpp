/*
 * Keeps the player's progress as named records in RecordManager: levels, boosters, gold, tickets,
 * lives, chests, streaks and the wins still to be paid out. Getters read the record at each call
 * with a default for an absent one, and changes are read, bounded and saved again, then passed on
 * as events, cloud uploads or analytics where others need them. A win travels in stages: a note
 * that it is owed, BookWin, which books it and adds to the pending win, and PayPendingWin, which
 * moves stars, streak steps and daily tasks to their final records. GetMaxLevel must succeed
 * before levels can be set, as it bounds them.
 */
#include "data/UserData.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "data/AppInfo.h"
#include "data/CloudCopy.h"
#include "data/DataTables.h"
#include "data/DatedKeys.h"
#include "data/Startup.h"
#include "data/UserDataDifficult.h"
#include "data/UserPurchaseData.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "framework/ApplicationManager.h"
#include "framework/DebugHelper.h"
#include "framework/FrameworkServices.h"
#include "framework/GlobalEvent.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "PlayerStateDetail.h"

namespace {

constexpr const char* kUserLevel = "UserLevel";
constexpr const char* kUserLevelCache = "UserLevelCache";
constexpr const char* kUserLife = "UserLife";
constexpr const char* kUserGold = "UserGold";
constexpr const char* kBoxLife = "UserBoxLifeStr";
constexpr const char* kStreak = "NowWinningStreak";
constexpr const char* kStreakType = "LastWinningStreakTyp";
constexpr const char* kPlot = "Plot";
constexpr const char* kTicket = "Ticket";
constexpr const char* kChristmas = "Christmas";
constexpr const char* kGameWinNum = "GameWinNum";
// In seconds, the unit AddCountDownTimer takes; iResumeLifeTime is in minutes.
constexpr std::int32_t kLifePeriod = UserData::iResumeLifeTime * 60;

// The game's ints are 32-bit: sums are made in 64 bits, then clamped where a
// cap or floor applies, or wrapped as a 32-bit counter would wrap.
std::int32_t Clamp32(std::int64_t v) {
    // Bounding comes before the cast, so a sum of 2147483648 is stored as 2147483647 instead of
    // turning negative.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
// The step through unsigned makes the wrap modular: 2147483647 + 1 comes out as -2147483648. The
// same sum made directly in signed 32-bit arithmetic would be undefined behaviour.
std::int32_t Wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

std::string N(std::int64_t v) { return std::to_string(v); }

CloudCopyServices& Cloud() { return PlayerStateServices::CloudCopy(); }

void Dispatch(GameEventEnum e) { GlobalEvent::DispatchEvent(e); }

// The shop's analytics sender takes the framework's key type, which shares its
// values with the full generated list.
void Analytics(data::AdjustEventKey key) {
    FrameworkServices::Shop().AddEvent(static_cast<::AdjustEventKey>(static_cast<std::int32_t>(key)));
}

CountDownTimerManager& Countdowns() {
    // The manager is made on first use, so the dereference below it has an instance even when a
    // getter runs before the start-up steps.
    data::EnsureCountDownTimerManager();
    return *CountDownTimerManager::Instance();
}

// The running countdown of that name; null when absent or over. The records
// answer even before the entry made the countdown manager, so unlimited time
// bought in an earlier run is never missed.
CountDown* Running(const char* name) {
    CountDown* cd = Countdowns().GetCountDownTimer(name);
    return cd && !cd->IsTimeUp() ? cd : nullptr;
}

// The form must match the one Init registers for these keys, or the sweep of old days would look
// for differently written dates.
std::string Today() { return data::DatedKeys::Today(data::DateForm::MonthDay); }

}  // namespace

// ---- general -----------------------------------------------------------------------

void UserData::Init() {
    // Registers the pattern of each per-day record as table, key and date form. PetTask_ carries
    // the date in the table name and so leaves the key empty. RunStartupSteps touches this object
    // before it calls Sweep, so that the patterns are known by then.
    auto& dated = data::DatedKeys::Instance();
    dated.Register({c_table, "UserWinADStar_" + std::string(data::DatedKeys::kDate), data::DateForm::MonthDay});
    dated.Register({kGameWinNum, "Lose_" + std::string(data::DatedKeys::kDate), data::DateForm::MonthDay});
    dated.Register({"PetTask_" + std::string(data::DatedKeys::kDate), "", data::DateForm::MonthDay});
    RegisterSigninKeys();
    RegisterCounterKeys();
    RegisterEventKeys();
    RegisterPetKeys();
}

std::int32_t UserData::Get(const std::string& key, std::int32_t def) {
    return RecordManager::GetIntRecord(c_table, key, def);
}
void UserData::Save(const std::string& key, std::int32_t value) { RecordManager::SaveRecord(c_table, key, value); }
void UserData::AddTo(const std::string& key, std::int32_t add) {
    // An absent key counts from 0. Counters kept this way have no cap and wrap, unlike gold,
    // boosters and tickets, which are clamped.
    Save(key, Wrap32(static_cast<std::int64_t>(Get(key, 0)) + add));
}

// The version text is part of the key, so the champion stage starts again from 0 under a new
// version, and the records of the earlier one are left untouched under their own key.
std::string UserData::StageKey() { return "UserStageLevel_" + data::AppInfo::Version(); }
std::string UserData::StageCacheKey() { return "UserStageLevelCache_" + data::AppInfo::Version(); }
std::string UserData::WinADStarKey() { return "UserWinADStar_" + Today(); }
std::string UserData::LoseTodayKey() { return "Lose_" + Today(); }
std::string UserData::PetTaskTableToday() { return "PetTask_" + Today(); }

// ---- the level being played ----------------------------------------------------------

bool UserData::GetSelectProp(std::int32_t propid) const {
    switch (propid) {
        case 1: return selectProp1;
        case 2: return selectProp2;
        case 3: return selectProp3;
        default: return false;
    }
}

void UserData::SelectProp(std::int32_t propid) {
    // Any id other than 1, 2 or 3 is ignored. The choice is held in members and not written to the
    // records here.
    if (propid == 1) selectProp1 = true;
    else if (propid == 2) selectProp2 = true;
    else if (propid == 3) selectProp3 = true;
}

void UserData::UnSelectProp(std::int32_t propid) {
    if (propid == 1) selectProp1 = false;
    else if (propid == 2) selectProp2 = false;
    else if (propid == 3) selectProp3 = false;
}

void UserData::SetScore(std::int32_t score, std::int32_t threeStarScore) {
    toScore = score;
    score3Star = threeStarScore;
}

// The key is built anew at each call, so the count reads 0 once the local date changes, without
// any reset.
std::int32_t UserData::GetWinADStarNum() const { return Get(WinADStarKey(), 0); }
void UserData::AddWinADStar() { AddTo(WinADStarKey(), 1); }

// ---- first run -----------------------------------------------------------------------

void UserData::InitUserData() {
    if (RecordManager::GetBoolRecord(c_table, "InitUserData", false)) return;
    RecordManager::SaveRecord(c_table, "InitUserData", true);
    // On a first run (or after every record was cleared) none of these is
    // there. One that is was earned: the flag alone was lost (set aside as
    // unreadable at start-up), and that never costs the player progress.
    const RecordTable& user = RecordManager::GetData(c_table);
    // All three checks are made before the first write below, so each value is judged by what was
    // stored when the call began.
    const bool hasLife = user.Contains(kUserLife), hasGold = user.Contains(kUserGold),
               hasLevel = user.Contains(kUserLevel);
    if (!hasLife) SetUserLife(c_maxLife);
    if (!hasGold) SetUserGold(0);
    // SetUserLevel asks GetMaxLevel, which can throw while reading its file. RunStartupSteps
    // therefore calls GetMaxLevel before this method, so a failure comes before the flag and the
    // first values are written.
    if (!hasLevel) SetUserLevel(0);
}

// ---- levels and the champion stage -----------------------------------------------------

std::int32_t UserData::ReadMaxLevelFile() const {
    // Only the first line counts. A file that cannot be opened, a line that is not a number and a
    // negative number all throw, so a broken build stops here rather than running with a made-up
    // level cap.
    const auto file = data::AppInfo::MaxLevelFile();
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("level count file ->" + file.string() + "<- is missing or unreadable");
    std::string first;
    std::getline(in, first);
    const auto n = StringUtils::ParseInt(first);
    if (!n || *n < 0)
        throw std::runtime_error("level count file ->" + file.string() + "<- does not start with a level count: \"" +
                                 first + "\"");
    // A count of 0 becomes 1 so that GetUserSelectLevel yields a playable level: with level 0 and
    // a cap of 1 it returns 1, while a cap of 0 would make it return 0.
    return *n == 0 ? 1 : *n;
}

std::int32_t UserData::GetMaxLevel() {
    // The smallest int stands for "not determined yet". Once a cap is found it is kept for the
    // run; when ReadMaxLevelFile throws, the member stays as it was and the next call tries again.
    if (iMaxLevel != std::numeric_limits<std::int32_t>::min()) return iMaxLevel;
    const auto platform = data::AppInfo::Platform();
    const std::int32_t max =
        platform == data::AppPlatform::Editor || platform == data::AppPlatform::Mobile ? c_fullMaxLevel
                                                                                       : ReadMaxLevelFile();
    iMaxLevel = max;
    return iMaxLevel;
}

std::int32_t UserData::GetUserLevel() const { return Get(kUserLevel, 0); }

std::int32_t UserData::GetUserSelectLevel() {
    // The stored level is the number of levels passed, so the one to play is the next. With a cap
    // of 50, level 7 selects 8 and level 49 selects 50, and level 50 stays at 50.
    const std::int32_t level = GetUserLevel(), max = GetMaxLevel();
    return level < max ? level + 1 : max;
}

void UserData::SetUserLevel(std::int32_t level) {
    // The cap is applied on every save, so a level from a larger cache or a repeated win cannot
    // pass the last level. The upload follows the save, so that the new value is already in the
    // records.
    Save(kUserLevel, std::min(level, GetMaxLevel()));
    Cloud().UpUserLevel();
}

void UserData::AddUserLevel() {
    // The default is -1 because 0 is a real task index here: with a default of 0, a player without
    // the record would be counted as being on the first task.
    if (RecordManager::GetIntRecord(kChristmas, "nowTaskIndex", -1) == 0) AddChristmasTaskNum(1);
    AddTaskNumByType(9, 1);
    // At the cap the level stays where it is although the task counters above have gone up, so
    // BookWin calls this only while the level is below the cap.
    SetUserLevel(Clamp32(static_cast<std::int64_t>(GetUserLevel()) + 1));
}

std::int32_t UserData::GetCacheUserLevel() const { return Get(kUserLevelCache, 0); }
// Stores the given level rather than adding to the cached one, under the same cap as SetUserLevel.
// CommitCachedProgress raises the real level to it at the next start if it is ahead.
void UserData::AddCacheUserLevel(std::int32_t level) { Save(kUserLevelCache, std::min(level, GetMaxLevel())); }

// Plots that ship are the PlotList rows carrying a PlotID; the table keeps
// rows for later plots blank, and the album, the map, the completion window
// and the story's end must stop at the last shipped plot.
std::int32_t UserData::GetMapCount() {
    // Walks every key of the table and counts the rows with a PlotID, then adds one: 12 filled
    // rows give 13. Callers that want the number of plots alone must allow for that extra one.
    const auto& table = data::DataPlotList::Instance();
    std::int32_t plots = 0;
    for (std::size_t k = 0; k < data::DataPlotList::kKeyCount; ++k)
        if (!table.GetContentByKeyAndType(static_cast<data::PlotListKey>(k), data::PlotListType::PlotID).empty())
            ++plots;
    return plots + 1;
}

std::int32_t UserData::GetUserStageLevel() const { return Get(StageKey(), 0); }
void UserData::SetUserStageLevel(std::int32_t level) { Save(StageKey(), level); }

void UserData::AddUserStageLevel() {
    // The champion stage has no cap. The upload sits here and not in SetUserStageLevel, so setting
    // the stage directly saves it without uploading.
    SetUserStageLevel(Wrap32(static_cast<std::int64_t>(GetUserStageLevel()) + 1));
    Cloud().UpUserStageLevel();
}

std::int32_t UserData::GetCacheUserStageLevel() const { return Get(StageCacheKey(), 0); }
void UserData::AddCacheUserStageLevel(std::int32_t level) { Save(StageCacheKey(), level); }

// ---- counters shared with events ------------------------------------------------------

void UserData::AddChristmasTaskNum(std::int32_t num) {
    const std::int64_t sum = static_cast<std::int64_t>(RecordManager::GetIntRecord(kChristmas, "TaskNum", 0)) + num;
    RecordManager::SaveRecord(kChristmas, "TaskNum", Clamp32(std::min<std::int64_t>(sum, c_maxChristmasTask)));
}

void UserData::AddTaskNumByType(std::int32_t type, std::int32_t value) {
    // The day is part of the table name, so each day's tasks start from 0. The name is taken once,
    // so that the read and the write reach the same day's table even across midnight. In this code
    // type 6 counts stars won, 7 boosters spent and 9 levels gained.
    const std::string table = PetTaskTableToday(), key = "TaskNum_" + N(type);
    RecordManager::SaveRecord(table, key,
                              Wrap32(static_cast<std::int64_t>(RecordManager::GetIntRecord(table, key, 0)) + value));
}

// ---- boosters ----------------------------------------------------------------------------

std::int32_t UserData::GetUserPropByID(std::int32_t id) const { return Get("UserPropByID_" + N(id), 0); }

void UserData::AddUserPropByID(std::int32_t id, std::int32_t num) {
    // The whole new count is capped, not just the amount added, and the sum is made in 64 bits so
    // that a large grant meets the cap instead of wrapping.
    const std::int64_t sum = static_cast<std::int64_t>(GetUserPropByID(id)) + num;
    Save("UserPropByID_" + N(id), Clamp32(std::min<std::int64_t>(sum, c_maxProp)));
    Cloud().UpUserProp();
}

void UserData::DelUsePropByID(std::int32_t id) {
    // With none in stock the call ends before any counter moves, so only boosters really spent
    // count for the day's task. Id 7 is spent and counted there like the others but left out of
    // UsePropNum.
    const std::int32_t have = GetUserPropByID(id);
    if (have <= 0) {
        DebugHelper::Log("道具用完了====== " + N(id));
        return;
    }
    AddTaskNumByType(7, 1);
    Save("UserPropByID_" + N(id), have - 1);
    Cloud().UpUserProp();
    if (id != 7) AddTo("UsePropNum", 1);
}

// Fills the stock to the cap whatever was there, and the next method empties it whatever was
// there; neither takes one booster or uploads the change.
void UserData::AddUserAllPropByID(std::int32_t id) { Save("UserPropByID_" + N(id), c_maxProp); }
void UserData::DelUseAllPropByID(std::int32_t id) { Save("UserPropByID_" + N(id), 0); }
void UserData::AddUseFrontPropNum() { AddTo("AddUserFrontPropNum", 1); }
std::int32_t UserData::GetFrontpropNum() const { return Get("AddUserFrontPropNum", 0); }

// ---- gold ------------------------------------------------------------------------------------

std::int32_t UserData::GetUserGold() const { return Get(kUserGold, 0); }

void UserData::SetUserGold(std::int32_t gold) {
    // This floor is what keeps gold from going negative after an overspend. There is no cap here,
    // as bought gold may exceed the one AddUserGold applies.
    if (gold < 0) {
        DebugHelper::Log("====== 用户金币出现负数，请检查是否操作有误 ======");
        gold = 0;
    }
    Save(kUserGold, gold);
    Cloud().UpUserGold();
}

// Supposing a cap of 100: 95 plus 10 is stored as 100, and 130 plus 10 stays 130, because the
// result is never less than what was held. A zero or negative amount skips the cap and is simply
// added, with SetUserGold stopping at 0.
void UserData::AddUserGold(std::int32_t gold) {
    const std::int64_t have = GetUserGold();
    const std::int64_t sum = have + gold;
    // The cap stops earning, not owning: bought gold above it stays.
    const std::int64_t capped = gold > 0 ? std::max(have, std::min<std::int64_t>(sum, c_maxGold)) : sum;
    SetUserGold(Clamp32(capped));
    Dispatch(GameEventEnum::GoldChange);
}

void UserData::AddBoughtGold(std::int32_t gold) {
    // A negative amount counts as 0, so a purchase never lowers the gold. Only the 32-bit limit
    // bounds the result.
    SetUserGold(Clamp32(static_cast<std::int64_t>(GetUserGold()) + std::max(gold, 0)));
    Dispatch(GameEventEnum::GoldChange);
}

void UserData::DelUserGold(std::int32_t gold) {
    const std::int32_t have = GetUserGold();
    // The callers check the price first; spending more than there is means a
    // caller went wrong, so it is logged, and only what is there is taken.
    if (gold > have)
        engine::Log::Warning("DelUserGold: " + N(gold) + " gold asked for, " + N(have) + " stored; took " +
                             N(std::max(have, 0)));
    // An overspend ends at 0 through SetUserGold: 30 held and 50 asked gives -20, which is stored
    // as 0. The event and the analytics entry still follow.
    SetUserGold(Clamp32(static_cast<std::int64_t>(have) - gold));
    Dispatch(GameEventEnum::GoldChange);
    Analytics(data::AdjustEventKey::EM1_usecoins_resource_user);
}

// ---- tickets ------------------------------------------------------------------------------

std::int32_t UserData::GetUserTicket() const { return RecordManager::GetIntRecord(kPlot, kTicket, 0); }

// The parameter is a ticket count despite its name. As with gold, the floor of 0 is kept here,
// while the cap belongs to AddUserTicket.
void UserData::SetUserTicket(std::int32_t gold) {
    if (gold < 0) {
        DebugHelper::Log("====== 用户门票出现负数，请检查是否操作有误 ======");
        gold = 0;
    }
    RecordManager::SaveRecord(kPlot, kTicket, gold);
    // The level upload carries the ticket count too.
    Cloud().UpUserLevel();
}

void UserData::AddUserTicket(std::int32_t gold) {
    const std::int64_t sum = static_cast<std::int64_t>(GetUserTicket()) + gold;
    SetUserTicket(Clamp32(std::min<std::int64_t>(sum, c_maxTicket)));
    Dispatch(GameEventEnum::Ticket);
}

void UserData::DelUserTicket(std::int32_t gold) {
    SetUserTicket(Clamp32(static_cast<std::int64_t>(GetUserTicket()) - gold));
    Dispatch(GameEventEnum::Ticket);
    Analytics(data::AdjustEventKey::EM2_usecoins_resource_op);
}

// ---- lives -------------------------------------------------------------------------------

std::int32_t UserData::GetUserLife() const { return Get(kUserLife, 0); }

void UserData::SetUserLife(std::int32_t life) {
    if (life < 0) {
        DebugHelper::Log("====== 用户体力出现负数，请检查是否操作有误 ======");
        life = 0;
    }
    Save(kUserLife, life);
}

// Lives beyond the maximum go to the box. Supposing a maximum of 5, 4 held and 3 added: lives
// become 5 and 2 box lives are made. The name is stored with each box life; LifeChange goes out
// once for the call, besides the one each new box life sends.
void UserData::AddUserLife(std::int32_t life, const std::string& name) {
    const std::int64_t have = GetUserLife();
    // At most 20 calls can add a box life; the rest would find the box full.
    const auto boxLives = [&](std::int64_t n) {
        for (std::int64_t i = 0; i < std::min<std::int64_t>(n, c_maxBoxLife); ++i) AddUserBoxLife(name);
    };
    if (have >= c_maxLife) {
        boxLives(life);
    } else if (have + life > c_maxLife) {
        SetUserLife(c_maxLife);
        boxLives(have + life - c_maxLife);
    } else {
        SetUserLife(Clamp32(have + life));
    }
    Dispatch(GameEventEnum::LifeChange);
}

// The clock is restarted only at exactly the maximum, before the life is taken. GetLifeCountDown
// makes the clock if there is none, so the first life ever spent has one to start.
void UserData::DelUserLife(std::int32_t life) {
    const std::int32_t have = GetUserLife();
    // Spending from full lives starts the regeneration clock; below full it
    // already runs and is left alone.
    if (have == c_maxLife) GetLifeCountDown()->RestarCurrentTime(true);
    SetUserLife(Clamp32(static_cast<std::int64_t>(have) - life));
    Dispatch(GameEventEnum::LifeChange);
}

// Turns the periods that have passed on the life clock into lives. Nothing happens when lives are
// full, when no clock exists yet or before a whole period has run.
void UserData::UpdataUserLife() {
    const std::int64_t have = GetUserLife();
    if (have > c_maxLife - 1) return;
    auto& countdowns = Countdowns();
    CountDown* clock = countdowns.GetCountDownTimer(c_lifeCountDown);
    if (!clock) return;
    const std::int64_t periods = clock->GetCoolDownCount();
    if (periods < 1) return;
    // Waiting fills the lives but never the box, so the amount stops at what is missing. Supposing
    // a maximum of 5, 3 held and 4 periods passed, 2 lives are added and not 4.
    AddUserLife(Clamp32(have + periods <= c_maxLife ? periods : c_maxLife - have), "CountDownTimer");
    // Lives restart the clock from now: the part of a period already run is
    // dropped. Looked up again, as a LifeChange handler may have replaced it.
    if (CountDown* again = countdowns.GetCountDownTimer(c_lifeCountDown)) again->RestarCurrentTime(true);
}

CountDown* UserData::GetLifeCountDown() {
    auto& countdowns = Countdowns();
    // An existing clock is left running; adding it again on each call could disturb the time
    // already counted.
    if (!countdowns.GetCountDownTimer(c_lifeCountDown)) countdowns.AddCountDownTimer(c_lifeCountDown, kLifePeriod);
    return countdowns.GetCountDownTimer(c_lifeCountDown);
}

std::vector<BoxLife> UserData::GetUserBoxLife() const {
    std::vector<BoxLife> lives;
    // The record is a list such as "0#Win|1#CountDownTimer|": index, '#', name, each entry closed
    // by '|'. A piece without '#', like an empty end after the last bar, is skipped without a log.
    for (const auto& piece : StringUtils::Split(RecordManager::GetStringRecord(c_table, kBoxLife, ""), '|')) {
        const auto parts = StringUtils::Split(piece, '#');
        if (parts.size() < 2) continue;
        const auto index = StringUtils::ParseInt(parts[0]);
        if (!index) {
            // A damaged entry is left out rather than locking the lives window.
            engine::Log::Error("UserData ->" + std::string(kBoxLife) + "<- holds a box life without an index: \"" +
                               piece + "\"");
            continue;
        }
        lives.emplace_back(*index, parts[1]);
    }
    return lives;
}

void UserData::AddUserBoxLife(const std::string& name) {
    const auto lives = GetUserBoxLife();
    if (lives.size() >= static_cast<std::size_t>(c_maxBoxLife)) return;
    // The new index is one above the highest in use, so it differs from those still in the box and
    // DelUserBoxLife can pick out one entry. With 0 and 2 left the next is 3; an empty box starts
    // at 0.
    std::int32_t next = 0;
    for (const auto& life : lives)
        if (life.index >= next) next = Wrap32(static_cast<std::int64_t>(life.index) + 1);
    // The name is written unescaped, so it must contain neither '#' nor '|', or the entry would be
    // split in the wrong place when read back.
    RecordManager::SaveRecord(c_table, kBoxLife,
                              RecordManager::GetStringRecord(c_table, kBoxLife, "") + N(next) + "#" + name + "|");
    Dispatch(GameEventEnum::LifeChange);
}

void UserData::DelUserBoxLife(std::int32_t index) {
    const auto pieces = StringUtils::Split(RecordManager::GetStringRecord(c_table, kBoxLife, ""), '|');
    std::string kept;
    // An index of -1 drops the first entry, which is the oldest since new ones are appended:
    // "4#Win|5#Win|" becomes "5#Win|". For any other index all pieces are walked and the matching
    // ones left out; an entry whose index does not read matches none and is kept.
    for (std::size_t i = index == -1 ? 1 : 0; i < pieces.size(); ++i) {
        const auto parts = StringUtils::Split(pieces[i], '#');
        if (parts.size() < 2) continue;
        if (index != -1 && StringUtils::ParseInt(parts[0]) == index) continue;
        kept += parts[0] + "#" + parts[1] + "|";
    }
    RecordManager::SaveRecord(c_table, kBoxLife, kept);
    Dispatch(GameEventEnum::LifeChange);
}

bool UserData::GetInfiniteLife() const { return Running(c_infiniteLifeCountDown) != nullptr; }

std::string UserData::GetInfiniteLifeTime() const {
    const CountDown* cd = Running(c_infiniteLifeCountDown);
    return cd ? cd->GetCurrentTimeHMS() : "00:00:00";
}

void UserData::AddInfiniteLifeTime(float minute) {
    // Whole seconds toward zero, in float as the packs' minutes are floats.
    const float product = minute * 60.0f;
    // Half a minute gives 30 seconds. A product that is not finite counts as 0, and the bounds
    // keep the cast within what the integer can hold.
    const std::int64_t seconds =
        std::isfinite(product) ? static_cast<std::int64_t>(std::clamp(std::trunc(product), -2.0e9f, 2.0e9f)) : 0;
    auto& countdowns = Countdowns();
    const CountDown* running = Running(c_infiniteLifeCountDown);
    // Time still running is extended, not replaced: 600 seconds left plus 30 minutes gives 2400. A
    // countdown that is over counts as absent, so the new time starts from the purchase.
    const std::int64_t length = running ? running->GetCurrentTime() + seconds : seconds;
    countdowns.AddCountDownTimer(c_infiniteLifeCountDown, Clamp32(length));
    // Refreshes the cached countdown, which AddCountDownTimer leaves as it was.
    countdowns.ResetCountDownTimer(c_infiniteLifeCountDown, 0);
}

void UserData::AddRefillLifeTime() { AddTo("AddRefillLifeTime", 1); }
std::int32_t UserData::GetRefillLifeTime() const { return Get("AddRefillLifeTime", 0); }
bool UserData::GetIsFirstLifeAdd() const { return RecordManager::GetBoolRecord(c_table, "isFirstLifeAdd", true); }

// ---- star chest and level chest ----------------------------------------------------------

std::int32_t UserData::GetUserStarBox() const { return Get("StarBox", 0); }

void UserData::AddUserStarBox() {
    AddTo("StarBox", 1);
    Cloud().UpUserNextStarBox();
}

bool UserData::CanUseStarBox() const { return GetUserStarBox() >= c_starBoxNeed; }

// Stars beyond the price stay for the next chest: supposing a price of 20, 27 stars leave 7.
// Callers ask CanUseStarBox first, as with too few stars the count just drops to 0.
void UserData::UseStarBox() { Save("StarBox", std::max(GetUserStarBox() - c_starBoxNeed, 0)); }

std::int32_t UserData::GetNexMagicBoxLevel() const { return Get("NexMagicBoxLevel", c_magicBoxStep); }
bool UserData::GetCanUseMgicBox() { return GetUserSelectLevel() >= GetNexMagicBoxLevel(); }

void UserData::AddNexMagicBoxLevel() {
    // The next threshold is counted from the last one and not from the player's level. Supposing
    // steps of 10, a player at level 35 with a threshold of 10 moves it to 20 and can still open
    // the next chest.
    Save("NexMagicBoxLevel", Wrap32(static_cast<std::int64_t>(GetNexMagicBoxLevel()) + c_magicBoxStep));
    Cloud().UpUserNextLevelBox();
}

// ---- counts per level -----------------------------------------------------------------------

std::int32_t UserData::GetLoseNumByLevel() { return Get("LoseNumByLevel_" + N(GetUserSelectLevel()), 0); }
// The key is the level now being played, so a result must be counted before the level goes up;
// afterwards the same call would count for the next level.
void UserData::AddLoseNumByLevel() { AddTo("LoseNumByLevel_" + N(GetUserSelectLevel()), 1); }
std::int32_t UserData::GetWinNumByLevel() { return Get("WinNumByLevel_" + N(GetUserSelectLevel()), 0); }
void UserData::AddWinNumByLevel() { AddTo("WinNumByLevel_" + N(GetUserSelectLevel()), 1); }
std::int32_t UserData::GetLoseNumByLastLevel() {
    // After a pass this reads the level just left: level 7 stored selects 8, so the key ends in 7.
    return Get("LoseNumByLevel_" + N(static_cast<std::int64_t>(GetUserSelectLevel()) - 1), 0);
}
std::int32_t UserData::GetWinNumByLastLevel() {
    return Get("WinNumByLevel_" + N(static_cast<std::int64_t>(GetUserSelectLevel()) - 1), 0);
}
std::int32_t UserData::GetDifficultLoseNumByLevel() {
    return Get("DifficultLoseNumByLevel_" + N(GetUserSelectLevel()), 0);
}
void UserData::AddDifficultLoseNumByLevel() { AddTo("DifficultLoseNumByLevel_" + N(GetUserSelectLevel()), 1); }
// The stage and "20000" are joined as text, not added: stage 3 gives the key
// ChampionLoseNumByLevel_320000.
void UserData::AddChampionLoseNumByLevel() { AddTo("ChampionLoseNumByLevel_" + N(GetUserStageLevel()) + "20000", 1); }

// ---- results ------------------------------------------------------------------------------------

void UserData::GameWin(std::int32_t star) {
    if (UserDataDifficult::Instance().isDifficultLevel) return;
    if (RecordManager::GetIntRecord(kChristmas, "nowTaskIndex", 0) == 4) AddChristmasTaskNum(star);
    AddTaskNumByType(6, star);
    gameWin = true;
    // This record is the run of wins, since GameLose puts it back to 0 after a loss in the level
    // itself.
    AddTo("GameWin", 1);
    UserPurchaseData::Instance().AddTodayWinNum();
}

void UserData::GameLose() {
    // The day's losses count for every mode, so this comes before the branch. A loss on a
    // difficult level stops below without ending the streak or the run of wins.
    AddGameLoseNum();
    if (UserDataDifficult::Instance().isDifficultLevel) {
        AddDifficultLoseNumByLevel();
        return;
    }
    // Only a loss in the level itself ends the streak and the run of wins.
    const bool inLevel = engine::Runtime::Get().activeScene() == ApplicationManager::GameScene;
    const auto endRun = [&] {
        if (!inLevel) return;
        ResetWinningStreak();
        Save("GameWin", 0);
    };
    // At the cap all ordinary levels are passed and the player is on the champion stage, so the
    // loss is counted under the stage instead of the level.
    if (GetUserLevel() == GetMaxLevel()) {
        endRun();
        AddChampionLoseNumByLevel();
    } else {
        AddLoseNumByLevel();
        endRun();
    }
}

void UserData::AddGameLoseNum() {
    const std::string key = LoseTodayKey();
    RecordManager::SaveRecord(kGameWinNum, key,
                              Wrap32(static_cast<std::int64_t>(RecordManager::GetIntRecord(kGameWinNum, key, 0)) + 1));
}

// ---- win streak ------------------------------------------------------------------------------------

bool UserData::OpenWinningStreak() const { return GetUserLevel() >= c_winningStreakLevel; }

std::int32_t UserData::GetWinningType() {
    // Sunday first: weekends 2, Monday and Tuesday 1, midweek no streak.
    static constexpr std::int32_t kDayType[7] = {2, 1, 1, 0, 0, 0, 2};
    // Uses the local weekday, so the streak type changes at the player's own midnight.
    return kDayType[engine::Clock::Local().weekday];
}

std::int32_t UserData::GetNowWinningStreak() const {
    // A streak counts only on days of the type it was made on: 3 wins stored on Monday still read
    // as 3 on Tuesday and as 0 on Wednesday. The record itself is not changed by reading.
    return Get(kStreakType, 0) == GetWinningType() ? Get(kStreak, 0) : 0;
}

void UserData::AddWinningStreak() {
    if (GetUserLevel() < c_winningStreakLevel) return;
    // The old type is read before the new one is saved, otherwise the two would always match. From
    // a streak of 3 made on Monday, a win on Tuesday gives 4, one on Saturday starts at 1 and one
    // on Wednesday stores 0.
    const std::int32_t old = Get(kStreakType, 0), type = GetWinningType();
    Save(kStreakType, type);
    if (type == 0) Save(kStreak, 0);
    else if (old != type) Save(kStreak, 1);
    else Save(kStreak, Wrap32(static_cast<std::int64_t>(GetNowWinningStreak()) + 1));
}

void UserData::ResetWinningStreak() { Save(kStreak, 0); }

bool UserData::GetIsLianShengState() const {
    return GetUserLevel() >= c_winningStreakLevel && RecordManager::GetBoolRecord(c_table, "isLianSheng", false);
}

void UserData::SetLianShengState(bool isLiansheng) {
    RecordManager::SaveRecord(c_table, "isLianSheng", isLiansheng && GetUserLevel() >= c_winningStreakLevel);
}

// ---- a won level's booking -------------------------------------------------------------

namespace {
// "normal,<stars>" or "hard,<stars>"; empty when nothing is owed.
constexpr const char* kOwedWin = "OwedWin";
}  // namespace

std::optional<UserData::OwedWin> UserData::GetOwedWin() const {
    // "hard,2" reads as a hard win with 2 stars, "normal,9" is held to 3 stars and "normal,x" to
    // 0. An empty record or any other mode means nothing is owed.
    const auto parts = StringUtils::Split(RecordManager::GetStringRecord(c_table, kOwedWin, ""), ',');
    if (parts.size() != 2 || (parts[0] != "normal" && parts[0] != "hard")) return std::nullopt;
    // Stars that do not read are none: the level is still booked.
    return OwedWin{parts[0] == "hard", std::clamp(StringUtils::ParseInt(parts[1]).value_or(0), 0, 3)};
}

void UserData::NoteOwedWin(bool hard, std::int32_t stars) {
    // There is room for one owed win; a second note replaces the first.
    RecordManager::SaveRecord(c_table, kOwedWin, std::string(hard ? "hard," : "normal,") + N(std::clamp(stars, 0, 3)));
}

void UserData::ClearOwedWin() { RecordManager::SaveRecord(c_table, kOwedWin, std::string()); }

void UserData::BookWin(bool hard, std::int32_t stars) {
    // The steps run in order and the note is cleared last, so if one of them throws, ClearOwedWin
    // is not reached.
    RecordManager::WriteGroup([&] {
        AddGameWinNum();
        RestarGameLoseNum();
        SaveWeekEndFirstWin();
        if (!GetInfiniteLife()) AddUserLife(1, "Win");
        if (hard) {
            UserDataDifficult::Instance().AddUserLevel();
        } else {
            // Two separate tests, with the level read again for the second. Supposing a cap of 50,
            // a win at 49 raises the level to 50 and then also the stage by one; further wins
            // raise only the stage.
            if (GetUserLevel() < GetMaxLevel()) AddUserLevel();
            if (GetUserLevel() == GetMaxLevel()) AddUserStageLevel();
            GameWin(stars);
            // The lobby flies these; kept in the records, added to what
            // earlier wins left there, until it has.
            AddPendingWin(std::clamp(stars, 0, 3), GetDailyTaskOpen() ? GetDailyTaskIndex() : -1);
        }
        ClearOwedWin();
    });
}

// ---- the pending wins ----------------------------------------------------------------

namespace {
constexpr const char* kPendingStars = "PendingWinStars";
// An older save kept one step as a bool here; it still counts as one.
constexpr const char* kPendingStreak = "PendingWinStreak";
constexpr const char* kPendingSteps = "PendingWinStreakSteps";
// Comma-separated daily task indexes; an older save kept one int here.
constexpr const char* kPendingDailyTask = "PendingWinDailyTask";
constexpr const char* kPendingDailyTasks = "PendingWinDailyTasks";
// More wins than this between two lobbies is a broken value, not play.
constexpr std::int32_t kMaxPendingWins = 10000;
// The piggy bank's table, and the stars whose coins it is still owed.
constexpr const char* kActivityTable = "Activity";
constexpr const char* kJinzhuOwed = "JinzhuOwedStars";
}  // namespace

// Each number is read under its own guard, so one broken value does not take the others with it.
// Steps come first because they bound the stars at three a win: 9 stars with 2 steps read as 6,
// and 5 stars with no step as 3.
UserData::PendingWin UserData::GetPendingWin() const {
    PendingWin p;
    // A broken value pays nothing rather than something absurd.
    try {
        p.streakSteps = std::clamp(Get(kPendingSteps, 0), 0, kMaxPendingWins);
    } catch (const std::exception&) {
        p.streakSteps = 0;
    }
    try {
        if (RecordManager::GetBoolRecord(c_table, kPendingStreak, false) && p.streakSteps == 0) p.streakSteps = 1;
    } catch (const std::exception&) {
    }
    try {
        p.stars = std::clamp(Get(kPendingStars, 0), 0, 3 * std::max(p.streakSteps, 1));
    } catch (const std::exception&) {
        p.stars = 0;
    }
    // Entries that do not read, are negative or repeat an earlier one are skipped; the rest keep
    // their order.
    for (const auto& part : StringUtils::Split(RecordManager::GetStringRecord(c_table, kPendingDailyTasks, ""), ',')) {
        const auto index = StringUtils::ParseInt(StringUtils::Trim(part));
        if (index && *index >= 0 &&
            std::find(p.dailyTaskIndexes.begin(), p.dailyTaskIndexes.end(), *index) == p.dailyTaskIndexes.end())
            p.dailyTaskIndexes.push_back(*index);
    }
    try {
        // The single index from the older key goes to the front, as it was won before those in the
        // list.
        const std::int32_t old = Get(kPendingDailyTask, -1);
        if (old >= 0 && std::find(p.dailyTaskIndexes.begin(), p.dailyTaskIndexes.end(), old) == p.dailyTaskIndexes.end())
            p.dailyTaskIndexes.insert(p.dailyTaskIndexes.begin(), old);
    } catch (const std::exception&) {
    }
    return p;
}

void UserData::SavePendingWin(const PendingWin& p) {
    // Applies the same limits to steps and stars as GetPendingWin, so what is saved here reads
    // back as the same numbers.
    const std::int32_t steps = std::clamp(p.streakSteps, 0, kMaxPendingWins);
    std::string tasks;
    for (const std::int32_t index : p.dailyTaskIndexes) {
        if (index < 0) continue;
        if (!tasks.empty()) tasks += ',';
        tasks += std::to_string(index);
    }
    // The stars first: of the three, losing them would cost the player most.
    Save(kPendingStars, std::clamp(p.stars, 0, 3 * std::max(steps, 1)));
    Save(kPendingSteps, steps);
    RecordManager::SaveRecord(c_table, kPendingDailyTasks, tasks);
    // The older single-win keys are folded into the new ones.
    RecordManager::SaveRecord(c_table, kPendingStreak, false);
    Save(kPendingDailyTask, -1);
}

void UserData::AddPendingWin(std::int32_t stars, std::int32_t dailyTaskIndex) {
    // Adds one win to what is still unpaid: three wins with 3, 2 and 3 stars leave 8 stars and 3
    // steps. A daily task already waiting is not listed twice.
    PendingWin p = GetPendingWin();
    p.stars += std::clamp(stars, 0, 3);
    ++p.streakSteps;
    if (dailyTaskIndex >= 0 &&
        std::find(p.dailyTaskIndexes.begin(), p.dailyTaskIndexes.end(), dailyTaskIndex) == p.dailyTaskIndexes.end())
        p.dailyTaskIndexes.push_back(dailyTaskIndex);
    SavePendingWin(p);
}

void UserData::ClearPendingWin() { SavePendingWin(PendingWin{}); }

void UserData::PayPendingWin() {
    // Each part is paid and taken off the pending win on its own, so a run cut short goes on at
    // the next call with what is left.
    PayPendingStars();
    // One step a win, in the order they were won.
    while (PayPendingStreakStep()) {
    }
    // The loop walks a list read once, so PayPendingDailyTask can shorten the stored one
    // meanwhile.
    for (const std::int32_t index : GetPendingWin().dailyTaskIndexes) PayPendingDailyTask(index);
}

std::int32_t UserData::PayPendingStars() {
    const std::int32_t stars = GetPendingWin().stars;
    if (stars > 0) {
        // The piggy bank keeps its own table: its share is noted there first,
        // as a value rather than an addition, so noting it again after a kill
        // changes nothing; then the chest takes the stars as they leave the
        // pending win, in one write.
        RecordManager::SaveRecord(kActivityTable, kJinzhuOwed, stars);
        // With 5 stars in the chest and 4 pending, this stores 9 and 0 together. Split in two, a
        // kill in between would either lose the stars or pay them twice.
        data::detail::SaveTogether(c_table, {{"StarBox", SingleField::FromInt(Wrap32(std::int64_t{GetUserStarBox()} + stars))},
                               {kPendingStars, SingleField::FromInt(0)}});
        Cloud().UpUserNextStarBox();
    }
    // Called even when no stars are pending, so that a share noted by an earlier run that was cut
    // off gets its turn.
    PayOwedJinzhu();
    return stars;
}

bool UserData::PayPendingStreakStep() {
    const PendingWin p = GetPendingWin();
    if (p.streakSteps <= 0) return false;
    const SingleField steps = SingleField::FromInt(p.streakSteps - 1);
    // Cleared together with the step: with the steps at 0, an old flag still set would read as one
    // more step each time, and the loop in PayPendingWin would not end.
    const SingleField oldFlag = SingleField::FromBool(false);
    // Below the streak level the step is used up without touching the streak, just as
    // AddWinningStreak does nothing there.
    if (GetUserLevel() < c_winningStreakLevel) {
        data::detail::SaveTogether(c_table, {{kPendingSteps, steps}, {kPendingStreak, oldFlag}});
        return true;
    }
    // The step AddWinningStreak takes, written with the step's clearing.
    const std::int32_t old = Get(kStreakType, 0), type = GetWinningType();
    // These branches must stay the same as in AddWinningStreak. With a streak of 3 and two steps
    // due on a day of the same type, the calls store 4 and then 5; if the type has changed to a
    // streak day, they store 1 and then 2.
    std::int32_t streak = 0;
    if (type == 0) streak = 0;
    else if (old != type) streak = 1;
    else streak = Wrap32(static_cast<std::int64_t>(GetNowWinningStreak()) + 1);
    data::detail::SaveTogether(c_table, {{kStreakType, SingleField::FromInt(type)},
                           {kStreak, SingleField::FromInt(streak)},
                           {kPendingSteps, steps},
                           {kPendingStreak, oldFlag}});
    return true;
}

void UserData::PayPendingDailyTask(std::int32_t index) {
    // The mark is a value, not an addition: set again after a kill, it is
    // the same mark.
    if (index >= 0) SaveDailyTaskPrevProgress(index, CheckDailyProgress(index)[0], 1);
    // The list is rebuilt from both the old key and the new one, so resetting the old key below
    // loses no index that is still unpaid.
    std::string tasks;
    for (const std::int32_t left : GetPendingWin().dailyTaskIndexes) {
        if (left == index) continue;
        if (!tasks.empty()) tasks += ',';
        tasks += std::to_string(left);
    }
    data::detail::SaveTogether(c_table, {{kPendingDailyTasks, SingleField::FromString(tasks)},
                           {kPendingDailyTask, SingleField::FromInt(-1)}});
}

// ---- booster unlocks held back --------------------------------------------------------

namespace {
constexpr const char* kWaitingUnlocks = "PropUnlockWaiting";

// Writes the form GetWaitingPropUnlocks splits again, such as "5,12"; an empty list gives an empty
// text.
std::string JoinLevels(const std::vector<std::int32_t>& levels) {
    std::string text;
    for (const std::int32_t level : levels) {
        if (!text.empty()) text += ',';
        text += std::to_string(level);
    }
    return text;
}
}  // namespace

std::vector<std::int32_t> UserData::GetWaitingPropUnlocks() const {
    std::vector<std::int32_t> levels;
    // Only positive numbers are taken, each once and in stored order, so a damaged piece costs no
    // more than itself.
    for (const auto& part : StringUtils::Split(RecordManager::GetStringRecord(c_table, kWaitingUnlocks, ""), ',')) {
        const auto level = StringUtils::ParseInt(StringUtils::Trim(part));
        if (level && *level > 0 && std::find(levels.begin(), levels.end(), *level) == levels.end())
            levels.push_back(*level);
    }
    return levels;
}

void UserData::AddWaitingPropUnlock(std::int32_t passedLevels) {
    auto levels = GetWaitingPropUnlocks();
    // Adding the same unlock again changes nothing, so callers may repeat it.
    if (std::find(levels.begin(), levels.end(), passedLevels) != levels.end()) return;
    levels.push_back(passedLevels);
    RecordManager::SaveRecord(c_table, kWaitingUnlocks, JoinLevels(levels));
}

void UserData::CreditPropUnlock(std::int32_t passedLevels, std::int32_t propId, std::int32_t num) {
    auto levels = GetWaitingPropUnlocks();
    levels.erase(std::remove(levels.begin(), levels.end(), passedLevels), levels.end());
    const std::int64_t sum = static_cast<std::int64_t>(GetUserPropByID(propId)) + num;
    // The booster count and the shortened waiting list are saved together, so a kill cannot leave
    // the unlock both credited and still waiting. AddUserPropByID is not used because it would
    // save the count by itself; the sum and cap here repeat its own.
    data::detail::SaveTogether(c_table, {{"UserPropByID_" + N(propId), SingleField::FromInt(Clamp32(std::min<std::int64_t>(sum, c_maxProp)))},
                           {kWaitingUnlocks, SingleField::FromString(JoinLevels(levels))}});
    Cloud().UpUserProp();
}
