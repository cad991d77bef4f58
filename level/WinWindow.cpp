/*
 * Books a won level, shows it, and offers either a reward video or a shop pack. OpenForWin arms a
 * record that outlives the window, and OnOpen takes the arming, books the win and starts two
 * strands that meet at bCanPlayStar: the rose reveals the title and star slots, while StarRoutine
 * waits to light the stars one after another. StarsDone then sets initEnd, without which the close
 * button does nothing. SetUpOffer chooses the offer and OnClickAD sends it to the shop; a watched
 * video comes back through ADCallBack, or is credited directly when the window is gone. A prize
 * travels through flying_, and PropEnd is where the window pays it.
 */
#include "level/WinWindow.h"

#include <algorithm>
#include <cmath>

#include "board/model/LevelManage.h"
#include "data/DataTables.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Screen.h"
#include "engine/Runtime.h"
#include "engine/Selectable.h"
#include "engine/Tween.h"
#include "framework/ApplicationManager.h"
#include "framework/AudioPlayManager.h"
#include "framework/FrameworkServices.h"
#include "framework/GameSettings.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/SceneObjectManager.h"
#include "framework/StringUtils.h"
#include "framework/Timer.h"
#include "framework/UIManager.h"
#include "level/GameScene.h"
#include "level/PlayWindow.h"
#include "level/ResultTicket.h"

namespace {

constexpr const char* kStarEffect = "FXPre/UI/fx_ui_daxing/fx_ui_daxing";
// Delay between star slots: they start at 0, 0.2 and 0.4 s, so the last one is full size 0.7 s
// after the reveal.
constexpr float kStarGap = 0.2f;
// How long a reward icon takes to reach its place.
constexpr float kRewardFlight = 0.6f;

// The win the level scene armed, and what its booking recorded, so that a
// second opening shows the same win and books nothing.
struct WinRecord {
    explicit WinRecord(engine::Runtime&) {}
    // Set by OpenForWin and cleared by the next OnOpen, which is the one that books.
    bool armed = false;
    // Set at the end of Book; OpenForWin reads it to learn whether a window took the win.
    bool booked = false;
    std::string title, hardTitle;
    std::int32_t score = 0;
    // Kept from before the booking, so later drawing does not depend on what the ladder says by
    // then.
    bool hardMode = false;
    bool packBought = false;
};

// The record belongs to the runtime, not to a window, so shop answers can still reach it after the
// window has closed.
WinRecord& Record() { return engine::Runtime::Get().Service<WinRecord>(); }

void Sound(data::AudioKey key) {
    AudioPlayManager::PlaySFX2D(data::DataAudio::Instance().GetContentByKeyAndType(key, data::AudioType::name));
}

// Gives 0 when there is no level scene, so the win log can still be written.
std::int64_t SecondsPlayed() {
    auto* g = GameScene::Instance();
    return g ? engine::Clock::Now() - g->startTime : 0;
}

// Gives null for a missing parent or a template that fails to load. The caller owns the result and
// has to destroy it: star effects get a timed Destroy, the offer's effect is held in adfree.
engine::GameObject* MakeEffect(const std::string& path, engine::Transform* parent, engine::Vec3 at = {0, 0, 0}) {
    if (!parent) return nullptr;
    engine::GameObject* fx = nullptr;
    try {
        fx = SceneObjectManager::CreateObject(path, parent);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("WinWindow: ") + e.what());
    }
    if (fx) {
        fx->transform()->SetLocalPosition(at);
        fx->transform()->SetLocalScale({1, 1, 1});
    }
    return fx;
}

// What a video reward gives, paid by the window when the icon lands, or at
// once when the window is gone.
void Credit(const RewardObj& r) {
    auto& user = UserData::Instance();
    switch (r.rewardID) {
        // Id 0 stands for no reward; OnClickAD refuses to start a video for it as well.
        case 0: break;
        case 8: user.AddUserGold(r.rewardNum); break;
        case 7: user.AddUserLife(r.rewardNum, "Victory"); break;
        default: user.AddUserPropByID(r.rewardID, r.rewardNum); break;
    }
}

// The three-star video's stars, for the lobby and the day's task.
void CreditThreeStars() {
    auto& user = UserData::Instance();
    // Read before the count is overwritten, because the difference is what the pending win still
    // lacks. The clamp keeps that difference between 0 and 3.
    const std::int32_t before = std::clamp(user.GetNowStar(), 0, 3);
    user.SetNowStar(3);
    // This win's stars are raised to three; earlier wins still waiting keep theirs.
    auto pending = user.GetPendingWin();
    if (pending.streakSteps > 0 && before < 3) {
        // With one star earned, the pending win gains 3 - 1 = 2; the rest of its total belongs to
        // earlier wins.
        pending.stars += 3 - before;
        user.SavePendingWin(pending);
    }
    user.ChangeDailyTask3Star(user.GetDailyTaskIndex());
}

