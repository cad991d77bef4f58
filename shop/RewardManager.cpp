/*
 * Credits sign-in and free-advert rewards, and passes move purchases on to their window. Both
 * grants follow the same path: check the day's limit, read the reward lines from table or text,
 * credit them together with the day's mark in one write group, then report to analytics, and last
 * start the flight in the lobby. That order matters, because the flight sets the coin counter back
 * from the gold already credited. Reading comes before crediting, so an unreadable free-reward set
 * pays nothing at all. The remaining methods open the advert tip, play flights for goods credited
 * elsewhere, and check the sign-in table at start.
 */
#include "shop/RewardManager.h"

#include <exception>
#include <functional>

#include "data/UserData.h"
#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "framework/UIManager.h"
#include "framework/UIStackManager.h"
#include "level/BuyMoveWindow.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneFX.h"
#include "shop/AdjustSdk.h"
#include "shop/AliyunLog.h"
#include "shop/OndelLog.h"

namespace {

using Col = data::ConfigSign7Type;
using Key = data::AdjustEventKey;
// These two ids have their own credit calls in AddReward; the other known ids go to the booster
// stock.
constexpr std::int32_t kLife = 7;
constexpr std::int32_t kGold = 8;

// Held as a runtime service, so the flag lives as long as its runtime and a new runtime makes its
// own manager.
struct RewardManagerState {
    explicit RewardManagerState(engine::Runtime&) {}
    bool made = false;
};

// Analytics never stop a grant: a failing channel is logged and skipped.
void Guarded(const char* what, const std::function<void()>& fn) {
    // Only exceptions derived from std::exception stop here; anything else thrown would reach the
    // caller.
    try {
        fn();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("reward ") + what + ": " + e.what());
    }
}

void Adjust(Key key) {
    Guarded("event", [key] { AdjustSdk::Instance().AddEvent(key); });
}

bool KnownReward(std::int32_t id) { return (id >= 1 && id <= 9); }

UIWindowBase* TopNormal() { return UIManager::s_UIStackManager()->GetLastUI(UIType::Normal); }
bool IsTopNormal(const char* name) {
    UIWindowBase* top = TopNormal();
    return top && top->UIName() == name;
}
void CloseIfTop(const char* name) {
    // A window covered by another one is left open, because only the top one is tested.
    if (UIWindowBase* top = TopNormal(); top && top->UIName() == name) UIManager::CloseUIWindow(top, true);
}

void AliyunProp(EMPropsGetLocaltion from, const RewardObj& r) {
    Guarded("Aliyun line", [&] { AliyunLog::Instance().PropLog(from, EMUsePropLocaltion::none, r.rewardID, r.rewardNum, true); });
}
void PartnerProp(ODResource source, std::int32_t id, std::int32_t num, ODPropType kind) {
    Guarded("partner line", [&] { OndelLog::Instance().PropLog(shop::EMEvent::resget, source, id, num, true, kind); });
}

// Coins flying to the lobby's counter, which is first set back by what flies
// so that it counts up as they land.
void FlyGold(LevelSceneFX& fx, std::int32_t gold) {
    // Needs the gold to be credited before the call: with 150 coins after a grant of 50, the
    // counter is set to 100 and 50 fly in.
    if (LevelScene* lobby = LevelScene::Instance())
        levelui::SetText(lobby->Top_GoldText.Get(), std::to_string(UserData::Instance().GetUserGold() - gold));
    fx.AddGold2(gold);
}

// "8|50" as a reward line; none when it is not a known id with a count.
std::optional<RewardObj> ParseField(const std::string& field) {
    const auto parts = StringUtils::Split(field, '|');
    // Both parts must be there and valid: "8", "12|5" and "8|0" all give none.
    if (parts.size() != 2) return std::nullopt;
    const auto id = StringUtils::ParseInt(parts[0]);
    const auto num = StringUtils::ParseInt(parts[1]);
    if (!id || !num || !KnownReward(*id) || *num <= 0) return std::nullopt;
    return RewardObj(*id, *num);
}

}  // namespace

void RewardManager::Init() {
    auto& st = engine::Runtime::Get().Service<RewardManagerState>();
    if (st.made) return;
    st.made = true;
    engine::GameObject* go = engine::GameObject::Create(ObjectName);
    // The object must outlive scene loads, since Instance is asked for from both the lobby and the
    // level.
    engine::DontDestroyOnLoad(go);
    go->AddComponent<RewardManager>();
    // Faults in the table are only logged; the manager is made all the same.
    for (const auto& fault : shop::CheckSign7Table()) engine::Log::Error("sign-in table ConfigSign7: " + fault);
}

