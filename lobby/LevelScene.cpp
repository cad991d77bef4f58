#include "lobby/LevelScene.h"

#include <nlohmann/json.hpp>

#include "data/UserData.h"
#include "engine/Time.h"
#include "framework/ButtonAnimation.h"
#include "framework/CountDownTimerManager.h"
#include "framework/GlobalEvent.h"
#include "framework/LanguageManager.h"
#include "framework/UIManager.h"
#include "level/LevelServices.h"
#include "level/PlayWindow.h"

void LevelScene::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    goldPath_ = levelui::PathProp(p, "Top_GoldText");
    ticketPath_ = levelui::PathProp(p, "Top_TicketText");
    lifePath_ = levelui::PathProp(p, "Top_LifeText");
    lifeStatePath_ = levelui::PathProp(p, "Top_LifeStateText");
    levelPath_ = levelui::PathProp(p, "LevelText");
    lifeIconPath_ = levelui::PathProp(p, "lifeIcon");
    infinitePath_ = levelui::PathProp(p, "lifeIconInfiniteLife");
    playPath_ = levelui::PathProp(p, "PlayButton");
}

void LevelScene::Awake() {
    s_instance.Set(this);
    engine::GameObject* self = gameObject();
    Top_GoldText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, goldPath_));
    Top_TicketText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, ticketPath_));
    Top_LifeText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, lifePath_));
    Top_LifeStateText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, lifeStatePath_));
    LevelText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, levelPath_));
    lifeIcon = engine::Ref<engine::GameObject>(levelui::Resolve(self, lifeIconPath_));
    lifeIconInfiniteLife = engine::Ref<engine::GameObject>(levelui::Resolve(self, infinitePath_));
    PlayButton = engine::Ref<engine::GameObject>(levelui::Resolve(self, playPath_));
}

void LevelScene::Start() {
    // What the wins since the last lobby earned (stars, streak steps, daily
    // task marks) is paid here, once, before the counters show.
    UserData::Instance().PayPendingWin();
    if (auto* play = PlayButton ? PlayButton->GetComponent<ButtonAnimation>() : nullptr) {
        engine::Ref<LevelScene> self(this);
        play->m_OnClick.Add([self] {
            if (self) self->OnClickPlay();
        });
    }
    GlobalEvent::AddEvent(GameEventEnum::GoldChange, EventHandle::Of(this, &LevelScene::OnGoldChange));
    GlobalEvent::AddEvent(GameEventEnum::LifeChange, EventHandle::Of(this, &LevelScene::OnLifeChange));
    GlobalEvent::AddEvent(GameEventEnum::Ticket, EventHandle::Of(this, &LevelScene::OnTicketChange));
    ShowGold();
    ShowTicket();
    ShowLives();
    levelui::SetText(LevelText.Get(), levelui::TextWith("Play_title", std::to_string(UserData::Instance().GetUserSelectLevel())));
    initEnd = true;
}

void LevelScene::Update() {
    UserData::Instance().UpdataUserLife();
    ShowLives();
    beat_ += engine::Time::deltaTime();
    if (beat_ >= kBeat) {
        beat_ -= kBeat;
        beatGroup_ = beatGroup_ % 3 + 1;
        GlobalEvent::DispatchEvent(GameEventEnum::ButtonScale, {std::any(beatGroup_)});
    }
}

void LevelScene::ShowGold() { levelui::SetText(Top_GoldText.Get(), std::to_string(UserData::Instance().GetUserGold())); }

void LevelScene::ShowTicket() {
    levelui::SetText(Top_TicketText.Get(), std::to_string(UserData::Instance().GetUserTicket()));
}

void LevelScene::ShowLives() {
    auto& user = UserData::Instance();
    const bool infinite = user.GetInfiniteLife();
    levelui::SetActive(lifeIcon.Get(), !infinite);
    levelui::SetActive(lifeIconInfiniteLife.Get(), infinite);
    const std::int32_t lives = user.GetUserLife();
    levelui::SetText(Top_LifeText.Get(), infinite ? "" : std::to_string(lives));
    std::string state;
    if (infinite) state = user.GetInfiniteLifeTime();
    else if (lives >= UserData::c_maxLife) state = LanguageManager::GetTextByKey("BuyLives_full");
    else if (CountDown* next = user.GetLifeCountDown()) state = next->GetCurrentTimeMS();
    levelui::SetText(Top_LifeStateText.Get(), state);
}

void LevelScene::OnClickPlay() {
    if (!initEnd) return;
    auto& user = UserData::Instance();
    if (user.GetUserLife() <= 0 && !user.GetInfiniteLife()) {
        LevelServices::Shop().OpenBuyLivesWindow();
        return;
    }
    UIManager::OpenUIWindow<PlayWindow>();
}
