/*
 * Runs the window opened before a level and its three booster rows. OnInit looks up the parts
 * once; OnOpen then rebuilds the visible state from the saved user data each time, since a kept
 * window object still shows its last state. The rows read stock and selection from UserData and
 * write a toggle straight back to it, so window and rows hold no selection of their own. Pressing
 * Play leaves those selections in place and changes the scene, while Close clears them. While the
 * booster introduction runs, the play button is disabled until a row press or the next opening
 * calls ResetOrder.
 */
#include "level/PlayWindow.h"

#include <nlohmann/json.hpp>

#include "board/model/LevelManage.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "engine/Screen.h"
#include "engine/Selectable.h"
#include "engine/Tween.h"
#include "framework/ApplicationManager.h"
#include "framework/FrameworkServices.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/BuyPropWindow.h"
#include "level/LevelServices.h"

namespace {

// Both keys are names in the saved records. Renaming one makes an existing install look new to it,
// and for kBoosterGuideKey that would hand out the gift boosters again.
constexpr const char* kFirstOpenKey = "Plot_PlayWindow_Guid";
constexpr const char* kBoosterGuideKey = "GameGuid_10";
// Passed levels at which the pre-level boosters are introduced (and unlock).
constexpr std::int32_t kBoosterLevel = 10;
// Videos a day this window offers.
constexpr std::int32_t kVideosPerDay = 5;

void Bind(UIBase* w, const std::string& button, std::function<void()> fn) {
    w->GetButton(button)->onClick.Add(std::move(fn));
}

// The result of GetObject is used without a test, so the name must exist in the window's object
// list. An object without a T gives an empty Ref.
template <class T>
engine::Ref<T> Part(UIBase* w, const std::string& name) {
    return engine::Ref<T>(w->GetObject(name)->GetComponent<T>());
}

engine::Ref<engine::GameObject> Obj(UIBase* w, const std::string& name) {
    return engine::Ref<engine::GameObject>(w->GetObject(name));
}

// Replaces only the y of offsetMax, so the right edge stays where the layout put it. A top of -100
// pulls the upper edge down by 100 units and 0 puts it back. Objects without a RectTransform are
// skipped.
void SetTopOffset(engine::GameObject* go, float top) {
    if (!go) return;
    if (auto* rt = dynamic_cast<engine::RectTransform*>(go->transform())) rt->SetOffsetMax({rt->offsetMax().x, top});
}

}  // namespace

// ---- the row set --------------------------------------------------------------------

void WindowCreateProp::Load(const nlohmann::json& p) {
    // Only the path is stored here. Awake resolves it later, and keeps a selectProp that was
    // already set.
    Behaviour::Load(p);
    templatePath_ = levelui::PathProp(p, "selectProp");
}

void WindowCreateProp::Awake() {
    if (!selectProp) selectProp = engine::Ref<SelectProp>(levelui::Find<SelectProp>(gameObject(), templatePath_));
}

// The first call builds the rows; later calls find props filled and only redraw them. Without a
// template it logs the path and leaves the set empty.
void WindowCreateProp::InitProp1_3() {
    SelectProp* tmpl = selectProp.Get();
    if (!tmpl) {
        engine::Log::Error("WindowCreateProp: no row template ->" + templatePath_ + "<-");
        return;
    }
    // Copies of a hidden template come out hidden; a window object makes its
    // three rows once and refreshes them at each later opening, so hidden
    // copies do not pile up under the row set.
    if (props.empty()) {
        for (std::int32_t id = 1; id <= 3; ++id) {
            engine::GameObject* copy = engine::Instantiate(*tmpl->gameObject(), tmpl->transform()->parent());
            // Each row by its booster, so a path names one row ("SelectProp2/Btn").
            copy->SetName(tmpl->gameObject()->name() + std::to_string(id));
            auto* row = copy->GetComponent<SelectProp>();
            // Sets the booster id and draws the row straight away, which is why the first call can
            // return without UpProp.
            row->InitPropByID(id);
            props.emplace_back(row);
        }
        // The template is hidden only after the last copy is made, because a copy takes over its
        // hidden state.
        tmpl->gameObject()->SetActive(false);
        return;
    }
    UpProp();
}