// The win's bookkeeping: the title is taken before the player moves on, then
// the records the win pays are booked in one write group.
void Book() {
    auto& user = UserData::Instance();
    auto& ladder = UserDataDifficult::Instance();
    WinRecord& rec = Record();
    // Mode, level and titles are all read ahead of BookWin, since afterwards they could describe
    // the next level.
    rec.hardMode = ladder.isDifficultLevel;
    const std::string level = std::to_string(rec.hardMode ? ladder.GetUserSelectLevel() : user.GetUserSelectLevel());
    rec.hardTitle = levelui::TextWith("Win_title", level);
    // A normal win at or beyond the last level is titled by stage number; other wins, hard ones
    // included, use the level title.
    rec.title = !rec.hardMode && user.GetUserLevel() >= user.GetMaxLevel()
                    ? levelui::TextWith("Stage", std::to_string(user.GetUserStageLevel()))
                    : rec.hardTitle;
    rec.score = UserData::Instance().toScore;
    // The running scene's score takes precedence; the user data's score serves when no scene
    // exists.
    if (auto* g = GameScene::Instance()) rec.score = g->toScore;

    // The logs name the level won, before the booking moves the player on.
    auto& shop = LevelServices::Shop();
    shop.AliyunLevelLog("win", SecondsPlayed());
    shop.OndelLevelLogSuccess();
    user.BookWin(rec.hardMode, user.GetNowStar());
    rec.booked = true;
}

void SetOutlineColours(engine::Text* label, bool champion) {
    if (!label) return;
    const engine::Color outline = champion ? engine::Color{0.678f, 0.3f, 0.02f, 1} : engine::Color{0.01960784f, 0.4784314f, 0.07058824f, 1};
    const engine::Color shadow = champion ? engine::Color{0.725f, 0.38f, 0.031f, 1} : engine::Color{0.03921569f, 0.482353f, 0.09019608f, 1};
    // Outline derives from Shadow, so this one query returns both kinds and the cast tells them
    // apart.
    for (auto* s : label->gameObject()->GetComponents<engine::Shadow>())
        s->effectColor = dynamic_cast<engine::Outline*>(s) ? outline : shadow;
}

}  // namespace

// ---- tables -------------------------------------------------------------------------------

const WinWindow::Pack& WinWindow::PackAt(int index) {
    static const Pack kPacks[] = {
        {GameSettings::WinStarterPackId, "Sale", "FXPre/UI/fx_win_icon/fx_win_level01", {200, 48}},
        {GameSettings::WinProPackId, "Sale", "FXPre/UI/fx_win_icon/fx_win_level02", {203, 70}},
        {GameSettings::WinMasterPackId, "MostPopular", "FXPre/UI/fx_win_icon/fx_win_level03", {205, 58}},
    };
    // An index out of range is pulled to the nearest pack: -1 gives the first, 5 the last.
    return kPacks[std::clamp(index, 0, 2)];
}

std::string WinWindow::ProductId(int index) { return GameSettings::Get(PackAt(index).productIdSetting); }

// Weights the positions by last digit: 0 to 4 gives 1, 5 to 7 gives 2, 8 and 9 give 3. Over 1 to
// 100 that is 50, 30 and 20 percent; 37, for example, has digit 7 and lands on position 2.
int WinWindow::PositionFor(std::int32_t r) {
    const std::int32_t d = r % 10;
    if (d <= 4) return 1;
    if (d <= 7) return 2;
    return 3;
}

// Kinds 2 to 4 are for drawn prizes: 4 for life, 3 for gold, 2 for the rest. Kind 1, the star
// video, is not produced here; SetUpOffer sets it directly.
std::int32_t WinWindow::TypeOf(std::int32_t rewardId) {
    if (rewardId == 7) return 4;
    if (rewardId == 8) return 3;
    return 2;
}

// Names the advert place for the log. Gold is graded by amount with inclusive upper bounds, so 20
// is still coins1 and 21 is coins2. An id outside 1 to 8 falls back to coins1.
std::string WinWindow::PlaceOf(const RewardObj& r) {
    if (r.rewardID >= 1 && r.rewardID <= 6) return "winpropprop" + std::to_string(r.rewardID);
    if (r.rewardID == 7) return "winpropproplife";
    if (r.rewardID == 8) {
        if (r.rewardNum <= 20) return "winproppropcoins1";
        if (r.rewardNum <= 30) return "winproppropcoins2";
        if (r.rewardNum <= 50) return "winproppropcoins3";
        return "winproppropcoins4";
    }
    return "winproppropcoins1";
}

