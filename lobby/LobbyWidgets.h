#pragma once
// Small components of the lobby: one row of the stored extra lives in the
// lives window (LifeBoxItem), the lobby's fixed labels in the chosen language
// (LevelSceneLanguage) and the play button's touch watch for the lobby
// tutorial (SwingBT).
#include <cstdint>
#include <optional>
#include <string>

#include "data/UserData.h"
#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Selectable.h"
#include "framework/GlobalEvent.h"
#include "framework/UIWindowBase.h"

class LifeBoxItem;

// What a window that lists stored lives does for its rows (the lives window
// of the shop layer implements it).
class LifeBoxWindow {
public:
    virtual ~LifeBoxWindow() = default;
    // LivesWindow.ShowTip: no room for another life now.
    virtual void ShowTip() = 0;
    // LivesWindow.GetLife: flies the row's life to the window's life icon and
    // adds it.
    virtual void GetLife(LifeBoxItem& item) = 0;
};

// Template properties: "starInfo" (the label), "iconImage" (the life icon),
// "button" (the row's button, "" for this object's).
class LifeBoxItem : public engine::Behaviour {
public:
    engine::Ref<engine::Text> starInfo;
    engine::Ref<engine::Image> iconImage;
    engine::Ref<engine::Button> button;
    std::optional<BoxLife> boxLife;
    engine::Ref<UIWindowBase> livesWindow;

    // The row's label for a stored life's name: the five reward names have
    // texts of their own, any other name shows as it was stored.
    static std::string LabelOf(const std::string& name);

    // Shows `life` on this row, owned by `window` (a LifeBoxWindow).
    void Init(const BoxLife& life, UIWindowBase* window);
    // The row's button: takes the life when there is room for it.
    void OnClickGetLife();

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    std::string starInfoPath_, iconPath_, buttonPath_;
};

// Writes the lobby's fixed labels when the lobby starts, and again when the
// language changes while it shows. Template properties:
// paths of the texts "levelchest", "levelchestopen", "starchest",
// "starchestopen", "levelbtn", "mainbtn", "shop", "lives", "livesTip",
// "shopTitle", "livesTitle" (any may be missing).
class LevelSceneLanguage : public engine::Behaviour {
public:
    engine::Ref<engine::Text> levelchest, levelchestopen, starchest, starchestopen, levelbtn, mainbtn, shop, lives,
        livesTip, shopTitle, livesTitle;

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void Write();
    void OnLanguageChange(const ObjectArray&) { Write(); }
    nlohmann::json paths_;
    bool listening_ = false;
};

// On the play button's picture: a press inside the button while the lobby
// tutorial points at it ends that guide.
class SwingBT : public engine::Behaviour {
public:
    engine::Ref<engine::RectTransform> rectTra;

protected:
    void Start() override;
    void Update() override;
};