void WindowCreateProp::UpProp() {
    for (auto& r : props)
        if (SelectProp* row = r.Get()) row->Refresh();
}

// ---- one row --------------------------------------------------------------------------

void SelectProp::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    // A missing or non-integer bindValue leaves the default 0, which is also the value that makes
    // a press call ResetOrder.
    if (auto it = p.find("bindValue"); it != p.end() && it->is_number_integer()) bindValue = it->get<std::int32_t>();
    numPath_ = levelui::PathProp(p, "propNum");
    iconPath_ = levelui::PathProp(p, "propIcon");
    bgPath_ = levelui::PathProp(p, "btnImage");
    addPath_ = levelui::PathProp(p, "propAddIcon");
    selectPath_ = levelui::PathProp(p, "propSelectIcon");
    unlockPath_ = levelui::PathProp(p, "unlockObj");
    lockPath_ = levelui::PathProp(p, "lockObj");
    propNoneSprite = levelui::PathProp(p, "propNoneSprite");
    propSelectSprite = levelui::PathProp(p, "propSelectSprite");
}

void SelectProp::Awake() { Bind(); }

// Reached from both Awake and InitPropByID, whichever comes first. The bound_ flag keeps the click
// handler from being added twice; with two handlers one press would select the booster and
// unselect it again. The paths must have been read by Load before this runs.
void SelectProp::Bind() {
    if (bound_) return;
    bound_ = true;
    engine::GameObject* self = gameObject();
    propNum = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, numPath_));
    propIcon = engine::Ref<engine::Image>(levelui::Find<engine::Image>(self, iconPath_));
    btnImage = engine::Ref<engine::Image>(levelui::Find<engine::Image>(self, bgPath_));
    propAddIcon = engine::Ref<engine::GameObject>(levelui::Resolve(self, addPath_));
    propSelectIcon = engine::Ref<engine::GameObject>(levelui::Resolve(self, selectPath_));
    unlockObj = engine::Ref<engine::GameObject>(levelui::Resolve(self, unlockPath_));
    lockObj = engine::Ref<engine::GameObject>(levelui::Resolve(self, lockPath_));
    // The row's press sits on its child "Btn" in the layouts; a row that is
    // its own button is taken too.
    auto* button = levelui::Find<engine::Button>(self, "Btn");
    if (!button) button = self->GetComponent<engine::Button>();
    if (button) {
        // The handler holds a Ref instead of a bare this, so a press that arrives after the row is
        // gone does nothing.
        engine::Ref<SelectProp> ref(this);
        button->onClick.Add([ref] {
            if (SelectProp* row = ref.Get()) row->Select_Prop(row->bindValue);
        });
    }
}

// Binds first, since the row's Awake may not have run yet and propIcon would still be empty. The
// id also picks the icon, so id 2 loads play_skill_2.
void SelectProp::InitPropByID(std::int32_t id) {
    Bind();
    propID = id;
    if (auto* i = propIcon.Get()) i->SetSprite("UI/PlayWindow/play_skill_" + std::to_string(id));
    Refresh();
}

// Redraws the whole row from UserData, setting both the shown and the hidden parts each time so
// that nothing is left over from an earlier state. The lock depends on passed levels alone: 9 is
// locked, 10 is open.
void SelectProp::Refresh() {
    auto& user = UserData::Instance();
    const bool locked = user.GetUserLevel() < kBoosterLevel;
    levelui::SetActive(lockObj.Get(), locked);
    levelui::SetActive(unlockObj.Get(), !locked);
    const std::int32_t stock = user.GetUserPropByID(propID);
    const bool selected = user.GetSelectProp(propID);
    // With stock, the row shows either the count or the selected mark, never both. Without stock
    // it shows the add icon and the plain background, even if the booster is still flagged as
    // selected.
    if (stock > 0) {
        levelui::SetActive(propAddIcon.Get(), false);
        // The label stops at three digits: 998 is shown as it is, while 999 and 1500 both read
        // 999.
        levelui::SetText(propNum.Get(), stock > 998 ? "999" : std::to_string(stock));
        levelui::SetActive(propNum ? propNum->gameObject() : nullptr, !selected);
        levelui::SetActive(propSelectIcon.Get(), selected);
        if (auto* bg = btnImage.Get()) bg->SetSprite(selected ? propSelectSprite : propNoneSprite);
    } else {
        levelui::SetActive(propAddIcon.Get(), true);
        levelui::SetActive(propNum ? propNum->gameObject() : nullptr, false);
        levelui::SetActive(propSelectIcon.Get(), false);
        if (auto* bg = btnImage.Get()) bg->SetSprite(propNoneSprite);
    }
}

