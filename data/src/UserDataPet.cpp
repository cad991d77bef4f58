// The pet and the daily tasks.
#include <algorithm>

#include "data/UserData.h"
#include "PlayerStateDetail.h"
#include "engine/Log.h"
#include "framework/StringUtils.h"

using namespace data::detail;

namespace {

constexpr const char* kPet = "Pet";
constexpr const char* kFoodNum = "FoodNum";
constexpr const char* kPetExp = "PetExp";
constexpr const char* kPetLevel = "PetLevel";
constexpr const char* kPetName = "PetName";
constexpr const char* kDefaultPetName = "Kitty";

// Experience the pet needs to leave level 1, 2, ... 15; any other level 400.
constexpr std::int32_t kPetLevelExp[] = {10, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 240, 280, 320, 360};
constexpr std::int32_t kPetLevelExpAfter = 400;

// Clothes by type 1, 2, 3.
constexpr const char* kClothingPrefix[] = {"HaveMaozi_", "HaveYifu_", "HaveShipin_"};
const char* ClothingPrefix(std::int32_t type) { return type >= 1 && type <= 3 ? kClothingPrefix[type - 1] : nullptr; }

constexpr const char* kDailyTaskData = "DailyTaskData";
constexpr const char* kStartDay = "dailytaskinfos_start_day";
constexpr const char* kCompNum = "dailytaskinfos_compnum_";
constexpr const char* kCompNumAdd = "dailytaskinfos_compnumadd_";
constexpr const char* kPrevProgress = "dailytaskinfos_prevprogress_";
constexpr const char* kPrevProgress1 = "dailytaskinfos_prevprogress1_";
constexpr const char* kFetched = "dailytaskinfos_fetched_";
constexpr const char* kFinish = "Finish_";
constexpr const char* kNoCounts = "0-0-0-0-0-0-0";

// Claim bits: the normal reward and the video-doubled one.
constexpr std::int32_t kClaimNormal = 1, kClaimVideo = 2;

// The task of each schedule day by day mod 7; day 0 is the start Monday, so
// the row is also the weekday counted from Monday. Counters: 0 small bombs,
// 1 rockets, 2 big bombs, 3 colour balls made, 4 moves left, 5 three-star
// wins, 6 wins. Reward type 0 is coins, any other a booster id.
struct DailyTask {
    std::int32_t counter, need, rewardType, rewardCount;
};
constexpr DailyTask kDailyTasks[7] = {
    {1, 20, 0, 30},  // Monday: 20 rockets, 30 coins
    {6, 5, 1, 1},    // Tuesday: 5 wins, a rocket
    {2, 10, 0, 30},  // Wednesday: 10 big bombs, 30 coins
    {4, 20, 2, 1},   // Thursday: 20 moves left, a bomb
    {3, 8, 3, 1},    // Friday: 8 colour balls, a colour ball
    {5, 3, 0, 30},   // Saturday: 3 three-star wins, 30 coins
    {0, 30, 9, 1},   // Sunday: 30 small bombs, a windmill
};
// A day without a task (before the start) pays this if asked.
constexpr std::int32_t kNoTaskRewardType = 1, kNoTaskRewardCount = 30;

const DailyTask* TaskOf(std::int32_t index) { return index < 0 ? nullptr : &kDailyTasks[index % 7]; }

std::string Day(const std::string& prefix, std::int32_t index) { return prefix + N(index); }

// The parts of a counter text as ints (a part that is no number reads 0).
std::vector<std::int32_t> Parts(const std::string& text) {
    std::vector<std::int32_t> out;
    for (const auto& part : StringUtils::Split(text, '-')) out.push_back(StringUtils::ParseInt(part).value_or(0));
    return out;
}
std::string JoinInts(const std::vector<std::int32_t>& v) {
    std::vector<std::string> parts;
    for (std::int32_t x : v) parts.push_back(N(x));
    return StringUtils::Join(parts, "-");
}

std::string CountsText(std::int32_t index) {
    return RecordManager::GetStringRecord(kDailyTaskData, Day(kCompNum, index), kNoCounts);
}
std::string AddedText(std::int32_t index) {
    return RecordManager::GetStringRecord(kDailyTaskData, Day(kCompNumAdd, index), kNoCounts);
}

// Today's schedule day, read from the records alone: the dated-key sweep asks
// for it, possibly while UserData is being made.
std::optional<std::int64_t> ScheduleDayToday() {
    const std::string start = RecordManager::GetStringRecord(kDailyTaskData, kStartDay, "");
    if (start.size() <= 9) return std::nullopt;
    const auto parts = StringUtils::Split(start, '-');
    if (parts.size() < 3) return std::nullopt;
    const auto y = StringUtils::ParseInt(parts[0]), m = StringUtils::ParseInt(parts[1]),
               d = StringUtils::ParseInt(parts[2]);
    if (!y || !m || !d) {
        engine::Log::Error(std::string(kDailyTaskData) + " ->" + kStartDay + "<- is not a date: \"" + start + "\"");
        return std::nullopt;
    }
    const auto today = engine::Clock::Local();
    return engine::Clock::DaysFromCivil(today.year, today.month, today.day) - engine::Clock::DaysFromCivil(*y, *m, *d);
}

}  // namespace

