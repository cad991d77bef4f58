#pragma once
// The player's purchase history, as the purchase crediting records it, and the
// day's gift-bag offer chosen from it. Nothing is held here: every read goes to
// the record table "UserPurchaseData" and every change is saved at once.
#include <cstdint>
#include <vector>

#include "framework/Singleton.h"

class UserPurchaseData : public Singleton<UserPurchaseData> {
public:
    static constexpr const char* c_table = "UserPurchaseData";
    static constexpr const char* c_isFirstPurchase = "IsFirstPurchase";
    static constexpr std::int32_t c_giftBagCount = 6;
    // A pack "above 10" and a total "above 10" (strictly); fewer than 1000
    // coins; fewer than 15 boosters of ids 1 to 6 together.
    static constexpr float c_priceThreshold = 10.0f;
    static constexpr std::int32_t c_goldThreshold = 1000;
    static constexpr std::int32_t c_propThreshold = 15;

    // Registers the per-day keys with the day sweep.
    void Init() override;

    std::int32_t GetTodayWinNum() const;
    void AddTodayWinNum();
    std::int32_t GetTodayTipNum() const;
    void AddTodayTipNum();
    bool GetTodayBuyGiftBag() const;
    void SetTodayBuyGiftBag(bool isBuy);

    bool GetPurchase10Above() const;
    void SetPurchase10Above();
    float GetPurchaseNum() const;
    void AddPurchaseNum(float num);

    bool GetBuyGiftBagByID(std::int32_t id) const;
    // Marks today as a gift-bag day, then the bag as bought.
    void SetBuyGiftBagByID(std::int32_t id);
    std::int32_t GetNowGiftBagID() const;
    void SetNowGiftBagID(std::int32_t id);
    std::int32_t GetTodayGiftBagID() const;
    // Stores id as the last chosen bag and as today's.
    void SetTodayGiftBagID(std::int32_t id);

    // The bags the history, the coins and the boosters allow, in order of
    // preference, without those already bought.
    std::vector<std::int32_t> GetGiftBagCandidates() const;
    // Today's offer, chosen at the first query of the day: 1 to 6; -1 when no
    // bag was left today (the query that found none answers 0).
    std::int32_t GetGiftBagID();
    bool GetTodyGiftBagOpen();
    bool GetIsFirstPurchase() const;
};
