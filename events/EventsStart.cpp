/*
 * Ties the windows of this layer to the lobby and to the component registry. The lobby asks for a
 * window by name; the opener installed by RegisterEvents turns that name into a UIManager call and
 * hands a name it does not know to its base class. RegisterEventsComponents files the component
 * types under string names, and RegisterEvents also declares which stored kitchen keys carry a
 * date. A new window needs a registration and, if the lobby is to open it by name, a branch in the
 * opener.
 */
#include "events/EventsStart.h"

#include <memory>
#include <string>

#include "data/DatedKeys.h"
#include "engine/ComponentRegistry.h"
#include "events/ChampionLevelTipWindow.h"
#include "events/ChristmasActivitiesWindow.h"
#include "events/ChestTipWindows.h"
#include "events/SigninWindow.h"
#include "events/ChallengeWindow.h"
#include "events/DifficultLevelWindow.h"
#include "events/DailyTaskWindow.h"
#include "events/DifficultReward.h"
#include "events/MiniGardenGiftWindow.h"
#include "events/MiniGardenNewWindow.h"
#include "events/MyKitchenRewardWindow.h"
#include "events/MysteriouskitchenWindow.h"
#include "events/PaintCarnivalWindow.h"
#include "events/PetSystem.h"
#include "events/PetTasks.h"
#include "events/PetWindow.h"
#include "events/TicketTipWindow.h"
#include "events/TreasureChestWindow.h"
#include "framework/UIManager.h"
#include "lobby/LobbyServices.h"

