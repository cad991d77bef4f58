/*
 * Settles a lost level when the window opens and routes the player's choice to a scene change.
 * OnOpen records the loss first, then clears the video bonus flag and chooses the difficulty tag,
 * the video offer, the titles and the button badge from the user data. The play and video buttons
 * both pass HasLives before anything else happens, while closing needs no life. A watched video
 * reaches CreditRetryVideo whether or not the window is still there; only the path through the
 * window also starts the game scene.
 */
#include "level/RePlayWindow.h"

#include "board/model/LevelManage.h"
#include "data/DataTables.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Runtime.h"
#include "framework/ApplicationManager.h"
#include "framework/AudioPlayManager.h"
#include "framework/FrameworkServices.h"
#include "framework/LanguageManager.h"
#include "level/GameScene.h"
#include "level/LevelServices.h"
#include "level/PlayWindow.h"
#include "level/ResultTicket.h"

namespace {

// The level attempt whose loss was recorded: the window may open again in
// the same attempt (from the booster tip, after a quit) and must not count
// the loss twice.
struct LossRecord {
    // The runtime argument is not used; the record starts with no scene, so the first loss is
    // counted.
    explicit LossRecord(engine::Runtime&) {}
    engine::Ref<GameScene> scene;
};

void RecordLossOnce() {
    auto& rec = engine::Runtime::Get().Service<LossRecord>();
    GameScene* g = GameScene::Instance();
    // The scene object stands for the attempt: the same GameScene returns here, a new one counts
    // again. With no scene the test cannot succeed, so the loss is counted on that call.
    if (g && rec.scene.Get() == g) return;
    rec.scene = engine::Ref<GameScene>(g);
    auto& user = UserData::Instance();
    user.GameLose();
    LevelServices::Shop().FailLevel(user.GetUserSelectLevel());
}

void SetColours(engine::Text* label, bool champion) {
    if (!label) return;
    const engine::Color outline = champion ? engine::Color{0.678f, 0.3f, 0.02f, 1} : engine::Color{0.01960784f, 0.4784314f, 0.07058824f, 1};
    const engine::Color shadow = champion ? engine::Color{0.725f, 0.38f, 0.031f, 1} : engine::Color{0.03921569f, 0.482353f, 0.09019608f, 1};
    // Outline is a kind of Shadow, so this one query returns both and the cast tells which colour
    // each gets.
    for (auto* s : label->gameObject()->GetComponents<engine::Shadow>())
        s->effectColor = dynamic_cast<engine::Outline*>(s) ? outline : shadow;
}

// The retry video's reward: the next start gets its bonus piece.
void CreditRetryVideo() {
    // The flag grants the bonus. The replay count is the one OnOpen compares with VideosPerDay, so
    // it must rise here for the offer to run out.
    auto& user = UserData::Instance();
    user.playGameAD = true;
    user.AddRePlayADNum();
    user.AddPlayADNum();
}

}  // namespace

void RePlayWindow::OnInit() {
    auto text = [this](const char* n) { return engine::Ref<engine::Text>(GetText(n)); };
    auto obj = [this](const char* n) { return engine::Ref<engine::GameObject>(GetObject(n)); };
    titleText = text("titleText");
    hardLevelText = text("hardLevelText");
    veryHardLevel = text("veryHardLevel");
    stageLevelText = text("stageLevelText");
    RePlay_levelfailed = text("RePlay_levelfailed");
    RePlay_tip = text("RePlay_tip");
    RePlay_btn = text("RePlay_btn");
    txt_ADBT = text("txt_ADBT");
    nomalImage = obj("nomalImage");
    hardImage = obj("hardImage");
    veryHardImage = obj("veryHardImage");
    stagelImage = obj("stagelImage");
    animObj = obj("animObj");
    imageBG = obj("imageBG");
    adBG = obj("adBG");
    adBG2 = obj("adBG2");
    adBG3 = obj("adBG3");
    adBG4 = obj("adBG4");
    adbtn = obj("adbtn");
    createProp = engine::Ref<WindowCreateProp>(GetObject("PropList")->GetComponent<WindowCreateProp>());
    playBtnAnimation =
        engine::Ref<engine::SkeletonGraphic>(GetObject("playBtn")->GetComponentInChildren<engine::SkeletonGraphic>(true));
    // The click handlers hold a Ref and test it, so a click that arrives after the window is gone
    // does nothing.
    const engine::Ref<RePlayWindow> self(this);
    GetButton("playBtn")->onClick.Add([self] {
        if (self) self->OnClickPlay();
    });
    GetButton("adbtn")->onClick.Add([self] {
        if (self) self->OnClickAD();
    });
    GetButton("Close")->onClick.Add([self] {
        if (self) self->OnClickClose();
    });
}

