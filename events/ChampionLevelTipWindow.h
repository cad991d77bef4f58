#pragma once
// The champion stage's introduction, opened by the after-win sequence once
// every normal level is passed: a guide panel whose three pictures pop in
// one after the other, two rows and a continue control that pulse; the
// continue control slides the panel away. While the panel is up the lobby's
// back key does nothing here.
//
// Children: guideObj with guideImg, guideImg2, guideImg3, row1, row2 and the
// button continueObj; CloseBtn (the window base's close).
#include "engine/GameObject.h"
#include "framework/UIWindowBase.h"
#include "lobby/LobbyServices.h"
#include "lobby/LobbyWindowKit.h"

class ChampionLevelTipWindow : public UIWindowBase, public LobbyBackKeyHandler {
public:
    engine::Ref<engine::GameObject> guideObj, guideImg, guideImg2, guideImg3, continueObj, row1, row2;
    // The guide panel is down.
    bool isHidenGuiden = true;

    void showGuide();
    void OnClicCloseGuide();
    // Scales `target` from its scale s to s + (a, a, a) in b seconds and back,
    // for ever.
    static void HuxiDengEffect(engine::GameObject* target, float a, float b);

    bool OnLobbyBackKey() override { return !isHidenGuiden; }

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS

private:
    engine::Routine Guide();
    void Grow(engine::GameObject* img, std::function<void()> grown = {});
    engine::Vec3 ownScale_[3]{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    engine::RoutineHandle guide_{};
};