// ---- opening -----------------------------------------------------------------------------

WinWindow* WinWindow::OpenForWin() {
    WinRecord& rec = Record();
    // Assigning through the reference resets the record in place, which also forgets a pack bought
    // on the previous win.
    rec = WinRecord(engine::Runtime::Get());
    rec.armed = true;
    WinWindow* w = nullptr;
    try {
        w = UIManager::OpenUIWindow<WinWindow>();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("WinWindow: ") + e.what());
    }
    // Booking happens inside OnOpen, so an unbooked record means the opening failed before
    // reaching it, by exception or otherwise.
    if (!rec.booked) {
        // No window took the win: it is booked all the same.
        rec.armed = false;
        Book();
    }
    return w;
}

void WinWindow::OnInit() {
    auto text = [this](const char* n) { return engine::Ref<engine::Text>(GetText(n)); };
    auto obj = [this](const char* n) { return engine::Ref<engine::GameObject>(GetObject(n)); };
    goldText = text("goldText");
    scoreText = text("scoreText");
    Win_title = text("Win_title");
    hardWinText = text("hardWinText");
    Win_score = text("Win_score");
    Win_btn = text("Win_btn");
    adNumText = text("adNumText");
    rewardTxt = text("rewardTxt");
    minGardNumText = text("minGardNumText");
    minGardTimeText = text("minGardTimeText");
    starGameObj1 = obj("starGameObj1");
    starGameObj2 = obj("starGameObj2");
    starGameObj3 = obj("starGameObj3");
    objPicket = obj("objPicket");
    objScore = obj("objScore");
    hardObj = obj("hardObj");
    stageObj = obj("stageObj");
    objEffectRoseAmin = obj("objEffectRoseAmin");
    titleObj = obj("titleObj");
    offerGroup = obj("offerGroup");
    adFreeParent = obj("adFreeParent");
    adFreeEnd = obj("adFreeEnd");
    adCoinBtn = obj("adCoinBtn");
    adIcon = obj("adIcon");
    objAdNum = obj("objAdNum");
    adEndGameObj = obj("adEndGameObj");
    arrADTip = obj("arrADTip");
    MiniGardenObj = obj("MiniGardenObj");
    playBtn = obj("playBtn");
    objRoseAmin = engine::Ref<engine::SkeletonGraphic>(GetObject("objRoseAmin")->GetComponent<engine::SkeletonGraphic>());
    playBtnAnimation = engine::Ref<engine::SkeletonGraphic>(playBtn->GetComponentInChildren<engine::SkeletonGraphic>(true));

    // The handlers capture a Ref instead of the raw pointer, so a click or event arriving after
    // the window is destroyed is dropped.
    const engine::Ref<WinWindow> self(this);
    GetButton("playBtn")->onClick.Add([self] {
        if (self) self->OnClickPlay();
    });
    GetButton("Close")->onClick.Add([self] {
        if (self) self->OnClickClose();
    });
    GetButton("adBtn")->onClick.Add([self] {
        if (self) self->OnClickAD();
    });
    GetButton("goldBtn")->onClick.Add([self] {
        if (self) self->ClickAddGold();
    });
    if (auto* rose = objRoseAmin.Get()) {
        // Added here and not in OnOpen, so reopening the same window does not stack a second
        // handler. Only "caidai" has an effect; the two other known names are passed over silently
        // and unknown ones are logged.
        rose->state().Event.Add([self](engine::TrackEntry&, const engine::SkeletonEvent& e) {
            WinWindow* w = self.Get();
            if (!w) return;
            if (e.name == "caidai") w->RevealTitle();
            else if (e.name != "jiangli" && e.name != "dengji") engine::Log::Info("WinWindow: unknown event " + e.name);
        });
    }
}