void UserData::RegisterPetKeys() {
    auto& dated = data::DatedKeys::Instance();
    using data::DateForm;
    dated.Register({kDailyTaskData, Pattern(kFinish), DateForm::MonthDay});
    // The schedule's counters and drawn progress of past days are not read
    // again. The claim states stay: a clock set back must not reopen a claim.
    for (const char* prefix : {kCompNum, kCompNumAdd, kPrevProgress, kPrevProgress1})
        dated.Register({kDailyTaskData, Pattern(prefix), DateForm::DayNumber, ScheduleDayToday});
}

// ---- pet --------------------------------------------------------------------------------------

std::string UserData::GetTimeStr() { return "_" + MonthDay(); }

std::int32_t UserData::GetTaskNumByKey(std::int32_t type) const {
    return GetInt("PetTask" + GetTimeStr(), "TaskNum_" + N(type));
}

std::int32_t UserData::GetPetFoodNum() const { return GetInt(kPet, kFoodNum); }
void UserData::AddPetFoodNum(std::int32_t value) { AddInt(kPet, kFoodNum, value); }
void UserData::RestarFoodNum() { SaveInt(kPet, kFoodNum, 0); }

std::int32_t UserData::GetPetExp() const { return GetInt(kPet, kPetExp); }
void UserData::DelPetExp(std::int32_t exp) {
    SaveInt(kPet, kPetExp, Wrap32(static_cast<std::int64_t>(GetPetExp()) - exp));
}

void UserData::AddPetExp() {
    const std::int64_t exp =
        static_cast<std::int64_t>(GetPetExp()) + static_cast<std::int64_t>(GetPetFoodNum()) * c_petExpPerFood;
    SaveInt(kPet, kPetExp, Wrap32(exp));
    RestarFoodNum();
}

std::int32_t UserData::GetPetLevel() const { return GetInt(kPet, kPetLevel, 1); }

std::int32_t UserData::GetAddPetLevelExp() const {
    const std::int32_t level = GetPetLevel();
    return level >= 1 && level <= static_cast<std::int32_t>(std::size(kPetLevelExp)) ? kPetLevelExp[level - 1]
                                                                                     : kPetLevelExpAfter;
}

void UserData::AddPetLevel() {
    const std::int32_t need = GetAddPetLevelExp();
    if (GetPetExp() < need) return;
    SaveInt(kPet, kPetExp, GetPetExp() - need);
    SaveInt(kPet, kPetLevel, Wrap32(static_cast<std::int64_t>(GetPetLevel()) + 1));
}

bool UserData::GetHavePetClothing(std::int32_t type, const std::string& key) const {
    const char* prefix = ClothingPrefix(type);
    return prefix && GetBool(kPet, prefix + key);
}

void UserData::AddPetClothing(std::int32_t type, const std::string& key) {
    if (const char* prefix = ClothingPrefix(type)) SaveBool(kPet, prefix + key, true);
}

void UserData::ChangePetName(const std::string& name) { RecordManager::SaveRecord(kPet, kPetName, name); }
std::string UserData::GetPetName() const { return RecordManager::GetStringRecord(kPet, kPetName, kDefaultPetName); }

// ---- daily tasks --------------------------------------------------------------------------------

bool UserData::GetDailyTaskOpen() const {
    return !GetBool(kDailyTaskData, kFinish + MonthDay()) && GetUserLevel() > c_dailyTaskOpenLevel;
}

void UserData::SetDailyTaskOpenDay() {
    if (RecordManager::GetStringRecord(kDailyTaskData, kStartDay, "").size() > 9) return;
    const auto today = engine::Clock::Local();
    // Back to this week's Monday (Sunday belongs to the week that began six days before).
    const int back = today.weekday == 0 ? 6 : today.weekday - 1;
    int y = 0, m = 0, d = 0;
    engine::Clock::CivilFromDays(engine::Clock::DaysFromCivil(today.year, today.month, today.day) - back, y, m, d);
    engine::LocalDateTime monday;
    monday.year = y;
    monday.month = m;
    monday.day = d;
    RecordManager::SaveRecord(kDailyTaskData, kStartDay, data::DatedKeys::DateText(data::DateForm::DashedDate, monday));
}

std::int32_t UserData::GetDailyTaskIndex() const {
    const auto day = ScheduleDayToday();
    return day ? Clamp32(*day) : -1;
}

