/*
 * Draws the day's free rewards and returns them as one text. A set already stored for the day is
 * returned at once; otherwise the config table is checked, its rows are sorted into lists by table
 * and rank, and the player's coins and boosters choose the table. One row is then drawn per rank
 * and the joined text is saved in the user data. The later steps parse and index without checks of
 * their own, so CheckTable must pass first.
 */
#include "shop/ADSWindow.h"

#include <array>
#include <exception>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "framework/StringUtils.h"
#include "shop/AliyunLog.h"
#include "shop/OndelLog.h"

namespace {

using Col = data::ConfigADSWindowType;
using Table = data::DataConfigADSWindow;

const std::string& Cell(std::size_t row, Col c) { return Table::Instance().dDataObj[row][static_cast<std::size_t>(c)]; }

// Names a cell by row key and column for the fault lines, for example "A3 num1".
std::string Where(std::size_t row, Col c) {
    return std::string(Table::KeyName(static_cast<data::ConfigADSWindowKey>(row))) + " " +
           std::string(Table::ColumnName(c));
}

// "type1" is table 1, "type2" table 2, any other text table 3.
std::int32_t TableOf(const std::string& type) {
    if (type == "type1") return 1;
    if (type == "type2") return 2;
    return 3;
}

bool KnownReward(std::int32_t id) { return id >= 1 && id <= 9; }

}  // namespace

// The order of the tests decides. With 999 coins the answer is 1 whatever the boosters are; with
// 1500 coins and both sums at 4 it is 2, because boosters 4 to 6 are tested first. With both sums
// at 10 or more, r = 499 gives 2 and r = 500 gives 3.
std::int32_t ADSWindow::TableFor(std::int32_t gold, std::int32_t boosters456, std::int32_t boosters123, std::int32_t r) {
    if (gold < kRichCoins) return 1;
    if (boosters456 < kBoosterStock) return 2;
    if (boosters123 < kBoosterStock) return 3;
    return r < 500 ? 2 : 3;
}

// 0 videos give the first place, 1 the second and 2 the third; any other count falls back to the
// first.
EMAdLocaltion ADSWindow::PlaceOfVideo(std::int32_t videosToday) {
    if (videosToday == 1) return EMAdLocaltion::adswindows1_2;
    if (videosToday == 2) return EMAdLocaltion::adswindows1_3;
    return EMAdLocaltion::adswindows1_1;
}

std::vector<std::string> ADSWindow::CheckTable() {
    std::vector<std::string> faults;
    const auto& rows = Table::Instance().dDataObj;
    // Marks which table and rank pairs have a row. The empty braces start every mark at false.
    std::array<std::array<bool, kRanks>, kTables> covered{};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto pos = StringUtils::ParseInt(Cell(k, Col::pos));
        if (!pos) {
            faults.push_back(Where(k, Col::pos) + ": ->" + Cell(k, Col::pos) + "<- is no number");
            continue;
        }
        if (*pos < 1 || *pos > kRanks) continue;  // offered at no rank
        // Marked before the ids and counts are checked, so a row with a bad cell reports that cell
        // and not also a missing rank.
        covered[static_cast<std::size_t>(TableOf(Cell(k, Col::type)) - 1)][static_cast<std::size_t>(*pos - 1)] = true;
        std::vector<std::pair<Col, Col>> pairs{{Col::id1, Col::num1}};
        // The second reward is checked only at the last rank, the one place where GetReward reads
        // it; at ranks 1 and 2 those cells may hold anything.
        if (*pos == kRanks) pairs.emplace_back(Col::id2, Col::num2);
        for (const auto& [idCol, numCol] : pairs) {
            const auto id = StringUtils::ParseInt(Cell(k, idCol));
            if (!id || !KnownReward(*id))
                faults.push_back(Where(k, idCol) + ": ->" + Cell(k, idCol) + "<- is no reward (1 to 9)");
            const auto num = StringUtils::ParseInt(Cell(k, numCol));
            if (!num || *num < 1)
                faults.push_back(Where(k, numCol) + ": ->" + Cell(k, numCol) + "<- is no whole number above 0");
        }
    }
    for (std::int32_t t = 0; t < kTables; ++t)
        for (std::int32_t r = 0; r < kRanks; ++r)
            if (!covered[static_cast<std::size_t>(t)][static_cast<std::size_t>(r)])
                faults.push_back("table " + std::to_string(t + 1) + " has no row for rank " + std::to_string(r + 1));
    return faults;
}

