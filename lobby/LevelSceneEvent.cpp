/*
 * Brings the lobby up after the game starts or a level ends. Init redraws the chests and the play
 * button, then takes one of four routes: the first entry, the live gift, the hard-level ladder, or
 * the win sequence. That sequence is a coroutine which plays a win's rewards one after another
 * with timed waits, lets go of the touch mask, opens at most one automatic popup and settles what
 * is still pending. The star flights report back here as they land, so the star chest's count is
 * kept as the stored stars less those in the air. The play button's skeleton swaps its skin on an
 * event inside its own animation, not at a fixed time.
 */
#include "lobby/LevelSceneEvent.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "board/model/LevelManage.h"
#include "data/DataTables.h"
#include "data/DatedKeys.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/ButtonAnimation.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/GameGuideManage.h"
#include "level/GameScene.h"
#include "level/LevelServices.h"
#include "level/LianshengWindow.h"
#include "level/PropUnlockWindow.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneActivity.h"
#include "lobby/LevelSceneFX.h"
#include "lobby/LobbyHooks.h"
#include "lobby/LobbyServices.h"

namespace {

namespace T = engine::Tweens;

constexpr const char* kChestOpenFx = "FXPre/UI/fx_icon_anniu_baoxiang_openlizi/fx_icon_anniu_baoxiang_openlizi";
constexpr const char* kChestStarFx = "FXPre/UI/fx_icon_anniu_baoxiang_boomlizi/fx_icon_anniu_baoxiang_boomlizi";
constexpr const char* kPiggyBloom = "FXPre/UI/fx_icon_jinzhu/fx_icon_jinzhu_bloom";
constexpr const char* kButtonBoom = "FXPre/UI/fx_ui_anniu_chuangguan_boomlizi/fx_ui_anniu_chuangguan_boomlizi";
constexpr const char* kCrownBoom = "FXPre/UI/fx_ui_anniu_huangguang_boomlizi/fx_ui_anniu_huangguang_boomlizi";
constexpr const char* kBoostersFx = "FXPre/UI/fx_icon_chuangguan_anniu_lizi/fx_icon_chuangguan_anniu_lizi";
// Gold at which the piggy bank counts as full, both for its animation and for its automatic
// window.
constexpr std::int32_t kPiggyFull = 600;
// The streak window opens by itself only while the selected level is below this: level 99 still
// qualifies, level 100 does not.
constexpr std::int32_t kLianshengBelow = 100;

void Sound(data::AudioKey key) {
    AudioPlayManager::PlaySFX2D(data::DataAudio::Instance().GetContentByKeyAndType(key, data::AudioType::name));
}

// A name for which FindKey has no key is dropped without a message.
void SendEvent(const std::string& name) {
    if (auto key = data::DataAdjustEvent::FindKey(name)) LevelServices::Shop().AddEvent(*key);
}

void OpenStandIn(const char* name) { LobbyServices::Windows().Open(name); }

bool IsUnlockLevel(std::int32_t reached) { return PropUnlockWindow::UnlockAt(reached).has_value(); }

// The ticket counter: the stored tickets less those still flying.
void ShowTickets() {
    LevelScene* lobby = LevelScene::Instance();
    if (!lobby) return;
    // A negative count in flight is taken as 0, so the counter never shows more than the stored
    // tickets. With 12 stored and 2 flying it shows 10.
    levelui::SetText(lobby->Top_TicketText.Get(), std::to_string(UserData::Instance().GetUserTicket() -
                                                                 std::max(LevelSceneFX::iFlyTicket, 0)));
}

}  // namespace

// Keeps the paths as strings; Awake resolves them, so the properties have to be loaded before it
// runs.
void LevelSceneEvent::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    starBoxPath_ = levelui::PathProp(p, "StarBox");
    starProgressPath_ = levelui::PathProp(p, "starProgress");
    starTextPath_ = levelui::PathProp(p, "starText");
    starNomalPath_ = levelui::PathProp(p, "StarBoxNomal");
    starFullPath_ = levelui::PathProp(p, "StarBoxFull");
    starFPath_ = levelui::PathProp(p, "StartBoxF");
    magicPath_ = levelui::PathProp(p, "MagicBox");
    magicNomalPath_ = levelui::PathProp(p, "MagicBoxNomal");
    magicFullPath_ = levelui::PathProp(p, "MagicBoxFull");
    magicFPath_ = levelui::PathProp(p, "MagicBoxF");
    magicTextPath_ = levelui::PathProp(p, "MagicBoxText");
    playAnimPath_ = levelui::PathProp(p, "playBtnAnimation");
    playTextPath_ = levelui::PathProp(p, "playBtnText");
    shadowPath_ = levelui::PathProp(p, "playBtnShadow");
    arrowPath_ = levelui::PathProp(p, "playTipArrow");
    imgPlayPath_ = levelui::PathProp(p, "imgPlay");
    jinzhuPath_ = levelui::PathProp(p, "jinzhuAnimation");
    jinzhuFullPath_ = levelui::PathProp(p, "jinzhuFullAnimation");
    imgMainPaths_ = levelui::PathListProp(p, "imgMainPlayBT");
    // These are not resolved in Awake: they stay strings and go straight to SetSprite when a chest
    // or the play button changes its look.
    boxImgNomal = levelui::PathProp(p, "boxImgNomal");
    boxImgFull = levelui::PathProp(p, "boxImgFull");
    spritePlayNormal = levelui::PathProp(p, "spritePlayNormal");
    spritePlayChampoin = levelui::PathProp(p, "spritePlayChampoin");
    spritePlayHard = levelui::PathProp(p, "spritePlayHard");
    spritePlaySuperHard = levelui::PathProp(p, "spritePlaySuperHard");
}