// An empty row opens the purchase window and changes no selection. A stocked row flips its
// selection and redraws. The argument b is the row's bindValue, not its booster id; the booster is
// always taken from propID.
void SelectProp::Select_Prop(std::int32_t b) {
    auto& user = UserData::Instance();
    if (user.GetUserPropByID(propID) <= 0) {
        // The id is copied because the window opens asynchronously and the callback must not
        // depend on this row still being alive.
        const std::int32_t id = propID;
        UIManager::OpenUIAsync<BuyPropWindow>([id](UIWindowBase* w, const ObjectArray&) {
            if (auto* buy = dynamic_cast<BuyPropWindow*>(w)) buy->InitBuyProp(id);
        });
        return;
    }
    // This is the way out of the booster introduction: it enables the play button again and
    // restores the canvases before the selection changes. It is reached only with stock in hand.
    if (b == 0)
        if (PlayWindow* play = PlayWindow::Instance()) play->ResetOrder();
    if (user.GetSelectProp(propID)) user.UnSelectProp(propID);
    else user.SelectProp(propID);
    Refresh();
}

// ---- the window -----------------------------------------------------------------------

void PlayWindow::Load(const nlohmann::json& p) {
    // The paths are kept as text here and turned into objects in OnInit, so Load has to run first.
    UIWindowBase::Load(p);
    chgOrderPaths_ = levelui::PathListProp(p, "ChgOrderInGuidingObj");
}

// Looks up the parts by their layout names and attaches the handlers. It belongs to the one-time
// setup, as running it again would add every handler a second time and append to
// ChgOrderInGuidingObj again.
void PlayWindow::OnInit() {
    hardLevelText = Part<engine::Text>(this, "hardLevelText");
    veryHardText = Part<engine::Text>(this, "veryHardText");
    stageLevelText = Part<engine::Text>(this, "stageLevelText");
    createProp = Part<WindowCreateProp>(this, "PropList");
    playBtnObj = Obj(this, "playBtnObj");
    // Passing true includes inactive children in the search, so the skeleton is found even if the
    // layout starts with it hidden.
    playBtnAnimation = engine::Ref<engine::SkeletonGraphic>(playBtnObj->GetComponentInChildren<engine::SkeletonGraphic>(true));
    Play_title = Part<engine::Text>(this, "Play_title");
    Play_tip = Part<engine::Text>(this, "Play_tip");
    Play_btn = Part<engine::Text>(this, "Play_btn");
    txtADBT = Part<engine::Text>(this, "txtADBT");
    // The label carries an outline and a plain shadow; the shadow is the one
    // that is not an outline.
    for (auto* s : Play_btn->gameObject()->GetComponents<engine::Shadow>())
        if (!dynamic_cast<engine::Outline*>(s)) play_btn_shadow = engine::Ref<engine::Shadow>(s);
    imageBG = Obj(this, "imageBG");
    adBG = Obj(this, "adBG");
    adBG2 = Obj(this, "adBG2");
    adBG3 = Obj(this, "adBG3");
    adBG4 = Obj(this, "adBG4");
    adbtn = Obj(this, "adbtn");
    hardImage = Obj(this, "hardImage");
    veryHardImage = Obj(this, "veryHardImage");
    nomalImage = Obj(this, "nomalImage");
    stagelImage = Obj(this, "stagelImage");
    guidMask = Obj(this, "guidMask");
    guidText = Part<engine::Text>(this, "guidText");
    minGardTimeText = Part<engine::Text>(this, "minGardTimeText");
    minGardNumText = Part<engine::Text>(this, "minGardNumText");
    flowerImg = Part<engine::Image>(this, "flowerImg");
    MiniGardenObj = Obj(this, "MiniGardenObj");
    animObj = Obj(this, "animObj");
    newUserMask = Obj(this, "newUserMask");
    fx_ui_hand = Obj(this, "fx_ui_hand");
    racelamp = Part<RaceLamp>(this, "RaceLamp");
    for (const auto& path : chgOrderPaths_) ChgOrderInGuidingObj.emplace_back(levelui::Resolve(gameObject(), path));

    engine::Ref<PlayWindow> self(this);
    // The play button takes presses through ButtonAnimation's own m_OnClick, so disabling that
    // component's state is what blocks Play during the introduction.
    if (auto* anim = playBtnObj->GetComponent<ButtonAnimation>()) {
        anim->m_OnClick.Add([self] {
            if (self) self->OnClickPlay();
        });
    }
    Bind(this, "adbtn", [self] {
        if (self) self->OnClickAD();
    });
    Bind(this, "Continue", [self] {
        if (self) self->OnClickContinue();
    });
    Bind(this, "Close", [self] {
        if (self) self->OnClickClose();
    });
}

