// The lobby's calendar events and the gift offers: the weekday schedule, the
// week key, the mini garden and paint carnival with their six stages, the
// kitchen, Christmas, and the open flags and countdowns of the gift offers.
#include <algorithm>
#include <cmath>

#include "data/UserData.h"
#include "PlayerStateDetail.h"
#include "engine/Random.h"
#include "framework/StringUtils.h"

using namespace data::detail;

namespace {

constexpr const char* kDailyTaskData = "DailyTaskData";
constexpr const char* kGameData = "GameData";
constexpr const char* kKitchen = "Kitchen";
constexpr const char* kChristmas = "Christmas";

constexpr const char* kMiniGardenWinNum = "MiniGardenWinNum_";
constexpr const char* kMiniGardenReward = "MiniGardenRewardIsOpen_";
constexpr const char* kMiniGardenPaid = "MiniGardenRewardPaid_";
constexpr const char* kMiniGardenGuide = "GuideFOrMiniGardenIsOpen";
constexpr const char* kMiniGardenIsOpen = "MiniGardenIsOpen_";
constexpr const char* kPaintWinNum = "PaintColorWinNum_";
constexpr const char* kPaintReward = "PaintColorRewardIsOpen_";
constexpr const char* kPaintPaid = "PaintColorRewardPaid_";
constexpr const char* kPaintGuide = "GuideFOrPaintColorIsOpen";
constexpr const char* kKitchenFood = "KitchenFood_";
constexpr const char* kKitchenFly = "KitchenFood_Fly";
constexpr const char* kKitchenGuide = "GuideKitchenIsOpen";
constexpr const char* kChristmasNum = "ChristmasNum_";
constexpr const char* kWeekEndFirstWin = "WeekEndFirstWin_";
constexpr const char* kWeekEndGiftBought = "WeekEndGiftHasOpenON_";
constexpr const char* kLiveGiftBought = "LiveGiftHasOpenON_";
constexpr const char* kSpecialGiftShown = "SpecialGiftHasOpen";

// ---- the weekday schedule (0 Sunday .. 6 Saturday) ----
// Which event runs, and the seconds from the day's start to the end of each
// event's run (Sunday, Tuesday and Friday end them).
enum class WeekdayEvent { MiniGarden, PaintColor, Kitchen };
struct Weekday {
    WeekdayEvent event;
    std::int32_t gardenLeft, paintLeft, kitchenLeft;
};
constexpr Weekday kWeekdays[7] = {
    {WeekdayEvent::MiniGarden, 86400, 172800, 259200},   // Sunday
    {WeekdayEvent::PaintColor, 172800, 172800, 259200},  // Monday
    {WeekdayEvent::PaintColor, 172800, 86400, 259200},   // Tuesday
    {WeekdayEvent::Kitchen, 172800, 172800, 259200},     // Wednesday
    {WeekdayEvent::Kitchen, 172800, 172800, 172800},     // Thursday
    {WeekdayEvent::Kitchen, 172800, 172800, 86400},      // Friday
    {WeekdayEvent::MiniGarden, 172800, 172800, 259200},  // Saturday
};
const Weekday& Today() { return kWeekdays[engine::Clock::Local().weekday]; }

// ---- the six stages of the garden and the paint carnival ----
struct Stage {
    std::int32_t size, end;   // wins in the stage; the weekly total at which it ends
    const char* counterTail;  // garden counter text after n, inside the stage
    const char* endText[2];   // garden counter text at the end total, page 0 and 1
    const char* pic;          // flower picture inside the stage
    const char* endPic[2];    // at the end total, page 0 and 1
    std::int32_t paintBag;    // paint carnival's gift picture over the stage's totals
};
constexpr Stage kStages[6] = {
    {3, 3, "</color> <color=#FDF3E5>/ 3</color>",
     {"<color=#FDF3E5>3/3</color>", "<color=#FFBBFF>0</color><color=#FDF3E5>/5</color>"},
     "pic_1", {"pic_1a", "pic_2"}, 6},
    {5, 8, "</color><color=#FDF3E5>/5</color>",
     {"<color=#FDF3E5>5/5</color>", "<color=#FFBBFF>0</color><color=#FDF3E5>/8</color>"},
     "pic_2", {"pic_2a", "pic_3"}, 7},
    {8, 16, "</color><color=#FDF3E5>/8</color>",
     {"<color=#FDF3E5>8/8</color>", "<color=#FFBBFF>0</color><color=#FDF3E5>/10</color>"},
     "pic_3", {"pic_3a", "pic_4"}, 8},
    {10, 26, "</color><color=#FDF3E5>/10</color>",
     {"<color=#FDF3E5>10/10</color>", "<color=red>0</color><color=#FDF3E5>/12</color>"},
     "pic_4", {"pic_4a", "pic_5"}, 6},
    {12, 38, "</color> <color=#FDF3E5>/ 12</color>",
     {"<color=#CD5C5C>12/12</color>", "<color=#CD5C5C>0</color><color=#FDF3E5>/15</color>"},
     "pic_5", {"pic_5a", "pic_6"}, 7},
    // The last stage stays finished for every total above 52.
    {15, 53, "</color> <color=white>/ 15</color>",
     {"<color=#CD5C5C>15/15</color>", "<color=#CD5C5C>15/15</color>"},
     "pic_6", {"pic_6a", "pic_6a"}, 8},
};
constexpr int kLastStage = 5;
constexpr const char* kCounterHead = "<color=#CD5C5C>";
constexpr const char* kFlowerPicFolder = "UI/MiniGardenGiftWindow/";

// The stage a weekly total (0 or more) falls in: the first whose end it has
// not passed; totals above 52 are in the last, finished.
int StageOf(std::int32_t wins) {
    for (int s = 0; s < kLastStage; ++s)
        if (wins <= kStages[s].end) return s;
    return kLastStage;
}
std::int32_t StageStart(int s) { return s == 0 ? 0 : kStages[s - 1].end; }
// The total sits at a stage's end (above 52: the last is done for good).
bool AtStageEnd(std::int32_t wins) { return wins >= kStages[kLastStage].end || wins == kStages[StageOf(wins)].end; }
bool IsStageEnd(std::int32_t total) {
    for (const auto& s : kStages)
        if (total == s.end) return true;
    return false;
}

// ---- the kitchen ----
// A draw r from 1 to 100 picks a group of ingredients: the first row whose
// start r reaches.
struct KitchenDraw {
    std::int32_t fromR;
    KitchenFoodGroup group;
};
constexpr KitchenDraw kKitchenDraws[] = {
    {86, {13, 15}}, {68, {10, 12}}, {47, {7, 9}}, {35, {5, 6}}, {19, {3, 4}}, {1, {1, 2}},
};
// The ingredients of each dish, in dish order.
struct Dish {
    int count;
    std::int32_t ingredients[3];
};
constexpr Dish kDishes[] = {
    {2, {1, 2}}, {2, {3, 4}}, {2, {5, 6}}, {3, {7, 8, 9}}, {3, {10, 11, 12}}, {3, {13, 14, 15}},
};

std::string Week() { return N(UserData::GetCurrentWeek()); }
std::string KitchenKey(std::int32_t index) { return kKitchenFood + Week() + "_" + N(index); }

}  // namespace

