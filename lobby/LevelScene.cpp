/*
 * Runs the lobby scene: it shows gold, tickets, lives and level, turns taps into page changes and
 * windows, and decides what the back key does. Load only stores object paths, Awake resolves them
 * into references, and Start wires the buttons, fills the counters and begins the opening or the
 * music. Update then refreshes the lives and sends the pulse beat. Amounts still flying to a
 * counter are held back from it until they land. Most handlers first pass isCanClickBtn, and many
 * also yield to a running guide or story.
 */
#include "lobby/LevelScene.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Graphic.h"
#include "engine/RectTransform.h"
#include "engine/Clock.h"
#include "engine/Time.h"
#include "framework/ApplicationManager.h"
#include "engine/Input.h"
#include "engine/Tween.h"
#include "engine/Selectable.h"
#include "framework/AudioPlayManager.h"
#include "framework/ButtonAnimation.h"
#include "framework/CountDownTimerManager.h"
#include "framework/GlobalEvent.h"
#include "framework/Timer.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/LevelServices.h"
#include "level/PlayWindow.h"
#include "lobby/GameEntry.h"
#include "lobby/LevelSceneActivity.h"
#include "lobby/LevelSceneEvent.h"
#include "lobby/LevelSceneFX.h"
#include "lobby/LevelSceneGuid.h"
#include "lobby/LevelSceneLiveBox.h"
#include "lobby/LevelScrollView.h"
#include "lobby/LobbyServices.h"
#include "lobby/LobbyWindowKit.h"
#include "lobby/LobbyWindows.h"
#include "framework/UIStackManager.h"

namespace {

constexpr const char* kHardLevelGoldKey = "UserHardLevelRewardGold";

void SendEvent(const std::string& name) {
    // A name that the event table lacks is dropped without a log.
    if (auto key = data::DataAdjustEvent::FindKey(name)) LevelServices::Shop().AddEvent(*key);
}

void PlaySound(data::AudioKey key) {
    AudioPlayManager::PlaySFX2D(data::DataAudio::Instance().GetContentByKeyAndType(key, data::AudioType::name));
}

// The new-player funnel steps the Play button marks, by select level.
std::string PlayFunnelStep(std::int32_t level) {
    static constexpr int kSteps[] = {11, 17, 21, 30, 33, 39, 47, 54, 58, 62, 66, 71, 74, 77, 81, 85, 90};
    // The table starts at level 3, so level 3 gives "New_11_Finish" and level 19, at index 16,
    // gives "New_90_Finish". These bounds must change together with the table's length. Outside
    // them the result is empty and the callers send nothing.
    if (level < 3 || level > 19) return {};
    return "New_" + std::to_string(kSteps[level - 3]) + "_Finish";
}

// Accepts null and passes it on, so callers need only one test for a missing object or a missing
// component.
engine::RectTransform* RectOf(engine::GameObject* go) { return go ? go->GetComponent<engine::RectTransform>() : nullptr; }

}  // namespace

void LevelScene::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    goldPath_ = levelui::PathProp(p, "Top_GoldText");
    ticketPath_ = levelui::PathProp(p, "Top_TicketText");
    lifePath_ = levelui::PathProp(p, "Top_LifeText");
    lifeStatePath_ = levelui::PathProp(p, "Top_LifeStateText");
    levelPath_ = levelui::PathProp(p, "Mian_UserLevelText");
    lifeIconPath_ = levelui::PathProp(p, "lifeIcon");
    infinitePath_ = levelui::PathProp(p, "lifeIconInfiniteLife");
    playPath_ = levelui::PathProp(p, "PlayButton");
    topPath_ = levelui::PathProp(p, "topTrs");
    contentPath_ = levelui::PathProp(p, "contentTrs");
    scrollPath_ = levelui::PathProp(p, "scrollView");
    sliderPath_ = levelui::PathProp(p, "slider");
    ticketButtonPath_ = levelui::PathProp(p, "ticketButton");
    tipPath_ = levelui::PathProp(p, "Top_TipText");
    addLifePath_ = levelui::PathProp(p, "addLifeButton");
    addGoldPath_ = levelui::PathProp(p, "addGoldButton");
    settingPath_ = levelui::PathProp(p, "settingButton");
    starBoxPath_ = levelui::PathProp(p, "starBoxButton");
    magicBoxPath_ = levelui::PathProp(p, "magicBoxButton");
    shopTitlePath_ = levelui::PathProp(p, "shopTitle");
    shopContentPath_ = levelui::PathProp(p, "shopContent");
    shopScrollPath_ = levelui::PathProp(p, "shopScrollView");
    teamImagePath_ = levelui::PathProp(p, "createTeamViewImage");
    arrowPath_ = levelui::PathProp(p, "task_arrow_ur");
    cellPaths_ = levelui::PathListProp(p, "rectDownCell");
    // The order of this list is a contract: Start pairs the buttons with their handlers by
    // position, and SelectBtn takes a page's number as the index into it.
    btnPaths_ = levelui::PathListProp(p, "downBtns");
    // Two pictures per button, the unselected one first; SelectBtn reads them at 2 * i and 2 * i +
    // 1.
    downBtnSprite = levelui::PathListProp(p, "downBtnSprite");
}