// Turns the loaded paths into references. An empty path leaves its reference null, and the code
// that uses the part then skips it, so a scene may leave parts out.
void LevelSceneEvent::Awake() {
    s_instance.Set(this);
    // Remembered so that ClearPlayBtnAnimation can tell when the type has changed.
    currSkinTyp = UserData::GetWinningType();
    engine::GameObject* self = gameObject();
    const auto obj = [self](const std::string& path) {
        return engine::Ref<engine::GameObject>(path.empty() ? nullptr : levelui::Resolve(self, path));
    };
    const auto image = [self](const std::string& path) {
        return engine::Ref<engine::Image>(path.empty() ? nullptr : levelui::Find<engine::Image>(self, path));
    };
    const auto text = [self](const std::string& path) {
        return engine::Ref<engine::Text>(path.empty() ? nullptr : levelui::Find<engine::Text>(self, path));
    };
    const auto skeleton = [self](const std::string& path) {
        engine::GameObject* go = path.empty() ? nullptr : levelui::Resolve(self, path);
        return engine::Ref<engine::SkeletonBehaviour>(go ? go->GetComponent<engine::SkeletonBehaviour>() : nullptr);
    };
    StarBox = image(starBoxPath_);
    starProgress = image(starProgressPath_);
    starText = text(starTextPath_);
    StarBoxNomal = obj(starNomalPath_);
    StarBoxFull = obj(starFullPath_);
    StartBoxF = obj(starFPath_);
    MagicBox = image(magicPath_);
    MagicBoxNomal = obj(magicNomalPath_);
    MagicBoxFull = obj(magicFullPath_);
    MagicBoxF = obj(magicFPath_);
    MagicBoxText = text(magicTextPath_);
    playBtnAnimation = skeleton(playAnimPath_);
    playBtnText = text(playTextPath_);
    playBtnShadow = obj(shadowPath_);
    playTipArrow = obj(arrowPath_);
    imgPlay = image(imgPlayPath_);
    jinzhuAnimation = skeleton(jinzhuPath_);
    jinzhuFullAnimation = skeleton(jinzhuFullPath_);
    // A path that finds no image still adds an entry, a null one, so loops over this list test
    // each reference.
    for (const auto& path : imgMainPaths_) imgMainPlayBT.push_back(image(path));
    // Hidden until the win sequence shows it for level 3.
    levelui::SetActive(playTipArrow.Get(), false);
}

// ---- the entry ------------------------------------------------------------------------------------

void LevelSceneEvent::Init() {
    // Order matters here: the chests and the button's skin are set before a route is chosen,
    // because the ladder route clears the flags that the skin choice reads.
    auto& user = UserData::Instance();
    auto& ladder = UserDataDifficult::Instance();
    engine::Log::Info("lian sheng2 " + std::to_string(user.GetNowWinningStreak()));
    const std::int32_t reached = user.GetUserLevel();
    // True at reached levels 34, 109, 184 and so on, 75 apart. No level from 0 to 33 gives a
    // remainder of 0.
    if ((reached - 34) % 75 == 0) RecordManager::SaveRecord("Huodong", "RateUs", true);
    isInitLevelScene = false;
    lastPopup = Popup::None;
    InitStarBox();
    InitMagicBox();
    // Status 2, used after an ordinary win, starts the button in the skin of the level just
    // reached and leaves the change to the animation's event. Status 1 shows the selected level's
    // skin at once. SetPlayBtnColor must follow, since it reads currSkin.
    SetPlayBtnAnimColorChg(!user.initGame && user.gameWin && !ladder.isDifficultLevel ? 2 : 1);
    engine::Log::Info("set skin:" + currSkin + " " + nextSkin);
    SetPlayBtnColor();
    InitPlayBtnAnim();
    // A negative index means that no task day has been set yet, so one is set before anything
    // reads the index.
    if (user.GetDailyTaskOpen() && user.GetDailyTaskIndex() < 0) user.SetDailyTaskOpenDay();
    // After a win nothing may be touched until the sequence lets go.
    if (user.gameWin) LobbyMask::Hold();
    LevelScene* lobby = LevelScene::Instance();
    // The first entry neither runs the win sequence nor looks for an automatic popup. It offers
    // the sign-in window from level 5 if today's is not done, and marks the lobby ready itself.
    if (user.initGame) {
        if (!user.GetTodaySinin() && reached >= 5) {
            LobbyServices::Analytics().EventLog("sign", "popup");
            OpenStandIn("SigninWindow");
        }
        user.initGame = false;
        isInitLevelScene = false;
        if (lobby) lobby->initEnd = true;
    } else if (user.GetLiveGiftOpen()) {
        // The mask goes first so that the gift window can be used. gameWin stays set, so the win
        // is still played once WaitGiftClose sees the window gone.
        if (user.gameWin) LobbyMask::Release();
        // The record reads the other way round from its name: true, also the default, means the
        // window has yet to open by itself, and false means it has done so.
        if (RecordManager::GetBoolRecord("DailyTaskData", "LiveGiftisOpend", true)) {
            engine::Log::Info("LiveGiftWindow opens by itself");
            RecordManager::SaveRecord("DailyTaskData", "LiveGiftisOpend", false);
            OpenStandIn("LiveGiftWindow");
        }
        StartRoutine(WaitGiftClose());
    } else if (ladder.isDifficultLevel) {
        // The ladder's win is not played as an ordinary one. Both flags are cleared so that the
        // next entry does not take this route or the win sequence again.
        ladder.isDifficultLevel = false;
        user.gameWin = false;
        isInitLevelScene = false;
        if (lobby) lobby->initEnd = true;
        LobbyMask::Release();
        // The ladder's win raised the tickets in flight too, but nothing
        // flies them here: the counter shows them all.
        LevelSceneFX::iFlyTicket = 0;
        // Comes after the count in flight is zeroed, because the shown number subtracts it.
        ShowTickets();
        OpenStandIn("DifficultLevelWindow");
    } else {
        StartAfterWin();
    }
}

void LevelSceneEvent::StartAfterWin() {
    // Reached straight from Init, or from WaitGiftClose when the live gift was shown first. An
    // exception here is logged and goes no further.
    try {
        StartRoutine(InitLevelScene());
        // Only a tutorial that runs has a flag to clear; asking for it would
        // start one.
        if (GameGuideManage::HasInstance()) GameGuideManage::Instance().ResetGuidFlag();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("levelSceneEvents:: InitLevelScene() init fail ") + e.what());
    }
}

