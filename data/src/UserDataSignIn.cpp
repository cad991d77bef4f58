// Sign-in, the limited-time chest and the piggy bank.
#include "data/CloudCopy.h"
#include "data/UserData.h"

#include "engine/Log.h"
#include "PlayerStateDetail.h"
#include "framework/DebugHelper.h"

using namespace data::detail;

namespace {

constexpr const char* kActivity = "Activity";
constexpr const char* kSigninDay = "SigninDay";
constexpr const char* kSigninNum = "SigninNum";
// Holds a date as one number, which GetTodayFisrtGame compares by size.
constexpr const char* kDayFirstGame = "Day_first_game";
constexpr const char* kNextXianshi = "NextXinshibaoxiang";
constexpr const char* kJinzhuGold = "JinzhuGold";
constexpr const char* kJinzhuOpen = "JinzhuOpen";
// Stars whose coins the piggy bank is still owed (the pending win's payment).
constexpr const char* kJinzhuOwed = "JinzhuOwedStars";

// The date is part of the key, so a new day reads a mark of its own and nothing has to be reset at
// midnight.
std::string SigninTodayKey() { return kSigninDay + YearMonthDay(); }

}  // namespace

// The date form must match the suffix that SigninTodayKey writes, or old marks would not be
// recognised by their date.
void UserData::RegisterSigninKeys() {
    data::DatedKeys::Instance().Register({c_table, Pattern(kSigninDay), data::DateForm::YearMonthDay});
}

// ---- sign-in -------------------------------------------------------------------------

bool UserData::GetTodaySininOpen() const { return GetUserLevel() > c_signinOpenLevel; }
bool UserData::GetTodaySinin() const { return GetBool(c_table, SigninTodayKey()); }
// A bad stored value is corrected in the result alone and stays stored until AddSigninNum replaces
// it: a stored 0 reads as 1, and the next sign-in saves 2.
std::int32_t UserData::GetSigninNum() const {
    const std::int32_t n = Get(kSigninNum, 1);
    if (n >= 1 && n <= c_signinDays) return n;
    // A cycle day from a broken or older save: the cycle starts again.
    engine::Log::Warning("sign-in: stored cycle day ->" + std::to_string(n) + "<- is not 1 to 7; read as 1");
    return 1;
}

// The mark is not tested here and each call advances the cycle day, so ask GetTodaySinin first.
void UserData::SetTodySignin() {
    SaveBool(c_table, SigninTodayKey(), true);
    AddSigninNum();
}

// The last cycle day is followed by 1: with seven days, 6 gives 7 and 7 gives 1.
void UserData::AddSigninNum() {
    const std::int32_t n = GetSigninNum();
    Save(kSigninNum, n == c_signinDays ? 1 : Wrap32(static_cast<std::int64_t>(n) + 1));
}

// Takes back the mark alone; the cycle day that SetTodySignin moved on stays where it is.
void UserData::ClearTodySignin() { SaveBool(c_table, SigninTodayKey(), false); }

std::string UserData::GetNextSigninTime() const { return TimeLeftText(86400 - SecondsSinceMidnight()); }

// Asking also records the day, so a second call on the same day gets false. 5 March 2024 becomes
// 20240305, and such numbers sort like their dates, so a clock set back does not give another
// first game.
bool UserData::GetTodayFisrtGame() {
    const auto d = engine::Clock::Local();
    const std::int32_t today = d.year * 10000 + d.month * 100 + d.day;
    if (Get(kDayFirstGame, 0) >= today) return false;
    Save(kDayFirstGame, today);
    return true;
}

// ---- limited-time chest ---------------------------------------------------------------

std::int32_t UserData::GetNextXinshibaoxiang() const { return GetInt(kActivity, kNextXianshi, c_xianshibaoxiangFirst); }

// The chest belongs to exactly one level, and c_xianshibaoxiangLastLevel itself is already outside
// the range.
bool UserData::ShowXianshibaoxian() {
    const std::int32_t select = GetUserSelectLevel();
    return select == GetNextXinshibaoxiang() && select < c_xianshibaoxiangLastLevel;
}

// The count is kept under the chest's level, so it starts afresh once SetXinshibaoxiangEnd moves
// to the next chest.
std::int32_t UserData::GetXianshibaoxiangYaoshiNum() const {
    return GetInt(kActivity, "XianshibaoxiangYaoshiNum_" + N(GetNextXinshibaoxiang()));
}

