#pragma once
// The lives window the lobby and the play buttons open when lives run short:
// the lives and the time to the next one, and three ways out. Refill to five
// lives for 100 coins, a rewarded video for one life (three a day from this
// window), or the stored lives (LivesWindow). Unlimited lives make it
// pointless: it closes itself while they run.
//
// Children (Panel/...): lifeText, nextLifeText/lifeTimeText, fullText,
// RefillBtn/goldNumText, ADBtn with its two looks ADObj (the video offer)
// and MainBtn (the stored lives), StoredBtn, CloseBtn, tipText (the floating
// tip), and the lives-tutorial hints objLifeBTGuid, LifeGuidTextTip,
// LifeGuidMarsk.
#include <cstdint>

#include "engine/Graphic.h"
#include "shop/ShopWindowBase.h"

class BuyLivesWindow : public StandardShopWindow {
public:
    static constexpr std::int32_t kRefillPrice = 100;
    // Videos for a life from this window each day.
    static constexpr std::int32_t kVideosPerDay = 3;
    // Where the floating tip starts and where it drifts to.
    static constexpr engine::Vec2 kTipFrom{0, 210}, kTipTo{0, 280};

    engine::Ref<engine::Text> lifeText, lifeTimeText, goldNumText, tipText;
    engine::Ref<engine::GameObject> nextLifeText, fullText, ADBtn, ADObj, MainBtn, objLifeBTGuid, LifeGuidTextTip,
        LifeGuidMarsk;
    // The second button offers a video (else the stored lives).
    bool isShowAd = true;
    // Read by nothing; kept with the window's other switches.
    bool isShowShop = true;

    void OnClickBuyLife();
    void OnClickADBuyMove();
    void OnclicDuoyuLife();
    void ShowTip();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}

protected:
    void Update() override;

private:
    // No room for a stored life now (unlimited lives, full, or enough flying).
    static bool NoRoomForALife();
    void CloseSelf();
    bool closing_ = false;
};