std::optional<data::AdjustEventKey> PlayWindow::FunnelEvent(std::int32_t selectLevel) {
    // Select level 3 to 30 -> the funnel step that level marks.
    static constexpr int kSteps[] = {12, 18, 22, 29, 34, 40, 48, 55, 60, 63, 67, 72, 75, 78,
                                     82, 86, 91, 93, 95, 98, 100, 102, 105, 107, 109, 111, 113, 115};
    // The table has one entry for each of the 28 levels, indexed by selectLevel - 3. Level 3 gives
    // New_12_Finish and level 30 uses index 27, New_115_Finish. The range test guards that index,
    // so it and the table must change together.
    if (selectLevel < 3 || selectLevel > 30) return std::nullopt;
    return data::DataAdjustEvent::FindKey("New_" + std::to_string(kSteps[selectLevel - 3]) + "_Finish");
}

// Streaks above 3 use the third badge, and zero or less uses the plain button. On crown days the
// suffix equals the step, on flower days it is one higher: streak 2 on a flower day gives
// huangguan02_3, and yellow_huangguan02_3 at the last level.
std::string PlayWindow::BadgeName(std::int32_t streak, std::int32_t dayType, bool lastLevel) {
    const bool flowerDay = dayType == 2;
    std::string name;
    if (streak <= 0) name = "huangguan_anniu";
    else if (streak == 1) name = flowerDay ? "huangguan01_2" : "huangguan01_1";
    else if (streak == 2) name = flowerDay ? "huangguan02_3" : "huangguan02_2";
    else name = flowerDay ? "huangguan03_4" : "huangguan03_3";
    return (lastLevel ? "yellow_" : "") + name;
}

void PlayWindow::PlayButtonAnimation(const std::string& name) {
    // The false means the animation plays once and does not loop.
    if (auto* sk = playBtnAnimation.Get()) sk->SetAnimation(0, name, false);
}

// With own set, each listed canvas sorts by its own order; without it, the canvas falls back into
// its parent's order, which lets the introduction's darkening cover it. Parts that were not found
// or have no canvas are skipped.
void PlayWindow::SetCanvasOrders(bool own) {
    for (auto& o : ChgOrderInGuidingObj)
        if (engine::GameObject* go = o.Get())
            if (auto* c = go->GetComponent<engine::Canvas>()) c->SetOverrideSorting(own);
}