void LevelScene::Awake() {
    s_instance.Set(this);
    // Start sets this itself only when there is no event sequence to run.
    initEnd = false;
    // Flights of an earlier lobby ended with it; the ticket the level just
    // credited is still to fly.
    LevelSceneFX::iFlyTicket = std::exchange(UserData::Instance().flyTicket, 0);
    LevelSceneLiveBox::flyLife = 0;
    engine::GameObject* self = gameObject();
    Top_GoldText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, goldPath_));
    Top_TicketText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, ticketPath_));
    Top_LifeText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, lifePath_));
    Top_LifeStateText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, lifeStatePath_));
    Mian_UserLevelText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, levelPath_));
    Top_TipText = engine::Ref<engine::Text>(tipPath_.empty() ? nullptr : levelui::Find<engine::Text>(self, tipPath_));
    // An empty path stands for a part this scene does not have. It gives an empty reference, which
    // SetScale and ChangePage test before use.
    const auto optional = [self](const std::string& path) {
        return engine::Ref<engine::GameObject>(path.empty() ? nullptr : levelui::Resolve(self, path));
    };
    shopTitle = optional(shopTitlePath_);
    shopContent = optional(shopContentPath_);
    shopScrollView = optional(shopScrollPath_);
    createTeamViewImage = optional(teamImagePath_);
    task_arrow_ur = optional(arrowPath_);
    lifeIcon = engine::Ref<engine::GameObject>(levelui::Resolve(self, lifeIconPath_));
    lifeIconInfiniteLife = engine::Ref<engine::GameObject>(levelui::Resolve(self, infinitePath_));
    PlayButton = engine::Ref<engine::GameObject>(levelui::Resolve(self, playPath_));
    topTrs = engine::Ref<engine::GameObject>(levelui::Resolve(self, topPath_));
    contentTrs = engine::Ref<engine::GameObject>(levelui::Resolve(self, contentPath_));
    scrollView = engine::Ref<LevelScrollView>(levelui::Find<LevelScrollView>(self, scrollPath_));
    slider = engine::Ref<engine::Slider>(levelui::Find<engine::Slider>(self, sliderPath_));
    // One entry is added for each path, here and for the buttons below, so index i keeps meaning
    // the same page. SelectBtn skips entries that hold nothing.
    for (const auto& path : cellPaths_)
        rectDownCell.emplace_back(levelui::Find<engine::RectTransform>(self, path));
    for (const auto& path : btnPaths_) downBtns.emplace_back(levelui::Resolve(self, path));
}

