#pragma once
// The two windows that reward the player for social-network actions.
//
// FacebookLikeWindow asks for a like of the game's page (the setting
// "socialPageAddress"): Like credits one booster each of kinds 1, 2 and 3
// with the like mark, in one write group, opens the page and, 0.2 s later,
// closes and flies the boosters to the top bar. A second press, or a player
// who already liked, gets nothing more. Not like opens a feedback mail to
// the support address. Buttons: LikeBtn, NotLikeBtn, CloseBtn; texts
// txt_title, txt_btnLike, txt_info.
//
// FacebookShareWindow shares the Christmas post (the share settings of
// platform/SocialSdk.h). A share that was neither cancelled nor failed pays,
// with or without a post id: the day's share mark, the first share's 500
// gold (once, with its mark in the same write group) and the Christmas share
// task while it is current. The answer may come after the window closed.
// Button ShareBtn, badge addGold.
#include <cstdint>

#include "engine/Graphic.h"
#include "engine/Routine.h"
#include "framework/UIWindowBase.h"
#include "lobby/LobbyWindowKit.h"
#include "platform/SocialSdk.h"

class FacebookLikeWindow : public UIWindowBase {
public:
    static constexpr const char* PageSetting = "socialPageAddress";
    static constexpr float kRewardDelay = 0.2f;

    engine::Ref<engine::Text> txt_title, txt_btnLike, txt_info;

    void OnClickLike();
    void OnClickNotLike();
    void OnClickClose() override;
    // The feedback mail's address text.
    static std::string MailURL();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS

private:
    engine::Routine FacebookReward();
    bool pressed_ = false;
};

class FacebookShareWindow : public UIWindowBase {
public:
    static constexpr const char* ChristmasTable = "Christmas";
    static constexpr std::int32_t kFirstShareGold = 500;
    static constexpr std::int32_t kShareTaskIndex = 5;

    engine::Ref<engine::GameObject> addGold;

    void OnClickFacebookShare();
    // The share's answer; works on the records alone, so it may come after
    // the window went.
    static void ShareCallback(const platform::SocialShareResult& result);
    // What a share posts, from the settings.
    static platform::SocialShareContent Content();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS

private:
    bool pressed_ = false;
};
