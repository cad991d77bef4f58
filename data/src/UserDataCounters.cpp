// Advert, offer, social and analytics counters, most of them per local day.
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "PlayerStateDetail.h"
#include "engine/Log.h"
#include "framework/StringUtils.h"

using namespace data::detail;

namespace {

constexpr const char* kActivity = "Activity";
constexpr const char* kNoADS = "NoADS";
constexpr const char* kADSWindow = "ADSWindow";
constexpr const char* kHuodong = "Huodong";
constexpr const char* kGameWinNum = "GameWinNum";
constexpr const char* kGameData = "GameData";
constexpr const char* kODDATA = "ODDATA";
constexpr const char* kAdsRevenue = "AdsRevenue";

// The windows whose rewarded videos are counted per day in "NoADS", by prefix.
enum class AdWindow { RePlay, Win, RePlayWin, BuyLives, Play, BuyMove };
// Indexed by the numeric value of AdWindow, so both lists must keep the same order; a new window
// needs its prefix at the matching place. RegisterCounterKeys walks this array and picks up the
// new prefix by itself.
constexpr const char* kAdWindowPrefix[] = {"RePlayWindow_",   "WinWindow_",  "RePlayWinWindow_",
                                           "BuyLivesWindow_", "PlayWindow_", "BuyMoveWindow_"};

// The date is taken at each call, so a count moves to a new key when the local day changes and
// needs no reset.
std::string AdKey(AdWindow w) { return kAdWindowPrefix[static_cast<int>(w)] + MonthDay(); }
std::int32_t AdNum(AdWindow w) { return GetInt(kNoADS, AdKey(w)); }
void AddAd(AdWindow w) { AddInt(kNoADS, AdKey(w), 1); }

constexpr const char* kPlayVideoCount = "PlayVideoCount_";
constexpr const char* kRewardDrawn = "GetADSWindowRandmoReward_";
constexpr const char* kRewardText = "ADSWindowRandmoReward_";
constexpr const char* kSpecialOfferNum = "SpecialOfferBuyMoveNum_";
constexpr const char* kLimitedOfferNum = "LimitedOfferNum_";
constexpr const char* kWinCoinAd = "WinWindowCoinAd_";
constexpr const char* kGameScenePack = "GameScenePack_";
constexpr const char* kAdRevenue = "AdRevenue";

// The name carries the day's video number but no date, so the same names come round again the next
// day. That is why AddPlayVideoCountByADSWindow restarts a countdown that already exists.
std::string VideoCountdownName(std::int32_t n) { return "PlayVideoTime_" + N(n); }

// 100-ns ticks from 1 January of year 1 to the Unix epoch.
constexpr std::int64_t kEpochTicks = 621355968000000000;

}  // namespace

// Tells DatedKeys which records carry a date and in which form. The form must match the helper
// that builds the key: MonthDay() with DateForm::MonthDay, DashedDate() with DashedDate,
// DigitDate() with DigitDate. When a counter changes its date helper, its line here has to change
// too.
void UserData::RegisterCounterKeys() {
    auto& dated = data::DatedKeys::Instance();
    using data::DateForm;
    for (const char* prefix : kAdWindowPrefix) dated.Register({kNoADS, Pattern(prefix), DateForm::MonthDay});
    for (const char* prefix : {kPlayVideoCount, kRewardDrawn, kRewardText})
        dated.Register({kADSWindow, Pattern(prefix), DateForm::MonthDay});
    dated.Register({kHuodong, Pattern(kSpecialOfferNum), DateForm::MonthDay});
    dated.Register({kHuodong, Pattern(kLimitedOfferNum), DateForm::MonthDay});
    dated.Register({kGameWinNum, Pattern("Win_"), DateForm::MonthDay});
    dated.Register({c_table, Pattern(kWinCoinAd), DateForm::DashedDate});
    dated.Register({kGameData, Pattern(kGameScenePack), DateForm::DashedDate});
    // The once-a-day markers: the date, "_" and the counter's name.
    dated.Register({kODDATA, Pattern("", "_" + std::string(data::DatedKeys::kAny)), DateForm::DashedDate});
    dated.Register({kAdsRevenue, Pattern(kAdRevenue), DateForm::DigitDate});
}

// ---- level-log counters ------------------------------------------------------------------

