/*
 * Opens and closes the settings menu and toggles music and sound. Awake finds the child objects
 * and wires the buttons, and Start puts everything in its closed state. ClickSetting flips
 * isShowSetting, sets isMoving and queues slides in doList, which Update advances through
 * StepMenu. The callback of the last slide clears isMoving, and until then further clicks do not
 * toggle the menu. The volume toggles save before they call Refresh, because Refresh reads the
 * stored volumes.
 */
#include "level/GameSceneSetting.h"

#include "board/model/BoardServices.h"
#include "engine/Selectable.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/ExitGameWindow.h"
#include "level/GameScene.h"
#include "level/GameSceneProp.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"

engine::Ref<GameSceneSetting> GameSceneSetting::s_instance;

namespace {

// Height the items slide back to on closing. Start uses it only when SettingBtn is missing.
constexpr float kClosedY = 60;
// In both states the button is one order above the items, so they slide out from behind it and
// back again.
constexpr int kItemOpenOrder = 46, kItemClosedOrder = 31, kButtonOpenOrder = 47, kButtonClosedOrder = 32;

float Stored(const char* key) { return RecordManager::GetFloatRecord(AudioPlayManager::RecordTable, key, 1); }

void ButtonSound() { BoardServices::Audio().PlaySFX2D(data::AudioKey::button); }

}  // namespace

bool GameSceneSetting::MusicOn() { return Stored(AudioPlayManager::MusicVolumeKey) > 0; }
bool GameSceneSetting::SFXOn() { return Stored(AudioPlayManager::SFXVolumeKey) > 0; }

// Ease-out: the covered share is 1 - (1 - t/len)^2. From 60 to 460 with len 0.2, t = 0.1 gives u =
// 0.5 and a share of 0.75, so y = 360. A len of 0 or less jumps to the end and avoids the
// division.
float GameSceneSetting::SlideY(const DOAnchorYSelf& s, float t) {
    if (s.len <= 0 || t >= s.len) return s.endY;
    const float u = 1 - t / s.len;
    return s.beginY + (1 - u * u) * (s.endY - s.beginY);
}

void GameSceneSetting::Awake() {
    s_instance = engine::Ref<GameSceneSetting>(this);
    auto* go = gameObject();
    settingBG = engine::Ref<engine::Image>(levelui::Find<engine::Image>(go, "settingBG"));
    SettingBtn = engine::Ref<engine::Image>(levelui::Find<engine::Image>(go, "SettingBtn"));
    settingDownBtn = engine::Ref<engine::GameObject>(levelui::Resolve(go, "SettingBtn/settingDownBtn"));
    settingBGButton = engine::Ref<engine::GameObject>(levelui::Resolve(go, "settingBGButton"));
    musicObj = engine::Ref<engine::RectTransform>(levelui::Find<engine::RectTransform>(go, "musicObj"));
    soundObj = engine::Ref<engine::RectTransform>(levelui::Find<engine::RectTransform>(go, "soundObj"));
    exitObj = engine::Ref<engine::RectTransform>(levelui::Find<engine::RectTransform>(go, "exitObj"));
    MusicClose = engine::Ref<engine::GameObject>(levelui::Resolve(go, "musicObj/MusicClose"));
    SFXClose = engine::Ref<engine::GameObject>(levelui::Resolve(go, "soundObj/SFXClose"));
    objDebugSwith = engine::Ref<engine::GameObject>(levelui::Resolve(go, "objDebugSwith"));
    settingImg = engine::Sprite::Load("UI/GameScene/Setting/setting");
    closeImg = engine::Sprite::Load("UI/GameScene/Setting/setting_close");
    // The background button shares ClickSetting with the main button, so a tap beside the open
    // menu closes it.
    const std::pair<const char*, void (GameSceneSetting::*)()> handlers[] = {
        {"SettingBtn", &GameSceneSetting::ClickSetting},     {"settingBGButton", &GameSceneSetting::ClickSetting},
        {"musicObj", &GameSceneSetting::ClickMusic},         {"soundObj", &GameSceneSetting::ClickSound},
        {"exitObj", &GameSceneSetting::ClickExit},           {"objDebugSwith", &GameSceneSetting::ClickDebugSwitch},
    };
    for (const auto& [path, fn] : handlers)
        if (auto* b = levelui::Find<engine::Button>(go, path)) {
            // A copy of the member pointer for the lambda to hold, since the handlers array is
            // gone once Awake returns.
            auto method = fn;
            b->onClick.Add([this, method] { (this->*method)(); });
        }
}