// The list must not be empty. The upper bound is exclusive: two rows give index 0 or 1. The result
// refers into the list, which must outlive it.
const ADSWindowReward& ADSWindow::GetRandmoReward(const std::vector<ADSWindowReward>& list) {
    return list[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
}

std::optional<std::string> ADSWindow::GetReward() {
    UserData& user = UserData::Instance();
    // Once a set is stored for the day, neither the exposure lines nor the draw happen again.
    if (user.GetADSWindowRandmoReward()) return user.GetADSWindosRewards();

    // A std::exception from either log is caught, so the player still gets the draw.
    try {
        AliyunLog::Instance().AdsLog(EMADType::video, adLocaltion, EMADState::exposure, EMADPlatform::MoPub);
        OndelLog::Instance().AdsLog(ODADType::video, ODAdLocaltion::vaddailylist, ODADState::show_button,
                                    EMADPlatform::MoPub);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("free rewards: exposure lines: ") + e.what());
    }

    // A broken table would pay rewards nobody can hold: nothing is drawn
    // until it is mended.
    const auto faults = CheckTable();
    if (!faults.empty()) {
        // The table is checked again on each undrawn call, but its faults are logged only the
        // first time, which keeps repeated calls from filling the log.
        if (!checked_)
            for (const auto& f : faults) engine::Log::Error("free rewards: table ConfigADSWindow " + f);
        checked_ = true;
        return std::nullopt;
    }

    std::array<std::array<std::vector<ADSWindowReward>, kRanks>, kTables> lists;
    const auto& rows = Table::Instance().dDataObj;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        ADSWindowReward r;
        // The parse results are dereferenced unchecked here and below: CheckTable has already
        // refused any table where one of these cells does not parse. The order matters too, as
        // rows outside ranks 1 to 3 are skipped before their other cells, which were not checked,
        // are read.
        r.pos = *StringUtils::ParseInt(Cell(k, Col::pos));
        if (r.pos < 1 || r.pos > kRanks) continue;
        r.id1 = *StringUtils::ParseInt(Cell(k, Col::id1));
        r.num1 = *StringUtils::ParseInt(Cell(k, Col::num1));
        if (r.pos == kRanks) {
            r.id2 = *StringUtils::ParseInt(Cell(k, Col::id2));
            r.num2 = *StringUtils::ParseInt(Cell(k, Col::num2));
        }
        lists[static_cast<std::size_t>(TableOf(Cell(k, Col::type)) - 1)][static_cast<std::size_t>(r.pos - 1)].push_back(r);
    }

    const std::int32_t b456 = user.GetUserPropByID(4) + user.GetUserPropByID(5) + user.GetUserPropByID(6);
    const std::int32_t b123 = user.GetUserPropByID(1) + user.GetUserPropByID(2) + user.GetUserPropByID(3);
    // A random number is drawn only when TableFor will look at it, under the same three conditions
    // that lead to its last line. Change the two together, or a player with enough of everything
    // would always get r = 0 and so table 2.
    std::int32_t r = 0;
    if (user.GetUserGold() >= kRichCoins && b456 >= kBoosterStock && b123 >= kBoosterStock)
        r = engine::Random::Range(0, 1000);
    const std::int32_t table = TableFor(user.GetUserGold(), b456, b123, r);
    const auto& ranks = lists[static_cast<std::size_t>(table - 1)];
    const ADSWindowReward& one = GetRandmoReward(ranks[0]);
    const ADSWindowReward& two = GetRandmoReward(ranks[1]);
    const ADSWindowReward& three = GetRandmoReward(ranks[2]);
    const auto field = [](std::int32_t id, std::int32_t num) {
        return std::to_string(id) + "|" + std::to_string(num) + "#";
    };
    // For example, 8|50 at rank 1, 4|1 at rank 2, and 7|1 with 1|2 at rank 3, drawn from table 2,
    // give "8|50#4|1#7|1#1|2#2". Each pair ends in "#", so the table number is the fifth field.
    const std::string set = field(one.id1, one.num1) + field(two.id1, two.num1) + field(three.id1, three.num1) +
                            field(three.id2, three.num2) + std::to_string(table);
    user.SetADSWindowRandmoReward(set);
    return set;
}
