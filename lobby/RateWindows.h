#pragma once
// The three windows that ask for a rating.
//
// RateGuidWindow opens after a coin flight that asks for it while
// "UserData"/"RateGuidNeedShow" holds: obj1 asks whether the player likes
// the game (LikeBtn, DontLikeBtn), obj2 offers the rating dialog (RateBtn,
// LaterBtn); CloseBtn closes.
// RateUsWindow is an automatic popup after a win while the prompt is due:
// texts txt_title, txt_info, txt_btn (on RateUsBtn); LikeBtn, NotLikeBtn,
// CloseBtn and a tap beside it (Bg).
// LikeUsWindow follows the rate-us window's like: LikeBtn, NotLikeBtn,
// CloseBtn, Bg.
// The don't-like buttons open a feedback mail to the support address.
#include <string>

#include "engine/Graphic.h"
#include "framework/UIWindowBase.h"
#include "lobby/LobbyWindowKit.h"

// The feedback mail: "mailto:" + the support address + the escaped subject
// (the "feedbackSubject" setting and the app's version) and body.
std::string FeedbackMailURL();

class RateGuidWindow : public UIWindowBase {
public:
    static constexpr const char* NeedShowKey = "RateGuidNeedShow";
    engine::Ref<engine::GameObject> obj1, obj2;

    static bool NeedShow();
    void OnLikeClickCB();
    void OnDontLikeClickCB();
    void OnRateClickCB();
    void OnLaterClickCB();
    void OnCloseClickCB();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS
};

class RateUsWindow : public UIWindowBase {
public:
    engine::Ref<engine::Text> txt_title, txt_info, txt_btn;

    void OnClickClose() override;
    void OnClickLike();
    void OnClickNotLike();
    void OnClickRateUs();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS
};

class LikeUsWindow : public UIWindowBase {
public:
    void OnClickClose() override;
    void OnClickLike();
    void OnClickNotLike();

    void OnInit() override;
    void OnOpen() override {}
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS
};