void GameSceneSetting::Start() {
    levelui::SetActive(objDebugSwith.Get(), false);
    isShowSetting = false;
    auto* btn = SettingBtn.Get();
    // Closed items wait hidden at the button's own height, so the first opening starts from there.
    const float homeY = btn ? btn->rectTransform()->anchoredPosition().y : kClosedY;
    for (auto* item : {musicObj.Get(), soundObj.Get(), exitObj.Get()}) {
        if (!item) continue;
        item->gameObject()->SetActive(false);
        item->SetAnchoredPosition({item->anchoredPosition().x, homeY});
    }
    levelui::SetActive(settingDownBtn.Get(), false);
    if (auto* bg = settingBG.Get()) {
        engine::Color c = bg->color();
        c.a = 0;
        bg->SetColor(c);
    }
    Refresh();
    levelui::SetActive(settingBGButton.Get(), false);
}

void GameSceneSetting::OnDestroy() {
    // Clears the pointer only if it still names this object, so a newer menu that has registered
    // itself stays reachable.
    if (s_instance.Get() == this) s_instance = nullptr;
}

void GameSceneSetting::Update() { StepMenu(engine::Time::deltaTime()); }

void GameSceneSetting::SetOrder(engine::Component* c, int order) {
    if (!c) return;
    if (auto* canvas = c->gameObject()->GetComponent<engine::Canvas>()) canvas->SetSortingOrder(order);
}

// A missing item runs its callback at once instead of being queued. That matters for the last
// slide of a batch, whose callback clears isMoving: without it the menu would stay locked.
void GameSceneSetting::AddSlide(engine::RectTransform* item, float delay, float endY, std::function<void()> endAct) {
    if (!item) {
        if (endAct) endAct();
        return;
    }
    DOAnchorYSelf s;
    s.delay = delay;
    s.len = 0.2f;
    // The start is the item's height when queued, not when its delay ends.
    s.beginY = item->anchoredPosition().y;
    s.endY = endY;
    s.transform = engine::Ref<engine::RectTransform>(item);
    s.endAct = std::move(endAct);
    doList.push_back(std::move(s));
}

void GameSceneSetting::StepMenu(float dt) {
    // From the last slide to the first, so a slide that ends can leave the list.
    for (std::size_t i = doList.size(); i-- > 0;) {
        DOAnchorYSelf& s = doList[i];
        // now counts through the delay as well. With a delay of 0.1 and frames of 0.06 it goes
        // 0.06, 0.12, and the next frame moves the item with t = 0.02.
        if (s.now < s.delay) {
            s.now += dt;
            continue;
        }
        const float t = s.now - s.delay;
        auto* rect = s.transform.Get();
        if (t >= s.len) {
            if (rect) rect->SetAnchoredPosition({rect->anchoredPosition().x, s.endY});
            // The callback is moved out first because erase invalidates s. It runs after the
            // erase, so it may queue slides itself; those land behind the current index and wait
            // for the next frame.
            auto act = std::move(s.endAct);
            doList.erase(doList.begin() + static_cast<std::ptrdiff_t>(i));
            if (act) act();
            continue;
        }
        if (rect) rect->SetAnchoredPosition({rect->anchoredPosition().x, SlideY(s, t)});
        s.now += dt;
    }
}

