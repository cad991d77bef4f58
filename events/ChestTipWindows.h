#pragma once
// The small windows around the chests:
//   StarChestTipWindow   the star chest is not full yet: how many stars are
//                        missing (texts StarChestTip_title, StarChestTip_tip,
//                        StarChestTip_btn);
//   LevelChestTipWindow  the level chest is not due yet: at which level it
//                        opens (texts infoText, LevelChest_title,
//                        LevelChest_tip, LevelChest_btn);
//   XianshibaoxiangWindow the entry to the limited-time chest: its open
//                        button (OpenBaoxiang) closes it and then opens the
//                        chest. Nothing opens this window yet.
// The tips' buttons and close controls use the window base's close.
#include "engine/Graphic.h"
#include "framework/UIWindowBase.h"
#include "lobby/LobbyWindowKit.h"

class StandardTipWindow : public UIWindowBase {
public:
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS

protected:
    // Binds every listed button named `name` to the window base's close.
    void BindClose(const char* name);
};

class StarChestTipWindow : public StandardTipWindow {
public:
    void OnInit() override;
    void OnOpen() override;
};

class LevelChestTipWindow : public StandardTipWindow {
public:
    void OnInit() override;
    void OnOpen() override;
};

class XianshibaoxiangWindow : public UIWindowBase {
public:
    // The player asked to open the chest.
    bool isOpen = false;

    void OpenBaoxiang();
    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override {
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(o));
    }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(o));
    }
    // The completion at once; the chest 0.2 s later when it was asked for.
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override;
};