std::int32_t UserData::GetAliyunFailCount(std::int32_t level) const {
    // The key has the level but no date, so failures add up over days. ShowPropTip relies on this
    // count.
    return GetInt(kActivity, "AliyunFailCount_" + N(level));
}
void UserData::AddAliyunFailCount(std::int32_t level) { AddInt(kActivity, "AliyunFailCount_" + N(level), 1); }
std::int32_t UserData::GetAliYunEntryCount(std::int32_t level) const {
    return GetInt(kActivity, "AliYunEntryCount_" + N(level));
}
void UserData::AddAliYunEntryCount(std::int32_t level) { AddInt(kActivity, "AliYunEntryCount_" + N(level), 1); }

// ---- no-ads and video counts -------------------------------------------------------------

bool UserData::GetNoADS() const { return GetBool(kNoADS, "isNoADS"); }
void UserData::SetNoADS() { SaveBool(kNoADS, "isNoADS", true); }

std::int32_t UserData::GetRePlayADNum() const { return AdNum(AdWindow::RePlay); }
void UserData::AddRePlayADNum() { AddAd(AdWindow::RePlay); }
std::int32_t UserData::GetWinADNum() const { return AdNum(AdWindow::Win); }
void UserData::AddWinADNum() { AddAd(AdWindow::Win); }
std::int32_t UserData::GetRePlayWinADNum() const { return AdNum(AdWindow::RePlayWin); }
void UserData::AddRePlayWinADNum() { AddAd(AdWindow::RePlayWin); }
std::int32_t UserData::GetBuyLivesADNum() const { return AdNum(AdWindow::BuyLives); }
void UserData::AddBuyLivesADNum() { AddAd(AdWindow::BuyLives); }
std::int32_t UserData::GetPlayADNum() const { return AdNum(AdWindow::Play); }
void UserData::AddPlayADNum() { AddAd(AdWindow::Play); }
std::int32_t UserData::GetBuyMoveADNum() const { return AdNum(AdWindow::BuyMove); }
void UserData::AddBuyMoveADNum() { AddAd(AdWindow::BuyMove); }

// The test is strict: the star advert is closed as soon as the day's count reaches
// c_winADStarPerDay.
bool UserData::GetWinADStarOpen() const { return GetWinADStarNum() < c_winADStarPerDay; }

// ---- the ads window ------------------------------------------------------------------------

std::int32_t UserData::GetPlayVideoCountByADSWindow() const { return GetInt(kADSWindow, kPlayVideoCount + MonthDay()); }

// Counts one more video for today and starts the wait before the next one. The countdown is named
// after the new count, so the first video of the day starts PlayVideoTime_1 and the second
// PlayVideoTime_2.
void UserData::AddPlayVideoCountByADSWindow() {
    // The sum is made in 64 bits and then brought back to 32, because adding 1 to the largest
    // int32 directly would be undefined behaviour.
    const std::int32_t n = Wrap32(static_cast<std::int64_t>(GetPlayVideoCountByADSWindow()) + 1);
    SaveInt(kADSWindow, kPlayVideoCount + MonthDay(), n);
    RestartOrMakeCountdown(VideoCountdownName(n), 0, c_adsWindowCountDownTime);
}

std::string UserData::GetPlayVideoTimeByADSWindow() {
    // Looks up the countdown of the latest video and makes it if there is none yet, which is why
    // this getter is not const.
    return CountdownMadeOnFirstQuery(VideoCountdownName(GetPlayVideoCountByADSWindow()), c_adsWindowCountDownTime)
        .GetCurrentTimeMS();
}

bool UserData::GetCanPlayVideo() const {
    const std::int32_t n = GetPlayVideoCountByADSWindow();
    // Before the day's first video there is nothing to wait for, and a PlayVideoTime_ countdown
    // left from another day is not consulted.
    if (n == 0) return true;
    const CountDown* cd = Countdowns().GetCountDownTimer(VideoCountdownName(n));
    // A countdown that does not exist counts as still waiting. This method only looks;
    // GetPlayVideoTimeByADSWindow is the query that makes a missing one.
    return cd && cd->IsTimeUp();
}

bool UserData::GetADSWindowRandmoReward() const { return GetBool(kADSWindow, kRewardDrawn + MonthDay()); }

// Stores the reward text before the drawn flag, so a set flag implies that the text has already
// been handed to the record store. SetADSWindosRewards alone changes the text and leaves the flag
// as it was.
void UserData::SetADSWindowRandmoReward(const std::string& rewards) {
    SetADSWindosRewards(rewards);
    SaveBool(kADSWindow, kRewardDrawn + MonthDay(), true);
}

void UserData::SetADSWindosRewards(const std::string& rewards) {
    RecordManager::SaveRecord(kADSWindow, kRewardText + MonthDay(), rewards);
}