// The order of the steps matters. The reset in step 1 must come before step 11, which may disable
// the play button again, and the rows of step 8 must exist before step 11 refreshes them. A
// difficult level leaves at step 9 and so never reaches the streak badge or the introduction.
void PlayWindow::OnOpen() {
    auto& user = UserData::Instance();
    auto& hard = UserDataDifficult::Instance();
    auto& shop = LevelServices::Shop();

    // 1.
    s_instance.Set(this);
    // A window object kept from an earlier opening may still hold the
    // introduction's disabled play button; only the introduction disables it.
    isShowGuide10 = false;
    ResetOrder();
    user.playGameAD = false;
    winNum = user.GetMiniGardenWinNum();
    levelui::SetText(txtADBT.Get(), LanguageManager::GetTextByKey("FBTitle"));
    // All four labels start hidden, because the branches of step 4 do not each switch off every
    // other label and a kept window may still show the last one.
    for (auto* label : {&hardImage, &veryHardImage, &nomalImage, &stagelImage}) levelui::SetActive(label->Get(), false);

    // 2. The first opening points at the play button, once per install.
    const bool firstOpen = !RecordManager::GetBoolRecord(UserData::c_table, kFirstOpenKey, false);
    // Saved as soon as it is shown, so closing the window without playing does not bring the
    // pointer back.
    if (firstOpen) RecordManager::SaveRecord(UserData::c_table, kFirstOpenKey, true);
    levelui::SetActive(newUserMask.Get(), firstOpen);
    levelui::SetActive(fx_ui_hand.Get(), firstOpen);

    // 3. The mini-garden banner.
    if (user.GetMiniGardenNewOpenForLevelAct()) {
        engine::GameObject* banner = MiniGardenObj.Get();
        banner->SetActive(true);
        // A drop still running from an earlier opening would fight the new position, so it is
        // stopped first. The banner then starts near the top edge, at 860 for a screen height of
        // 1920, and moves to 400 with a slight overshoot.
        engine::Tweens::Kill(banner->transform());
        banner->transform()->SetLocalPosition({-8, static_cast<float>(engine::Screen::height() / 2 - 100), 0});
        engine::Tweens::LocalMoveY(banner->transform(), 400, 1).SetEase(engine::Ease::OutBack);
        if (auto text = UserData::CreateFlower(winNum, 1)) levelui::SetText(minGardNumText.Get(), *text);
        if (auto pic = user.CreatFlowrPic(1); pic && flowerImg) {
            flowerImg->SetSprite(*pic);
            flowerImg->SetNativeSize();
        }
        // Makes room for the banner by lowering the top edge of the window and its guide mask; the
        // other branch must undo both for a kept window.
        SetTopOffset(gameObject(), -100);
        SetTopOffset(guidMask.Get(), -100);
    } else {
        levelui::SetActive(MiniGardenObj.Get(), false);
        SetTopOffset(gameObject(), 0);
        SetTopOffset(guidMask.Get(), 0);
    }

    // 4. The difficulty of the level about to be played.
    const std::int32_t select = user.GetUserSelectLevel();
    const bool lastLevel = user.GetUserLevel() == user.GetMaxLevel();
    // The skeleton is rebuilt by Initialize before the animation is set, so the tag plays from its
    // start on every opening.
    auto playTag = [this](const char* anim) {
        engine::GameObject* tag = animObj.Get();
        tag->SetActive(true);
        if (auto* sk = tag->GetComponent<engine::SkeletonGraphic>()) {
            sk->Initialize(true);
            sk->SetAnimation(0, anim, false);
        }
    };
    // The mask and its text appear only while this difficulty's tip has not been shown.
    // OnClickContinue takes the mask away again.
    auto hardTip = [this](bool shownBefore, const char* key) {
        levelui::SetActive(guidMask.Get(), !shownBefore);
        if (!shownBefore) levelui::SetText(guidText.Get(), LanguageManager::GetTextByKey(key));
    };
    // Very hard is tested first, so a level that meets both tests gets the very hard label. The
    // isDifficultLevel flag alone is enough for the hard label, whatever the selected level is.
    if (LevelManage::GetVeryDifficult(select)) {
        levelui::SetActive(hardImage.Get(), false);
        hardTip(hard.GetFirstDifficult2Tip(), "SHardLvTip");
        playTag("biaoqian10");
        levelui::SetActive(veryHardImage.Get(), true);
    } else if (LevelManage::GetDifficult(select) || hard.isDifficultLevel) {
        levelui::SetActive(veryHardImage.Get(), false);
        hardTip(hard.GetFirstDifficult1Tip(), "HardLvTip");
        levelui::SetActive(hardImage.Get(), true);
        playTag("biaoqian5");
    } else {
        levelui::SetActive(guidMask.Get(), false);
        if (lastLevel) {
            levelui::SetActive(stagelImage.Get(), true);
            levelui::SetActive(animObj.Get(), false);
            levelui::SetActive(hardImage.Get(), false);
        } else {
            levelui::SetActive(nomalImage.Get(), true);
            levelui::SetActive(hardImage.Get(), false);
            levelui::SetActive(veryHardImage.Get(), false);
            levelui::SetActive(animObj.Get(), false);
        }
    }

    // 5. The video offer, while fewer than five were watched here today.
    isShowAD = user.GetPlayADNum() < kVideosPerDay;
    levelui::SetLocal(imageBG.Get(), {0, isShowAD ? 110.0f : 0.0f, 0});
    for (auto* o : {&adBG, &adBG2, &adBG3, &adBG4, &adbtn}) levelui::SetActive(o->Get(), isShowAD);
    if (isShowAD) {
        shop.AliyunAdsLog("video", "playgamebooster", "exposure", "MoPub");
        shop.OndelAdsLog("video", "vadplay", "show_button", "admob");
        shop.AddEvent(data::AdjustEventKey::EM2_front_video_ad_imp);
    }

    // 6.
    levelui::SetText(Play_tip.Get(), LanguageManager::GetTextByKey("Play_tip"));
    levelui::SetText(Play_btn.Get(), LanguageManager::GetTextByKey("Play_btn"));

    // 7. Orange at the last level, green otherwise.
    const bool orange = lastLevel && !hard.isDifficultLevel;
    const engine::Color outline = orange ? engine::Color{0.678f, 0.3f, 0.02f, 1} : engine::Color{0.0196f, 0.4784f, 0.0706f, 1};
    const engine::Color shadow = orange ? engine::Color{0.725f, 0.38f, 0.031f, 1} : engine::Color{0.0392f, 0.4824f, 0.0902f, 1};
    // Outline is a kind of Shadow, so this query returns both and the cast picks out the outlines.
    // The plain shadow was stored by OnInit and gets its own colour below.
    for (auto* s : Play_btn->gameObject()->GetComponents<engine::Shadow>())
        if (dynamic_cast<engine::Outline*>(s)) s->effectColor = outline;
    if (auto* s = play_btn_shadow.Get()) s->effectColor = shadow;

    // 8.
    if (auto* rows = createProp.Get()) rows->InitProp1_3();

    // 9. Titles.
    if (hard.isDifficultLevel) {
        const std::string title = levelui::TextWith("Play_title", std::to_string(hard.GetUserSelectLevel()));
        for (auto* t : {&Play_title, &hardLevelText, &veryHardText}) levelui::SetText(t->Get(), title);
        PlayButtonAnimation("huangguan_anniu");
        return;
    }
    const std::string title = levelui::TextWith("Play_title", std::to_string(select));
    for (auto* t : {&Play_title, &hardLevelText, &veryHardText}) levelui::SetText(t->Get(), title);
    levelui::SetText(stageLevelText.Get(),
                     LanguageManager::GetTextByKey("Stage") + " " + std::to_string(user.GetUserStageLevel()));

    // 10. The win-streak badge.
    PlayButtonAnimation(BadgeName(user.GetNowWinningStreak(), UserData::GetWinningType(), lastLevel));

    // 11. The pre-level boosters are introduced once, just before level 11.
    if (user.GetUserLevel() == kBoosterLevel && !RecordManager::GetBoolRecord(UserData::c_table, kBoosterGuideKey, false)) {
        isShowGuide10 = true;
        // Three of each booster are given before the player is asked to pick one, since a row
        // without stock would open the purchase window instead of ending the introduction. The
        // record is saved right after, so the gift comes once.
        for (std::int32_t id = 1; id <= 3; ++id) user.AddUserPropByID(id, 3);
        RecordManager::SaveRecord(UserData::c_table, kBoosterGuideKey, true);
        if (auto* anim = playBtnObj->GetComponent<ButtonAnimation>()) anim->ChangeStates(BtnState::Disabled);
        UIManager::OpenUIWindow("PropUnlock2Window");
        // Has to follow the ResetOrder of step 1, which gave these parts their own order.
        SetCanvasOrders(false);
        // The rows were drawn in step 8, before the gift, and would still show the old counts.
        if (auto* rows = createProp.Get()) rows->UpProp();
    }
}

