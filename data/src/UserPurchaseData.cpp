/*
 * Keeps the player's purchase records and picks the gift bag to offer each day. GetTodyGiftBagOpen
 * decides whether to show the offer and has GetGiftBagID supply the bag, which is drawn once and
 * then stored under the day's key. The draw is made from GetGiftBagCandidates, which sorts the
 * player into one kind of buyer by past payments, coins and boosters and leaves out bags already
 * bought. Daily values carry the date in their key, while totals, bought marks and the last bag
 * offered carry over from day to day.
 */
#include "data/UserPurchaseData.h"

#include <algorithm>

#include "data/UserData.h"
#include "PlayerStateDetail.h"
#include "engine/Random.h"

using namespace data::detail;

namespace {

constexpr const char* kTable = UserPurchaseData::c_table;
constexpr const char* kTodayWinNum = "TodayWinNum_";
constexpr const char* kTodayTipNum = "TodayTipNum_";
constexpr const char* kTodayBuyGiftBag = "TodayBuyGiftBag_";
constexpr const char* kTodayGiftBagID = "TodayGiftBagID_";
constexpr const char* kNowGiftBagID = "NowGiftBagID";
constexpr const char* kPurchaseNum = "PurchaseNum";
constexpr const char* kPurchase10Above = "Purchase10Above";

std::string BoughtKey(std::int32_t id) { return "BuyGiftBagByID_" + N(id); }

// Who the player is as a buyer, tested in this order; each kind is offered its
// own bags, best first.
enum class Buyer { BoughtPackAbove10, PaidAbove10, Paid, FewCoins, FewBoosters, WellStocked };
// count says how many entries of ids are in use; the rest are 0, which is no bag and must not be
// offered.
struct GiftBagTier {
    Buyer buyer;
    int count;
    std::int32_t ids[4];
};
// Rows are found by their buyer value, so their order here decides nothing; the order of the tests
// in GetGiftBagCandidates does. Give each kind one row, since the bags of all matching rows are
// collected.
constexpr GiftBagTier kGiftBagTiers[] = {
    {Buyer::BoughtPackAbove10, 2, {6, 5}},  // a credited pack cost more than 10
    {Buyer::PaidAbove10, 2, {4, 5}},        // more than 10 paid in all
    {Buyer::Paid, 2, {3, 4}},               // something paid
    {Buyer::FewCoins, 2, {1, 2}},           // never paid, fewer than 1000 coins
    {Buyer::FewBoosters, 2, {1, 2}},        // never paid, fewer than 15 boosters
    {Buyer::WellStocked, 4, {1, 2, 3, 4}},  // never paid, coins and boosters enough
};

// The stock of boosters 1 to 6 together.
std::int64_t BoosterStock() {
    // Summed in 64 bits, as six large 32-bit stocks could overflow.
    std::int64_t sum = 0;
    for (std::int32_t id = 1; id <= 6; ++id) sum += UserData::Instance().GetUserPropByID(id);
    return sum;
}

}  // namespace

// A month and day without a year come round again, so these keys are registered by their date
// form. A new daily prefix belongs in this list too.
void UserPurchaseData::Init() {
    auto& dated = data::DatedKeys::Instance();
    for (const char* prefix : {kTodayWinNum, kTodayTipNum, kTodayBuyGiftBag, kTodayGiftBagID})
        dated.Register({kTable, Pattern(prefix), data::DateForm::MonthDay});
}

std::int32_t UserPurchaseData::GetTodayWinNum() const { return GetInt(kTable, kTodayWinNum + MonthDay()); }
void UserPurchaseData::AddTodayWinNum() { AddInt(kTable, kTodayWinNum + MonthDay(), 1); }
std::int32_t UserPurchaseData::GetTodayTipNum() const { return GetInt(kTable, kTodayTipNum + MonthDay()); }
void UserPurchaseData::AddTodayTipNum() { AddInt(kTable, kTodayTipNum + MonthDay(), 1); }
bool UserPurchaseData::GetTodayBuyGiftBag() const { return GetBool(kTable, kTodayBuyGiftBag + MonthDay()); }
void UserPurchaseData::SetTodayBuyGiftBag(bool isBuy) { SaveBool(kTable, kTodayBuyGiftBag + MonthDay(), isBuy); }

