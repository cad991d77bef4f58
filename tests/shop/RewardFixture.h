#pragma once
// Reward tests: the game in the lobby as the executable starts it (the shop's
// services, the events' windows, the kept objects with "[RewardManager]"),
// a scripted Android side that has a video ready, and the advert messages a
// test sends as the Android side would.
#include "PurchaseFixture.h"

#include <map>
#include <string>

#include "events/EventsStart.h"
#include "lobby/LevelSceneFX.h"
#include "shop/RewardManager.h"

namespace shoptest {

class RewardTest : public PurchaseTest {
protected:
    void SetUp() override {
        events::RegisterEventsComponents();
        PurchaseTest::SetUp();
        Ready();
    }
    void Ready() {
        if (!side) return;
        side->answers["hasVideo"] = true;
        side->calls.clear();
    }
    void RestartAt(double now) {
        Restart(now);
        Boot();
        Ready();
    }

    // One advert message, delivered at the next frame: "show", "reward",
    // "close"; `page` is the partner place the advert names.
    void Advert(const std::string& step, const std::string& page) {
        static const std::map<std::string, std::string> methods{
            {"show", "onAdShow"}, {"reward", "onRewarded"}, {"close", "onAdClosed"}};
        side->Queue("ADAgent", methods.at(step),
                    R"({"type":"video","name":"admob","page":")" + page + R"(","adId":"ad1"})");
        rt().Step(1);
    }
    // A whole advert: shown, watched to its end or not, closed.
    void Watch(const std::string& page, bool toTheEnd) {
        Advert("show", page);
        if (toTheEnd) Advert("reward", page);
        Advert("close", page);
    }

    RewardManager& R() { return *RewardManager::Instance(); }
    // A lobby flight runs (coins or icons hold the lobby's mask).
    static bool Flying() { return LobbyMask::Holds() > 0; }
    std::int32_t Prop(std::int32_t id) { return U().GetUserPropByID(id); }
};

}  // namespace shoptest
