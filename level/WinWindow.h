#pragma once
// The window that ends a won level. Opened once per win by the level scene
// (OpenForWin) after the stars are set, it books the win (today's counters,
// a life, the level, ladder level or stage, the win record, and what the
// lobby pays later), shows the title, the score and the stars one after the
// other, makes one offer (a video that raises the stars to three, a video
// that pays a reward drawn from ConfigWinAD, or a store pack), flies a video
// reward to its place and leaves for the lobby.
//
// However often the window is opened again (a purchase window on top, a
// second opening), the win is booked once: only the opening the level scene
// armed books it, and every opening shows what that one recorded.
//
// Children (m_objectList): goldText, scoreText, Win_title, hardWinText,
// Win_score, Win_btn (texts); starGameObj1..3 (each with a hidden "Lit");
// objPicket, objScore, hardObj, stageObj, objEffectRoseAmin, titleObj;
// objRoseAmin (a SkeletonGraphic); playBtn (with a SkeletonGraphic and the
// label Win_btn); offerGroup, adFreeParent, adFreeEnd, adCoinBtn, adIcon,
// objAdNum, adNumText (text), adEndGameObj, rewardTxt (text), arrADTip;
// MiniGardenObj, minGardNumText, minGardTimeText (texts); Close, adBtn,
// goldBtn (buttons).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "engine/Skeleton.h"
#include "framework/UIWindowBase.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"

class WinWindow : public UIWindowBase {
public:
    // The store packs the window offers, by the draw's index.
    // Their store product ids are settings (GameSettings), not code.
    struct Pack {
        const char* productIdSetting;
        const char* labelKey;
        const char* effect;
        engine::Vec2 labelAt;
    };
    static const Pack& PackAt(int index);
    // The product id of pack `index`; "" when the settings lack it.
    static std::string ProductId(int index);
    static std::string StarterPack() { return ProductId(0); }
    // ShopType.WinWindow.
    static constexpr std::int32_t ShopOrigin = 16;

    static WinWindow* Instance() { return s_instance.Get(); }

    // What the level scene calls once per won level: arms the booking and
    // opens the window. Null when it could not open; the win is then booked
    // without the window, so it is never lost.
    static WinWindow* OpenForWin();

    // ---- state ----
    std::int32_t ADType = 1;  // 1 star video, 2 booster, 3 gold, 4 life
    std::optional<RewardObj> reward;
    std::vector<RewardObj> rewardList1, rewardList2, rewardList3;
    std::string skuID;
    bool isShowPacakage = false;
    bool isBegin3TimesCoin = false;
    bool initEnd = false;
    bool bCanPlayStar = false;
    bool isShowProp = false;
    std::int32_t winNum = 0;

    // ---- parts ----
    engine::Ref<engine::Text> goldText, scoreText, Win_title, hardWinText, Win_score, Win_btn, adNumText, rewardTxt,
        minGardNumText, minGardTimeText;
    engine::Ref<engine::GameObject> starGameObj1, starGameObj2, starGameObj3, objPicket, objScore, hardObj, stageObj,
        objEffectRoseAmin, titleObj, offerGroup, adFreeParent, adFreeEnd, adCoinBtn, adIcon, objAdNum, adEndGameObj,
        arrADTip, MiniGardenObj, playBtn;
    engine::Ref<engine::SkeletonGraphic> objRoseAmin, playBtnAnimation;
    engine::Ref<engine::GameObject> adfree;

    // The reward video's draw: a position from r (1..100), 50/30/20 %.
    static int PositionFor(std::int32_t r);
    // ADType of a reward id.
    static std::int32_t TypeOf(std::int32_t rewardId);
    // The advert place the impression names for a reward.
    static std::string PlaceOf(const RewardObj& r);

    void OnClickPlay();
    void OnClickClose() override;
    void OnClickAD();
    void ClickAddGold();
    // The video of the offer was watched while this window is open.
    void ADCallBack();

    std::uint32_t OpenSerial() const { return openSerial_; }

    void OnInit() override;
    void OnOpen() override;
    void OnClose() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardExitAnim(std::move(c), std::move(cb), std::move(objs));
    }

protected:
    void Update() override;

private:
    void ShowRecorded();
    void SetUpOffer();
    void RevealTitle();
    void PlayStar(int k);
    void StarsDone();
    engine::Routine StarRoutine();
    void FlyReward();
    void PropEnd();
    void SetPlayButtonAnimation();
    void LeaveForLobby();
    std::uint32_t openSerial_ = 0;
    bool revealed_ = false;
    int starsPlayed_ = 0;
    std::optional<RewardObj> flying_;
    static inline StaticInstance<WinWindow> s_instance;
};
