#include "events/EventsStart.h"

#include <memory>
#include <string>

#include "engine/ComponentRegistry.h"
#include "events/ChampionLevelTipWindow.h"
#include "events/ChestTipWindows.h"
#include "events/SigninWindow.h"
#include "events/TicketTipWindow.h"
#include "events/TreasureChestWindow.h"
#include "framework/UIManager.h"
#include "lobby/LobbyServices.h"

namespace events {

namespace {

// The windows of this layer open for real; the others keep their stand-in.
class EventsWindows : public LobbyWindows {
public:
    void Open(const std::string& windowName) override {
        if (windowName == "TicketTipWindow") {
            UIManager::OpenUIWindow<TicketTipWindow>();
            return;
        }
        // The chest tips and the champion stage's introduction.
        for (const char* chestWindow : {"StarChestTipWindow", "LevelChestTipWindow", "XianshibaoxiangWindow",
                                        "ChampionLevelTipWindow"})
            if (windowName == chestWindow) {
                UIManager::OpenUIWindow(windowName);
                return;
            }
        if (windowName == "SigninWindow") {
            UIManager::OpenUIWindow<SigninWindow>();
            return;
        }
        LobbyWindows::Open(windowName);
    }
};

}  // namespace

void RegisterEventsComponents() {
    engine::ComponentRegistry::Register<TicketTipWindow>("TicketTipWindow");
    engine::ComponentRegistry::Register<TreasureChestWindow>("TreasureChestWindow");
    engine::ComponentRegistry::Register<TreasureChesCard>("TreasureChesCard");
    engine::ComponentRegistry::Register<StarChestTipWindow>("StarChestTipWindow");
    engine::ComponentRegistry::Register<LevelChestTipWindow>("LevelChestTipWindow");
    engine::ComponentRegistry::Register<XianshibaoxiangWindow>("XianshibaoxiangWindow");
    engine::ComponentRegistry::Register<ChampionLevelTipWindow>("ChampionLevelTipWindow");
    engine::ComponentRegistry::Register<SigninWindow>("SigninWindow");
    engine::ComponentRegistry::Register<SigninDay>("SigninDay");
}

void RegisterEvents() { LobbyServices::SetWindows(std::make_shared<EventsWindows>()); }

}  // namespace events
