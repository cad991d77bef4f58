#pragma once
// What the after-win sequence, the automatic popups and the flights ask of
// parts of the game that come later: the rating windows, the lobby
// tutorials, the story's hint. Each default answers "not shown" (or does
// nothing), so the sequence runs through to its end; the part that lands registers its own
// (LobbyHooks::Set). Registrations last for one runtime.
#include <memory>

namespace engine {
class GameObject;
}

class LobbyHooks {
public:
    virtual ~LobbyHooks() = default;
    static LobbyHooks& Get();
    // Null puts the default back.
    static void Set(std::shared_ptr<LobbyHooks> hooks);


    // The rating: RateUsWindow when it is due (true when it opened), and the
    // guide a coin flight may end with. The lobby's own windows by default.
    virtual bool OpenRateUsWindow();
    virtual void OpenRateGuidWindow();

    // The lobby tutorials; each shows its step once and answers true when it
    // did. The lobby's own LevelSceneGuid by default (false without one).
    virtual bool LifeAddGuid();
    virtual bool InitGuid();
    virtual bool LevelBoxOpenGuid();
    virtual bool StarBoxOpenGuid();
    virtual bool MyKitchenOpenGuid();

    // The story's hint on the main page. Default: the story's own
    // (LobbyStory).
    virtual bool PlotTipCanShow();
    virtual void ShowPlotTip();
    // The design choice's step after its coins have landed.
    virtual void AfterPlotPayment(engine::GameObject* /*end*/) {}

};