void LevelScene::Start() {
    // The Play button answers through its ButtonAnimation, not through a plain Button like the
    // others. As in all callbacks here, the lambda holds a checked reference instead of a bare
    // pointer, so a late call after the lobby is destroyed does nothing.
    if (auto* play = PlayButton ? PlayButton->GetComponent<ButtonAnimation>() : nullptr) {
        engine::Ref<LevelScene> self(this);
        play->m_OnClick.Add([self] {
            if (self) self->OnClickPlay();
        });
    }
    if (LevelScrollView* view = scrollView.Get()) {
        engine::Ref<LevelScene> self(this);
        view->funChangePage = [self](std::int32_t page) {
            if (self) self->OnScrollViewChangePageCallback(page);
        };
        view->funStopMove = [] {};
        // Pages change through the bottom buttons and the view's own drag
        // handling only.
        if (auto* rect = view->scrollRect.Get()) rect->SetEnabled(false);
    }
    const std::pair<const char*, void (LevelScene::*)()> buttons[] = {
        {"shop", &LevelScene::ClickShop},         {"live", &LevelScene::ClickLive},
        {"home", &LevelScene::ClickHome},         {"team", &LevelScene::ClickTeam},
        {"rank", &LevelScene::ClickLeaderboard},
    };
    // Stops at the shorter of the two lists, so a scene with fewer buttons binds only those it
    // has.
    for (std::size_t i = 0; i < downBtns.size() && i < std::size(buttons); ++i) {
        auto* button = downBtns[i] ? downBtns[i]->GetComponent<engine::Button>() : nullptr;
        if (!button) continue;
        engine::Ref<LevelScene> self(this);
        auto handler = buttons[i].second;
        button->onClick.Add([self, handler] {
            if (self) (self.Get()->*handler)();
        });
    }
    if (auto* ticket = levelui::Find<engine::Button>(gameObject(), ticketButtonPath_)) {
        engine::Ref<LevelScene> self(this);
        ticket->onClick.Add([self] {
            if (self) self->OnTicketClickCB();
        });
    }
    BindButton(addLifePath_, &LevelScene::ClickAddLife);
    BindButton(addGoldPath_, &LevelScene::ClickAddGold);
    BindButton(settingPath_, &LevelScene::ClickSetting);
    BindButton(starBoxPath_, &LevelScene::ClickStarBox);
    BindButton(magicBoxPath_, &LevelScene::ClickMagicBox);
    LogVisit();
    SetScale();
    // Fills the counters before the change events are subscribed below, so their first values
    // already leave out what is still to fly.
    InitUserData();
    // The pulsing buttons' first beat comes at once; the 1.2 s beat follows.
    Timer::DelayCallBack(0.01f, [self = engine::Ref<LevelScene>(this)] {
        // The payload is an int inside std::any. A listener has to cast it to exactly that type,
        // as any_cast does not convert.
        if (self) GlobalEvent::DispatchEvent(GameEventEnum::ButtonScale, {std::any(1)});
    });
    GlobalEvent::AddEvent(GameEventEnum::GoldChange, EventHandle::Of(this, &LevelScene::OnGoldChange));
    GlobalEvent::AddEvent(GameEventEnum::LifeChange, EventHandle::Of(this, &LevelScene::OnLifeChange));
    GlobalEvent::AddEvent(GameEventEnum::Ticket, EventHandle::Of(this, &LevelScene::OnTicketChange));
    const std::int32_t select = UserData::Instance().GetUserSelectLevel();
    // Sent when the lobby opens, only for levels 3 to 10: level 5 sends "EM1_open_5_user". A tap
    // on Play sends the variant with "_lv_user".
    if (select >= 3 && select <= 10) SendEvent("EM1_open_" + std::to_string(select) + "_user");
    SendEvent("LoadingEnd_Newuser");
    // Sets onNewUserGuiding, which blocks the back key and the add-life and add-gold buttons while
    // the opening runs.
    StartOpeningOrMusic();
    LobbyServices::Team().InitTeamManager(gameObject());
    // The entry (and after a win its sequence, which pays what the win left
    // pending) unlocks the buttons when it ends.
    if (LevelSceneEvent* events = LevelSceneEvent::Instance()) events->Init();
    else initEnd = true;
}

void LevelScene::BindButton(const std::string& path, void (LevelScene::*handler)()) {
    auto* button = path.empty() ? nullptr : levelui::Find<engine::Button>(gameObject(), path);
    // A missing path or button is no error; the handler is then simply not bound, which lets
    // scenes differ in the buttons they carry.
    if (!button) return;
    engine::Ref<LevelScene> self(this);
    button->onClick.Add([self, handler] {
        if (self) (self.Get()->*handler)();
    });
}

void LevelScene::LogVisit() {
    auto& user = UserData::Instance();
    LobbyAnalytics& analytics = LobbyServices::Analytics();
    // Both day counts sit behind one test, so the analytics value and the player's own total move
    // together.
    if (!user.isSaveRecoredCurrentDay("logindays")) {
        analytics.TrackUserAdd("logindays:1");
        user.AddUserLoginDaysTotal();
    }
    analytics.TrackUserSet("last_loginday:" + std::to_string(static_cast<std::int64_t>(engine::Clock::Now())));
    // A player's build starts loading the story's art now, so the house page
    // has it by the time it is opened.
    if (ApplicationManager::appMode() == AppMode::Release) {
        if (ApplicationManager* app = ApplicationManager::Instance()) app->StartLoadingSubPacket();
        analytics.TrackUserSet("isdebug:2");
    } else {
        analytics.TrackUserSet("isdebug:1");
    }
}