engine::Routine LevelSceneEvent::WaitGiftClose() {
    // The half second gives a window just asked for time to appear. Without it the test below
    // could pass at once and the sequence would play underneath the window.
    co_await engine::WaitForSeconds{0.5f};
    co_await engine::WaitUntil{[] { return !UIManager::IsHasUIShowing(); }};
    StartAfterWin();
}

engine::Routine LevelSceneEvent::InitLevelScene() {
    // Lets one sequence run at a time: a second start ends here. End clears the flag, and so does
    // a new Init.
    if (isInitLevelScene) co_return;
    isInitLevelScene = true;
    auto& user = UserData::Instance();
    auto& ladder = UserDataDifficult::Instance();
    // Read before the first wait, as the number of stars to fly; the field is set to 0 only after
    // they have been shown.
    const std::int32_t stars = user.nowStar;
    co_await engine::WaitForSeconds{0.01f};
    if (!user.gameWin) {
        // A hard level's coins held back by the counter but never flown (the
        // game closed on the win window): they fly in now.
        const std::int32_t held = LevelScene::Instance() ? LevelScene::Instance()->TakeHeldHardGold() : 0;
        if (held > 0) {
            // Cleared so that a later sequence does not fly the same coins again.
            ladder.SetHardLvGetGold(false);
            // With no effects object nothing can fly, so the gold counter is told to refresh
            // instead.
            if (LevelSceneFX* fx = LevelSceneFX::Instance()) fx->AddGold2(held);
            else GlobalEvent::DispatchEvent(GameEventEnum::GoldChange);
        }
        // Without a win the life guide gets its chance, but no automatic popup is looked for: the
        // routine goes straight to End.
        LobbyHooks::Get().LifeAddGuid();
        End();
        co_return;
    }
    // Cleared before any reward plays, so that entering the lobby again does not replay this win.
    user.gameWin = false;
    LevelSceneFX* fx = LevelSceneFX::Instance();
    bool ticketFlown = false;

    // Stars: paid as they leave, shown as each lands.
    const std::int32_t piggyBefore = user.GetJinzhuGold();
    const std::int32_t paid = user.PayPendingStars();
    if (stars >= 1) {
        // The flight runs only if something was really paid. Otherwise the chest is redrawn with
        // its stored count.
        if (fx && paid > 0) fx->ShowStar(fx->playBtn.Get(), fx->starBox.Get(), stars);
        else InitStarBox();
        // The wait depends on the number of stars, so the chest and piggy steps start after the
        // flights' time is over.
        co_await engine::WaitForSeconds{LevelSceneFX::GetStarTime(stars)};
        user.nowStar = 0;
    } else {
        InitStarBox();
    }

    // The level chest.
    if (user.GetUserSelectLevel() == user.GetNexMagicBoxLevel()) {
        // The burst plays when the selected level is the one the chest waits for; the redraw that
        // follows then sets the chest's look.
        if (engine::Image* box = MagicBox.Get()) {
            Effect(kChestOpenFx, box->gameObject(), {0, 0, 0}, 1.8f);
            Sound(data::AudioKey::ui_chest_open);
        }
    }
    InitMagicBox();

    // The piggy bank, paid with the stars.
    if (piggyBefore < kPiggyFull) {
        // A bank that was already full skips this whole step. Going from 580 to 590 plays the
        // collecting animation and then "stand"; going from 580 to 620 switches to the full pig,
        // which ends in "open" with the crown sound.
        if (user.GetJinzhuGold() < kPiggyFull) {
            PlayPiggy(jinzhuAnimation.Get(), "stand");
            co_await engine::WaitForSeconds{0.32f};
            if (auto* anim = jinzhuAnimation.Get())
                Effect(kPiggyBloom, anim->gameObject()->transform()->parent() ? anim->gameObject()->transform()->parent()->gameObject() : nullptr, {0, 0, 0}, 1.2f);
        } else {
            if (LevelSceneActivity* column = LevelSceneActivity::Instance()) column->SetJinzhuFullObj();
            PlayPiggy(jinzhuFullAnimation.Get(), "open");
            co_await engine::WaitForSeconds{0.32f};
            Sound(data::AudioKey::ui_win_crown);
            if (auto* anim = jinzhuFullAnimation.Get())
                Effect(kPiggyBloom, anim->gameObject()->transform()->parent() ? anim->gameObject()->transform()->parent()->gameObject() : nullptr, {0, 0, 0}, 1.2f);
        }
    }

    // The ticket.
    if (LevelSceneFX::iFlyTicket > 0 && fx) {
        // The counter first shows the amount without the flying tickets.
        ShowTickets();
        fx->FlyTickey(false);
        // Stops the end of the sequence from zeroing iFlyTicket when a flight has been started.
        ticketFlown = true;
        co_await engine::WaitForSeconds{1.5f};
    }

    // The daily task: its mark is paid when its icon lands, or here when
    // nothing flies.
    const bool dailyOpen = user.GetDailyTaskOpen();
    if (dailyOpen) {
        if (user.GetDailyTaskIndex() < 0) user.SetDailyTaskOpenDay();
        const std::int32_t index = user.GetDailyTaskIndex();
        // Days before today have nothing left to show.
        for (const std::int32_t left : user.GetPendingWin().dailyTaskIndexes)
            if (left != index) user.PayPendingDailyTask(left);
        bool flying = false;
        // One record per task index, set once the target is reached. From then on further wins are
        // paid without a flight.
        const std::string endedKey = "dailytaskinfos_prevprogressended_" + std::to_string(index);
        if (index >= 0 && !RecordManager::GetBoolRecord("DailyTaskData", endedKey, false)) {
            const auto progress = user.CheckDailyProgress(index);
            // Element 0 is the progress and element 1 the target. At 5 of 5 the record is set, yet
            // this return still flies its icon, since the test above was made before the save.
            if (progress[0] >= progress[1]) RecordManager::SaveRecord("DailyTaskData", endedKey, true);
            const std::int32_t added = user.GetLastDailyTaskAdd(index);
            if (added > 0 && fx) {
                fx->FlyDailyTask(index, added);
                // The payment is left to DailyTaskArrived, so the branch for the case without a
                // flight must not pay as well.
                flying = true;
                co_await engine::WaitForSeconds{2.0f};
            }
        }
        if (!flying) {
            // Held in a variable of its own while it is searched. The index is paid only if it is
            // still pending.
            const auto pending = user.GetPendingWin().dailyTaskIndexes;
            if (std::find(pending.begin(), pending.end(), index) != pending.end()) user.PayPendingDailyTask(index);
        }
    }

    // The kitchen's ingredient, without waiting.
    if (RecordManager::GetIntRecord("Kitchen", "KitchenFood_Fly", 0) > 0 && fx) fx->FlyMyKitchenReward(0, 0);

    // The streak step the win left pending.
    user.PayPendingStreakStep();

    // The hard level's coins, credited in the level and held back by the
    // counter.
    if (LevelScene* lobby = LevelScene::Instance()) lobby->TakeHeldHardGold();
    // The flag is cleared before the flight so that the coins fly once. The amount comes from
    // GameScene::addGold here, whereas the route without a win flies the sum the counter held
    // back.
    if (ladder.GetHardLvGetGold()) {
        ladder.SetHardLvGetGold(false);
        if (fx) fx->AddGold2(GameScene::addGold);
        co_await engine::WaitForSeconds{2.0f};
    }

    // The play button's streak animation.
    if (auto* anim = playBtnAnimation.Get()) {
        anim->gameObject()->SetActive(true);
        // Fades the still images out so that the skeleton is seen instead;
        // PlayBtnAnimationState_Complete makes them opaque again.
        for (auto& ref : imgMainPlayBT)
            if (engine::Image* img = ref.Get()) T::Color(img, engine::Color{1, 1, 1, 0}, 0.1f);
        // Read after the pending streak step has been paid, so the animation shows the new streak.
        const std::int32_t streak = user.GetNowWinningStreak();
        WinningStreak(streak, true);
        // A streak of 0 gets the shorter wait. The skin change and the refresh of the lobby's
        // numbers come from the animation's event during this time.
        co_await engine::WaitForSeconds{streak <= 0 ? 1.4f : 2.1f};
    }

    // The hint arrow at level 3.
    if (engine::GameObject* arrow = playTipArrow.Get()) {
        // Ends an earlier bounce first; otherwise two endless tweens would move the same arrow.
        engine::Tweens::Kill(arrow->transform());
        if (user.GetUserSelectLevel() == 3) {
            arrow->SetActive(true);
            const float y = arrow->transform()->localPosition().y;
            // Swings between its place and 50 below it, half a second each way, until
            // StopPlayBtnTip or the next sequence kills the tween.
            T::LocalMoveY(arrow->transform(), y - 50, 0.5f).SetLoops(-1, engine::LoopType::Yoyo);
        } else {
            arrow->SetActive(false);
        }
    }
    // Let go before the popup opens, or the player could not touch it.
    LobbyMask::Release();
    // When no flight was started, nothing will bring the count down, so it is zeroed and the full
    // number of tickets is shown.
    if (!ticketFlown) {
        LevelSceneFX::iFlyTicket = 0;
        ShowTickets();
    }

    OpenAutomaticPopup(dailyOpen);
    End();
}

