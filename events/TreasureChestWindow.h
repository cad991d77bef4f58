#pragma once
// The chest window: one star (1), level (2) or limited-time (3) chest. The
// chest drops, the open button deals three cards drawn by weight from the
// chest's table (each card on a "light_star" event of the chest's
// animations), cards 1 and 2 are free and card 3 is locked until a rewarded
// video pays. Claiming or closing runs the end sequence once; the chest's
// counter and its rewards are written in one write group, then the rewards
// fly to the lobby's top bar.
//
// Children (template "UI/TreasureChestWindow/TreasureChestWindow"): bgImg
// (parent of the chest effect), clickBtn with btnText, clickADBtn with
// txt_adBtn, topCloseBtn, clickMask. Template properties: "openButtons" (the
// open button's sprites before and after opening).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "engine/Skeleton.h"
#include "events/ChestTables.h"
#include "framework/UIManager.h"
#include "framework/UIWindowBase.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"
#include "lobby/LobbyServices.h"

// One dealt card. Children: rewardImage, titileText, numText, rewardx2 and
// the lock "lockImge"; the card's own image is its back or its face.
// Template properties: sprites "boxImg1" (back) and "boxImg2" (face).
class TreasureChesCard : public engine::Behaviour {
public:
    engine::Ref<engine::Image> bgImg, rewardImage;
    engine::Ref<engine::Text> titileText, numText;
    engine::Ref<engine::GameObject> rewardx2, lockImage;
    std::string boxImg1, boxImg2;

    void Load(const nlohmann::json& props) override;
    // Shows the face of the row `key` of the chest type's table.
    void InitCard(std::int32_t chestType, const std::string& key);
    void GetTitle(const std::string& name);

    // The reward icon of a reward id.
    static std::string RewardIcon(std::int32_t id);

protected:
    void Awake() override;
};

// What one opened chest owes, kept apart from the window: a video reward
// may arrive after the window has closed, and must still find what card 3
// was and whether it was paid.
struct ChestSession {
    std::int32_t chestType = 1;
    std::array<std::string, 3> key;
    std::array<std::int32_t, 3> id{}, num{};
    bool drawn = false;
    bool videoPaid = false;  // card 3's video has paid
    bool paid = false;       // the chest's payout and counter are written
    bool card3Paid = false;
};

class TreasureChestWindow : public UIWindowBase, public ITreasureChestWindow, public LobbyBackKeyHandler {
public:
    static TreasureChestWindow* Instance() { return s_instance.Get(); }

    static constexpr const char* CardTemplate = "UI/TreasureChestWindow/TreasureChesCard";
    static constexpr const char* LightFx = "FXPre/UI/fx_ui_baoxiang_light/fx_baoxiang_light";
    static constexpr const char* SparkleFx = "FXPre/UI/fx_ui_baoxiang_light/fx_baoxiang_lizi";
    static constexpr const char* FlipFx = "FXPre/UI/fx_ui_baoxiang_fanpai/fx_ui_baoxiang_fanpai";
    static constexpr const char* ChainFx = "FXPre/UI/fx_ui_baoxiang_suolian/fx_ui_baoxiang_suolian";
    static const char* ChestFx(std::int32_t chestType);

    engine::Ref<engine::GameObject> bgImg, clickBtn, clickADBtn, topCloseBtn, clickMask;
    engine::Ref<engine::Text> btnText, txt_adBtn;
    engine::Ref<engine::Image> openButtonImg;
    std::vector<std::string> openButtons;

    engine::Ref<engine::GameObject> treasureChest, card1, card2, card3;
    engine::Ref<engine::GameObject> fx_baoxiang_lizi, fx_ui_baoxiang_suolian;

    std::int32_t chestType = 1;
    chest::ChestPool tempList1, tempList2, tempList3;
    bool playEnd = false;
    bool bIsCanClickBT = true;
    bool isAdReward = false;
    std::vector<RewardObj> rewardlist;
    float t1 = -1, t2 = 0;

    void InitTreasureChest(int type, bool isADEnd) override;
    void OnClickOpen();
    void OnClickADOpen();
    void OnClickTopClose();
    void ClickWindow() {}
    // Card 3's video paid while this chest is open.
    void VideoCallBack();
    // The end sequence; a second request is ignored.
    void ShowEnd(bool showAD);

    // What this window's chest owes (null before a chest was prepared).
    const std::shared_ptr<ChestSession>& session() const { return session_; }
    bool endStarted() const { return endStarted_; }

    // The payout: the counter and every card owed in one write group, then
    // the flights. Card 3 is paid only when its video paid.
    static void PayOut(ChestSession& s, bool showAD);
    // A video reward after the chest was paid: card 3 once, without flight.
    static void PayLateCard3(ChestSession& s);

    bool OnLobbyBackKey() override;
    // The skeleton of the chest effect, or null.
    engine::SkeletonBehaviour* ChestSkeleton() const;

    void Load(const nlohmann::json& props) override;
    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override { return Still(c, cb, o); }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override { return Still(c, cb, o); }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override { return Still(c, cb, o); }

protected:
    void Update() override;

private:
    engine::Routine Still(UIAnimCallBack c, UICallBack cb, ObjectArray o);
    engine::Routine DealCard(std::int32_t k);
    engine::Routine EndSequence(bool showAD);
    engine::Routine Later(float seconds, std::function<void()> fn);
    void OnChestEvent(const engine::SkeletonEvent& e);
    void CreartFanpai(engine::GameObject* card);
    void EndOfDealing();
    void PlayChest(const std::string& animation, bool loop);
    engine::GameObject* Effect(const char* path, engine::GameObject* parent, engine::Vec3 local, float life);

    std::shared_ptr<ChestSession> session_;
    bool endStarted_ = false;
    std::uint32_t serial_ = 0;  // one per prepared chest; late steps of an older one do nothing
    static inline StaticInstance<TreasureChestWindow> s_instance;
};