std::optional<RewardObj> RewardManager::GetReward(const std::string& key, Col type1, Col type2) {
    try {
        const auto& t = data::DataConfigSign7::Instance();
        const std::string& idCell = t.GetContentByKeyAndType(key, type1);
        // An empty id cell is a row with fewer than four rewards, so it is not logged.
        if (idCell.empty()) return std::nullopt;
        const auto id = StringUtils::ParseInt(idCell);
        const auto num = StringUtils::ParseInt(t.GetContentByKeyAndType(key, type2));
        // Only the number format is tested here. An id outside the known range passes and is
        // turned away by AddReward.
        if (!id || !num) {
            engine::Log::Error("sign-in table ConfigSign7 row ->" + key + "<- has a reward that is not a number");
            return std::nullopt;
        }
        return RewardObj(*id, *num);
    } catch (const std::exception& e) {
        engine::Log::Error("sign-in table ConfigSign7 row ->" + key + "<-: " + e.what());
        return std::nullopt;
    }
}

void RewardManager::AddReward(std::int32_t id, std::int32_t num) {
    auto& user = UserData::Instance();
    // Lives and gold must be tested first, because KnownReward accepts 7 and 8 too and would send
    // them to the booster stock.
    if (id == kLife) user.AddUserLife(num, "Signin");
    else if (id == kGold) user.AddUserGold(num);
    else if (KnownReward(id)) user.AddUserPropByID(id, num);
    else engine::Log::Error("reward id ->" + std::to_string(id) + "<- is no reward; nothing credited");
}

// ---- sign-in ------------------------------------------------------------------------------

void RewardManager::SigninReward(bool isAD) {
    auto& user = UserData::Instance();
    // One claim a day, whichever opener or button asked: a second window, a
    // late doubled video or a double press finds today signed.
    if (user.GetTodaySinin()) {
        // The mark tested here is set in the same write group as the goods, so a repeated call
        // ends at this return.
        engine::Log::Info("sign-in: today is signed already; nothing credited");
        return;
    }
    Adjust(Key::New_28_Finish);
    // Flown only into the window's own lobby; a covered or closed window
    // still gets its goods, without the show.
    const bool shown = IsTopNormal("SigninWindow");
    // Closed only after shown has been read, because closing takes the window off the top and the
    // flight would be lost.
    CloseIfTop("SigninWindow");

    // Read before the day is signed, since signing moves the cycle on. Day 3 reads row "A3" and
    // later sends the third day event.
    const std::int32_t day = user.GetSigninNum();
    const std::string key = "A" + std::to_string(day);
    std::vector<RewardObj> list;
    for (auto [id, num] : {std::pair{Col::Reward1, Col::Number1}, std::pair{Col::Reward2, Col::Number2},
                           std::pair{Col::Reward3, Col::Number3}, std::pair{Col::Reward4, Col::Number4}})
        if (auto r = GetReward(key, id, num)) list.emplace_back(r->rewardID, r->rewardNum * (isAD ? 2 : 1));

    // This split serves the flight alone; crediting and reports go through the full list.
    std::int32_t gold = 0;
    std::vector<RewardObj> props;
    for (const auto& r : list) {
        if (r.rewardID == kGold) gold += r.rewardNum;
        else props.push_back(r);
    }
    RecordManager::WriteGroup([&] {
        for (const auto& r : list) AddReward(r.rewardID, r.rewardNum);
        user.SetTodySignin();
    });

    // Reports come after the write group, so a failing channel cannot touch what is stored.
    for (const auto& r : list) {
        if (r.rewardID == kGold) PartnerProp(ODResource::coin_get_signin, kGold, r.rewardNum, ODPropType::Gold);
        else PartnerProp(ODResource::prop_get_signin, r.rewardID, r.rewardNum, ODPropType::Prop);
        AliyunProp(EMPropsGetLocaltion::dailyrewards, r);
    }
    LevelSceneFX* fx = shown ? LevelSceneFX::Instance() : nullptr;
    if (fx) {
        // A day with gold flies only its gold; its other lines are credited.
        if (gold > 0) FlyGold(*fx, gold);
        else fx->GiveProps(props, 1, nullptr, nullptr);
    }
    static constexpr Key kDayEvents[] = {Key::EM1_1st_signin_user, Key::EM1_2nd_signin_user, Key::EM1_3rd_signin_user,
                                         Key::EM1_4th_signin_user, Key::EM1_5th_signin_user, Key::EM1_6th_signin_user,
                                         Key::EM1_7th_signin_user};
    // The test keeps the index within the seven entries, as day 1 uses entry 0.
    if (day >= 1 && day <= 7) Adjust(kDayEvents[day - 1]);
}