void LevelSceneEvent::PlayPiggy(engine::SkeletonBehaviour* anim, const char* then) {
    // Plays the collecting animation once and then loops the one named by `then`. A missing
    // skeleton makes this do nothing.
    if (!anim) return;
    anim->SetAnimation(0, "shouji", false);
    const engine::Ref<engine::SkeletonBehaviour> ref(anim);
    const std::string next = then;
    // Complete also fires at the end of each loop, so the name test keeps the follow-up animation
    // from being restarted by itself. The reference is tested because the skeleton may be gone by
    // then.
    anim->state().Complete.Add([ref, next](engine::TrackEntry& e) {
        if (e.animationName() == "shouji" && ref) ref->SetAnimation(0, next, true);
    });
}

void LevelSceneEvent::End() {
    // The common end of the sequence, with or without a win. Payment comes before the ticket
    // events so that they count tickets just paid.
    auto& user = UserData::Instance();
    isInitLevelScene = false;
    if (LevelScene* lobby = LevelScene::Instance()) lobby->initEnd = true;
    // Whatever the sequence could not show is paid now, without flights.
    user.PayPendingWin();
    StartRoutine(CheckPlotTip());
    for (const auto& name : TicketEvents(user.GetUserTicket(), user.GetUserLevel())) SendEvent(name);
}

std::vector<std::string> LevelSceneEvent::TicketEvents(std::int32_t tickets, std::int32_t reachedLevel) {
    // Gives at most one general event, for the highest tier reached, and at most one for a
    // milestone level. With 12 tickets at level 20 the result is EM1_dr_cash10_user and
    // EM1_dr_cash10_lv20_user; with 7 at level 10 it is only EM1_dr_cash5_lv10_user.
    std::vector<std::string> out;
    if (tickets >= 100) out.emplace_back("EM1_dr_cash100_user");
    else if (tickets >= 60) out.emplace_back("EM1_dr_cash60_user");
    else if (tickets >= 30) out.emplace_back("EM1_dr_cash30_user");
    else if (tickets >= 10) out.emplace_back("EM1_dr_cash10_user");
    if (reachedLevel == 10) {
        // Level 10 has its own tiers: exactly 1 ticket, or 5 and more. From 2 to 4 nothing is
        // added.
        if (tickets == 1) out.emplace_back("EM1_dr_cash1_lv10_user");
        else if (tickets >= 5) out.emplace_back("EM1_dr_cash5_lv10_user");
    } else if (reachedLevel == 20 || reachedLevel == 30 || reachedLevel == 40 || reachedLevel == 50) {
        const std::string lv = std::to_string(reachedLevel);
        if (tickets >= 10) out.push_back("EM1_dr_cash10_lv" + lv + "_user");
        else if (tickets >= 5) out.push_back("EM1_dr_cash5_lv" + lv + "_user");
    }
    return out;
}

engine::Routine LevelSceneEvent::CheckPlotTip() {
    // The short wait lets an automatic popup that was just opened be counted as showing; the story
    // tip then comes after it closes.
    co_await engine::WaitForSeconds{0.1f};
    co_await engine::WaitUntil{[] { return !UIManager::IsHasUIShowing(); }};
    if (LobbyHooks::Get().PlotTipCanShow()) LobbyHooks::Get().ShowPlotTip();
}