void LevelScene::StartOpeningOrMusic() {
    // The order of the two tests matters: the story is asked to begin only when the record says
    // the opening was not shown. If it takes over, the lobby music is not started here.
    if (!RecordManager::GetBoolRecord(UserData::c_table, "BeginningPlotShown", false) &&
        LobbyServices::Story().SetShowPlotMgrOnFirstGame()) {
        onNewUserGuiding = true;
        return;
    }
    AudioPlayManager::PlayMusic2D(
        data::DataAudio::Instance().GetContentByKeyAndType(data::AudioKey::bg_music_level, data::AudioType::name), 0,
        1, true, 0.5f);
    onNewUserGuiding = false;
    // A player who never saw the opening (there was no house page to show
    // it) keeps its steps open for when there is.
    if (!RecordManager::GetBoolRecord(UserData::c_table, "BeginningPlotShown", false)) return;
    // Reached only by a player who has seen the opening. The tutorial steps are then marked as
    // done on each lobby start; writing the same value again changes nothing.
    RecordManager::SaveRecord("Plot", "missionStart_A1", true);
    for (const char* key : {"PlotGuid_02", "PlotGuid_02_1", "PlotGuid_02_2", "PlotGuid_03", "PlotGuid_03_1",
                            "PlotGuid_03_2", "PlotGuid_03_3", "PlotGuid_03_4", "Plot_ticket_Guid",
                            "Plot_PlayWindow_Guid"})
        RecordManager::SaveRecord(UserData::c_table, key, true);
}

void LevelScene::SetScale() {
    engine::RectTransform* content = RectOf(contentTrs.Get());
    engine::RectTransform* top = RectOf(topTrs.Get());
    // Short screens: the shop's and the team page's parts shrink with the
    // pages' area (laid out for 1085 units).
    const float x = content ? content->rect().height / 1085.0f : 1.0f;
    // With an area 868 units high x is 0.8: the title and the shop entries scale to 0.8 and the
    // team picture to 0.72. Taller areas are left as they are, and so is a scene without a content
    // area, where x is 1.
    if (x < 1) {
        if (engine::RectTransform* title = RectOf(shopTitle.Get())) {
            title->gameObject()->transform()->SetLocalScale({x, x, 1});
            engine::Tweens::AnchorPos(title, {0, -150}, 0.01f);
        }
        if (engine::GameObject* list = shopContent.Get())
            for (int i = 0; i < list->transform()->childCount(); ++i)
                list->transform()->GetChild(i)->SetLocalScale({x, x, 1});
        // Only the top edge moves; the right edge is handed back unchanged.
        if (engine::RectTransform* view = RectOf(shopScrollView.Get()))
            view->SetOffsetMax({view->offsetMax().x, -185});
        if (engine::RectTransform* image = RectOf(createTeamViewImage.Get())) {
            image->gameObject()->transform()->SetLocalScale({0.9f * x, 0.9f * x, 1});
            image->SetAnchoredPosition({0, 80});
        }
    }
    // Ordinary screens only shift the top bar a little. Tall ones shift it further and also lower
    // the top edge of the content by fShiPeiY to make room.
    if (!GameEntry::GetFullWindow()) {
        if (top) engine::Tweens::AnchorPos(top, {0, -25}, 0.01f);
        return;
    }
    if (top) engine::Tweens::AnchorPos(top, {0, -60}, 0.01f);
    if (content) content->SetOffsetMax({content->offsetMax().x, -fShiPeiY});
}

void LevelScene::InitUserData() {
    ShowLives();
    levelui::SetActive(Top_TipText ? Top_TipText->gameObject() : nullptr, false);
    auto& user = UserData::Instance();
    // Coins won on a hard level are flown in by the entry sequence; the
    // counter starts without them. Small amounts are not worth a flight.
    const std::int32_t hardGold = RecordManager::GetIntRecord(UserData::c_table, kHardLevelGoldKey, 0);
    // With 1200 gold of which 50 came from the hard level, the counter starts at 1150 and
    // heldHardGold_ keeps the 50. Clearing the record stops the next lobby from holding the same
    // coins back again. An amount under 5 stays in the record and the full gold is shown.
    if (hardGold >= 5) {
        levelui::SetText(Top_GoldText.Get(), std::to_string(user.GetUserGold() - hardGold));
        heldHardGold_ = hardGold;
        RecordManager::SaveRecord(UserData::c_table, kHardLevelGoldKey, 0);
    } else {
        ShowGold();
    }
    // Awake has already moved the pending tickets into this counter, so it must run first. With 12
    // tickets and 2 in flight the text reads 10; a value of 0 or less takes nothing off.
    const std::int32_t flying = LevelSceneFX::iFlyTicket;
    levelui::SetText(Top_TicketText.Get(), std::to_string(user.GetUserTicket() - (flying > 0 ? flying : 0)));
    levelui::SetText(Mian_UserLevelText.Get(), LevelLabel());
    SetPlayLabelColours();
}