// ---- moves --------------------------------------------------------------------------------

void RewardManager::BuyMove() {
    // The window checks the gold, takes it and answers the level's offer.
    BuyMoveWindow* w = BuyMoveWindow::Instance();
    // Both tests are needed: the window may exist and still be covered by another.
    if (!w || !IsTopNormal("BuyMoveWindow")) {
        engine::Log::Info("moves for gold: no buy-moves window on top; nothing bought");
        return;
    }
    w->OnClickBuyMove();
}

void RewardManager::BuyMoveAD(std::int32_t) {
    BuyMoveWindow* w = BuyMoveWindow::Instance();
    if (w && IsTopNormal("BuyMoveWindow")) {
        w->OnVideoWatched();
        return;
    }
    // Moves exist only in the level that offered them.
    engine::Log::Info("moves video paid after its window went; the moves are dropped, the watch counted");
    UserData::Instance().AddBuyMoveADNum();
}

// ---- free rewards -------------------------------------------------------------------------

void RewardManager::ADSReward() {
    auto& user = UserData::Instance();
    // Set before the limit is tested, so a video that pays nothing also selects the longer wait
    // for the tip.
    isFinish = true;
    const std::int32_t c = user.GetPlayVideoCountByADSWindow();
    // The count is of videos paid so far, so it also tells which one comes next: 0 is the first
    // and 2 the last.
    if (c >= kFreeVideosADay) {
        RecordManager::SaveRecord(ADSTable, "adsTipisShow", true);
        engine::Log::Info("free rewards: " + std::to_string(c) + " videos paid today already; nothing credited");
        return;
    }
    const std::string set = user.GetADSWindosRewards();
    const auto fields = StringUtils::Split(set, '#');
    std::vector<std::size_t> pay;
    // For a set "1|1#8|50#2|1#8|20", the first video pays field 0, the second field 1, and the
    // third fields 2 and 3 together.
    if (c <= 1) pay = {static_cast<std::size_t>(c)};
    else pay = {2, 3};
    std::vector<RewardObj> lines;
    // Every field is parsed before anything is credited. One bad field ends the call with the
    // count unchanged, so the third video never pays half of its pair.
    for (std::size_t i : pay) {
        auto r = i < fields.size() ? ParseField(fields[i]) : std::nullopt;
        if (!r) {
            RecordManager::SaveRecord(ADSTable, "adsTipisShow", true);
            engine::Log::Error("free rewards: today's set ->" + set + "<- has no reward in field " +
                               std::to_string(i + 1) + "; nothing credited");
            return;
        }
        lines.push_back(*r);
    }

    std::int32_t gold = 0;
    std::vector<RewardObj> props;
    for (const auto& r : lines) {
        if (r.rewardID == kGold) gold += r.rewardNum;
        else props.push_back(r);
    }
    RecordManager::WriteGroup([&] {
        RecordManager::SaveRecord(ADSTable, "adsTipisShow", true);
        for (const auto& r : lines) AddReward(r.rewardID, r.rewardNum);
        // Inside the group with the goods, so the next video cannot pay the same field again after
        // a kill.
        user.AddPlayVideoCountByADSWindow();
    });

    if (gold > 0) {
        AliyunProp(EMPropsGetLocaltion::freerewards, RewardObj(kGold, gold));
        PartnerProp(ODResource::coin_get_vad, kGold, gold, ODPropType::Gold);
    }
    for (const auto& r : props) {
        AliyunProp(EMPropsGetLocaltion::freerewards, r);
        PartnerProp(ODResource::prop_get_vad, r.rewardID, r.rewardNum, ODPropType::Prop);
    }
    // The lobby shows it unless a window covers it; credited either way.
    LevelSceneFX* fx = TopNormal() ? nullptr : LevelSceneFX::Instance();
    if (!fx) return;
    // When gold and a booster are paid together, only the gold flies: "2|1" with "8|20" shows 20
    // coins, and the booster is just credited.
    if (gold > 0) FlyGold(*fx, gold);
    else fx->GiveProps(props, 1, nullptr, nullptr);
}