std::string UserData::GetADSWindosRewards() const {
    return RecordManager::GetStringRecord(kADSWindow, kRewardText + MonthDay(), "");
}

// Works on the whole table and not on one day's keys, so the video count, the drawn flag and the
// reward text go together.
void UserData::DelADSWindow() { RecordManager::CleanRecord(kADSWindow); }

// ---- social and rating ---------------------------------------------------------------------

bool UserData::GetFacebookLike() const { return GetBool(kHuodong, "FacebookLike"); }
void UserData::SetFacebookLike() { SaveBool(kHuodong, "FacebookLike", true); }
bool UserData::GetFacebookLikeOpen() const { return GetBool(kHuodong, "GetFacebookLikeOpen"); }
void UserData::SetFacebookLikeOpen() { SaveBool(kHuodong, "GetFacebookLikeOpen", true); }

// RateUsFinish outranks RateUs: once it is set, a later request to rate no longer shows.
bool UserData::GetRateUs() const { return !GetBool(kHuodong, "RateUsFinish") && GetBool(kHuodong, "RateUs"); }

// Each answer withdraws the current request, but only a click ends the matter for good. After a
// call with false, setting RateUs again makes GetRateUs return true once more.
void UserData::SetRateUs(bool haveClikReteUs) {
    SaveBool(kHuodong, "RateUs", false);
    if (haveClikReteUs) SaveBool(kHuodong, "RateUsFinish", true);
}

// ---- offers --------------------------------------------------------------------------------

bool UserData::GetSpecialOfferBuyMove() const { return GetBool(kHuodong, "SpecialOfferBuyMove"); }
void UserData::SetSpecialOfferBuyMove() { SaveBool(kHuodong, "SpecialOfferBuyMove", true); }
// Taking the offer closes it permanently, since that flag has no date. Until then it is open while
// today's showings, counted by AddSpecialOfferBuyMoveNum, are below c_offerShowsPerDay.
bool UserData::GetSpecialOfferBuyMoveOpen() const {
    return !GetSpecialOfferBuyMove() && GetInt(kHuodong, kSpecialOfferNum + MonthDay()) < c_offerShowsPerDay;
}
void UserData::AddSpecialOfferBuyMoveNum() { AddInt(kHuodong, kSpecialOfferNum + MonthDay(), 1); }

bool UserData::GetLimitedOffer() const { return GetBool(kHuodong, "LimitedOffer"); }
void UserData::SetLimitedOffer() { SaveBool(kHuodong, "LimitedOffer", true); }
// Follows the same rule as the special offer but with its own flag and daily count, so showing one
// does not use up the other.
bool UserData::GetLimitedOfferOpen() const {
    return !GetLimitedOffer() && GetInt(kHuodong, kLimitedOfferNum + MonthDay()) < c_offerShowsPerDay;
}
void UserData::AddLimitedOfferNum() { AddInt(kHuodong, kLimitedOfferNum + MonthDay(), 1); }

// ---- today's results ------------------------------------------------------------------------

void UserData::AddGameWinNum() { AddInt(kGameWinNum, "Win_" + MonthDay(), 1); }
std::int32_t UserData::GetGameWinNum() const { return GetInt(kGameWinNum, "Win_" + MonthDay()); }
// Writes 0 under today's key only; the wins in the same table have their own key and stay.
void UserData::RestarGameLoseNum() { SaveInt(kGameWinNum, LoseTodayKey(), 0); }
std::int32_t UserData::GetGameLoseNum() const { return GetInt(kGameWinNum, LoseTodayKey()); }

// ---- bought moves ----------------------------------------------------------------------------

std::int32_t UserData::GetLevel() {
    // Difficult mode is tested first, so while it is on, the ordinary level and the stage level
    // play no part.
    if (UserDataDifficult::Instance().isDifficultLevel) return UserDataDifficult::Instance().GetUserSelectLevel();
    auto& user = Instance();
    // At the maximum level the stage number takes over, moved up by 20000 to keep it apart from
    // ordinary level numbers: stage 15 gives 20015.
    if (user.GetUserLevel() == user.GetMaxLevel())
        return Wrap32(static_cast<std::int64_t>(user.GetUserStageLevel()) + 20000);
    return user.GetUserSelectLevel();
}

// The key follows GetLevel at the moment of the call, so a purchase in stage 3 at the maximum
// level is kept as 20003_isBuyMove.
bool UserData::GetIsBuyMove() const { return GetBool(c_table, N(GetLevel()) + "_isBuyMove"); }
void UserData::saveIsBuyMove() { SaveBool(c_table, N(GetLevel()) + "_isBuyMove", true); }
// Reads a single flag shared by all levels. It differs from GetIsBuyMove only by the case of one
// letter, yet the two use separate records, as do the two saveIsBuyMove overloads.
bool UserData::getIsBuyMove() const { return GetBool(c_table, "isBuyMoveingOndel"); }
void UserData::saveIsBuyMove(bool isbuyMove) { SaveBool(c_table, "isBuyMoveingOndel", isbuyMove); }