void LevelScene::SetPlayLabelColours() {
    LevelSceneEvent* event = LevelSceneEvent::Instance();
    // The label and its shadow belong to the event object, so without it there is nothing to
    // colour.
    if (!event) return;
    auto& user = UserData::Instance();
    // Gold at the last level, where the button plays the stages; green before it.
    const bool last = user.GetUserLevel() == user.GetMaxLevel();
    const engine::Color outline = last ? engine::Color{0.678f, 0.3f, 0.02f, 1}
                                       : engine::Color{5 / 255.0f, 122 / 255.0f, 18 / 255.0f, 1};
    const engine::Color shadow = last ? engine::Color{0.725f, 0.38f, 0.031f, 1}
                                      : engine::Color{10 / 255.0f, 123 / 255.0f, 23 / 255.0f, 1};
    if (engine::Text* label = event->playBtnText.Get())
        if (auto* o = label->gameObject()->GetComponent<engine::Outline>()) o->effectColor = outline;
    // Asking for Shadow components also returns outlines, which derive from it. They are filtered
    // out so that only plain shadows take the shadow colour.
    if (engine::GameObject* behind = event->playBtnShadow.Get())
        for (engine::Shadow* s : behind->GetComponents<engine::Shadow>())
            if (!dynamic_cast<engine::Outline*>(s)) s->effectColor = shadow;
}

std::string LevelScene::LevelLabel() {
    auto& user = UserData::Instance();
    // After a win the label names the level now reached, otherwise the selected one. At the last
    // level it shows the stage instead, and after a win there only the word without a number.
    if (user.GetUserLevel() != user.GetMaxLevel())
        return LanguageManager::GetTextByKey("Level1") + " " +
               std::to_string(user.gameWin ? user.GetUserLevel() : user.GetUserSelectLevel());
    const std::string stage = LanguageManager::GetTextByKey("Stage");
    return user.gameWin ? stage : stage + std::to_string(user.GetUserStageLevel());
}

void LevelScene::Update() {
    // Unlimited lives hold the regeneration: the countdown waits for them.
    if (!UserData::Instance().GetInfiniteLife()) UserData::Instance().UpdataUserLife();
    // Refreshed every frame because the countdown text and the end of unlimited lives change
    // without a tap.
    ShowLives();
    if (LevelSceneActivity* column = LevelSceneActivity::Instance()) column->UpdateActivity();
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) OnBackKey();
    if (ApplicationManager::appMode() == AppMode::Developing) DeveloperKeys();
    beat_ += engine::Time::deltaTime();
    if (beat_ >= kBeat) {
        // Subtracting instead of zeroing carries the rest over, so the rhythm does not drift: at
        // 1.21 s with a 1.2 s beat, 0.01 s remains. One frame sends at most one beat, however long
        // it took.
        beat_ -= kBeat;
        // Cycles 1, 2, 3 and back to 1, so each beat addresses the next group of buttons.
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
    // Lives still flying to the counter show when they land.
    const std::int32_t lives = user.GetUserLife() - LevelSceneFX::iFlyLife;
    levelui::SetText(Top_LifeText.Get(), infinite ? "" : std::to_string(lives));
    // Tested in order of rank: unlimited time, then full, then the countdown to the next life. If
    // no case applies, the line stays empty.
    std::string state;
    if (infinite) state = user.GetInfiniteLifeTime();
    else if (lives >= UserData::c_maxLife) state = LanguageManager::GetTextByKey("BuyLives_full");
    else if (CountDown* next = user.GetLifeCountDown()) state = next->GetCurrentTimeMS();
    levelui::SetText(Top_LifeStateText.Get(), state);
}