void UserData::RegisterEventKeys() {
    auto& dated = data::DatedKeys::Instance();
    using data::DateForm;
    const std::string any(data::DatedKeys::kAny);
    dated.Register({c_table, Pattern(kMiniGardenWinNum), DateForm::YearWeek});
    dated.Register({c_table, Pattern(kMiniGardenReward), DateForm::YearWeek});
    dated.Register({c_table, Pattern(kMiniGardenPaid), DateForm::YearWeek});
    dated.Register({kDailyTaskData, Pattern(kMiniGardenIsOpen), DateForm::MonthDay});
    dated.Register({kGameData, Pattern(kPaintWinNum), DateForm::YearWeek});
    dated.Register({kGameData, Pattern(kPaintReward), DateForm::YearWeek});
    dated.Register({kGameData, Pattern(kPaintPaid), DateForm::YearWeek});
    dated.Register({kKitchen, Pattern(kKitchenFood, "_" + any), DateForm::YearWeek});
    dated.Register({kChristmas, Pattern(kChristmasNum), DateForm::MonthDay});
    dated.Register({kDailyTaskData, Pattern(kWeekEndFirstWin), DateForm::YearWeek});
    dated.Register({kDailyTaskData, Pattern(kWeekEndGiftBought), DateForm::YearWeek});
    dated.Register({kDailyTaskData, Pattern(kLiveGiftBought), DateForm::YearWeek});
    dated.Register({kDailyTaskData, Pattern(kSpecialGiftShown), DateForm::YearMonthDay});
}

// ---- week and days -------------------------------------------------------------------------

