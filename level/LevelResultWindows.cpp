/*
 * Forwards each level-end call to the matching window, or to the registered shop for
 * interstitials, and keeps no state of its own.
 */
#include "level/LevelResultWindows.h"

#include "engine/Log.h"
#include "level/BuyMoveWindow.h"
#include "level/TipWinWindow.h"
#include "level/WinWindow.h"

bool LevelResultWindows::OpenTipWin(std::function<void()> closed) {
    try {
        return TipWinWindow::Open(std::move(closed)) != nullptr;
    } catch (const std::exception& e) {
        // A failed open becomes false, the same answer as no window, so the exception doesn't
        // reach the caller.
        engine::Log::Error(std::string("TipWinWindow: ") + e.what());
        return false;
    }
}

void LevelResultWindows::ShowInterstitial(std::string_view place) { LevelServices::Shop().ShowInterstitial(place); }

void LevelResultWindows::OpenBuyMove(const MoveOffer& offer) { BuyMoveWindow::Open(offer); }

void LevelResultWindows::OpenWinWindow() { WinWindow::OpenForWin(); }