void WinWindow::OnOpen() {
    // A video asked for during an earlier opening carries the old number, so its result is paid
    // through the stored reward and not through this opening.
    ++openSerial_;
    s_instance.Set(this);
    // The gold button (to the shop) shows the player's gold until a gold
    // reward of this window shows what it added.
    levelui::SetText(goldText.Get(), std::to_string(UserData::Instance().GetUserGold()));
    WinRecord& rec = Record();
    // Copied before the flag is cleared: the first opening after OpenForWin books, a later one
    // finds it false and only shows the record.
    const bool books = rec.armed;
    rec.armed = false;
    isBegin3TimesCoin = false;
    bCanPlayStar = false;
    initEnd = false;
    isShowProp = false;
    revealed_ = false;
    starsPlayed_ = 0;
    flying_.reset();
    // These stay hidden until RevealTitle brings them in, and a reused window may still have them
    // visible.
    for (auto* o : {&objEffectRoseAmin, &titleObj, &objPicket, &objScore, &starGameObj1, &starGameObj2, &starGameObj3})
        levelui::SetActive(o->Get(), false);
    for (auto* s : {&starGameObj1, &starGameObj2, &starGameObj3})
        if (engine::GameObject* star = s->Get())
            if (engine::Transform* lit = star->transform()->Find("Lit")) lit->gameObject()->SetActive(false);
    levelui::SetActive(hardObj.Get(), false);
    levelui::SetActive(stageObj.Get(), false);

    auto& user = UserData::Instance();
    // The event panel of the weekend garden or the paint days.
    winNum = UserData::IsWeek123() ? user.GetPaintColorWinNum() : UserData::IsWeekEnd() ? user.GetMiniGardenWinNum() : 0;
    const bool panel = winNum >= 1 && winNum <= 53;
    levelui::SetActive(MiniGardenObj.Get(), panel);
    if (panel) {
        if (auto t = UserData::CreateFlower(winNum, 0)) levelui::SetText(minGardNumText.Get(), *t);
    }

    if (auto* rose = objRoseAmin.Get()) {
        // The entrance plays once and the idle loop is queued behind it. The entrance's own entry
        // is kept, because the loop never ends and could not signal the fallback below.
        const auto entry = rose->SetAnimation(0, "chuxian", false);
        rose->AddAnimation(0, "daiji", true);
        // A rose without its ribbon event still reveals the title once it ends.
        const engine::Ref<WinWindow> self(this);
        // Whichever comes first, the ribbon event or the end of the entrance, does the reveal; the
        // other call finds revealed_ set and returns.
        engine::WhenAnimationEnds(*this, *rose, entry, [self] {
            if (WinWindow* w = self.Get()) w->RevealTitle();
        });
    } else {
        // With no rose there is no event to wait for, and without a reveal the stars would never
        // start.
        RevealTitle();
    }

    // Both values are taken before Book further down, which moves the player on.
    const std::int32_t select = user.GetUserSelectLevel();
    const bool champion = !UserDataDifficult::Instance().isDifficultLevel && user.GetUserLevel() == user.GetMaxLevel();
    levelui::SetActive(objScore.Get(), !LevelManage::GetDifficult(select) && !LevelManage::GetVeryDifficult(select) && champion);
    Sound(data::AudioKey::ui_win);
    // Has to precede ShowRecorded, which takes its titles and score from the record that Book
    // fills.
    if (books) Book();
    ShowRecorded();
    SetOutlineColours(Win_btn.Get(), !rec.hardMode && user.GetUserLevel() >= user.GetMaxLevel());
    if (auto* daxing = MakeEffect(kStarEffect, transform())) engine::Destroy(daxing, 1.0f);
    StartRoutine(StarRoutine());
    SetPlayButtonAnimation();
    SetUpOffer();
}

void WinWindow::ShowRecorded() {
    const WinRecord& rec = Record();
    if (!rec.booked) engine::Log::Warning("WinWindow: opened without a win to show");
    levelui::SetText(Win_title.Get(), rec.title);
    levelui::SetText(hardWinText.Get(), rec.hardTitle);
    levelui::SetText(Win_score.Get(), LanguageManager::GetTextByKey("Win_score"));
    levelui::SetText(Win_btn.Get(), LanguageManager::GetTextByKey("Win_btn"));
    levelui::SetText(scoreText.Get(), std::to_string(rec.score));
}

// Hard wins have one fixed animation; for normal wins the badge follows the current streak, the
// streak type and whether the player stands exactly at the last level. PropEnd calls this again
// after paying.
void WinWindow::SetPlayButtonAnimation() {
    auto* sk = playBtnAnimation.Get();
    if (!sk) return;
    auto& user = UserData::Instance();
    if (Record().hardMode) {
        sk->SetAnimation(0, "huangguan_anniu", false);
        return;
    }
    sk->SetAnimation(0, PlayWindow::BadgeName(user.GetNowWinningStreak(), UserData::GetWinningType(),
                                              user.GetUserLevel() == user.GetMaxLevel()),
                     false);
}

// ---- the title and the stars ------------------------------------------------------------

