#pragma once
// Progress in the ladder of hard levels: a separate sequence of 20 levels with
// its own record table "UserDataDifficult". Every write is saved at once.
#include <cstdint>
#include <string>

#include "framework/Singleton.h"

class UserDataDifficult : public Singleton<UserDataDifficult> {
public:
    static constexpr const char* c_table = "UserDataDifficult";
    static constexpr std::int32_t c_maxLevel = 20;

    // The level being played comes from the hard-level ladder (memory only).
    bool isDifficultLevel = false;

    std::int32_t GetUserLevel() const;
    // At most 20.
    void SetUserLevel(std::int32_t level);
    // One more hard level passed, then the cloud copy's upload.
    void AddUserLevel();
    // UserLevel + 1, and 20 once all are passed (the last stays playable).
    std::int32_t GetUserSelectLevel() const;
    std::int32_t GetMaxLevel() const { return c_maxLevel; }

    // The UserLevel a won hard level leads to, stored before the win window
    // commits it, so a win is not lost when the app closes in between.
    std::int32_t GetCacheUserLevel() const;
    void AddCacheUserLevel(std::int32_t level);

    std::int32_t GetRewardCount() const;
    // Counts one more ladder reward taken.
    void SetRewardCount();

    bool GetHardLvGetGold() const;
    void SetHardLvGetGold(bool status);

    // Each answers the tip flag as it was, then sets it.
    bool GetFirstDifficult1Tip();
    bool GetFirstDifficult2Tip();
    bool GetFirstDifficult() const;

    std::int32_t GetDifficultPlayedStatu(std::int32_t type) const;
    void SetDifficultPlayedStatu(std::int32_t type, std::int32_t status);

private:
    bool TakeTip(const std::string& key);
};