// ---- the automatic popup ------------------------------------------------------------------------

const char* LevelSceneEvent::PopupName(Popup popup) {
    // Two values share DailyTaskWindow, so lastPopup, not the name, tells the first visit from a
    // claim.
    switch (popup) {
        case Popup::None: return "";
        case Popup::Liansheng: return "LianshengWindow";
        case Popup::MiniGardenGift: return "MiniGardenGiftWindow";
        case Popup::ChampionTip: return "ChampionLevelTipWindow";
        case Popup::Jinzhu: return "JinzhuWindow";
        case Popup::Signin: return "SigninWindow";
        case Popup::DailyTaskFirst: return "DailyTaskWindow";
        case Popup::SpecialGift2: return "SpecialGiftGoldWindow";
        case Popup::PaintCarnival: return "PaintCarnivalWindow";
        case Popup::MiniGardenNew: return "MiniGardenNewWindow";
        case Popup::WeekEndGift: return "WeekEndGiftWindow";
        case Popup::GiftNovice: return "GiftNoviceWindow";
        case Popup::PropUnlock: return "PropUnlockWindow";
        case Popup::RateUs: return "RateUsWindow";
        case Popup::Tutorial: return "LevelSceneGuid";
        case Popup::Kitchen: return "MysteriouskitchenWindow";
        case Popup::DailyTaskClaim: return "DailyTaskWindow";
    }
    return "";
}

std::vector<LevelSceneEvent::Popup> LevelSceneEvent::PopupOrder(const PopupFacts& f) {
    // Returns the candidates in order of priority. A running life guide leaves none, and the
    // streak window, when due, is the sole candidate.
    if (f.lifeAddGuid) return {};
    if (f.liansheng) return {Popup::Liansheng};
    // The row order is the priority. Tutorial is always listed because its own hooks decide, when
    // tried, whether a guide starts. With signin and kitchen set, the list is Signin, Tutorial,
    // Kitchen.
    const std::pair<bool, Popup> rules[] = {
        {f.flower, Popup::MiniGardenGift}, {f.champion, Popup::ChampionTip},   {f.jinzhu, Popup::Jinzhu},
        {f.signin, Popup::Signin},         {f.dailyFirst, Popup::DailyTaskFirst}, {f.special2, Popup::SpecialGift2},
        {f.paint, Popup::PaintCarnival},   {f.gardenNew, Popup::MiniGardenNew}, {f.weekend, Popup::WeekEndGift},
        {f.novice, Popup::GiftNovice},     {f.propUnlock, Popup::PropUnlock},   {f.rateUs, Popup::RateUs},
        {true, Popup::Tutorial},           {f.kitchen, Popup::Kitchen},         {f.dailyClaim, Popup::DailyTaskClaim},
    };
    std::vector<Popup> out;
    for (const auto& [applies, popup] : rules)
        if (applies) out.push_back(popup);
    return out;
}

LevelSceneEvent::PopupFacts LevelSceneEvent::ReadFacts(bool dailyTaskOpen) {
    // Leaves lifeAddGuid to the caller. It is not a pure read: it may set the daily task's open
    // day. The records tested here are written by TryOpen, so their key strings must match on both
    // sides.
    auto& user = UserData::Instance();
    PopupFacts f;
    const std::int32_t reached = user.GetUserLevel();
    const std::int32_t streak = user.GetNowWinningStreak();
    // A streak of 4 or more no longer opens the window by itself.
    f.liansheng = user.GetUserSelectLevel() < kLianshengBelow && streak >= 1 && streak <= 3;
    f.flower = user.GetFlowerOpen();
    // The last level is reached and its first stage is current, so later stages do not show the
    // tip again.
    f.champion = reached == user.GetMaxLevel() && user.GetUserStageLevel() == 1;
    f.jinzhu = user.GetJinzhuGold() >= kPiggyFull && !user.GetJinzhuWindowOpen();
    f.signin = reached == 5;
    f.dailyFirst = reached >= 18 && !RecordManager::GetBoolRecord("DailyTaskData", "DailyFirstTask", false);
    f.special2 = user.GetSpecialGiftOpen2() && !RecordManager::GetBoolRecord("DailyTaskData", "GiftSpecialFirstOpen2", false);
    f.paint = user.GetPaintColorIsOpen();
    f.gardenNew = user.GetMiniGardenNewOpen();
    // The week number is part of the key, which lets the window open by itself once in each new
    // week.
    f.weekend = user.GetWeekendGiftOpen() &&
                !RecordManager::GetBoolRecord("DailyTaskData", "WeekEndGift_" + std::to_string(UserData::GetCurrentWeek()), false);
    f.novice = user.GetNoviceGiftOpen() && !RecordManager::GetBoolRecord("DailyTaskData", "GiftNoviceFirstOpen", false);
    // True at an unlock level, and also while an earlier unlock is still waiting for its turn.
    f.propUnlock = IsUnlockLevel(reached) || !user.GetWaitingPropUnlocks().empty();
    f.rateUs = user.GetRateUs();
    f.kitchen = user.GetKitchenForLevelAct() && !RecordManager::GetBoolRecord("Kitchen", "WindowOpened", false);
    if (dailyTaskOpen) {
        if (user.GetDailyTaskIndex() < 0) user.SetDailyTaskOpenDay();
        const std::int32_t index = user.GetDailyTaskIndex();
        const auto progress = user.CheckDailyProgress(index);
        // The target is met and the reward has not been fetched. With the daily task closed this
        // is not worked out at all.
        f.dailyClaim = user.GetDailyTaskFetched(index) < 1 && progress[0] >= progress[1];
    }
    return f;
}