void WinWindow::RevealTitle() {
    // The rose can ask for the reveal twice, and a second run would shrink the title and stars
    // back to zero.
    if (revealed_) return;
    revealed_ = true;
    levelui::SetActive(objEffectRoseAmin.Get(), true);
    if (engine::GameObject* t = titleObj.Get()) {
        t->SetActive(true);
        t->transform()->SetLocalScale({0, 0, 0});
        engine::Tweens::Scale(t->transform(), 1.0f, 0.3f).SetEase(engine::Ease::InOutElastic);
    }
    auto& user = UserData::Instance();
    // Decides which of two panels appears, the score or the picket; exactly one is switched on.
    const bool score = user.GetUserLevel() > user.GetMaxLevel() || user.GetUserStageLevel() > 1;
    levelui::SetActive(objPicket.Get(), !score);
    levelui::SetActive(objScore.Get(), score);
    if (engine::GameObject* shown = (score ? objScore : objPicket).Get()) {
        shown->transform()->SetLocalScale({0, 0, 0});
        engine::Tweens::Scale(shown->transform(), 0.7f, 0.3f).SetEase(engine::Ease::InOutCirc);
    }
    const engine::Ref<WinWindow> self(this);
    int k = 0;
    for (auto* s : {&starGameObj1, &starGameObj2, &starGameObj3}) {
        engine::GameObject* star = s->Get();
        const bool last = k == 2;
        if (star) {
            star->SetActive(true);
            star->transform()->SetLocalScale({0, 0, 0});
            auto t = engine::Tweens::Scale(star->transform(), 1.0f, 0.3f).SetDelay(kStarGap * static_cast<float>(k));
            // Only the third slot opens the gate for StarRoutine, so no star lights up while the
            // slots are still growing.
            if (last) t.OnComplete([self] {
                if (self) self->bCanPlayStar = true;
            });
        } else if (last) {
            // A missing third slot has no tween to wait for, so the gate opens at once; otherwise
            // StarRoutine would wait forever.
            bCanPlayStar = true;
        }
        ++k;
    }
}

engine::Routine WinWindow::StarRoutine() {
    // Sets a minimum of half a second; after it the gate is polled once per frame.
    co_await engine::WaitForSeconds{0.5f};
    while (!bCanPlayStar) co_await engine::NextFrame{};
    if (UserData::Instance().GetNowStar() <= 0) {
        // With no stars to play, StarsDone is never reached, so the close button is freed here.
        initEnd = true;
        co_return;
    }
    PlayStar(1);
}

// Lights star k, plays its sound and effect, and continues with the next star when the effect's
// animation ends. Values outside 1 to 3 are ignored, which also protects the sound table.
void WinWindow::PlayStar(int k) {
    if (k < 1 || k > 3) return;
    starsPlayed_ = std::max(starsPlayed_, k);
    static constexpr data::AudioKey kSounds[] = {data::AudioKey::ui_winStar_1, data::AudioKey::ui_winStar_2,
                                                 data::AudioKey::ui_winStar_3};
    Sound(kSounds[k - 1]);
    engine::GameObject* star = (k == 1 ? starGameObj1 : k == 2 ? starGameObj2 : starGameObj3).Get();
    if (star)
        if (engine::Transform* lit = star->transform()->Find("Lit")) lit->gameObject()->SetActive(true);
    const engine::Ref<WinWindow> self(this);
    auto next = [self, k] {
        WinWindow* w = self.Get();
        if (!w) return;
        // The star count is read again after each star, so the chain follows the current value and
        // not the one it started with.
        if (UserData::Instance().GetNowStar() > k) w->PlayStar(k + 1);
        else w->StarsDone();
    };
    engine::GameObject* fx = MakeEffect(kStarEffect, transform(), {0, -10, 0});
    auto* sk = fx ? fx->GetComponentInChildren<engine::SkeletonGraphic>(true) : nullptr;
    if (!sk) {
        if (fx) engine::Destroy(fx);
        // Without a skeleton there is no end to listen for; a 0.3 s timer keeps the chain moving
        // so that initEnd is still reached.
        Timer::DelayCallBack(0.3f, next);
        return;
    }
    engine::Destroy(fx, 1.5f);
    const auto entry = sk->SetAnimation(0, "daxing_0" + std::to_string(k), false);
    engine::WhenAnimationEnds(*this, *sk, entry, next);
}

void WinWindow::StarsDone() { initEnd = true; }

// ---- the offer ---------------------------------------------------------------------------

