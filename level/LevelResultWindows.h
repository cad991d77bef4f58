#pragma once
// The level's own windows behind the level-end seam: the win tip, the win
// window, the buy-moves window and the shop's interstitial.
#include "level/LevelServices.h"

class LevelResultWindows : public LevelEndWindows {
public:
    bool OpenTipWin(std::function<void()> closed) override;
    void ShowInterstitial(std::string_view place) override;
    void OpenBuyMove(const MoveOffer& offer) override;
    void OpenWinWindow() override;
};
