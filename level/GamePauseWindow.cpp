/*
 * Runs the pause window's title, its two sound switches and its ways out. The stored volume
 * records are what the switches rest on: a click sets a volume, saves it and asks for a refresh,
 * and the refresh reads the records back to draw the marks. Continue and Close share one path out;
 * Quit only opens the confirmation, and only while the level can still be quit.
 */
#include "level/GamePauseWindow.h"

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Time.h"
#include "framework/AudioPlayManager.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/ExitGameWindow.h"
#include "level/GameSceneSetting.h"

namespace {

const char* const kSoundTable = AudioPlayManager::RecordTable;

// A volume never stored reads as 1, so both switches start as on.
float Stored(const char* key) { return RecordManager::GetFloatRecord(kSoundTable, key, 1); }

}  // namespace

bool GamePauseWindow::MusicOn() { return Stored(AudioPlayManager::MusicVolumeKey) > 0; }
bool GamePauseWindow::SFXOn() { return Stored(AudioPlayManager::SFXVolumeKey) > 0; }

void GamePauseWindow::OnInit() {
    s_instance.Set(this);
    MusicClose = engine::Ref<engine::GameObject>(GetObject("MusicClose"));
    SFXClose = engine::Ref<engine::GameObject>(GetObject("SFXClose"));
    level_title = engine::Ref<engine::Text>(GetText("level_title"));
    Setting_sound = engine::Ref<engine::Text>(GetText("Setting_sound"));
    Setting_music = engine::Ref<engine::Text>(GetText("Setting_music"));
    // The click handlers hold a Ref and test it, so a click that arrives after the window is gone
    // does nothing.
    const engine::Ref<GamePauseWindow> self(this);
    GetButton("Music")->onClick.Add([self] {
        if (self) self->OnClickMusic();
    });
    GetButton("SFX")->onClick.Add([self] {
        if (self) self->OnClickSFX();
    });
    GetButton("Continue")->onClick.Add([self] {
        if (self) self->OnContinue();
    });
    GetButton("Quit")->onClick.Add([self] {
        if (self) self->OnClickQuit();
    });
    GetButton("Close")->onClick.Add([self] {
        if (self) self->OnClickClose();
    });
}

void GamePauseWindow::OnOpen() {
    auto& user = UserData::Instance();
    if (user.GetUserLevel() == user.GetMaxLevel())
        levelui::SetText(level_title.Get(), LanguageManager::GetTextByKey("Stage") + std::to_string(user.GetUserStageLevel()));
    else
        levelui::SetText(level_title.Get(),
                         LanguageManager::GetTextByKey("Level1") + " " + std::to_string(user.GetUserSelectLevel()));
    levelui::SetText(Setting_sound.Get(), LanguageManager::GetTextByKey("Setting_sound"));
    levelui::SetText(Setting_music.Get(), LanguageManager::GetTextByKey("Setting_music"));
    OnRefresh();
}

void GamePauseWindow::OnRefresh() {
    levelui::SetActive(MusicClose.Get(), !MusicOn());
    levelui::SetActive(SFXClose.Get(), !SFXOn());
    // The level's own menu shows the same two switches.
    if (auto* menu = GameSceneSetting::Instance()) menu->Refresh();
}

void GamePauseWindow::OnClickMusic() {
    // Any volume above 0 counts as on, and switching back on gives full volume, not the earlier
    // one. Saving comes before the refresh because the marks are drawn from the stored value.
    AudioPlayManager::SetMusicVolume(MusicOn() ? 0.0f : 1.0f);
    AudioPlayManager::SaveVolume();
    Refresh();
}

void GamePauseWindow::OnClickSFX() {
    AudioPlayManager::SetSFXVolume(SFXOn() ? 0.0f : 1.0f);
    AudioPlayManager::SaveVolume();
    Refresh();
}

void GamePauseWindow::OnContinue() {
    // Close comes through here too, so neither button leaves the level with its time slowed or
    // stopped.
    engine::Time::SetTimeScale(1);
    UIManager::CloseUIWindow(this, true);
}

void GamePauseWindow::OnClickQuit() {
    AudioPlayManager::PlaySFX2D(data::DataAudio::Instance().GetContentByKeyAndType(data::AudioKey::button, data::AudioType::name));
    // A won level goes on to its win window; it is not given up from here.
    if (LevelCanBeQuit()) UIManager::OpenUIWindow<ExitGameWindow>();
}