void WinWindow::SetUpOffer() {
    auto& user = UserData::Instance();
    auto& shop = LevelServices::Shop();
    isShowPacakage = false;
    reward.reset();
    levelui::SetActive(adFreeEnd.Get(), false);
    levelui::SetActive(offerGroup.Get(), true);
    levelui::SetActive(adCoinBtn.Get(), false);
    bool pack = false;
    if (user.GetNowStar() >= 3) {
        if (user.GetWinADCoinNum() > 2) {
            pack = true;
        } else {
            isBegin3TimesCoin = true;
            // The lists are members and are rebuilt from the table at each draw; without clearing,
            // a reused window would collect duplicates.
            rewardList1.clear();
            rewardList2.clear();
            rewardList3.clear();
            const auto& table = data::DataConfigWinAD::Instance();
            for (std::size_t i = 0; i < data::ConfigWinADNames::keys.size(); ++i) {
                const auto key = static_cast<data::ConfigWinADKey>(i);
                const auto pos = StringUtils::ParseInt(table.GetContentByKeyAndType(key, data::ConfigWinADType::Pos));
                const auto id = StringUtils::ParseInt(table.GetContentByKeyAndType(key, data::ConfigWinADType::Reward));
                const auto num = StringUtils::ParseInt(table.GetContentByKeyAndType(key, data::ConfigWinADType::Number));
                // A row with any field that is not a number is skipped, as is a position other
                // than 1 to 3 below.
                if (!pos || !id || !num) continue;
                auto* list = *pos == 1 ? &rewardList1 : *pos == 2 ? &rewardList2 : *pos == 3 ? &rewardList3 : nullptr;
                if (list) list->emplace_back(*id, *num);
            }
            const int p = PositionFor(engine::Random::Range(1, 101));
            const auto& list = p == 1 ? rewardList1 : p == 2 ? rewardList2 : rewardList3;
            if (list.empty()) {
                engine::Log::Error("WinWindow: ConfigWinAD has no reward at position " + std::to_string(p));
                pack = true;
                isBegin3TimesCoin = false;
            } else {
                const int n = static_cast<int>(list.size());
                // Ten draws map to each entry, so the chances are even: with 3 entries, 0 to 29
                // divided by 10 gives index 0, 1 or 2.
                reward = list[static_cast<std::size_t>(engine::Random::Range(0, 10 * n) / 10)];
                ADType = TypeOf(reward->rewardID);
                levelui::SetText(adNumText.Get(), "+" + std::to_string(reward->rewardNum));
                levelui::SetActive(adIcon.Get(), true);
                shop.OndelAdsLog("video", "vadwinpool", "show_button", "admob");
            }
        }
    } else if (user.GetWinADNum() > 2 || user.GetWin3Star()) {
        pack = true;
    } else {
        ADType = 1;
        // The label shows the missing stars: with one star it reads +2. The reward stays empty
        // here, which marks the star video for ADCallBack.
        levelui::SetText(adNumText.Get(), "+" + std::to_string(3 - user.GetNowStar()));
    }
    if (pack) {
        // Once "shop1" is recorded the draw starts at index 1, which leaves the starter pack out.
        const int from = RecordManager::GetBoolRecord(UserData::c_table, "shop1", false) ? 1 : 0;
        skuID = ProductId(engine::Random::Range(from, 3));
        // Without the pack's product id there is nothing to sell: no offer.
        if (skuID.empty()) {
            levelui::SetActive(offerGroup.Get(), false);
            return;
        }
        isShowPacakage = true;
    }

    levelui::SetActive(objAdNum.Get(), false);
    // The previous opening's effect goes first, or two would sit in the same slot.
    if (engine::GameObject* old = adfree.Get()) engine::Destroy(old);
    std::string effect;
    if (isShowPacakage) {
        int index = 0;
        // Only the product id was kept, so the pack's index is found again by comparing ids.
        for (int i = 0; i < 3; ++i)
            if (skuID == ProductId(i)) index = i;
        levelui::SetText(adNumText.Get(), LanguageManager::GetTextByKey(PackAt(index).labelKey));
        levelui::SetActive(arrADTip.Get(), false);
        levelui::SetActive(objAdNum.Get(), true);
        effect = PackAt(index).effect;
    } else {
        levelui::SetActive(arrADTip.Get(), true);
        // Stars have their own effect, props and gold share one, and life takes the default
        // branch.
        switch (ADType) {
            case 1:
                levelui::SetLocal(adFreeParent.Get(), {0, -25, 0});
                effect = "FXPre/UI/fx_win_icon/fx_win_icon_star";
                break;
            case 2:
            case 3:
                levelui::SetLocal(adFreeParent.Get(), {0, 10, 0});
                effect = "FXPre/UI/fx_win_icon/win_icon_target";
                break;
            default:
                levelui::SetLocal(adFreeParent.Get(), {0, -25, 0});
                effect = "FXPre/UI/fx_win_icon/fx_win_icon_live";
                break;
        }
    }
    if (adFreeParent)
        if (engine::Resources::LoadPrefab(effect))
            adfree = engine::Ref<engine::GameObject>(MakeEffect(effect, adFreeParent->transform()));
    // The impression: only for a video the window really offers.
    if (isShowPacakage) return;
    if (ADType == 1) {
        shop.AddEvent(data::AdjustEventKey::EM2_fullstar_video_ad_imp);
    } else if (reward && reward->rewardID != 0) {
        shop.AliyunAdsLog("video", PlaceOf(*reward), "exposure", "MoPub");
        shop.AddEvent(data::AdjustEventKey::EM2_wintool_video_ad_imp);
    }
}