void UserData::AddDailyTaskNum(std::int32_t index, std::span<const std::int32_t> num, std::int32_t /*loseNum*/) {
    // A day before the schedule's start has no task to count for.
    if (index < 0) return;
    const auto at = [&](std::size_t k) { return k < num.size() ? num[k] : 0; };
    std::vector<std::int32_t> c = Parts(CountsText(index));
    c.resize(c_dailyTaskCounters, 0);
    const bool threeStars = at(5) == 3;
    std::vector<std::int32_t> added(c_dailyTaskCounters, 0);
    for (std::size_t k = 0; k < 5; ++k) added[k] = at(k);
    added[5] = threeStars ? 1 : 0;
    added[6] = 1;
    for (std::size_t k = 0; k < c.size(); ++k) c[k] = Wrap32(static_cast<std::int64_t>(c[k]) + added[k]);
    RecordManager::SaveRecord(kDailyTaskData, Day(kCompNum, index), JoinInts(c));
    RecordManager::SaveRecord(kDailyTaskData, Day(kCompNumAdd, index), JoinInts(added));
}

void UserData::ChangeDailyTask3Star(std::int32_t index) {
    // The win window calls this when its star video has paid: one more star
    // reward taken today, counted against the daily limit.
    AddWinADStar();
    if (index < 0) return;
    std::vector<std::int32_t> c = Parts(CountsText(index)), a = Parts(AddedText(index));
    if (c.size() < 7 || a.size() < 7) return;
    c.resize(7);
    a.resize(7);
    c[5] = Wrap32(static_cast<std::int64_t>(c[5]) + 1);
    a[5] = 1;
    RecordManager::SaveRecord(kDailyTaskData, Day(kCompNum, index), JoinInts(c));
    RecordManager::SaveRecord(kDailyTaskData, Day(kCompNumAdd, index), JoinInts(a));
}

std::array<std::int32_t, UserData::c_dailyTaskCounters> UserData::GetDailyTaskNum(std::int32_t index) const {
    std::array<std::int32_t, c_dailyTaskCounters> out{};
    const auto parts = Parts(CountsText(index));
    for (std::size_t k = 0; k < out.size() && k < parts.size(); ++k) out[k] = parts[k];
    return out;
}

std::int32_t UserData::GetDailyTaskDataIndex(std::int32_t index, std::int32_t& num) const {
    const DailyTask* task = TaskOf(index);
    num = task ? task->need : 0;
    return task ? task->counter : -1;
}

std::array<std::int32_t, 2> UserData::CheckDailyProgress(std::int32_t index) const {
    std::int32_t need = 0;
    const std::int32_t counter = GetDailyTaskDataIndex(index, need);
    return {GetDailyTaskNum(index)[counter < 0 ? 0 : counter], need};
}

std::int32_t UserData::GetLastDailyTaskAdd(std::int32_t index) const {
    std::int32_t need = 0;
    const std::int32_t counter = GetDailyTaskDataIndex(index, need);
    if (counter < 0) return 0;
    const auto parts = Parts(AddedText(index));
    return static_cast<std::size_t>(counter) < parts.size() ? parts[counter] : 0;
}

void UserData::SaveDailyTaskPrevProgress(std::int32_t index, std::int32_t prev, std::int32_t pg) {
    SaveInt(kDailyTaskData, Day(pg == 0 ? kPrevProgress : kPrevProgress1, index), prev);
}

std::int32_t UserData::GetDailyTaskPrevProgress(std::int32_t index, std::int32_t pg) const {
    return GetInt(kDailyTaskData, Day(pg == 0 ? kPrevProgress : kPrevProgress1, index));
}

std::int32_t UserData::GetDailyTaskFetched(std::int32_t index) const {
    return GetInt(kDailyTaskData, Day(kFetched, index));
}

void UserData::SetDailyTaskFetched(std::int32_t index, std::int32_t fetchTyp) {
    // The state is a set of claims, so claims are combined, never summed: a
    // second claim of the same kind leaves it as it is.
    if (fetchTyp != kClaimNormal && fetchTyp != kClaimVideo) {
        engine::Log::Warning("SetDailyTaskFetched: unknown claim " + N(fetchTyp) + " of day " + N(index) + " ignored");
        return;
    }
    const std::int32_t state = GetDailyTaskFetched(index);
    if ((state | fetchTyp) != state) SaveInt(kDailyTaskData, Day(kFetched, index), state | fetchTyp);
}

std::int32_t UserData::GetDailyTaskRewardNum(std::int32_t index, std::int32_t& type) const {
    const DailyTask* task = TaskOf(index);
    type = task ? task->rewardType : kNoTaskRewardType;
    return task ? task->rewardCount : kNoTaskRewardCount;
}

std::string UserData::GetDailyTaskTime() const { return TimeLeftText(86400 - SecondsSinceMidnight()); }