namespace events {

namespace {

// The windows of this layer open for real; the others keep their stand-in.
class EventsWindows : public LobbyWindows {
public:
    // Names are compared exactly, letter case included, and a match returns at once, so one
    // request leads to one open call. "PetWindow", for example, fails each earlier test and ends
    // in OpenUIWindow<PetWindow>.
    void Open(const std::string& windowName) override {
        if (windowName == "TicketTipWindow") {
            UIManager::OpenUIWindow<TicketTipWindow>();
            return;
        }
        // The chest tips and the champion stage's introduction.
        for (const char* chestWindow : {"StarChestTipWindow", "LevelChestTipWindow", "XianshibaoxiangWindow",
                                        "ChampionLevelTipWindow"})
            if (windowName == chestWindow) {
                // The overload that takes a string serves all four, so another window of this kind
                // needs only its name in the list above.
                UIManager::OpenUIWindow(windowName);
                return;
            }
        if (windowName == "SigninWindow") {
            UIManager::OpenUIWindow<SigninWindow>();
            return;
        }
        if (windowName == "DifficultLevelWindow") {
            UIManager::OpenUIWindow<DifficultLevelWindow>();
            return;
        }
        if (windowName == "DailyTaskWindow") {
            UIManager::OpenUIWindow<DailyTaskWindow>();
            return;
        }
        if (windowName == "MysteriouskitchenWindow") {
            UIManager::OpenUIWindow<MysteriouskitchenWindow>();
            return;
        }
        if (windowName == "PaintCarnivalWindow") {
            UIManager::OpenUIWindow<PaintCarnivalWindow>();
            return;
        }
        if (windowName == "MiniGardenNewWindow") {
            UIManager::OpenUIWindow<MiniGardenNewWindow>();
            return;
        }
        if (windowName == "MiniGardenGiftWindow") {
            UIManager::OpenUIWindow<MiniGardenGiftWindow>();
            return;
        }
        if (windowName == "ChristmasActivitiesWindow") {
            UIManager::OpenUIWindow<ChristmasActivitiesWindow>();
            return;
        }
        if (windowName == "PetWindow") {
            UIManager::OpenUIWindow<PetWindow>();
            return;
        }
        if (windowName == "ChallengeWindow") {
            UIManager::OpenUIWindow<ChallengeWindow>();
            return;
        }
        // Without this call a name owned by another layer would be dropped silently.
        // TreasureChestWindow and MyKitchenRewardWindow also end up here when asked for by name,
        // since they are registered below but have no branch above.
        LobbyWindows::Open(windowName);
    }
};

}  // namespace

void RegisterEventsComponents() {
    // The string is a literal apart from the type, so renaming a class does not rename its entry;
    // each one here equals its class name.
    engine::ComponentRegistry::Register<TicketTipWindow>("TicketTipWindow");
    engine::ComponentRegistry::Register<TreasureChestWindow>("TreasureChestWindow");
    engine::ComponentRegistry::Register<TreasureChesCard>("TreasureChesCard");
    engine::ComponentRegistry::Register<StarChestTipWindow>("StarChestTipWindow");
    engine::ComponentRegistry::Register<LevelChestTipWindow>("LevelChestTipWindow");
    engine::ComponentRegistry::Register<XianshibaoxiangWindow>("XianshibaoxiangWindow");
    engine::ComponentRegistry::Register<ChampionLevelTipWindow>("ChampionLevelTipWindow");
    engine::ComponentRegistry::Register<SigninWindow>("SigninWindow");
    engine::ComponentRegistry::Register<SigninDay>("SigninDay");
    engine::ComponentRegistry::Register<DifficultLevelWindow>("DifficultLevelWindow");
    engine::ComponentRegistry::Register<DifficultReward>("DifficultReward");
    engine::ComponentRegistry::Register<ChallengeWindow>("ChallengeWindow");
    engine::ComponentRegistry::Register<DailyTaskWindow>("DailyTaskWindow");
    engine::ComponentRegistry::Register<MysteriouskitchenWindow>("MysteriouskitchenWindow");
    engine::ComponentRegistry::Register<MyKitchenRewardWindow>("MyKitchenRewardWindow");
    engine::ComponentRegistry::Register<PaintCarnivalWindow>("PaintCarnivalWindow");
    engine::ComponentRegistry::Register<MiniGardenNewWindow>("MiniGardenNewWindow");
    engine::ComponentRegistry::Register<MiniGardenGiftWindow>("MiniGardenGiftWindow");
    engine::ComponentRegistry::Register<ChristmasActivitiesWindow>("ChristmasActivitiesWindow");
    engine::ComponentRegistry::Register<PetWindow>("PetWindow");
    engine::ComponentRegistry::Register<PetSystem>("PetSystem");
    engine::ComponentRegistry::Register<PetVisualsComponent>("PetVisualsComponent");
    engine::ComponentRegistry::Register<PetCloset>("PetCloset");
    engine::ComponentRegistry::Register<MaoziObj>("MaoziObj");
    engine::ComponentRegistry::Register<YifuObj>("YifuObj");
    engine::ComponentRegistry::Register<ShipinObj>("ShipinObj");
    engine::ComponentRegistry::Register<PetChangeName>("PetChangeName");
    engine::ComponentRegistry::Register<TaskPanel>("TaskPanel");
    engine::ComponentRegistry::Register<PetTaskObj>("PetTaskObj");
    engine::ComponentRegistry::Register<PetShare>("PetShare");
}

void RegisterEvents() {
    LobbyServices::SetWindows(std::make_shared<EventsWindows>());
    // The kitchen's own keys of one week or day: what was held this week,
    // and whether today's video ingredient was taken.
    auto& dated = data::DatedKeys::Instance();
    // Both markers become std::string first, so that + can join them to the literals in the
    // patterns below.
    const std::string date(data::DatedKeys::kDate), any(data::DatedKeys::kAny);
    // The open marker at the end lets one entry cover keys with different tails. The date in front
    // is a year and week, so a key written last week is not the one read this week.
    dated.Register({MysteriouskitchenWindow::kTable, date + "isGet_" + any, data::DateForm::YearWeek});
    // No open part here: the date marker is followed directly by a fixed tail, and the date is a
    // full day.
    dated.Register({MysteriouskitchenWindow::kTable, date + "_adReward", data::DateForm::YearMonthDay});
}

}  // namespace events