void UserData::AddXianshibaoxiangYaoshiNum() {
    AddInt(kActivity, "XianshibaoxiangYaoshiNum_" + N(GetNextXinshibaoxiang()), 1);
}

void UserData::SetXinshibaoxiangEnd() {
    // Read once, before the save below changes it: the end mark belongs to this chest, and the
    // next level is counted from it.
    const std::int32_t level = GetNextXinshibaoxiang();
    DebugHelper::Log("limited-time chest of level " + N(level) + " ended");
    SaveBool(kActivity, "NextXinshibaoxiang_end_" + N(level), true);
    SaveInt(kActivity, kNextXianshi, Wrap32(static_cast<std::int64_t>(level) + c_xianshibaoxiangStep));
    // Called last, when the new level is already saved.
    PlayerStateServices::CloudCopy().UpUserNextXinshibaoxiang();
}

// The countdown's name contains the chest level, so each chest has its own.
std::string UserData::GetXianshibaoxiangTime() {
    return CountdownMadeOnFirstQuery("Xianshibaoxiang" + N(GetNextXinshibaoxiang()), c_xianshibaoxiangTime)
        .GetCurrentTimeHMS();
}

// ---- piggy bank ------------------------------------------------------------------------

bool UserData::GetJinzhuLock() const {
    // A missing countdown counts as unlocked, just like one that has run out.
    const CountDown* lock = Countdowns().GetCountDownTimer(c_jinzhuLockCountDown);
    return lock && !lock->IsTimeUp();
}

bool UserData::GetJinzhuShow() const { return !GetJinzhuLock() && GetUserLevel() > c_jinzhuOpenLevel; }

bool UserData::GetJinzhuWindowOpen() const { return !GetJinzhuLock() && GetBool(kActivity, kJinzhuOpen); }

void UserData::SetJinzhuWindowOpen() { SaveBool(kActivity, kJinzhuOpen, true); }

std::int32_t UserData::GetJinzhuGold() const { return GetInt(kActivity, kJinzhuGold); }

// Stars that come in while the bank is locked or the level is too low are dropped, not kept for
// later.
void UserData::AddJinzhuGold(std::int32_t star) {
    if (GetJinzhuLock() || GetUserLevel() <= c_jinzhuOpenLevel) return;
    const std::int64_t sum =
        static_cast<std::int64_t>(GetJinzhuGold()) + static_cast<std::int64_t>(c_jinzhuGoldPerStar) * star;
    // The cap is applied to the 64-bit sum, so a large sum ends at the cap instead of wrapping
    // round.
    SaveInt(kActivity, kJinzhuGold, Clamp32(std::min<std::int64_t>(sum, c_jinzhuMaxGold)));
}

void UserData::PayOwedJinzhu() {
    const std::int32_t owed = GetInt(kActivity, kJinzhuOwed);
    if (owed <= 0) return;
    std::int32_t gold = GetJinzhuGold();
    // The same rule as AddJinzhuGold, written with the debt's clearing.
    if (!GetJinzhuLock() && GetUserLevel() > c_jinzhuOpenLevel)
        gold = Clamp32(std::min<std::int64_t>(static_cast<std::int64_t>(gold) + std::int64_t{c_jinzhuGoldPerStar} * owed,
                                              c_jinzhuMaxGold));
    // Both fields go into one save, so the coins are not stored with the debt still standing,
    // which would pay it twice. The debt is cleared even when the lock or the level kept the coins
    // from being added.
    SaveTogether(kActivity, {{kJinzhuGold, SingleField::FromInt(gold)}, {kJinzhuOwed, SingleField::FromInt(0)}});
}

// Takes coins, not stars, and adds them whatever the lock or the level; the cap still holds.
void UserData::AddJinzhuGoldCDK(std::int32_t gold) {
    const std::int64_t sum = static_cast<std::int64_t>(GetJinzhuGold()) + gold;
    SaveInt(kActivity, kJinzhuGold, Clamp32(std::min<std::int64_t>(sum, c_jinzhuMaxGold)));
}

void UserData::DelJinzhuGold() { SaveInt(kActivity, kJinzhuGold, 0); }

// While this countdown runs, GetJinzhuLock hides the bank and star coins are refused. The coins
// already saved are untouched; DelJinzhuGold empties them.
void UserData::SetJinzhuLock() { RestartOrMakeCountdown(c_jinzhuLockCountDown, c_jinzhuLockTime, c_jinzhuLockTime); }