bool UserData::IsWeekEnd() { return Today().event == WeekdayEvent::MiniGarden; }
bool UserData::IsWeek123() { return Today().event == WeekdayEvent::PaintColor; }
bool UserData::IsWeek345() { return Today().event == WeekdayEvent::Kitchen; }

std::int32_t UserData::GetCurrentWeek() {
    // The same text the dated-key sweep keeps as this week's.
    return StringUtils::ParseInt(data::DatedKeys::Today(data::DateForm::YearWeek)).value_or(0);
}

std::int32_t UserData::GetWeekIndexByYear(const engine::LocalDateTime& dt) {
    const std::int64_t jan1 = engine::Clock::DaysFromCivil(dt.year, 1, 1);
    const std::int64_t j = ((jan1 % 7) + 11) % 7;  // 1 January 1970 was a Thursday
    const double dayPart = (dt.hour * 3600.0 + dt.minute * 60.0 + dt.second + dt.millisecond / 1000.0) / 86400.0;
    const auto n = static_cast<std::int64_t>(
        std::nearbyint(static_cast<double>(engine::Clock::DaysFromCivil(dt.year, dt.month, dt.day) - jan1) + dayPart));
    const std::int64_t w = dt.weekday == 0 ? 7 : dt.weekday;
    const std::int64_t a = j == 0 ? 0 : j - 7;
    return static_cast<std::int32_t>((n + a - w + 14) / 7);
}

// ---- mini garden ------------------------------------------------------------------------------

std::int32_t UserData::GetMiniGardenWinNum() const { return Get(kMiniGardenWinNum + Week(), 0); }

void UserData::AddMiniGardenWinNum(std::int32_t num) {
    if (GetUserSelectLevel() < c_miniGardenLevel || !IsWeekEnd()) return;
    const std::string week = Week();
    const std::int32_t before = Get(kMiniGardenWinNum + week, 0);
    const std::int32_t total = Wrap32(static_cast<std::int64_t>(before) + num);
    Save(kMiniGardenWinNum + week, total);
    // The garden looks at the total before the win: one short of a stage's end.
    for (const auto& s : kStages)
        if (before == s.end - 1) Save(kMiniGardenReward + week, total);
}

bool UserData::GetMiniGardenNewOpenForLevelAct() {
    return GetUserSelectLevel() >= c_miniGardenLevel && IsWeekEnd() && GetMiniGardenWinNum() < kStages[kLastStage].end;
}

bool UserData::GetFlowerOpen() {
    return GetUserSelectLevel() >= c_miniGardenLevel && IsWeekEnd() && !GetMiniGardenGiftsOwed().empty();
}

bool UserData::GetMiniGardenNewOpen() {
    return !GetBool(kDailyTaskData, kMiniGardenGuide) && GetUserSelectLevel() >= c_miniGardenLevel && IsWeekEnd() &&
           !GetBool(kDailyTaskData, kMiniGardenIsOpen + MonthDay());
}

std::string UserData::GetMiniGardenTime() const { return TimeLeftText(Today().gardenLeft - SecondsSinceMidnight()); }

std::int32_t UserData::getCurrentNum(std::int32_t num) {
    if (num >= kStages[kLastStage].end) return kStages[kLastStage].size;
    if (num < 0) return num;
    if (AtStageEnd(num)) return 0;
    return num - StageStart(StageOf(num));
}

std::optional<std::string> UserData::CreateFlower(std::int32_t winNum, std::int32_t page) {
    if (winNum < 0) return std::nullopt;
    const Stage& s = kStages[StageOf(winNum)];
    if (AtStageEnd(winNum)) return s.endText[page == 1 ? 1 : 0];
    return kCounterHead + N(getCurrentNum(winNum)) + s.counterTail;
}

std::optional<std::string> UserData::CreatFlowrPic(std::int32_t page) const {
    return CreatFlowrPic(GetMiniGardenWinNum(), page);
}

std::optional<std::string> UserData::CreatFlowrPic(std::int32_t wins, std::int32_t page) {
    if (wins <= 0) return std::nullopt;
    const Stage& s = kStages[StageOf(wins)];
    return std::string(kFlowerPicFolder) + (AtStageEnd(wins) ? s.endPic[page == 1 ? 1 : 0] : s.pic);
}

GiftBagImage UserData::SelectBagImg() const { return SelectBagImg(GetMiniGardenWinNum()); }

GiftBagImage UserData::SelectBagImg(std::int32_t wins) {
    if (wins <= 0) return {};
    if (!AtStageEnd(wins)) return {GiftBagImage::Action::Hide, -1};
    return {GiftBagImage::Action::Show, StageOf(wins)};
}