// Redraws the rows each time the window is shown again, so stock that changed in the meantime,
// such as by a purchase, appears.
void PlayWindow::OnShow() {
    UIWindowBase::OnShow();
    if (auto* rows = createProp.Get()) rows->UpProp();
}

// Safe to repeat: it sets fixed states instead of toggling, so opening the window or pressing a
// row outside the introduction changes nothing visible.
void PlayWindow::ResetOrder() {
    if (auto* anim = playBtnObj ? playBtnObj->GetComponent<ButtonAnimation>() : nullptr)
        anim->ChangeStates(BtnState::Nomal);
    SetCanvasOrders(true);
}

void PlayWindow::Update() {
    // The countdown text is rewritten every frame, but only from select level 19 on.
    if (UserData::Instance().GetUserSelectLevel() > 18)
        levelui::SetText(minGardTimeText.Get(), UserData::Instance().GetMiniGardenTime());
}

// Leaving without playing drops the picks and the difficult mode, so neither carries over to the
// next level opened from the lobby.
void PlayWindow::OnClickClose() {
    auto& user = UserData::Instance();
    for (std::int32_t id = 1; id <= 3; ++id) user.UnSelectProp(id);
    UserDataDifficult::Instance().isDifficultLevel = false;
    UIManager::CloseUIWindow(this, true);
}