void RewardManager::OnClickNotFinishADSReward() {
    RecordManager::SaveRecord(ADSTable, "adsTipisShow", true);
    // This second flag is only read here; once it is true no further tip is started, though the
    // first flag is still saved.
    if (RecordManager::GetBoolRecord(ADSTable, "adsTipisShowOVe", false)) return;
    StartRoutine(OpenADSTip(isFinish ? kTipAfterPaid : kTipBeforePaid));
}

engine::Routine RewardManager::OpenADSTip(float delay) {
    // Closed at once, before the wait, so the mask does not stay up for the length of the delay.
    if (UIManager::GetUI("UIMaskWindow")) UIManager::CloseUIWindow("UIMaskWindow", false);
    co_await engine::WaitForSeconds{delay};
    engine::Log::Info("free rewards: the advert tip is due");
    // Tested after the wait, because another call may have opened the tip in the meantime.
    if (UIManager::GetUI("AdsShowTipWindow")) co_return;
    // The window's component is looked up first, so a game without it logs a line instead of
    // trying to open it.
    if (!engine::ComponentRegistry::Find("AdsShowTipWindow")) {
        engine::Log::Info("free rewards: no tip window in this game; the tip is skipped");
        co_return;
    }
    UIManager::OpenUIWindow("AdsShowTipWindow");
}

// ---- closing flights ----------------------------------------------------------------------

void RewardManager::MiniGardenReward(const std::vector<RewardObj>& rewardlist) {
    CloseIfTop("MiniGardenGiftWindow");
    // Without a lobby effects object the window still closes and only the flight is left out.
    if (LevelSceneFX* fx = LevelSceneFX::Instance()) fx->GiveProps(rewardlist, 1, nullptr, nullptr);
}

void RewardManager::PropUnLockReward(const std::vector<RewardObj>& rewardlist) {
    CloseIfTop("PropUnlockWindow");
    if (LevelSceneFX* fx = LevelSceneFX::Instance()) fx->GiveProps(rewardlist, 1, nullptr, nullptr);
}

// ---- the table's check --------------------------------------------------------------------

namespace shop {

std::vector<std::string> CheckSign7Table() {
    std::vector<std::string> faults;
    try {
        const auto& t = data::DataConfigSign7::Instance();
        // Walks the keys by number, so they must run from 0 to kKeyCount - 1 without gaps.
        for (std::size_t k = 0; k < t.kKeyCount; ++k) {
            const auto key = static_cast<data::ConfigSign7Key>(k);
            const std::string name(data::DataConfigSign7::KeyName(key));
            const auto& row = t.GetContentByKey(key);
            // A row must carry its own key name in the first cell. If it does not, its other cells
            // are skipped, so a shifted table gives one fault per row and not one per cell.
            if (row.empty() || row[0] != name) {
                faults.push_back(name + ": the row is missing (its first cell is ->" +
                                 (row.empty() ? std::string() : row[0]) + "<-)");
                continue;
            }
            for (auto [idCol, numCol] : {std::pair{Col::Reward1, Col::Number1}, std::pair{Col::Reward2, Col::Number2},
                                         std::pair{Col::Reward3, Col::Number3}, std::pair{Col::Reward4, Col::Number4}}) {
                const std::string& idCell = row[static_cast<std::size_t>(idCol)];
                const std::string& numCell = row[static_cast<std::size_t>(numCol)];
                auto where = [&](Col c) { return name + " " + std::string(data::ConfigSign7Names::columns[static_cast<std::size_t>(c)]); };
                // Id and count both empty is an unused slot and no fault; an empty id with a count
                // of "5" is one.
                if (idCell.empty()) {
                    if (!numCell.empty()) faults.push_back(where(numCol) + ": ->" + numCell + "<- counts no reward");
                    continue;
                }
                const auto id = StringUtils::ParseInt(idCell);
                // Id and count are judged separately, so one slot can add two faults, as "12" with
                // "0" does.
                if (!id || !KnownReward(*id))
                    faults.push_back(where(idCol) + ": ->" + idCell + "<- is no reward (boosters 1 to 6 and 9, 7, 8)");
                const auto num = StringUtils::ParseInt(numCell);
                if (!num || *num <= 0) faults.push_back(where(numCol) + ": ->" + numCell + "<- is no whole number above 0");
            }
        }
    } catch (const std::exception& e) {
        // Faults found before the exception stay in the list, and this line is added after them.
        faults.push_back(std::string("cannot be read: ") + e.what());
    }
    return faults;
}

}  // namespace shop