void LevelScene::OnClickPlay() {
    // Played before the gate, so a tap on a locked button is still heard. The page buttons do the
    // same.
    PlaySound(data::AudioKey::button);
    if (!isCanClickBtn()) return;
    auto& user = UserData::Instance();
    const std::int32_t select = user.GetUserSelectLevel();
    if (select >= 3 && select <= 10) SendEvent("EM1_open_" + std::to_string(select) + "_lv_user");
    if (const std::string step = PlayFunnelStep(select); !step.empty()) SendEvent(step);
    // Comes after the events, so a tap without lives is counted too. Unlimited lives skip the
    // check, even when the counter stands at 0.
    if (!user.GetInfiniteLife() && user.GetUserLife() <= 0) {
        LevelServices::Shop().OpenBuyLivesWindow();
        return;
    }
    // The flag is shared state and may be left over from a hard level; it is cleared so that the
    // window opens for the normal one.
    UserDataDifficult::Instance().isDifficultLevel = false;
    UIManager::OpenUIWindow<PlayWindow>();
}

void LevelScene::SelectBtn(EMPage index, bool immediatly) {
    const auto chosen = static_cast<std::size_t>(index);
    constexpr float kDuration = 0.2f;
    // The cell widths are set on each call, even for the page already selected, because this loop
    // stands before the early return below.
    for (std::size_t i = 0; i < rectDownCell.size(); ++i) {
        engine::RectTransform* cell = rectDownCell[i].Get();
        if (!cell) continue;
        const float width = i == chosen ? 192.0f : 122.0f;
        if (immediatly) {
            cell->SetSizeDelta({width, cell->sizeDelta().y});
            continue;
        }
        // The tween can outlive the cell, so each step checks the reference. It also reads the
        // height anew and changes nothing but the width.
        engine::Ref<engine::RectTransform> ref(cell);
        engine::Tweens::Float(cell->sizeDelta().x, width, kDuration, [ref](float w) {
            if (ref) ref->SetSizeDelta({w, ref->sizeDelta().y});
        }, cell);
    }
    // Choosing the same page again ends here; positions, pictures, labels and the slider already
    // match it.
    if (index == selectBtnIndex) return;
    selectBtnIndex = index;
    for (std::size_t i = 0; i < downBtns.size(); ++i) {
        engine::GameObject* btn = downBtns[i].Get();
        if (!btn) continue;
        const bool on = i == chosen;
        if (auto* rect = btn->GetComponent<engine::RectTransform>()) {
            const float y = on ? 50.0f : 30.0f;
            if (immediatly) rect->SetAnchoredPosition({rect->anchoredPosition().x, y});
            else engine::Tweens::AnchorPosY(rect, y, kDuration);
        }
        // Button 2 uses entry 4 when off and entry 5 when on. If the list is too short, the button
        // keeps its present picture.
        const std::size_t sprite = 2 * i + (on ? 1 : 0);
        if (auto* image = btn->GetComponent<engine::Image>(); image && sprite < downBtnSprite.size())
            image->SetSprite(downBtnSprite[sprite]);
        if (engine::GameObject* text = levelui::Resolve(btn, "Text")) text->SetActive(on);
    }
    if (engine::Slider* bar = slider.Get()) {
        // The value grows evenly with the page number: page 0 gives 0, page 2 gives 0.24096 and
        // page 4 gives 0.48192.
        const float value = static_cast<float>(chosen) * 0.12048f;
        if (immediatly) {
            bar->SetValue(value);
        } else {
            engine::Ref<engine::Slider> ref(bar);
            engine::Tweens::Float(bar->value(), value, kDuration, [ref](float v) {
                if (ref) ref->SetValue(v);
            }, bar);
        }
    }
    // The leaderboard fills itself once it has a page of its own.
}

// Asks the view to turn the page and does not touch the bottom bar, whose look is SelectBtn's
// work. Without a view no page turns, but the arrow is still hidden.
void LevelScene::ChangePage(EMPage page) {
    if (LevelScrollView* view = scrollView.Get()) view->ChangePage(static_cast<std::int32_t>(page), true, false, false);
    // The story tutorial's arrow points at the house page: elsewhere it goes.
    if (page != EMPage::LifeBox && task_arrow_ur && task_arrow_ur->activeSelf()) task_arrow_ur->SetActive(false);
}

void LevelScene::OnScrollViewChangePageCallback(std::int32_t page) {
    // The page the view reports, not the bottom bar's: a page change that did
    // not come through ChangePage has not selected its button yet.
    LobbyServices::Story().OnLobbyPageChanged(page);
}