void GameSceneSetting::ClickSetting() {
    auto* g = GameScene::Instance();
    auto* prop = GameSceneProp::Instance();
    // The guards keep the menu from opening; an open menu always closes, or
    // a win that came while it was open would leave it stuck.
    if (!isShowSetting &&
        (!g || g->iMoveNum < 2 || !LevelServices::PropGuide().UseStting() || (prop && prop->selectProp) || g->isWin))
        return;
    // Played before the isMoving test, so a click during a slide is heard but changes nothing.
    ButtonSound();
    if (isMoving) return;
    isMoving = true;
    isShowSetting = !isShowSetting;
    // The callbacks run some frames later and go through this reference, testing it before they
    // touch the menu.
    const engine::Ref<GameSceneSetting> self(this);
    auto* btn = SettingBtn.Get();
    if (isShowSetting) {
        if (auto* bg = settingBG.Get()) engine::Tweens::Fade(bg, kOpenAlpha, 0.3f);
        if (btn) {
            btn->SetSprite(closeImg);
            SetOrder(btn, kButtonOpenOrder);
        }
        levelui::SetActive(settingDownBtn.Get(), true);
        for (auto* item : {musicObj.Get(), soundObj.Get(), exitObj.Get()})
            if (item) {
                item->gameObject()->SetActive(true);
                SetOrder(item, kItemOpenOrder);
            }
        // The item that travels farthest leaves first, the others 0.1 s apart. Music starts last
        // and so finishes last, after about 0.4 s, which is why its callback unlocks the menu.
        AddSlide(exitObj.Get(), 0, 460, {});
        AddSlide(soundObj.Get(), 0.1f, 340, {});
        AddSlide(musicObj.Get(), 0.2f, 220, [self] {
            if (auto* s = self.Get()) s->isMoving = false;
        });
        levelui::SetActive(settingBGButton.Get(), true);
        levelui::SetActive(objDebugSwith.Get(), GameSceneProp::isDebug);
        return;
    }
    if (auto* bg = settingBG.Get()) engine::Tweens::Fade(bg, 0.0f, 0.3f);
    if (btn) btn->SetSprite(settingImg);
    levelui::SetActive(settingDownBtn.Get(), false);
    auto lower = [](engine::RectTransform* item) { SetOrder(item, kItemClosedOrder); };
    const engine::Ref<engine::RectTransform> music(musicObj.Get()), sound(soundObj.Get()), exit(exitObj.Get());
    // Closing runs in the opposite order, and each item drops to its closed order only once its
    // slide ends, so it stays in front while moving. The exit item comes last, lowers the button
    // too and unlocks the menu.
    AddSlide(musicObj.Get(), 0, kClosedY, [music, lower] { lower(music.Get()); });
    AddSlide(soundObj.Get(), 0.1f, kClosedY, [sound, lower] { lower(sound.Get()); });
    AddSlide(exitObj.Get(), 0.2f, kClosedY, [self, exit, lower] {
        lower(exit.Get());
        auto* s = self.Get();
        if (!s) return;
        SetOrder(s->SettingBtn.Get(), kButtonClosedOrder);
        s->isMoving = false;
    });
    levelui::SetActive(settingBGButton.Get(), false);
    levelui::SetActive(objDebugSwith.Get(), false);
}

void GameSceneSetting::ClickSound() {
    // Toggled first: switching off is silent, switching on is heard.
    AudioPlayManager::SetSFXVolume(SFXOn() ? 0.0f : 1.0f);
    AudioPlayManager::SaveVolume();
    ButtonSound();
    Refresh();
}

void GameSceneSetting::ClickMusic() {
    ButtonSound();
    // A toggle between silence and full volume: any stored value above 0 goes to 0, and 0 goes to
    // 1.
    AudioPlayManager::SetMusicVolume(MusicOn() ? 0.0f : 1.0f);
    AudioPlayManager::SaveVolume();
    Refresh();
}

void GameSceneSetting::ClickExit() {
    ButtonSound();
    // This is a toggle, called here to close the open menu. While slides are still running it
    // leaves the menu as it is, and the exit window can open all the same.
    ClickSetting();
    // A won (or already given-up) level has nothing to quit.
    if (LevelCanBeQuit()) UIManager::OpenUIWindow<ExitGameWindow>();
}

void GameSceneSetting::ClickDebugSwitch() {
    // Flips what is shown at the moment, so the switch keeps no state of its own.
    if (auto* prop = GameSceneProp::Instance()) prop->SetDebug(!prop->IsShowDebugBT());
}

// The crossed-out marks are the inverse of the stored state: a mark shows when its volume is 0.
void GameSceneSetting::Refresh() {
    levelui::SetActive(MusicClose.Get(), !MusicOn());
    levelui::SetActive(SFXClose.Get(), !SFXOn());
}