bool LevelSceneEvent::TryOpen(Popup popup) {
    // Returns true when a window or a guide took the turn; false lets the caller try the next
    // candidate. Cases that end in break write their record, if they have one, and share the
    // opening by name at the bottom.
    auto& user = UserData::Instance();
    auto& hooks = LobbyHooks::Get();
    switch (popup) {
        case Popup::None: return false;
        case Popup::Liansheng:
            // The window is set up in the callback, once it exists. The turn counts as taken at
            // once, without waiting for that.
            UIManager::OpenUIAsync<LianshengWindow>([](UIWindowBase* w, const ObjectArray&) {
                if (auto* window = dynamic_cast<LianshengWindow*>(w)) window->InitWinning(true);
            });
            return true;
        case Popup::Jinzhu:
            // Marks the window as opened, which ReadFacts tests along with the full bank.
            user.SetJinzhuWindowOpen();
            OpenStandIn(PopupName(popup));
            LobbyServices::Analytics().EventLog("piggbank", "popup");
            return true;
        case Popup::Signin:
            OpenStandIn(PopupName(popup));
            LobbyServices::Analytics().EventLog("sign", "popup");
            return true;
        case Popup::DailyTaskFirst:
            RecordManager::SaveRecord("DailyTaskData", "DailyFirstTask", true);
            break;
        case Popup::SpecialGift2:
            RecordManager::SaveRecord("DailyTaskData", "GiftSpecialFirstOpen2", true);
            break;
        case Popup::MiniGardenNew:
            RecordManager::SaveRecord("DailyTaskData", "MiniGardenIsOpen_" + data::DatedKeys::Today(data::DateForm::MonthDay), true);
            break;
        case Popup::WeekEndGift:
            RecordManager::SaveRecord("DailyTaskData", "WeekEndGift_" + std::to_string(UserData::GetCurrentWeek()), true);
            break;
        case Popup::GiftNovice:
            user.GetSpecialCountDown();
            RecordManager::SaveRecord("DailyTaskData", "GiftNoviceFirstOpen", true);
            break;
        case Popup::PropUnlock: {
            // Without a window the turn passes on, and the caller then stores the unlock for a
            // later return.
            auto* window = UIManager::OpenUIWindow<PropUnlockWindow>();
            if (!window) return false;
            // Until the shop's reward path flies them, the lobby does.
            window->onClaim = [](const std::vector<RewardObj>& rewards) {
                if (LevelSceneFX* fx = LevelSceneFX::Instance()) fx->GiveProps(rewards, 1, nullptr, nullptr);
            };
            return true;
        }
        case Popup::RateUs: return hooks.OpenRateUsWindow();
        case Popup::Tutorial:
            // The chain stops at the first guide that starts, so its order is also a priority and
            // two guides never start from one call.
            return hooks.InitGuid() || hooks.LevelBoxOpenGuid() || hooks.StarBoxOpenGuid() || hooks.MyKitchenOpenGuid();
        case Popup::Kitchen:
            RecordManager::SaveRecord("Kitchen", "GuideKitchenIsOpen", false);
            RecordManager::SaveRecord("Kitchen", "WindowOpened", true);
            break;
        case Popup::MiniGardenGift:
        case Popup::ChampionTip:
        case Popup::PaintCarnival:
        case Popup::DailyTaskClaim:
            break;
    }
    OpenStandIn(PopupName(popup));
    return true;
}

void LevelSceneEvent::OpenAutomaticPopup(bool dailyTaskOpen) {
    auto& user = UserData::Instance();
    PopupFacts facts;
    // Asked first and on its own, because a guide that starts here makes all the other facts
    // needless.
    facts.lifeAddGuid = LobbyHooks::Get().LifeAddGuid();
    if (!facts.lifeAddGuid) {
        // ReadFacts returns a whole new set, so the answer already obtained is carried over it.
        const bool guid = facts.lifeAddGuid;
        facts = ReadFacts(dailyTaskOpen);
        facts.lifeAddGuid = guid;
    }
    lastPopup = Popup::None;
    // Stops at the first candidate that really opens. One that declines, such as the tutorial with
    // no guide to start, costs nothing but the attempt.
    for (const Popup popup : PopupOrder(facts)) {
        if (TryOpen(popup)) {
            lastPopup = popup;
            break;
        }
    }
    // A booster unlock that did not get its turn waits for the next return,
    // so its boosters are never lost.
    const std::int32_t reached = user.GetUserLevel();
    // This also covers a life guide taking the turn or the unlock window failing to open, since
    // lastPopup is then not PropUnlock.
    if (lastPopup != Popup::PropUnlock && IsUnlockLevel(reached)) user.AddWaitingPropUnlock(reached);
}

// ---- chests --------------------------------------------------------------------------------------

void LevelSceneEvent::InitStarBox() {
    auto& user = UserData::Instance();
    const std::int32_t need = user.GetUserStarBoxNeedNum();
    // Shows the stored stars less those still flying, never below 0. With 12 stored, 3 in the air
    // and 20 needed, the text is 9/20 and the bar is at 0.45.
    const std::int32_t stars = std::max(user.GetUserStarBox() - starsInFlight_, 0);
    // A need of 0 always counts as full, so the division for the bar is never reached with a zero
    // divisor.
    const bool full = stars >= need;
    levelui::SetActive(StarBoxNomal.Get(), !full);
    levelui::SetActive(StarBoxFull.Get(), full);
    levelui::SetActive(StartBoxF.Get(), full);
    if (engine::Image* box = StarBox.Get()) {
        box->SetSprite(full ? boxImgFull : boxImgNomal);
        if (auto* anim = box->GetComponent<ButtonAnimation>())
            anim->SetType(full ? BtnType::ANIM : BtnType::STATIC, full ? "daiji_01" : "");
    }
    // A full chest leaves the bar and the text as they were.
    if (!full) {
        if (engine::Image* fill = starProgress.Get()) fill->SetFillAmount(static_cast<float>(stars) / need);
        levelui::SetText(starText.Get(), std::to_string(stars) + "/" + std::to_string(need));
    }
}

void LevelSceneEvent::InitMagicBox() {
    auto& user = UserData::Instance();
    // Whether this chest is full is decided by the user data alone, with no count in flight; until
    // then its text names the level it waits for.
    const bool full = user.GetCanUseMgicBox();
    levelui::SetActive(MagicBoxNomal.Get(), !full);
    levelui::SetActive(MagicBoxFull.Get(), full);
    levelui::SetActive(MagicBoxF.Get(), full);
    if (engine::Image* box = MagicBox.Get()) {
        box->SetSprite(full ? boxImgFull : boxImgNomal);
        if (auto* anim = box->GetComponent<ButtonAnimation>())
            anim->SetType(full ? BtnType::ANIM : BtnType::STATIC, full ? "daiji_01" : "");
    }
    if (!full)
        levelui::SetText(MagicBoxText.Get(),
                         LanguageManager::GetTextByKey("Level1") + " " + std::to_string(user.GetNexMagicBoxLevel()));
}