// ---- other queries ---------------------------------------------------------------------------

bool UserData::ShowPropTip() {
    const std::int32_t select = GetUserSelectLevel();
    // The tip is due from the third recorded failure on the selected level, unless that level's
    // haveShowTip_ flag is set.
    return !GetBool(kGameData, "haveShowTip_" + N(select)) && GetAliyunFailCount(select) > 2;
}

bool UserData::isNewUser() { return GetUserSelectLevel() < 2; }

// The choice is made at compile time. Every Apple target, iOS included, gets MacOS, and whatever
// is neither Apple nor Windows gets Android.
std::string UserData::GetPlatformPath() {
#if defined(__APPLE__)
    return "MacOS";
#elif defined(_WIN32)
    return "Windows";
#else
    return "Android";
#endif
}

std::int32_t UserData::GetWinADCoinNum() const { return GetInt(c_table, kWinCoinAd + DashedDate()); }
void UserData::AddWinADCoinNum(std::int32_t num) { AddInt(c_table, kWinCoinAd + DashedDate(), num); }
std::int32_t UserData::GetGameSceneAdNum() const { return GetInt(kGameData, kGameScenePack + DashedDate()); }
// Adds num to the day's count, whereas the window counters above go up by one per call.
void UserData::AddGameSceneAdNum(std::int32_t num) { AddInt(kGameData, kGameScenePack + DashedDate(), num); }

// ---- partner counters --------------------------------------------------------------------------

void UserData::AddUserLoginDaysTotal() {
    // Adds a day on every call without looking at the marker. The caller has to ask
    // isSaveRecoredCurrentDay("logindays") first, or a second call on the same day counts twice.
    AddInt(kODDATA, "logindays", 1);
    SaveRecoredCurrentDay("logindays");
}
std::int32_t UserData::getUserLoginDaysTotal() const { return GetInt(kODDATA, "logindays"); }

void UserData::SaveRecoredCurrentDay(const std::string& dataName) {
    // The date stands in front of the name, so this marker and the running total of the same name
    // can share one table.
    SaveBool(kODDATA, DashedDate() + "_" + dataName, true);
}
bool UserData::isSaveRecoredCurrentDay(const std::string& dataName) const {
    return GetBool(kODDATA, DashedDate() + "_" + dataName);
}

void UserData::Addpurchase_totaltimes() { AddInt(kODDATA, "purchase_totaltimes", 1); }
std::int32_t UserData::getpurchase_totaltimes() const { return GetInt(kODDATA, "purchase_totaltimes"); }
// The key is used as given, in the same table as the fixed counters: passing "logindays" would
// raise the login total.
void UserData::AddODUserData(const std::string& key) { AddInt(kODDATA, key, 1); }
std::int32_t UserData::GetODUserData(const std::string& key) const { return GetInt(kODDATA, key); }

// ---- time and revenue ----------------------------------------------------------------------------

std::int64_t UserData::getTimestamp(bool isSeconed) {
    const std::int64_t ticks = kEpochTicks + engine::Clock::NowMillis() * 10000;
    // The epoch offset cancels out, which leaves Unix time. Division drops the remainder: 1500 ms
    // is 15000000 ticks and gives 1 in seconds or 1500 in milliseconds.
    return (ticks - kEpochTicks) / (isSeconed ? 10000000 : 10000);
}

double UserData::GetAdRevenueOneDay() const {
    const std::string key = kAdRevenue + DigitDate();
    // The default "0" makes a day without revenue parse as zero, so the error below is logged only
    // for text that really is malformed.
    const std::string text = RecordManager::GetStringRecord(kAdsRevenue, key, "0");
    if (const auto d = StringUtils::ParseDouble(text)) return *d;
    engine::Log::Error("AdsRevenue ->" + key + "<- is not a number: \"" + text + "\"");
    return 0;
}

void UserData::SetAdRevenueOneDay(double d) {
    // Replaces the day's figure instead of adding to it, so a caller who wants a running sum must
    // read the old value first. It is saved as text because GetAdRevenueOneDay parses text.
    RecordManager::SaveRecord(kAdsRevenue, kAdRevenue + DigitDate(), StringUtils::ShortestDouble(d));
}