void WinWindow::OnClickAD() {
    auto& user = UserData::Instance();
    auto& shop = LevelServices::Shop();
    // Presses are ignored from the moment a prize is won until it lands, so a second video cannot
    // overwrite the one in flight.
    if (isShowProp || flying_) return;
    if (isBegin3TimesCoin) user.AddWinADCoinNum(1);
    if (isShowPacakage) {
        WinRecord& rec = Record();
        const bool starterOwned = skuID == StarterPack() && RecordManager::GetBoolRecord(UserData::c_table, "shop1", false);
        // There is nothing left to buy, so the button acts as the play button.
        if (rec.packBought || starterOwned) {
            OnClickPlay();
            return;
        }
        // The shop credits the pack; the window only remembers it was bought,
        // so a second press leaves instead of buying again.
        shop.Pay(skuID, ShopOrigin, [](bool bought) {
            // The lambda captures nothing and looks the record up when the answer arrives, so it
            // needs no living window.
            if (bought) Record().packBought = true;
            else ShowNoPurchaseTip();
        });
        return;
    }
    if (ADType == 1) {
        // The first function runs while this opening still shows and plays the new stars; the
        // second only credits them.
        auto done = levelresult::PayOnce<WinWindow>(
            this, [](WinWindow& w) { w.ADCallBack(); }, [] { CreditThreeStars(); });
        if (shop.PlayRewardVideo("winfreestars", done)) {
            shop.AddEvent(data::AdjustEventKey::EM2_fullstar_video_ad_click);
            shop.OndelAdsLog("video", "vadfullstar", "show_button", "admob");
            // Counted only when the video could start; SetUpOffer compares this count with 2 to
            // switch to packs.
            user.AddWinADNum();
        } else {
            ShowNoVideoTip();
        }
        return;
    }
    if (!reward || reward->rewardID == 0) return;
    // A copy, because reward is reset by the next opening while the stored payment may still be
    // waiting.
    const RewardObj r = *reward;
    auto done = levelresult::PayOnce<WinWindow>(
        this, [](WinWindow& w) { w.ADCallBack(); }, [r] { Credit(r); });
    if (shop.PlayRewardVideo("vadwinpool", done)) {
        shop.OndelAdsLog("video", "vadwinpool", "show_button", "admob");
        shop.AddEvent(data::AdjustEventKey::EM2_wintool_video_ad_click);
        user.AddRePlayWinADNum();
    } else {
        ShowNoVideoTip();
    }
}

void WinWindow::ADCallBack() {
    Sound(data::AudioKey::ui_item_reward);
    levelui::SetActive(offerGroup.Get(), false);
    if (ADType == 1 || !reward) {
        // Taken before CreditThreeStars raises the count, as it tells which star to continue from.
        const std::int32_t before = UserData::Instance().GetNowStar();
        // Closing is blocked again until the added stars have played.
        initEnd = false;
        CreditThreeStars();
        if (!revealed_ || !bCanPlayStar) return;  // the star routine plays them all
        if (before <= 0) PlayStar(1);
        else PlayStar(std::min(before + 1, 3));
        return;
    }
    isShowProp = true;
    const RewardObj r = *reward;
    auto& shop = LevelServices::Shop();
    shop.AliyunPropLog("winfreeads", "none", r.rewardID, r.rewardNum, 1);
    shop.OndelPropLog("resget", r.rewardID == 8 ? "coin_get_vad" : "prop_get_vad", r.rewardID, r.rewardNum, true,
                      r.rewardID == 8 ? "Gold" : "Prop");
    // Must be set before FlyReward, which takes the icon from it and may call PropEnd at once.
    flying_ = r;
    FlyReward();
}

