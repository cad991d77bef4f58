#pragma once
// The level's settings drop-down: a button that slides out three items
// (music, sound effects, leave the level) over a dimmed background, plus the
// developer debug switch. While it is open the board takes no input. Its
// slides run on a small per-frame step of its own (StepMenu), so they follow
// the game clock frame by frame. Lives on the root of
// "UI/GameScene/GameSceneSetting", placed under the level scene's canvas.
#include <functional>
#include <vector>

#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/RectTransform.h"
#include "engine/Sprite.h"

class GameSceneSetting : public engine::Behaviour {
public:
    static constexpr const char* Template = "UI/GameScene/GameSceneSetting";
    static constexpr float kOpenAlpha = 0.82f;

    static GameSceneSetting* Instance() { return s_instance.Get(); }

    // One running slide of an item's anchored y, eased out quadratically.
    struct DOAnchorYSelf {
        float delay = 0, len = 0, now = 0, beginY = 0, endY = 0;
        engine::Ref<engine::RectTransform> transform;
        std::function<void()> endAct;
    };
    // The anchored y a slide shows `t` seconds after its delay.
    static float SlideY(const DOAnchorYSelf& s, float t);

    engine::Ref<engine::Image> settingBG, SettingBtn;
    engine::Ref<engine::GameObject> settingDownBtn, MusicClose, SFXClose, settingBGButton, objDebugSwith;
    engine::Ref<engine::RectTransform> musicObj, soundObj, exitObj;
    engine::SpritePtr settingImg, closeImg;
    bool isShowSetting = false;
    bool isMoving = false;
    std::vector<DOAnchorYSelf> doList;

    void ClickSetting();
    void ClickSound();
    void ClickMusic();
    void ClickExit();
    void ClickDebugSwitch();
    void Refresh();
    void StepMenu(float dt);
    // Whether music and sound effects are on (stored volumes above 0).
    static bool MusicOn();
    static bool SFXOn();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void AddSlide(engine::RectTransform* item, float delay, float endY, std::function<void()> endAct);
    static void SetOrder(engine::Component* c, int order);
    static engine::Ref<GameSceneSetting> s_instance;
};
