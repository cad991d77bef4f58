#include "events/EventsStart.h"

#include <memory>
#include <string>

#include "engine/ComponentRegistry.h"
#include "events/SigninWindow.h"
#include "events/TicketTipWindow.h"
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
    engine::ComponentRegistry::Register<SigninWindow>("SigninWindow");
    engine::ComponentRegistry::Register<SigninDay>("SigninDay");
}

void RegisterEvents() { LobbyServices::SetWindows(std::make_shared<EventsWindows>()); }

}  // namespace events