void RePlayWindow::OnOpen() {
    // The number changes on each opening, so code that kept an earlier one can tell that this same
    // object has been opened again since.
    ++openSerial_;
    s_instance.Set(this);
    auto& user = UserData::Instance();
    auto& hard = UserDataDifficult::Instance();
    auto& shop = LevelServices::Shop();
    // This comes before the display code, so the winning streak read for the badge below is the
    // one after the loss.
    RecordLossOnce();
    AudioPlayManager::PlaySFX2D(data::DataAudio::Instance().GetContentByKeyAndType(data::AudioKey::ui_lose, data::AudioType::name));
    levelui::SetText(txt_ADBT.Get(), LanguageManager::GetTextByKey("FBTitle"));

    for (auto* l : {&nomalImage, &hardImage, &veryHardImage, &stagelImage}) levelui::SetActive(l->Get(), false);
    const std::int32_t select = user.GetUserSelectLevel();
    const bool champion = user.GetUserLevel() == user.GetMaxLevel();
    // Forces the skeleton to initialise again before playing the tag once, so a reopened window
    // starts it afresh.
    auto tag = [this](const char* anim) {
        engine::GameObject* t = animObj.Get();
        if (!t) return;
        t->SetActive(true);
        if (auto* sk = t->GetComponent<engine::SkeletonGraphic>()) {
            sk->Initialize(true);
            sk->SetAnimation(0, anim, false);
        }
    };
    float y = 272;
    // The first match wins, so a very hard level shows its own tag even when isDifficultLevel is
    // set. Each branch turns on one of the four images hidden above, and only the normal one keeps
    // the failed text at 272 instead of 260.
    if (LevelManage::GetVeryDifficult(select)) {
        levelui::SetActive(veryHardImage.Get(), true);
        tag("biaoqian10");
        y = 260;
    } else if (LevelManage::GetDifficult(select) || hard.isDifficultLevel) {
        levelui::SetActive(hardImage.Get(), true);
        tag("biaoqian5");
        y = 260;
    } else {
        levelui::SetActive(animObj.Get(), false);
        if (champion) {
            levelui::SetActive(stagelImage.Get(), true);
            y = 260;
        } else {
            levelui::SetActive(nomalImage.Get(), true);
        }
    }
    if (auto* t = RePlay_levelfailed.Get()) t->transform()->SetLocalPosition({0, y, 0});

    // A bonus left from before this opening is dropped here; CreditRetryVideo sets it again once a
    // video pays.
    user.playGameAD = false;
    // With 4 replay videos counted the offer still shows; at 5 it is hidden and the background
    // moves from y 110 back to 0.
    isShowAD = user.GetRePlayADNum() < VideosPerDay;
    levelui::SetLocal(imageBG.Get(), {0, isShowAD ? 110.0f : 0.0f, 0});
    for (auto* o : {&adBG, &adBG2, &adBG3, &adBG4, &adbtn}) levelui::SetActive(o->Get(), isShowAD);
    if (isShowAD) {
        shop.AliyunAdsLog("video", "rePlaygamebooster", "exposure", "MoPub");
        shop.OndelAdsLog("video", "vadretey", "show_button", "admob");
        shop.AddEvent(data::AdjustEventKey::EM2_retry_video_ad_imp);
    }
    for (const char* k : {"RePlay_levelfailed", "RePlay_tip", "RePlay_btn"})
        levelui::SetText(GetText(k), LanguageManager::GetTextByKey(k));
    // The difficult mode keeps the green colours even for a player at the highest level, in step
    // with the early return below.
    SetColours(RePlay_btn.Get(), champion && !hard.isDifficultLevel);
    if (auto* rows = createProp.Get()) rows->InitProp1_3();

    auto* sk = playBtnAnimation.Get();
    // This mode counts its levels separately, so the title takes the number from
    // UserDataDifficult. It returns before the stage text and the streak badge, which are set for
    // the ordinary mode only.
    if (hard.isDifficultLevel) {
        const std::string title = levelui::TextWith("Play_title", std::to_string(hard.GetUserSelectLevel()));
        for (auto* t : {&titleText, &hardLevelText, &veryHardLevel}) levelui::SetText(t->Get(), title);
        if (sk) sk->SetAnimation(0, "huangguan_anniu", false);
        return;
    }
    const std::string title = levelui::TextWith("Play_title", std::to_string(select));
    for (auto* t : {&titleText, &hardLevelText, &veryHardLevel}) levelui::SetText(t->Get(), title);
    levelui::SetText(stageLevelText.Get(),
                     LanguageManager::GetTextByKey("Stage") + " " + std::to_string(user.GetUserStageLevel()));
    if (sk) sk->SetAnimation(0, PlayWindow::BadgeName(user.GetNowWinningStreak(), UserData::GetWinningType(), champion), false);
}