bool UserPurchaseData::GetPurchase10Above() const { return GetBool(kTable, kPurchase10Above); }
void UserPurchaseData::SetPurchase10Above() { SaveBool(kTable, kPurchase10Above, true); }
float UserPurchaseData::GetPurchaseNum() const { return RecordManager::GetFloatRecord(kTable, kPurchaseNum, 0.0f); }
// Adds to the total alone and leaves the mark of SetPurchase10Above as it is. Three payments of 4
// make 12, which counts as PaidAbove10, not BoughtPackAbove10.
void UserPurchaseData::AddPurchaseNum(float num) {
    RecordManager::SaveRecord(kTable, kPurchaseNum, GetPurchaseNum() + num);
}

bool UserPurchaseData::GetBuyGiftBagByID(std::int32_t id) const { return GetBool(kTable, BoughtKey(id)); }
// Two effects: today's offer closes, and this bag is left out of later draws.
void UserPurchaseData::SetBuyGiftBagByID(std::int32_t id) {
    SetTodayBuyGiftBag(true);
    SaveBool(kTable, BoughtKey(id), true);
}

std::int32_t UserPurchaseData::GetNowGiftBagID() const { return GetInt(kTable, kNowGiftBagID); }
void UserPurchaseData::SetNowGiftBagID(std::int32_t id) { SaveInt(kTable, kNowGiftBagID, id); }
std::int32_t UserPurchaseData::GetTodayGiftBagID() const { return GetInt(kTable, kTodayGiftBagID + MonthDay()); }
// The undated copy outlives the day, so the next draw can avoid repeating this bag.
void UserPurchaseData::SetTodayGiftBagID(std::int32_t id) {
    SetNowGiftBagID(id);
    SaveInt(kTable, kTodayGiftBagID + MonthDay(), id);
}

std::vector<std::int32_t> UserPurchaseData::GetGiftBagCandidates() const {
    const float paid = GetPurchaseNum();
    Buyer buyer = Buyer::WellStocked;
    // The first match wins, so the mark of a big pack outranks the total, and stocks matter just
    // for players who have paid nothing. With 0 paid, 1500 coins and 12 boosters the player is
    // FewBoosters and is offered bags 1 and 2.
    if (GetPurchase10Above()) buyer = Buyer::BoughtPackAbove10;
    else if (paid > c_priceThreshold) buyer = Buyer::PaidAbove10;
    else if (paid > 0) buyer = Buyer::Paid;
    else if (UserData::Instance().GetUserGold() < c_goldThreshold) buyer = Buyer::FewCoins;
    else if (BoosterStock() < c_propThreshold) buyer = Buyer::FewBoosters;
    std::vector<std::int32_t> ids;
    for (const auto& tier : kGiftBagTiers) {
        if (tier.buyer != buyer) continue;
        for (int i = 0; i < tier.count; ++i)
            if (!GetBuyGiftBagByID(tier.ids[i])) ids.push_back(tier.ids[i]);
    }
    // Empty once the player has bought every bag of the kind.
    return ids;
}

std::int32_t UserPurchaseData::GetGiftBagID() {
    // 0 means that nothing has been drawn today. Any other value, -1 included, is final for the
    // day, even if the player's coins or payments change meanwhile.
    if (const std::int32_t today = GetTodayGiftBagID(); today != 0) return today;
    std::vector<std::int32_t> ids = GetGiftBagCandidates();
    if (ids.empty()) {
        // Stores -1 so that the day is settled without a bag. This call returns 0 and later ones
        // today return -1, so callers must treat both as no bag.
        SetTodayGiftBagID(-1);
        return 0;
    }
    // A single candidate is kept even if it was the last one offered, or the list would become
    // empty. From 1 and 2 with 1 offered last, 2 remains.
    if (ids.size() > 1) {
        // Another bag than yesterday's whenever there is a choice.
        const auto last = std::find(ids.begin(), ids.end(), GetNowGiftBagID());
        if (last != ids.end()) ids.erase(last);
    }
    const std::int32_t id = ids[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(ids.size())))];
    SetTodayGiftBagID(id);
    return id;
}

bool UserPurchaseData::GetTodyGiftBagOpen() {
    // Leaves before GetGiftBagID, so no bag is drawn or stored for a player up to level 10.
    if (engine::Clock::Local().year == 2019 || UserData::Instance().GetUserLevel() <= 10) return false;
    const std::int32_t id = GetGiftBagID();
    // A purchase today closes the offer although the day's bag stays stored.
    return id != 0 && id != -1 && !GetTodayBuyGiftBag();
}

bool UserPurchaseData::GetIsFirstPurchase() const { return GetBool(kTable, c_isFirstPurchase); }
