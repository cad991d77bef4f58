#pragma once
// The two quit confirmations of a level.
//
// ExitGameWindow asks whether to leave the level; while it is shown the
// board takes no swipes. Confirming without a win streak (or on a hard
// ladder level) quits at once: the loss, an interstitial and the replay
// window. With a streak it closes and hands over to the streak warning.
// Children: ExitGame_title, ExitGame_info, ExitGame_btn (texts); Confirm,
// Close (buttons).
//
// ExitGameLianshengWindow shows the streak step that will be lost; its
// confirm quits, its close goes back to the window below.
// Children: PropImage, RoleImage (images), Crown_txt (text); Confirm, Close
// (buttons). Template properties "lianshengSprite" (3 paths) and
// "roleSprite" (6: steps 1 to 3 of crown days, then of flower days).
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "framework/UIWindowBase.h"

// What a confirmed quit does, in its order: the interstitial, the replay
// window (which records the loss), the move counters and the level line;
// from the streak warning also the partner's fail-and-quit count. Nothing,
// and false, when the level's win is under way or the level was decided:
// a level is decided once.
bool ConfirmedQuit(bool fromStreakWarning);
// The level may still be given up (no level scene counts as yes).
bool LevelCanBeQuit();

class ExitGameWindow : public UIWindowBase {
public:
    engine::Ref<engine::Text> ExitGame_title, ExitGame_info, ExitGame_btn;

    void OnClickQuit();

    void OnInit() override;
    void OnOpen() override;
    void OnShow() override;
    void OnHide() override;
    void OnClose() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardExitAnim(std::move(c), std::move(cb), std::move(objs));
    }
};

class ExitGameLianshengWindow : public UIWindowBase {
public:
    engine::Ref<engine::Image> PropImage, RoleImage;
    engine::Ref<engine::Text> Crown_txt;
    std::vector<std::string> lianshengSprite, roleSprite;

    void OnClickQuit();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardExitAnim(std::move(c), std::move(cb), std::move(objs));
    }
    void Load(const nlohmann::json& props) override;
};
