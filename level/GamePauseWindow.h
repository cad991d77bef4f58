#pragma once
// The pause window of a level (opened by the hub when the game regains
// focus): it names the level, switches music and sound effects, continues,
// or starts a quit through the quit confirmation.
//
// Children (m_objectList): MusicClose, SFXClose (the "off" marks),
// level_title, Setting_sound, Setting_music (texts); Music, SFX, Continue,
// Quit, Close (buttons).
#include "engine/Graphic.h"
#include "framework/UIWindowBase.h"
#include "level/LevelUI.h"

class GamePauseWindow : public UIWindowBase {
public:
    static GamePauseWindow* Instance() { return s_instance.Get(); }

    engine::Ref<engine::GameObject> MusicClose, SFXClose;
    engine::Ref<engine::Text> level_title, Setting_sound, Setting_music;

    // The two switches read the stored volumes, as the entry's switches do.
    static bool MusicOn();
    static bool SFXOn();

    void OnClickMusic();
    void OnClickSFX();
    void OnClickQuit();
    void OnContinue();
    void OnClickClose() override { OnContinue(); }

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override;
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardExitAnim(std::move(c), std::move(cb), std::move(objs));
    }

private:
    static inline StaticInstance<GamePauseWindow> s_instance;
};