void LevelSceneEvent::StarsInFlight(std::int32_t count) {
    // The stars must already be in the stored count, because the number in flight is cut to it.
    // Each landing then takes one off in StarChestAdd.
    starsInFlight_ = std::clamp(count, 0, UserData::Instance().GetUserStarBox());
    InitStarBox();
}

void LevelSceneEvent::StarChestAdd() {
    if (LevelSceneFX* fx = LevelSceneFX::Instance())
        if (engine::GameObject* box = fx->starBox.Get()) {
            T::Scale(box->transform(), 0.9f, 0.1f);
            // The delay equals the length of the shrink, so the chest returns to full size right
            // after it.
            T::Scale(box->transform(), 1.0f, 0.1f).SetDelay(0.1f);
        }
    // Taken off before the shown count is worked out, so that the star now landing is included.
    if (starsInFlight_ > 0) --starsInFlight_;
    auto& user = UserData::Instance();
    const std::int32_t shown = user.GetUserStarBox() - starsInFlight_;
    if (engine::Image* box = StarBox.Get()) {
        // Equality, not at least, gives the opening burst to the one star that fills the chest.
        // With 20 needed, 21 stored and 2 flying, the first landing shows 20 and opens it; the
        // second shows 21 and gets the small burst.
        if (shown == user.GetUserStarBoxNeedNum()) {
            Effect(kChestOpenFx, box->gameObject(), {0, 0, 0}, 1.2f);
            Sound(data::AudioKey::ui_chest_open);
        } else {
            Effect(kChestStarFx, box->gameObject(), {0, 0, 0}, 0.8f);
        }
    }
    InitStarBox();
}

void LevelSceneEvent::DailyTaskArrived(std::int32_t index) {
    // Paid before the bar starts, because the bar runs up to the progress as it stands then.
    UserData::Instance().PayPendingDailyTask(index);
    if (LevelSceneActivity* column = LevelSceneActivity::Instance()) column->StartDailyTaskProgress();
}

engine::GameObject* LevelSceneEvent::Effect(const char* path, engine::GameObject* parent, engine::Vec3 local,
                                            float life) {
    // The object is destroyed after `life` seconds, so a caller must not keep the returned pointer
    // beyond that. It is null without a parent or when nothing could be created.
    if (!parent) return nullptr;
    engine::GameObject* fx = engine::Instantiate(path, parent->transform());
    if (!fx) return nullptr;
    fx->transform()->SetLocalPosition(local);
    fx->transform()->SetLocalScale({1, 1, 1});
    engine::Destroy(fx, life);
    return fx;
}

// ---- the play button -------------------------------------------------------------------------------

std::string LevelSceneEvent::GetLevelBtnSkin() {
    // The first match wins: a very hard level beats a hard one or the ladder, and those beat the
    // last level's "huang". It looks at the selected level, while GetPrevLevelBtnSkin looks at the
    // reached one.
    auto& user = UserData::Instance();
    const std::int32_t select = user.GetUserSelectLevel();
    if (LevelManage::GetVeryDifficult(select)) return "zi";
    if (LevelManage::GetDifficult(select) || UserDataDifficult::Instance().isDifficultLevel) return "hong";
    if (user.GetUserLevel() == user.GetMaxLevel()) return "huang";
    return "lv";
}

std::string LevelSceneEvent::GetPrevLevelBtnSkin() {
    auto& user = UserData::Instance();
    const std::int32_t reached = user.GetUserLevel();
    if (LevelManage::GetVeryDifficult(reached)) return "zi";
    if (LevelManage::GetDifficult(reached) || UserDataDifficult::Instance().isDifficultLevel) return "hong";
    // At the last level the stage decides: stage 1 has only just been reached, so the button
    // before it was still "lv"; from stage 2 on it was already "huang".
    if (reached == user.GetMaxLevel()) return user.GetUserStageLevel() > 1 ? "huang" : "lv";
    return "lv";
}

void LevelSceneEvent::SetPlayBtnAnimColorChg(std::int32_t status) {
    // Sets the pair of skins that the "boom_anniu" event compares. When both are equal, the event
    // leaves the skin alone.
    if (status == 1) {
        currSkin = nextSkin = GetLevelBtnSkin();
    } else {
        currSkin = GetPrevLevelBtnSkin();
        nextSkin = GetLevelBtnSkin();
    }
    if (auto* anim = playBtnAnimation.Get()) {
        anim->SetSkin(currSkin);
        // Needed after a skin change so that the slots take their attachments from the new skin.
        anim->SetToSetupPose();
    }
}

void LevelSceneEvent::SetPlayBtnColor() {
    engine::Image* img = imgPlay.Get();
    if (!img) return;
    // Keeps the still image in step with the skeleton's skin; a skin not named here gets the
    // normal sprite.
    if (currSkin == "zi") img->SetSprite(spritePlaySuperHard);
    else if (currSkin == "hong") img->SetSprite(spritePlayHard);
    else if (currSkin == "huang") img->SetSprite(spritePlayChampoin);
    else img->SetSprite(spritePlayNormal);
}

std::string LevelSceneEvent::StillAnimation(std::int32_t streak, std::int32_t dayType) {
    // The resting pose, capped at 3. A streak of 5 gives "kong_3" for type 2 and "kong_3_3" for
    // the others.
    if (streak <= 0) return "kong_0";
    const std::int32_t s = std::min(streak, 3);
    const std::string n = std::to_string(s);
    return dayType == 2 ? "kong_" + n : "kong_" + n + "_" + n;
}

std::string LevelSceneEvent::PlayedAnimation(std::int32_t streak, std::int32_t dayType) {
    // The cap is 4 here, one more than for the resting pose. A streak of 5 plays "4" or "4_4" and
    // then settles into the pose for 3.
    if (streak <= 0) return "0";
    const std::string n = std::to_string(std::min(streak, 4));
    return dayType == 2 ? n : n + "_" + n;
}

