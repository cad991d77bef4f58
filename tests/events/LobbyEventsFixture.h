#pragma once
// The lobby with the events layer's windows in place of the stand-ins, and
// small helpers to read a window's parts by their template paths.
#include "LobbyFixture.h"

#include <string>

#include "engine/Graphic.h"
#include "events/EventsStart.h"
#include "framework/UIManager.h"

namespace eventstest {

class LobbyEventsTest : public lobbytest::LobbyTest {
protected:
    void SetUp() override {
        events::RegisterEventsComponents();
        LobbyTest::SetUp();
    }
    void Prepare() override { events::RegisterEvents(); }

    static std::string Normal(const std::string& path) { return "UIManager/DefaultUI/Canvas/Normal/" + path; }
    static engine::GameObject* Obj(const std::string& path) { return engine::GameObject::Find(Normal(path)); }
    static bool Shown(const std::string& path) {
        engine::GameObject* go = Obj(path);
        return go && go->activeInHierarchy();
    }
    static std::string Text(const std::string& path) {
        engine::GameObject* go = Obj(path);
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
    static engine::Image* Img(const std::string& path) {
        engine::GameObject* go = Obj(path);
        return go ? go->GetComponent<engine::Image>() : nullptr;
    }
    // A press as the player makes it, then the frames for the button to report it.
    void Press(const std::string& path, int frames = 15) { ClickAndWait(Normal(path), frames); }
    // Seconds of game time at 60 frames a second.
    void Wait(float seconds) { rt().Step(static_cast<int>(seconds * 60.0f + 0.5f)); }
};

}  // namespace eventstest