void LevelScene::ClickShop() {
    PlaySound(data::AudioKey::button);
    if (isCanClickBtn()) ChangePage(EMPage::Shop);
}

void LevelScene::ClickLive() {
    PlaySound(data::AudioKey::button);
    if (!isCanClickBtn()) return;
    // The guide's top buttons are enabled again on the way to this page and to the home page; the
    // other page buttons leave them alone.
    LobbyServices::Guide().EnableTopButtons();
    ChangePage(EMPage::LifeBox);
}

void LevelScene::ClickHome() {
    PlaySound(data::AudioKey::button);
    if (!isCanClickBtn()) return;
    ChangePage(EMPage::Main);
    // The guide object may be absent, and its hint is hidden only after the page change has been
    // asked for.
    if (LevelSceneGuid* guide = LevelSceneGuid::Instance()) levelui::SetActive(guide->btPlotGuid3.Get(), false);
    LobbyServices::Guide().EnableTopButtons();
}

void LevelScene::ClickTeam() {
    PlaySound(data::AudioKey::button);
    if (!isCanClickBtn()) return;
    ChangePage(EMPage::Team);
    LobbyServices::Analytics().TeamLog("chick");
}

void LevelScene::ClickLeaderboard() {
    PlaySound(data::AudioKey::button);
    if (!isCanClickBtn()) return;
    ChangePage(EMPage::Rank);
    LobbyServices::Analytics().RankLog("Click");
}

bool LevelScene::HousePloting() const {
    // Both must hold: a story that plays while another page is shown does not count. The page
    // number comes from the view, which is the source for what is on screen.
    return scrollView && scrollView->GetPageNum() == static_cast<std::int32_t>(EMPage::LifeBox) &&
           LobbyServices::Story().IsPloting();
}

void LevelScene::OnTicketClickCB() {
    // The guide is asked first, then the opening, then a clear-up on the house page; any of them
    // swallows the tap without a sound or a message.
    if (LobbyServices::Guide().IsGuiding()) return;
    // During the opening the counter waits for the story's ticket step.
    if (onNewUserGuiding && !RecordManager::GetBoolRecord(UserData::c_table, "PlotGuid_03_3", false)) return;
    if (scrollView && scrollView->GetPageNum() == static_cast<std::int32_t>(EMPage::LifeBox) &&
        LobbyServices::Story().IsClearuping())
        return;
    // The guide is told of the tap before the window opens. A tap swallowed above never reaches
    // it.
    LobbyServices::Guide().ClickPlotGuid31();
    LobbyServices::Windows().Open("TicketTipWindow");
}

void LevelScene::ClickAddLife() {
    if (!isCanClickBtn() || onNewUserGuiding || HousePloting() || LobbyServices::Guide().IsGuiding()) return;
    auto& user = UserData::Instance();
    // More than 4 means the regular five are full, so the player gets the tip instead of the offer
    // to buy. Unlimited lives are treated the same way.
    if (user.GetInfiniteLife() || user.GetUserLife() > 4) ShowTopTip();
    else LevelServices::Shop().OpenBuyLivesWindow();
}

void LevelScene::ClickAddGold() {
    if (!isCanClickBtn() || onNewUserGuiding || HousePloting()) return;
    // In the clear-up state the shop opens as a window, so the player stays on the page. Otherwise
    // the lobby turns to the shop page, and only that way is blocked by a running guide.
    if (LobbyServices::Story().IsClearupState()) LevelServices::Shop().OpenGameShopWindow();
    else if (!LobbyServices::Guide().IsGuiding()) ChangePage(EMPage::Shop);
}

void LevelScene::ClickSetting() {
    if (!isCanClickBtn() || LobbyServices::Guide().IsGuiding()) return;
    LobbyServices::Windows().Open("SettingWindow");
}

namespace {
// A chest button: the star chest (1) opens with 20 stars, the level chest
// (2) once its levels are played; before that, the chest's tip.
void ClickChest(const char* funnelStep, const char* eventType, bool canOpen, std::int32_t chest, const char* tip) {
    // The funnel step and the click are sent whether or not the chest can open, so they count
    // taps, not openings.
    SendEvent(funnelStep);
    LobbyServices::Analytics().EventLog(eventType, "clickicon");
    if (canOpen) LobbyServices::Windows().OpenTreasureChest(chest);
    else LobbyServices::Windows().Open(tip);
    // The guide is moved on last, once the chest or its tip has been asked to open.
    LobbyServices::Guide().GuidClick();
}
}  // namespace