std::string LevelSceneEvent::ArrivalAnimation(std::int32_t streak, std::int32_t dayType) {
    if (streak <= 0) return "daoju_0";
    const std::string n = std::to_string(std::min(streak, 3));
    return dayType == 2 ? "daoju_" + n : "daoju_" + n + "_" + n;
}

void LevelSceneEvent::InitPlayBtnAnim() {
    engine::SkeletonBehaviour* anim = playBtnAnimation.Get();
    if (!anim) return;
    anim->gameObject()->SetActive(true);
    WinningStreak(UserData::Instance().GetNowWinningStreak(), false);
    // Init may run again on the same object; the handlers are added once, or one event would be
    // answered several times.
    if (boomHooked_) return;
    boomHooked_ = true;
    // The handlers hold this reference, not a bare pointer, so they do nothing once the object is
    // gone.
    const engine::Ref<LevelSceneEvent> self(this);
    anim->state().Event.Add([self](engine::TrackEntry&, const engine::SkeletonEvent& e) {
        LevelSceneEvent* events = self.Get();
        engine::SkeletonBehaviour* sk = events ? events->playBtnAnimation.Get() : nullptr;
        if (!sk) return;
        engine::Transform* t = sk->gameObject()->transform();
        engine::GameObject* parent = t->parent() ? t->parent()->gameObject() : nullptr;
        if (e.name == "boom_anniu") {
            // The skin is swapped at the moment of the burst. Making both names equal afterwards
            // keeps later bursts from swapping again.
            if (!events->nextSkin.empty() && events->nextSkin != events->currSkin) {
                engine::Log::Info("on evt ,set skin:" + events->currSkin + " " + events->nextSkin);
                sk->SetSkin(events->nextSkin);
                events->currSkin = events->nextSkin;
                events->SetPlayBtnColor();
            }
            events->Effect(kButtonBoom, parent, t->localPosition(), 1.2f);
            // The lobby's numbers are refreshed with the burst, not when the sequence starts.
            if (LevelScene* lobby = LevelScene::Instance()) lobby->InitUserData();
        } else if (e.name == "boom_huangguan") {
            events->Effect(kCrownBoom, parent, {148, 185, 0}, 1.2f);
            Sound(data::AudioKey::ui_win_crown);
        }
    });
    anim->state().Complete.Add([self](engine::TrackEntry& entry) {
        if (LevelSceneEvent* events = self.Get()) events->PlayBtnAnimationState_Complete(entry);
    });
}

void LevelSceneEvent::WinningStreak(std::int32_t streak, bool playAnim) {
    engine::SkeletonBehaviour* anim = playBtnAnimation.Get();
    if (!anim) return;
    const std::int32_t type = UserData::GetWinningType();
    if (playAnim) {
        Sound(data::AudioKey::ui_level_button);
        // Played once; its end triggers PlayBtnAnimationState_Complete, which puts the resting
        // pose back.
        anim->SetAnimation(0, PlayedAnimation(streak, type), false);
        PlayBtnTextAnim();
    } else {
        anim->SetAnimation(0, StillAnimation(streak, type), false);
    }
}

void LevelSceneEvent::PlayBtnTextAnim() {
    engine::Text* label = playBtnText.Get();
    if (!label) return;
    engine::Transform* t = label->gameObject()->transform();
    const float y0 = t->localPosition().y;
    // Each delay is the previous delay plus its duration: 0.1 + 0.4 = 0.5, then 0.5 + 0.13333 =
    // 0.63333. The last move ends at y0, so the label does not drift when this is played again.
    T::LocalMoveY(t, y0 - 25, 0.4f).SetDelay(0.1f);
    T::LocalMoveY(t, y0 + 5, 0.13333f).SetDelay(0.5f);
    T::LocalMoveY(t, y0 - 10, 0.1f).SetDelay(0.63333f);
    T::LocalMoveY(t, y0 + 2, 0.1f).SetDelay(0.7333f);
    T::LocalMoveY(t, y0 - 4, 0.1f).SetDelay(0.8333f);
    T::LocalMoveY(t, y0, 0.1f).SetDelay(0.9333f);
}

void LevelSceneEvent::PlayBtnAnimationState_Complete(engine::TrackEntry& entry) {
    for (auto& ref : imgMainPlayBT)
        if (engine::Image* img = ref.Get()) img->SetColor({1, 1, 1, 1});
    currSkinTyp = UserData::GetWinningType();
    const std::string still = StillAnimation(UserData::Instance().GetNowWinningStreak(), currSkinTyp);
    // The name test is what ends the chain: without it the resting animation, on completing, would
    // start itself over and over.
    if (entry.animationName() != still)
        if (auto* anim = playBtnAnimation.Get()) anim->SetAnimation(0, still, false);
}

void LevelSceneEvent::ClearPlayBtnAnimation() {
    const std::int32_t type = UserData::GetWinningType();
    // Acts only when the type differs from the one last stored. The streak is then reset and the
    // button drops to the pose for 0.
    if (currSkinTyp == type) return;
    UserData::Instance().ResetWinningStreak();
    if (auto* anim = playBtnAnimation.Get()) anim->SetAnimation(0, "kong_0", false);
    currSkinTyp = type;
}

void LevelSceneEvent::StopPlayBtnTip() {
    if (engine::GameObject* arrow = playTipArrow.Get()) {
        // The bounce has no end of its own, so it is killed before the arrow is hidden.
        engine::Tweens::Kill(arrow->transform());
        arrow->SetActive(false);
    }
}

void LevelSceneEvent::PropReward() {
    engine::SkeletonBehaviour* anim = playBtnAnimation.Get();
    if (!anim) return;
    engine::Transform* t = anim->gameObject()->transform();
    Effect(kBoostersFx, t->parent() ? t->parent()->gameObject() : nullptr, {0, 0, 0}, 1.2f);
    // Played once in the current skin; on completion the button returns to its resting pose like
    // after any other animation.
    anim->SetSkin(currSkin);
    anim->SetAnimation(0, ArrivalAnimation(UserData::Instance().GetNowWinningStreak(), UserData::GetWinningType()),
                       false);
}