// Infinite lives pass the test even at a count of 0. On failure it opens the purchase window
// itself, so callers only need to return.
bool PlayWindow::HasLives() {
    auto& user = UserData::Instance();
    if (user.GetUserLife() <= 0 && !user.GetInfiniteLife()) {
        LevelServices::Shop().OpenBuyLivesWindow();
        return false;
    }
    return true;
}

void PlayWindow::OnClickPlay() {
    if (!HasLives()) return;
    if (auto event = FunnelEvent(UserData::Instance().GetUserSelectLevel())) LevelServices::Shop().AddEvent(*event);
    // The change closes every window; the selections stay for the level.
    FrameworkServices::Entry().ChangeScene(ApplicationManager::GameScene);
}

void PlayWindow::OnClickAD() {
    if (!HasLives()) return;
    // The reel's position is taken at the press. ADCallBack writes the same field again after the
    // video, so the later position counts when the reward is paid.
    if (auto* reel = racelamp.Get()) UserData::Instance().playGameADIndex = reel->currIndex;
    if (!LevelServices::Shop().ShowRewardVideo("playgamebooster")) ShowNoVideoTip();
}

void PlayWindow::ADCallBack() {
    if (auto* reel = racelamp.Get()) UserData::Instance().playGameADIndex = reel->currIndex;
    LevelServices::Shop().OndelPropLog("resget", "prop_get_vad", 3, 1, true, "Prop");
}

// Ends the hard-level tip: the mask goes and the label of the selected level is switched on again.
// Both tests run, so a level that meets both shows both labels.
void PlayWindow::OnClickContinue() {
    levelui::SetActive(guidMask.Get(), false);
    levelui::SetActive(nomalImage.Get(), false);
    levelui::SetActive(stagelImage.Get(), false);
    const std::int32_t select = UserData::Instance().GetUserSelectLevel();
    if (LevelManage::GetDifficult(select)) levelui::SetActive(hardImage.Get(), true);
    if (LevelManage::GetVeryDifficult(select)) levelui::SetActive(veryHardImage.Get(), true);
}
