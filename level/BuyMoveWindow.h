#pragma once
// The offer when a level runs out of moves with goals left: five moves for
// gold at a price that rises with every continue of the level (100, 200,
// 300, 400, then 500), or, once the level has failed twice, three moves for
// free, once a level. Giving up closes it; while a win streak runs the
// first give-up shows what the streak will lose and the second ends it. The
// exit of a give-up opens the booster tip or the replay window and asks for
// an interstitial.
//
// The level scene hands its offer (MoveOffer) to Open; the window answers
// it exactly once: Continue with the moves added, or Decline on giving up.
//
// Children (m_objectList): root (what slides), buymove1, buymove2 (panels),
// buymoveBtn (with ButtonAnimation and a Button), MainBtn, AdBtn, AdThree,
// goldNumText, goldNumADText, BuyMove_info, Crown_txt (texts), PropImage,
// PropImage2, RoleImage (images), Close and giveUp (buttons: the give-up of
// the offer panel and of the streak panel). Template properties:
// "buyMoveSprite" (5 paths), "buyMoveSprite2" (3), "roleSprite" (6).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "framework/UIWindowBase.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"

class BuyMoveWindow : public UIWindowBase {
public:
    static BuyMoveWindow* Instance() { return s_instance.Get(); }
    // Opens the window with the level's offer; the offer is declined at once
    // when the window cannot open.
    static BuyMoveWindow* Open(const MoveOffer& offer);

    // Gold for five moves after `continues` earlier continues of the level.
    static std::int32_t Price(std::int32_t continues);
    // The free three moves are offered: the level failed at least twice, no
    // buy-moves video was watched today and the level has not had them yet.
    static bool FreeMovesOffered();

    float moveTime = 0.35f;
    bool isBuyMove = false;
    bool isClickClose = false;

    engine::Ref<engine::GameObject> buymove1, buymove2, buymoveBtn, MainBtn, AdBtn, AdThree;
    engine::Ref<engine::Text> goldNumText, goldNumADText, BuyMove_info, Crown_txt;
    engine::Ref<engine::Image> PropImage, PropImage2, RoleImage;
    std::vector<std::string> buyMoveSprite, buyMoveSprite2, roleSprite;

    void OnClickBuyMove();
    void OnClickAdThreeBtn();
    void OnClickADBuyMove();
    // The buy-moves video was watched to its end: its three moves, once.
    void OnVideoWatched();
    void OnClickClose() override;
    std::int32_t getTipImageIndex() const;

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
    void Load(const nlohmann::json& props) override;

    std::uint32_t OpenSerial() const { return openSerial_; }

private:
    void Continue(std::int32_t moves, bool byVideo);
    void SetButtonState(bool enabled);
    static std::int32_t Continues();
    MoveOffer offer_;
    bool answered_ = true;
    std::int32_t price_ = 100;
    std::uint32_t openSerial_ = 0;
    static inline StaticInstance<BuyMoveWindow> s_instance;
};
