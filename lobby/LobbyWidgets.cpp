/*
 * Three independent lobby components that find their parts by template paths or on their own
 * object and then react to a press or an event. A life row resolves its parts in Awake, is filled
 * by Init, and on a press hands itself to the window that owns it before the stored life is
 * deleted. The label component writes its texts at Start and on each language change. The play
 * button's watcher polls the mouse and reports to the guide service.
 */
#include "lobby/LobbyWidgets.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Input.h"
#include "engine/RectTransform.h"
#include "framework/LanguageManager.h"
#include "level/LevelUI.h"
#include "lobby/LevelSceneLiveBox.h"
#include "lobby/LobbyServices.h"

// ---- LifeBoxItem ---------------------------------------------------------------------

void LifeBoxItem::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    starInfoPath_ = levelui::PathProp(p, "starInfo");
    iconPath_ = levelui::PathProp(p, "iconImage");
    buttonPath_ = levelui::PathProp(p, "button");
}

void LifeBoxItem::Awake() {
    engine::GameObject* self = gameObject();
    starInfo = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, starInfoPath_));
    iconImage = engine::Ref<engine::Image>(levelui::Find<engine::Image>(self, iconPath_));
    // An empty path means the row's own object; a path that resolves to nothing leaves the row
    // without a click handler.
    engine::GameObject* at = buttonPath_.empty() ? self : levelui::Resolve(self, buttonPath_);
    button = engine::Ref<engine::Button>(at ? at->GetComponent<engine::Button>() : nullptr);
    if (button) {
        // The handler holds a Ref instead of a bare `this`, so a click that arrives after the row
        // is gone does nothing.
        engine::Ref<LifeBoxItem> me(this);
        button->onClick.Add([me] {
            if (me) me->OnClickGetLife();
        });
    }
}

std::string LifeBoxItem::LabelOf(const std::string& name) {
    static constexpr std::pair<const char*, const char*> kNames[] = {{"AD Life", "ADLife"},
                                                                     {"Victory", "Life_tip3"},
                                                                     {"Team Life", "TeamLife"},
                                                                     {"Star Chest", "Life_tip2"},
                                                                     {"Level Chest", "Life_tip1"}};
    // The match is exact: "Victory" gives the text of "Life_tip3", while "victory" comes back
    // unchanged.
    for (const auto& [stored, key] : kNames)
        if (name == stored) return LanguageManager::GetTextByKey(key);
    return name;
}

void LifeBoxItem::Init(const BoxLife& life, UIWindowBase* window) {
    // Undoes the disabling done by OnClickGetLife, so a row can be filled again for another life.
    if (button) button->SetInteractable(true);
    livesWindow = engine::Ref<UIWindowBase>(window);
    boxLife = life;
    levelui::SetText(starInfo.Get(), LabelOf(life.name));
}

void LifeBoxItem::OnClickGetLife() {
    auto* owner = dynamic_cast<LifeBoxWindow*>(livesWindow.Get());
    // A row not yet filled, or one whose window is no LifeBoxWindow, ignores the press.
    if (!owner || !boxLife) return;
    auto& user = UserData::Instance();
    // With 4 lives the press goes on; with 5, or with infinite life, the tip shows and the stored
    // life is kept.
    if (user.GetInfiniteLife() || user.GetUserLife() > 4 || !LevelSceneLiveBox::GetCanAdd()) {
        owner->ShowTip();
        return;
    }
    // The row is spent before the window flies the life, so a second press
    // during the flight finds it disabled and takes nothing.
    if (button) button->SetInteractable(false);
    // Copied because GetLife receives this row and may change boxLife; the deletion below must
    // still use the index of the life that was pressed.
    const BoxLife life = *boxLife;
    owner->GetLife(*this);
    user.DelUserBoxLife(life.index);
    LobbyServices::Analytics().PropLog("resuse", "extralife_use_lv", 7, 1, false, "Life");
}

// ---- LevelSceneLanguage ----------------------------------------------------------------

namespace {
// The order is shared with refs in Awake, which pairs by index: entry 4, "levelbtn", fills
// &levelbtn. A new label must be added at the same place in both lists.
constexpr const char* kLabelFields[] = {"levelchest", "levelchestopen", "starchest", "starchestopen",
                                        "levelbtn",   "mainbtn",        "shop",      "lives",
                                        "livesTip",   "shopTitle",      "livesTitle"};
}

void LevelSceneLanguage::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    paths_ = nlohmann::json::object();
    for (const char* field : kLabelFields) paths_[field] = levelui::PathProp(p, field);
}

void LevelSceneLanguage::Awake() {
    engine::Ref<engine::Text>* refs[] = {&levelchest, &levelchestopen, &starchest, &starchestopen,
                                         &levelbtn,   &mainbtn,        &shop,      &lives,
                                         &livesTip,   &shopTitle,      &livesTitle};
    for (std::size_t i = 0; i < std::size(kLabelFields); ++i) {
        // Without a Load, paths_ is still JSON null, and value() throws on anything but an object,
        // hence the test.
        const std::string path = paths_.is_object() ? paths_.value(kLabelFields[i], std::string()) : std::string();
        *refs[i] = engine::Ref<engine::Text>(path.empty() ? nullptr : levelui::Find<engine::Text>(gameObject(), path));
    }
}

void LevelSceneLanguage::Start() {
    Write();
    // The handle is built from this object and method, and OnDestroy builds the same pair to
    // remove it.
    GlobalEvent::AddEvent(GameEventEnum::LanguageChange, EventHandle::Of(this, &LevelSceneLanguage::OnLanguageChange));
    listening_ = true;
}

void LevelSceneLanguage::OnDestroy() {
    // A component destroyed before its Start has registered nothing, so there is nothing to
    // remove.
    if (listening_)
        GlobalEvent::RemoveEvent(GameEventEnum::LanguageChange,
                                 EventHandle::Of(this, &LevelSceneLanguage::OnLanguageChange));
    listening_ = false;
}

// Looks the texts up anew on each call, so the same method serves the first display and every
// language change.
void LevelSceneLanguage::Write() {
    // levelbtn, livesTip and livesTitle keep the scene's own wording.
    const std::pair<engine::Ref<engine::Text>*, const char*> labels[] = {
        {&levelchest, "LevelScene_levelchest"},       {&levelchestopen, "LevelScene_levelchestopen"},
        {&starchest, "LevelScene_starchest"},         {&starchestopen, "LevelScene_starchestopen"},
        {&mainbtn, "LevelScene_mainbtn"},             {&shop, "LevelScene_shop"},
        {&lives, "LevelScene_Decoration"},            {&shopTitle, "LevelScene_shop"}};
    for (const auto& [text, key] : labels) levelui::SetText(text->Get(), LanguageManager::GetTextByKey(key));
}

// ---- SwingBT ---------------------------------------------------------------------------

void SwingBT::Start() { rectTra = engine::Ref<engine::RectTransform>(gameObject()->GetComponent<engine::RectTransform>()); }

void SwingBT::Update() {
    // True only in the frame the press begins, so holding the button down does not report again.
    if (!rectTra || !engine::Input::GetMouseButtonDown(0)) return;
    const engine::Vec3 at = engine::Input::mousePosition();
    if (!engine::RectTransformUtility::RectangleContainsScreenPoint(rectTra.Get(), {at.x, at.y})) return;
    LobbyGuide& guide = LobbyServices::Guide();
    // Asked at the moment of the press: a touch on the button while the guide points elsewhere, or
    // while none is open, leaves the tutorial as it is.
    if (guide.GuidesPlayButton()) guide.GuidClick();
}
