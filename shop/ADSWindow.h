#pragma once
// The lobby's free rewards: up to three rewarded videos a day, each paying
// the reward of its rank (the third pays two), 120 s apart. The day's
// rewards are drawn once a day from ConfigADSWindow by how rich the player
// is and kept as one text for the reward grant:
//   "<id>|<count>#<id>|<count>#<id>|<count>#<id>|<count>#<table>"
// ranks 1, 2 and both rewards of rank 3, then the table drawn from. Ids are
// boosters 1 to 6 and 9, 7 a life, 8 coins. Named like a window, it is a
// plain singleton.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/Singleton.h"
#include "shop/AnalyticsEnums.h"

// One row of the table: offered at rank `pos` (1 to 3); the second reward
// only at rank 3.
struct ADSWindowReward {
    std::int32_t pos = 0, id1 = 0, num1 = 0, id2 = 0, num2 = 0;
};

class ADSWindow : public Singleton<ADSWindow> {
public:
    static constexpr std::int32_t kTables = 3, kRanks = 3;
    static constexpr std::int32_t kRichCoins = 1000;
    static constexpr std::int32_t kBoosterStock = 10;

    // Written into the exposure line of the draw.
    EMAdLocaltion adLocaltion = EMAdLocaltion::adswindows1_1;

    // Today's set, drawn and stored on the first call of the local day. None
    // when the table is broken: nothing is stored and the next call draws
    // again.
    std::optional<std::string> GetReward();

    // The table a player draws from: 1 below 1000 coins, 2 when boosters 4
    // to 6 run short, 3 when boosters 1 to 3 do, else 2 or 3 by `r` (0..999).
    static std::int32_t TableFor(std::int32_t gold, std::int32_t boosters456, std::int32_t boosters123, std::int32_t r);
    // The place of the next free-reward video after `videosToday` videos.
    static EMAdLocaltion PlaceOfVideo(std::int32_t videosToday);
    // What is wrong with the shipped table, one line each ("A3 num1: ..."):
    // numbers that do not parse, ids the grants do not know, counts that are
    // not whole numbers above 0, a table without a row for a rank.
    static std::vector<std::string> CheckTable();

private:
    static const ADSWindowReward& GetRandmoReward(const std::vector<ADSWindowReward>& list);
    bool checked_ = false;
};