std::optional<std::string> UserData::ShowTextColor() const { return ShowTextColor(GetMiniGardenWinNum()); }

std::optional<std::string> UserData::ShowTextColor(std::int32_t wins) {
    if (wins < 0) return std::nullopt;
    if (wins >= kStages[kLastStage].end) return "<color=green>15/15</color>";
    // A finished stage shows as the start of the next one.
    const int stage = AtStageEnd(wins) ? StageOf(wins) + 1 : StageOf(wins);
    return "<color=#FF9B20>" + N(getCurrentNum(wins)) + "</color> <color=white>/ " + N(kStages[stage].size) +
           "</color>";
}

// ---- paint carnival ------------------------------------------------------------------------------

std::int32_t UserData::GetPaintColorWinNum() const { return GetInt(kGameData, kPaintWinNum + Week()); }

void UserData::AddPaintColorWinNum(std::int32_t num) {
    if (GetUserSelectLevel() < c_paintColorLevel || !IsWeek123()) return;
    const std::string week = Week();
    const std::int32_t total = Wrap32(static_cast<std::int64_t>(GetInt(kGameData, kPaintWinNum + week)) + num);
    SaveInt(kGameData, kPaintWinNum + week, total);
    // The carnival looks at the total after the win.
    if (IsStageEnd(total)) SaveInt(kGameData, kPaintReward + week, total);
}

bool UserData::GetPaintCarnivalForLevelAct() {
    return GetUserSelectLevel() >= c_paintColorLevel && IsWeek123() && GetPaintColorWinNum() < kStages[kLastStage].end;
}

bool UserData::GetPaintColorIsOpen() {
    if (!IsWeek123() || GetUserSelectLevel() < c_paintColorLevel) return false;
    if (!GetBool(kGameData, kPaintGuide)) return true;
    return !GetPaintColorGiftsOwed().empty();
}

namespace {
// The stage ends above the highest one paid, up to the armed total: a later
// stage end re-arms over an earlier one that was never paid, and both are
// owed.
// The carnival arms only at a stage end, so another armed total there is no
// gift at all; the garden arms from the total before a win and may hold any.
std::vector<std::int32_t> StageEndsOwed(const char* table, const std::string& armedKey, const std::string& paidKey,
                                        bool armedAtEndsOnly) {
    std::int32_t armed = GetInt(table, armedKey);
    const std::int32_t paid = GetInt(table, paidKey);
    if (armedAtEndsOnly && !IsStageEnd(armed)) armed = 0;
    std::vector<std::int32_t> owed;
    for (const auto& s : kStages)
        if (s.end > paid && s.end <= armed) owed.push_back(s.end);
    return owed;
}
void SaveStageEndsPaid(const char* table, const std::string& armedKey, const std::string& paidKey, std::int32_t upTo) {
    SaveInt(table, paidKey, std::max(upTo, GetInt(table, paidKey)));
    SaveInt(table, armedKey, 0);
}
}  // namespace

std::vector<std::int32_t> UserData::GetPaintColorGiftsOwed() const {
    return StageEndsOwed(kGameData, kPaintReward + Week(), kPaintPaid + Week(), true);
}

void UserData::SavePaintColorGiftsPaid(std::int32_t upTo) {
    SaveStageEndsPaid(kGameData, kPaintReward + Week(), kPaintPaid + Week(), upTo);
}

std::vector<std::int32_t> UserData::GetMiniGardenGiftsOwed() const {
    return StageEndsOwed(c_table, kMiniGardenReward + Week(), kMiniGardenPaid + Week(), false);
}

void UserData::SaveMiniGardenGiftsPaid(std::int32_t upTo) {
    SaveStageEndsPaid(c_table, kMiniGardenReward + Week(), kMiniGardenPaid + Week(), upTo);
}

bool UserData::ShowPaintColorGuidnForFirstTime() {
    return !GetBool(kGameData, kPaintGuide) && IsWeek123() && GetUserSelectLevel() >= c_paintColorLevel - 1;
}

std::string UserData::GetPaintTime() const { return TimeLeftText(Today().paintLeft - SecondsSinceMidnight()); }

std::optional<std::int32_t> UserData::SelectBagImgForPaint() const {
    return SelectBagImgForPaint(GetPaintColorWinNum());
}

std::optional<std::int32_t> UserData::SelectBagImgForPaint(std::int32_t wins) {
    if (wins <= 0) return std::nullopt;
    return kStages[StageOf(wins)].paintBag;
}