void LevelScene::ClickStarBox() {
    if (isCanClickBtn())
        ClickChest("New_44_Finish", "starschest", UserData::Instance().CanUseStarBox(), 1, "StarChestTipWindow");
}

void LevelScene::ClickMagicBox() {
    if (isCanClickBtn())
        ClickChest("New_51_Finish", "levelchest", UserData::Instance().GetCanUseMgicBox(), 2, "LevelChestTipWindow");
}

// The tip is one shared text that InitUserData hides at the start; this call makes it appear for a
// moment.
void LevelScene::ShowTopTip() { lobbyui::FloatTip(Top_TipText.Get(), {0, -210}, {0, -130}); }

// Works from the level reached, where OnClickPlay works from the selected one. It plays no sound
// and does not ask isCanClickBtn, so a caller has to decide for itself whether play may start.
void LevelScene::PlayGame() {
    auto& user = UserData::Instance();
    const std::int32_t reached = user.GetUserLevel();
    if (reached >= 3 && reached <= 10) SendEvent("EM1_open_" + std::to_string(reached) + "_lv_user");
    std::string step = PlayFunnelStep(reached);
    // Two levels differ from the table used by the Play button: level 6 would give step 30 and
    // sends 29, and level 13 would give 66 and sends 67.
    if (reached == 6) step = "New_29_Finish";
    if (reached == 13) step = "New_67_Finish";
    if (!step.empty()) SendEvent(step);
    if (!user.GetInfiniteLife() && user.GetUserLife() <= 0) {
        LevelServices::Shop().OpenBuyLivesWindow();
        return;
    }
    UIManager::OpenUIWindow<PlayWindow>();
}

// Asks the possible owners of the key in turn, and the first that claims it ends the call: the
// opening, the activity column, the shop's loading window, the story, and then the top window
// itself. The order is the rule here, since a later test relies on the earlier ones having passed.
void LevelScene::OnBackKey(bool developerKey) {
    if (onNewUserGuiding) return;
    if (LevelSceneActivity* column = LevelSceneActivity::Instance(); column && column->HoldsBackKey()) return;
    UIStackManager* stacks = UIManager::s_UIStackManager();
    // Looked up in the top-bar layer, so while it is the last window there the key does nothing,
    // whatever lies below.
    if (UIWindowBase* top = stacks ? stacks->GetLastUI(UIType::TopBar) : nullptr; top && top->UIName() == "ShopLoadingWindow")
        return;
    // With no normal window open the story may take the key; only if it declines does the question
    // about leaving the game appear.
    if (UIManager::GetNormalUICount() < 1) {
        if (!LobbyServices::Story().TakesBackKey()) UIManager::OpenUIWindow<LevelSceneExitGameWindow>();
        return;
    }
    UIWindowBase* top = stacks ? stacks->GetLastUI(UIType::Normal) : nullptr;
    if (!top) return;
    // Windows that are left only by their own buttons. Those that hold the
    // key only while their guide shows (the garden, the kitchen, the paint
    // carnival, the lives window) or close through a button of their own (the
    // chest) answer it themselves.
    static const char* const kKept[] = {"GameShopWindow",      "JinzhuEndWindow",      "TeamCreateUserWindow",
                                        "LoadArchiveWindow",   "MiniGardenGiftWindow", "PuzzleUnlockUIWindow",
                                        "PlotRewardWindow"};
    // Asked before the list of kept windows, so a window that handles the key itself has the first
    // say. Returning false lets the general rules below decide.
    if (auto* handler = dynamic_cast<LobbyBackKeyHandler*>(top); handler && handler->OnLobbyBackKey()) return;
    const std::string& name = top->UIName();
    // A kept window swallows the key. The one exception is "LoadArchiveWindow", which a call with
    // developerKey set may still close.
    for (const char* kept : kKept)
        if (name == kept && !(developerKey && name == std::string("LoadArchiveWindow"))) return;
    // The play window stays while its guide mask is visible or isShowGuide10 is set; closing it
    // then would cut the guide off midway.
    if (auto* play = dynamic_cast<PlayWindow*>(top)) {
        const bool guiding = (play->guidMask && play->guidMask->activeSelf()) || play->isShowGuide10;
        if (guiding) return;
    }
    // One press closes one window, the last of the normal layer; those beneath it stay open.
    UIManager::CloseLastUI(UIType::Normal);
}
