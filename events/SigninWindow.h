#pragma once
// The seven-day sign-in: once a day the player claims the next day of the
// cycle, plainly or, after a rewarded video, with every count doubled. The
// window shows the seven days (claimed, today's, to come) and the time left
// until tomorrow; the grant itself (crediting, the flight, closing this
// window, marking the day) belongs to the shop layer, which registers it at
// start-up (SetSigninGrant). The video goes through the level's shop seam;
// its reward reaches the same grant from the advert side.
//
// Children (m_objectList): Bg, Panel, Panel/Signin_title, Panel/Signin_tip,
// Panel/tomorrowTime, Panel/Days, Panel/Days/DayObj, Panel/Days/SigninDay7,
// Panel/MainBtn (txt_claimBtn), Panel/ADBtn (txt_videoBtn), Panel/CloseBtn.
// A day item carries SigninDay and the groups state1 (to come), state2
// (today's), state3 (claimed), each with its day label and icon, the first
// two with a count.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Graphic.h"
#include "engine/Routine.h"
#include "framework/UIWindowBase.h"
#include "lobby/LobbyWindowKit.h"

class SigninDay : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> state1, state2, state3;
    engine::Ref<engine::Text> state1Text, state2Text, state3Text, state1NumText, state2NumText;
    engine::Ref<engine::Image> state1Image, state2Image, state3Image;
    std::int32_t nowDay = 1;

    void InitSigninDay(std::int32_t day);
    // The day's first reward count, shown only when that reward is gold.
    void ShowNum(engine::Text* stateNumText);

private:
    void Resolve();
    void Only(engine::GameObject* shown);
    engine::Routine Today();
};

class SigninWindow : public UIWindowBase {
public:
    engine::Ref<engine::Text> tomorrowTime, Signin_title, Signin_tip, txt_claimBtn, txt_videoBtn;
    engine::Ref<engine::GameObject> DayObj, SigninDay7, MainBtn, ADBtn;
    std::vector<engine::Ref<engine::GameObject>> dayList;

    void OnClickSignin();
    void OnClickAD();

    void OnInit() override;
    void OnOpen() override;
    void OnClose() override;
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS

protected:
    void Update() override;

private:
    void ClearDays();
};

namespace events {

// RewardManager.SigninReward(isAD), registered by the shop layer. Until one
// is registered a claim pays nothing and says so in the log.
void SetSigninGrant(std::function<void(bool isAD)> grant);
void SigninGrant(bool isAD);

}  // namespace events