void RePlayWindow::OnShow() {
    UIWindowBase::OnShow();
    if (auto* rows = createProp.Get()) rows->UpProp();
}

bool RePlayWindow::HasLives() {
    auto& user = UserData::Instance();
    // Infinite life lets a player with 0 lives through. Otherwise the purchase window opens here,
    // so callers only need to stop on false.
    if (user.GetUserLife() <= 0 && !user.GetInfiniteLife()) {
        LevelServices::Shop().OpenBuyLivesWindow();
        return false;
    }
    return true;
}

// Kept apart from RecordLossOnce: this count rises when the player picks retry or close, not when
// the window opens.
void RePlayWindow::CountFailedAttempt() {
    auto& user = UserData::Instance();
    user.AddAliyunFailCount(user.GetUserSelectLevel());
}

void RePlayWindow::OnClickPlay() {
    // A refused retry changes no scene and writes neither log nor count, so the player can buy
    // lives and press again.
    if (!HasLives()) return;
    FrameworkServices::Entry().ChangeScene(ApplicationManager::GameScene);
    auto& shop = LevelServices::Shop();
    shop.AliyunLevelLog("retry", 0);
    shop.OndelLevelLogFailQuit(false);
    CountFailedAttempt();
}

void RePlayWindow::OnClickAD() {
    // Lives are checked before the video, so nobody watches one for a retry that could not start.
    if (!HasLives()) return;
    auto done = levelresult::PayOnce<RePlayWindow>(
        this, [](RePlayWindow& w) { w.ADCallBack(); },
        // The player has left already: the bonus waits for the next start.
        [] { CreditRetryVideo(); });
    // False from PlayRewardVideo leads to the tip; the window stays open and nothing has been
    // credited at this point.
    if (!LevelServices::Shop().PlayRewardVideo("rePlaygamebooster", done)) ShowNoVideoTip();
}

void RePlayWindow::ADCallBack() {
    // The credit comes before the scene change so that the flag is already set when the next game
    // starts.
    CreditRetryVideo();
    FrameworkServices::Entry().ChangeScene(ApplicationManager::GameScene);
}

void RePlayWindow::OnClickClose() {
    LevelServices::Shop().OndelLevelLogFailQuit(false);
    CountFailedAttempt();
    FrameworkServices::Entry().ChangeScene(ApplicationManager::LevelScene);
}