void WinWindow::FlyReward() {
    engine::GameObject* target = adEndGameObj.Get();
    engine::GameObject* from = adFreeParent.Get();
    if (!target || !from) {
        // With no start or end point there is no flight, but the prize is still paid.
        PropEnd();
        return;
    }
    auto* icon = engine::GameObject::Create("RewardFly");
    icon->transform()->SetParent(transform(), false);
    auto* img = icon->AddComponent<engine::Image>();
    // The sprite is named after the reward id: id 3 loads "Prop/target_icon_3a".
    img->SetSprite("Prop/target_icon_" + std::to_string(flying_->rewardID) + "a");
    // Keeps the moving icon from catching clicks meant for the buttons beneath it.
    img->SetRaycastTarget(false);
    icon->transform()->SetPosition(from->transform()->position());
    const engine::Ref<WinWindow> self(this);
    const engine::Ref<engine::GameObject> iconRef(icon);
    engine::Tweens::Move(icon->transform(), target->transform()->position(), kRewardFlight)
        .SetEase(engine::Ease::InCubic)
        .OnComplete([self, iconRef] {
            // The icon is destroyed even if the window has gone; only the payment needs the
            // window.
            if (auto* go = iconRef.Get()) engine::Destroy(go);
            if (WinWindow* w = self.Get()) w->PropEnd();
        });
}

void WinWindow::PropEnd() {
    // Landing, the fallback in FlyReward and OnClose all end here. The first call takes the prize
    // and empties flying_, so later calls pay nothing.
    if (!flying_) return;
    const RewardObj r = *flying_;
    flying_.reset();
    isShowProp = false;
    Sound(data::AudioKey::ui_item_bag);
    if (r.rewardID == 8) {
        levelui::SetText(goldText.Get(), "+" + std::to_string(r.rewardNum + 10));
        // Two yoyo loops of 0.2 s swell the text to 1.1 and bring it back.
        if (auto* t = goldText.Get()) engine::Tweens::Scale(t->transform(), 1.1f, 0.2f).SetLoops(2, engine::LoopType::Yoyo);
    }
    Credit(r);
    SetPlayButtonAnimation();
}

// ---- leaving -----------------------------------------------------------------------------

void WinWindow::LeaveForLobby() { FrameworkServices::Entry().ChangeScene(ApplicationManager::LevelScene); }

void WinWindow::OnClickPlay() {
    LeaveForLobby();
    const std::int32_t passed = UserData::Instance().GetUserLevel();
    static constexpr int kSteps[] = {3,  6,  15, 20, 27, 32, 37, 43, 50,  56,  61,  64,  70,  73,  76,
                                     80, 83, 89, 92, 94, 97, 99, 101, 103, 106, 108, 110, 112, 114, 116};
    // The bounds match the table's 30 entries. Level 4 takes entry 3, which is 20, and reports
    // "New_20_Finish"; a name the event table does not know sends nothing.
    if (passed >= 1 && passed <= 30)
        if (auto key = data::DataAdjustEvent::FindKey("New_" + std::to_string(kSteps[passed - 1]) + "_Finish"))
            LevelServices::Shop().AddEvent(*key);
}

void WinWindow::OnClickClose() {
    // Leaving by this button waits until the stars are done and no prize is in flight.
    if (!initEnd || isShowProp) return;
    engine::GameObject* panel = MiniGardenObj.Get();
    if (!panel || !panel->activeInHierarchy()) {
        LeaveForLobby();
        return;
    }
    const engine::Ref<WinWindow> self(this);
    // A visible event panel moves away for one second before the scene changes. The target follows
    // the screen: a height of 1920 gives 960 - 130 = 830.
    engine::Tweens::LocalMoveY(panel->transform(), static_cast<float>(engine::Screen::height() / 2 - 130), 1.0f)
        .SetEase(engine::Ease::InBack)
        .OnComplete([self] {
            if (WinWindow* w = self.Get()) w->LeaveForLobby();
        });
}

void WinWindow::ClickAddGold() { LevelServices::Shop().OpenGameShopWindow(); }

// Refreshes the event countdown each frame. The garden's time wins when both apply; the paint time
// also needs a selected level above 18.
void WinWindow::Update() {
    auto& user = UserData::Instance();
    if (user.GetMiniGardenNewOpenForLevelAct()) levelui::SetText(minGardTimeText.Get(), user.GetMiniGardenTime());
    else if (user.GetUserSelectLevel() > 18 && UserData::IsWeek123())
        levelui::SetText(minGardTimeText.Get(), user.GetPaintTime());
}

void WinWindow::OnClose() {
    UIWindowBase::OnClose();
    // A reward still in the air lands now: leaving never loses it.
    PropEnd();
    // The effect is made by hand in SetUpOffer, so it is destroyed by hand here and the reference
    // cleared.
    if (engine::GameObject* fx = adfree.Get()) engine::Destroy(fx);
    adfree = engine::Ref<engine::GameObject>();
}
