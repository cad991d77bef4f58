#pragma once
// The rewards several windows and the advert flow share: the daily sign-in
// (plain, or every count doubled after a video), the lobby's free rewards
// (up to three paid videos a day), the tip after a free-reward video, and the
// closing flights of the mini-garden gift and the booster-unlock gift. Moves
// for gold or for a video are the buy-moves window's own; the two entries
// here only hand the press or the video to that window.
//
// Goods and their bookkeeping (today's sign-in mark and the cycle day, the
// day's free-reward count) go into the store in one write group, so a kill
// leaves both or neither; the lobby's flights only show what is already
// credited. A reward whose window has gone or is covered is still credited,
// without a flight.
//
// Kept component on "[RewardManager]", made once per runtime by Init.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/DataTables.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"

class RewardManager : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "[RewardManager]";
    static constexpr const char* ADSTable = "ADSWindow";
    // Waits before the free-reward tip after a video closed: once a free
    // reward was paid since start-up, and before.
    static constexpr float kTipAfterPaid = 2.5f;
    static constexpr float kTipBeforePaid = 0.6f;
    // Free-reward videos paid in one day.
    static constexpr std::int32_t kFreeVideosADay = 3;

    static RewardManager* Instance() { return s_instance.Get(); }
    // Makes the kept object; later calls in the same runtime do nothing.
    static void Init();

    // A free reward has been paid since start-up.
    bool isFinish = false;

    // Today's sign-in, every count doubled with `isAD`. Nothing when today
    // is signed already, whoever asks.
    void SigninReward(bool isAD);
    // The line of row `key` ("A1".."A7") from the id column `type1` and the
    // count column `type2`; none when the id cell is empty (or the row or a
    // cell is unreadable, which is logged).
    static std::optional<RewardObj> GetReward(const std::string& key, data::ConfigSign7Type type1,
                                              data::ConfigSign7Type type2);
    // Credits one line: 7 lives, 8 gold, any booster id to its stock.
    static void AddReward(std::int32_t id, std::int32_t num);

    // The buy-moves window's gold offer, pressed as its button is.
    void BuyMove();
    // A buy-moves video paid: the window's three moves. The argument is not
    // used. With the window gone the moves have nowhere to go: only the
    // watch is counted.
    void BuyMoveAD(std::int32_t move);

    // The free reward of the day's next video, from the set the free-reward
    // window drew for today.
    void ADSReward();
    // A free-reward video closed: the tip, unless it was shown once.
    void OnClickNotFinishADSReward();

    // Close the giving window and fly the icons; the callers credited them.
    void MiniGardenReward(const std::vector<RewardObj>& rewardlist);
    void PropUnLockReward(const std::vector<RewardObj>& rewardlist);

protected:
    void Awake() override { s_instance.Set(this); }

private:
    engine::Routine OpenADSTip(float delay);
    static inline StaticInstance<RewardManager> s_instance;
};

namespace shop {

// The shipped sign-in table's check: every row present, every reward id one
// the grants know (boosters 1 to 6 and 9, 7 a life, 8 gold) with a count that
// is a whole number above 0, and no count without its reward. Empty
// when sound, else one line per fault naming the row and column.
std::vector<std::string> CheckSign7Table();

}  // namespace shop
