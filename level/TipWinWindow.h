#pragma once
// The short cheer the moment a level's goals are met: the screen dims,
// fireworks go off, and 0.8 s later the level's character plays its victory
// animation; when that ends the window closes itself, and its exit starts
// the win's bonus phase (through the `closed` hand-over the level scene gave
// when it opened the window).
//
// Children (m_objectList): maskImage (image). The fireworks come from
// "FXPre/UI/fx_ui_shengli_yanhua/fx_ui_shengli_yanhua01", the character
// from "FXPre/Role/fx_role_win/fx_role_win" (a skeleton that plays once).
#include <functional>

#include "engine/Graphic.h"
#include "framework/UIWindowBase.h"

class TipWinWindow : public UIWindowBase {
public:
    static constexpr const char* FireworkTemplate = "FXPre/UI/fx_ui_shengli_yanhua/fx_ui_shengli_yanhua01";
    static constexpr const char* RoleTemplate = "FXPre/Role/fx_role_win/fx_role_win";
    static constexpr float RoleDelay = 0.8f;

    engine::Ref<engine::Image> maskImage;
    engine::Ref<engine::GameObject> roleObj, yanhuaObj;

    // Opens the window; `closed` runs once, from its exit. Null when it could
    // not open (the caller then cheers without it).
    static TipWinWindow* Open(std::function<void()> closed);

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
    // Destroys the effects and hands over to the bonus phase.
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;

private:
    engine::Routine PlayRole();
    void CloseSelf();
    std::function<void()> closed_;
};