// ---- kitchen ------------------------------------------------------------------------------------------

bool UserData::GetKitchenForLevelAct() { return GetUserSelectLevel() >= c_kitchenLevel && IsWeek345(); }

bool UserData::GetKitchenIsOpen() {
    return IsWeek345() && GetUserSelectLevel() >= c_kitchenLevel && !GetBool(kKitchen, kKitchenGuide);
}

bool UserData::ShowKitchenGuidnForFirstTime() {
    return !GetBool(kKitchen, kKitchenGuide) && IsWeek345() && GetUserSelectLevel() >= c_kitchenLevel;
}

std::string UserData::GetKitchenTime() const { return TimeLeftText(Today().kitchenLeft - SecondsSinceMidnight()); }

KitchenFoodGroup UserData::GetKitchenFoodGroup(std::int32_t r) {
    for (const auto& row : kKitchenDraws)
        if (r >= row.fromR) return row.group;
    return std::end(kKitchenDraws)[-1].group;
}

std::int32_t UserData::GetMyKitchenFoodIndex() {
    const KitchenFoodGroup g = GetKitchenFoodGroup(engine::Random::Range(1, 101));
    return engine::Random::Range(g.first, g.last + 1);
}

void UserData::AddMyKitchenFoodInWin(std::int32_t num, std::int32_t index) {
    if (!GetKitchenForLevelAct()) return;
    if (index == 0) {
        index = GetMyKitchenFoodIndex();
        SaveInt(kKitchen, kKitchenFly, index);
    }
    AddInt(kKitchen, KitchenKey(index), num);
}

bool UserData::MyKitchenIsCanComposed() const {
    for (const auto& dish : kDishes) {
        bool all = true;
        for (int i = 0; i < dish.count && all; ++i) all = GetInt(kKitchen, KitchenKey(dish.ingredients[i])) > 0;
        if (all) return true;
    }
    return false;
}

// ---- Christmas ----------------------------------------------------------------------------------------

bool UserData::GetChristmasShow() { return engine::Clock::Local().year == 2019; }
bool UserData::GetChristmasGiftShow() { return engine::Clock::Local().year == 2019; }
bool UserData::GetNewYearGiftShow() {
    const auto d = engine::Clock::Local();
    return d.year != 2019 && d.month == 1 && d.day >= 1 && d.day <= 7;
}
std::int32_t UserData::GetChristmasNum() const { return GetInt(kChristmas, kChristmasNum + MonthDay()); }
void UserData::AddChristmasNum() { AddInt(kChristmas, kChristmasNum + MonthDay(), 1); }

// ---- gift offers ----------------------------------------------------------------------------------------

bool UserData::GetSpecialGiftOpen2() {
    return GetUserSelectLevel() >= c_specialGift2Level && !GetBool(kDailyTaskData, "SpecialGiftHasOpen2");
}

bool UserData::GetNoviceGiftOpen() {
    return GetUserSelectLevel() >= c_noviceGiftLevel && !GetBool(kDailyTaskData, "NoviceGiftHasOpenON");
}

bool UserData::GetWeekEndFirstWin() const { return GetBool(kDailyTaskData, kWeekEndFirstWin + Week()); }

void UserData::SaveWeekEndFirstWin() {
    if (IsWeekEnd()) SaveBool(kDailyTaskData, kWeekEndFirstWin + Week(), true);
}

bool UserData::GetWeekendGiftOpen() {
    return IsWeekEnd() && GetUserSelectLevel() >= c_miniGardenLevel &&
           !GetBool(kDailyTaskData, kWeekEndGiftBought + Week()) && GetWeekEndFirstWin();
}

bool UserData::GetLiveGiftOpen() {
    return GetUserSelectLevel() >= c_miniGardenLevel && GetUserLife() <= 0 &&
           !GetBool(kDailyTaskData, kLiveGiftBought + Week());
}

std::string UserData::GetGiftTime(const std::string& giftName) {
    return CountdownMadeOnFirstQuery(giftName, c_giftTime).GetCurrentTimeHMS();
}

CountDown* UserData::GetSpecialCountDown() {
    return &CountdownMadeOnFirstQuery(c_giftSpecialCountDown, c_giftSpecialTime);
}

std::string UserData::GetCountDownTimeForSpeciaGift() const {
    // A fresh frame countdown read in the frame it was made.
    CountDownMgr countdown(static_cast<float>(c_giftSpecialTime), false, true);
    return StringUtils::FormatFloat(countdown.CurrentTime());
}
