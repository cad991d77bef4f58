/*
 * Shows and ends the lobby's one-time guides, with saved record keys deciding which may still
 * appear. Load keeps the template's paths and Awake turns them into object references, so both
 * must run before a guide has anything to show. A guide method tests its condition and key, writes
 * the key, switches its objects on and returns true. Feature guides end in GuidClick, while the
 * story steps PlotGuid2, PlotGuid3 and PlotGuid31 each have a Click method guarded by a flag. Both
 * kinds set isOpen, which lets GuidClick act, and both change the same top-bar buttons.
 */
#include "lobby/LevelSceneGuid.h"

#include <nlohmann/json.hpp>

#include "data/UserData.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Selectable.h"
#include "framework/ApplicationManager.h"
#include "framework/ButtonAnimation.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "level/LevelServices.h"
#include "lobby/LevelScrollView.h"
#include "lobby/LobbyServices.h"
#include "lobby/LobbyWindowKit.h"

namespace {

// A name for which DataAdjustEvent has no key is dropped without a message, so a misspelt event
// name shows up only as a missing event.
void SendEvent(const std::string& name) {
    if (auto key = data::DataAdjustEvent::FindKey(name)) LevelServices::Shop().AddEvent(*key);
}

// The tutorial's own trace; it only reaches the log in a developer's build.
void DevLog(const std::string& line) {
    if (ApplicationManager::appMode() != AppMode::Release) engine::Log::Info(line);
}

// A missing object counts as hidden, so a caller can pass an unresolved reference's pointer.
bool Shown(const engine::GameObject* go) { return go && go->activeSelf(); }

// Needs a Canvas on the object itself; without one the call changes nothing. The override stays on
// when a button goes back to rest, and only the number changes, from 15 to 5.
void SetOrder(engine::GameObject* go, int order) {
    if (auto* canvas = go ? go->GetComponent<engine::Canvas>() : nullptr) {
        canvas->SetOverrideSorting(true);
        canvas->SetSortingOrder(order);
    }
}

// The first of a guide's three keys still false, or null when all are set.
const char* FirstOpenKey(const char* const (&keys)[3]) {
    // Keys are tried in array order: with the first set and the other two open, the second is
    // returned. The caller then saves that key, so each showing uses up one.
    for (const char* key : keys)
        if (!RecordManager::GetBoolRecord(UserData::c_table, key, false)) return key;
    return nullptr;
}

// The story tutorial's line says what its step takes: a press of the glowing
// button first, then a drag of the tool (a tap on the tool does nothing).
constexpr const char* kTapTipKey = "PlotGuide_tap";
constexpr const char* kDragTipKey = "PlotGuide_drag";

// Steps 2 and 3 share one mask and its text, so each step sets its own line before it shows the
// mask.
void SetGuideTip(engine::GameObject* mask, const char* key) {
    if (auto* tip = mask ? levelui::Find<engine::Text>(mask, "Top/Tip/Text") : nullptr)
        tip->SetText(LanguageManager::GetTextByKey(key));
}

// These strings are the names the progress is saved under. Renaming one makes its showing
// available again to players who have already had it.
constexpr const char* kGuid2Keys[] = {"PlotGuid_02", "PlotGuid_02_1", "PlotGuid_02_2"};
constexpr const char* kGuid3Keys[] = {"PlotGuid_03", "PlotGuid_03_1", "PlotGuid_03_2"};
// Step 3.1 has this single key, so it shows once, not three times.
constexpr const char* kGuid31Key = "PlotGuid_03_3";

}  // namespace

void LevelSceneGuid::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    // Pairs each path field with its template key. A new guided object needs a row here and a
    // lookup in Awake.
    const std::pair<std::string*, const char*> paths[] = {
        {&scrollPath_, "scrollView"},
        {&starBoxPath_, "starBox"},
        {&levelBoxPath_, "levelBox"},
        {&petHousePath_, "petHouse"},
        {&kitchenPath_, "myKitchenObj"},
        {&maskPath_, "guidMask"},
        {&starGuidPath_, "starBoxGuid"},
        {&levelOpenPath_, "levelBoxOpenGuid"},
        {&starOpenPath_, "starBoxOpenGuid"},
        {&kitchenOpenPath_, "myKitchenOpenGuid"},
        {&petOpenPath_, "petHouseOpenGuid"},
        {&handTicketPath_, "fx_ui_hand_ticket"},
        {&lifeAddPath_, "LifeAddGuidObj"},
        {&lifeBTPath_, "objLifeBTGuid"},
        {&lifeTipPath_, "LifeGuidTextTip"},
        {&lifeTip2Path_, "LifeGuidTextTip2"},
        {&plotMaskPath_, "objPlogGuidMask"},
        {&plotMaskNewPath_, "ObjPlogGuidMaskNew"},
        {&plotGuid2Path_, "objPlotGuid2"},
        {&plotGuid3Path_, "objPlotGuid3"},
        {&goldAddPath_, "goldAddObj"},
        {&liveAddPath_, "liveAddObj"},
        {&ticketButtonPath_, "ticketButton"},
        {&ticketIconPath_, "ticketIcon"},
        {&ticketHintPath_, "ticketHint"},
    };
    for (const auto& [field, key] : paths) *field = levelui::PathProp(p, key);
    guidTipPaths_ = levelui::PathListProp(p, "guidTip");
    // Replaced only by a string value; otherwise the layer stays at "Default", and GuidClick puts
    // the life guide's canvas there.
    if (auto it = p.find("lifeGuideSortingLayer"); it != p.end() && it->is_string()) lifeGuideLayer_ = it->get<std::string>();
}

void LevelSceneGuid::Awake() {
    s_instance.Set(this);
    engine::GameObject* self = gameObject();
    // An empty path gives a null reference without a lookup. The guides therefore have to cope
    // with any of these objects being absent.
    const auto find = [self](const std::string& path) {
        return engine::Ref<engine::GameObject>(path.empty() ? nullptr : levelui::Resolve(self, path));
    };
    scrollView = engine::Ref<LevelScrollView>(scrollPath_.empty() ? nullptr : levelui::Find<LevelScrollView>(self, scrollPath_));
    starBox = find(starBoxPath_);
    levelBox = find(levelBoxPath_);
    petHouse = find(petHousePath_);
    myKitchenObj = find(kitchenPath_);
    guidMask = find(maskPath_);
    starBoxGuid = find(starGuidPath_);
    levelBoxOpenGuid = find(levelOpenPath_);
    starBoxOpenGuid = find(starOpenPath_);
    myKitchenOpenGuid = find(kitchenOpenPath_);
    petHouseOpenGuid = find(petOpenPath_);
    fx_ui_hand_ticket = find(handTicketPath_);
    LifeAddGuidObj = find(lifeAddPath_);
    objLifeBTGuid = find(lifeBTPath_);
    LifeGuidTextTip = engine::Ref<engine::Text>(lifeTipPath_.empty() ? nullptr : levelui::Find<engine::Text>(self, lifeTipPath_));
    LifeGuidTextTip2 =
        engine::Ref<engine::Text>(lifeTip2Path_.empty() ? nullptr : levelui::Find<engine::Text>(self, lifeTip2Path_));
    objPlogGuidMask = find(plotMaskPath_);
    ObjPlogGuidMaskNew = find(plotMaskNewPath_);
    objPlotGuid2 = find(plotGuid2Path_);
    objPlotGuid3 = find(plotGuid3Path_);
    goldAddObj = find(goldAddPath_);
    liveAddObj = find(liveAddPath_);
    ticketButton = find(ticketButtonPath_);
    ticketIcon = find(ticketIconPath_);
    ticketHint = find(ticketHintPath_);
    // Entries keep the order of the property and may be null, which is why PlotGuid2 tests each
    // one before using it.
    for (const auto& path : guidTipPaths_) guidTips.push_back(find(path));
}

void LevelSceneGuid::OnDestroy() {
    // The step 3 hand loops without end, so nothing but a Kill stops its sequence if the lobby
    // closes in the middle of that step.
    objPlotGuidSeq.Kill();
}

// ---- the top bar -----------------------------------------------------------------------

void LevelSceneGuid::SetTopButtons(bool on) {
    // The look (ButtonAnimation) and the input (Button) are switched separately, and a button may
    // have either one alone. Calls are not counted: the last one wins, so a single enable undoes
    // any number of earlier disables.
    for (engine::GameObject* go : {ticketButton.Get(), goldAddObj.Get(), liveAddObj.Get()}) {
        if (!go) continue;
        if (auto* anim = go->GetComponent<ButtonAnimation>()) anim->ChangeStates(on ? BtnState::Nomal : BtnState::Disabled);
        if (auto* button = go->GetComponent<engine::Button>()) button->SetInteractable(on);
    }
}

void LevelSceneGuid::disableTopButtons() { SetTopButtons(false); }
void LevelSceneGuid::enableTopButtons() { SetTopButtons(true); }

// ---- feature guides --------------------------------------------------------------------

void LevelSceneGuid::OpenFeatureGuide(const char* table, const char* key, engine::GameObject* pointer,
                                      engine::GameObject* button) {
    // The key is saved before anything is shown, so a game closed during the guide does not show
    // it again.
    RecordManager::SaveRecord(table, key, true);
    isOpen = true;
    isGuiding = true;
    levelui::SetActive(guidMask.Get(), true);
    levelui::SetActive(pointer, true);
    SetOrder(button, kLiftedOrder);
}

bool LevelSceneGuid::InitGuid() {
    // The level must be exactly 3; at 2 or at 4 the guide is refused even if its key is still
    // open.
    if (UserData::Instance().GetUserLevel() != 3 || RecordManager::GetBoolRecord(UserData::c_table, "GameGuid_01", false))
        return false;
    RecordManager::SaveRecord(UserData::c_table, "GameGuid_01", true);
    // This guide does its own steps instead of calling OpenFeatureGuide, because it also turns the
    // top bar off and stops the paged view. GuidClick reverses both.
    SetOrder(starBox.Get(), kLiftedOrder);
    levelui::SetActive(guidMask.Get(), true);
    disableTopButtons();
    levelui::SetActive(starBoxGuid.Get(), true);
    isOpen = true;
    if (LevelScrollView* view = scrollView.Get()) view->SetStop(true);
    return true;
}

bool LevelSceneGuid::LevelBoxOpenGuid() {
    if (!UserData::Instance().GetCanUseMgicBox() || RecordManager::GetBoolRecord(UserData::c_table, "GameGuid_02", false))
        return false;
    OpenFeatureGuide(UserData::c_table, "GameGuid_02", levelBoxOpenGuid.Get(), levelBox.Get());
    return true;
}

bool LevelSceneGuid::StarBoxOpenGuid() {
    auto& user = UserData::Instance();
    // Reaching the needed number is enough: with 20 needed, 19 stars refuse the guide and 20 allow
    // it.
    if (user.GetUserStarBox() < user.GetUserStarBoxNeedNum() ||
        RecordManager::GetBoolRecord(UserData::c_table, "GameGuid_03", false))
        return false;
    OpenFeatureGuide(UserData::c_table, "GameGuid_03", starBoxOpenGuid.Get(), starBox.Get());
    return true;
}

bool LevelSceneGuid::MyKitchenOpenGuid() {
    // This "GameGuid_01" lies in the "Kitchen" table, so it is independent of the key of the same
    // name that InitGuid uses in the user table.
    if (!UserData::Instance().MyKitchenIsCanComposed() || RecordManager::GetBoolRecord("Kitchen", "GameGuid_01", false))
        return false;
    // The kitchen button sits wherever the activity column put it; the
    // pointer keeps its own x and takes the button's height.
    if (engine::GameObject* pointer = myKitchenOpenGuid.Get(); pointer && myKitchenObj) {
        const engine::Vec3 at = pointer->transform()->position();
        // For example, a pointer at x 2, y 1 and a button at height -3 put the pointer at (2, -3,
        // 0). This has to happen on each showing, before the pointer becomes visible.
        pointer->transform()->SetPosition({at.x, myKitchenObj->transform()->position().y, 0});
    }
    OpenFeatureGuide("Kitchen", "GameGuid_01", myKitchenOpenGuid.Get(), myKitchenObj.Get());
    return true;
}

void LevelSceneGuid::GuidClick() {
    // isOpen is never cleared, so this only stops presses made before the first guide of the
    // visit. Later presses run all the resets below again.
    if (!isOpen) return;
    isGuiding = false;
    // Has to be tested before the last loop hides starBoxGuid. After that loop the finish event
    // would not be sent and the top bar would stay off.
    if (Shown(starBoxGuid.Get())) {
        SendEvent("New_16_Finish");
        enableTopButtons();
    }
    if (LevelScrollView* view = scrollView.Get()) view->SetStop(false);
    // All four buttons go back to rest, since nothing records which one was lifted.
    for (engine::GameObject* button : {starBox.Get(), levelBox.Get(), petHouse.Get(), myKitchenObj.Get()})
        SetOrder(button, kRestingOrder);
    if (auto* canvas = LifeAddGuidObj ? LifeAddGuidObj->GetComponent<engine::Canvas>() : nullptr)
        canvas->SetSortingLayerName(lifeGuideLayer_);
    for (engine::GameObject* go : {petHouseOpenGuid.Get(), guidMask.Get(), starBoxGuid.Get(), levelBoxOpenGuid.Get(),
                                   starBoxOpenGuid.Get(), myKitchenOpenGuid.Get()})
        levelui::SetActive(go, false);
}

// ---- the story tutorial ------------------------------------------------------------------

engine::GameObject* LevelSceneGuid::FindMissionButton() {
    engine::GameObject* button = LobbyServices::Story().FirstMissionButton();
    // The hand is a child of the mission button, so it is looked up again with each button.
    // Without a button the reference becomes null, and no hand from an earlier step is left in it.
    objHandGuid = engine::Ref<engine::GameObject>(button ? levelui::Resolve(button, "fx_ui_hand_new") : nullptr);
    return button;
}

bool LevelSceneGuid::PlotGuid2() {
    // Null means that all three showings are used up; the step then returns false and changes
    // nothing.
    const char* key = FirstOpenKey(kGuid2Keys);
    if (!key) return false;
    RecordManager::SaveRecord(UserData::c_table, key, true);
    guide2Num += 1;
    disableTopButtons();
    DevLog("levelSceneGuid:: PlotGuid2  " + std::to_string(guide2Num));
    isOpen = true;
    bPlotGuid2 = true;
    SetGuideTip(ObjPlogGuidMaskNew.Get(), kTapTipKey);
    levelui::SetActive(ObjPlogGuidMaskNew.Get(), true);
    // By the third showing the player has read the tips on the right.
    if (guide2Num >= 3)
        for (const auto& tip : guidTips)
            if (tip && tip->transform()->localPosition().x > 0) tip->SetActive(false);
    engine::GameObject* button = FindMissionButton();
    btPlotGuid2 = engine::Ref<engine::GameObject>(button);
    if (button) LobbyServices::Story().HoldMissionButton(button);
    levelui::SetActive(objHandGuid.Get(), true);
    if (button) {
        // An empty marker at the button's place, for the step's pointer art.
        engine::GameObject* marker = engine::GameObject::Create("PlotGuid2", button->transform()->parent());
        auto* rect = marker->AddComponent<engine::RectTransform>();
        rect->SetSizeDelta({150, 150});
        // The marker has the same parent as the button, so copying the local position puts it
        // exactly on the button.
        marker->transform()->SetLocalPosition(button->transform()->localPosition());
        marker->transform()->SetLocalScale({1, 1, 1});
        // The marker of an earlier showing is removed before the reference is overwritten, as
        // nothing else here keeps track of it.
        if (btPlotGuid2New) engine::Destroy(btPlotGuid2New.Get());
        btPlotGuid2New = engine::Ref<engine::GameObject>(marker);
    }
    return true;
}

void LevelSceneGuid::ClickPlotGuid2() {
    if (!bPlotGuid2) return;
    DevLog("levelSceneGuid:: ClickPlotGuid2");
    // Cleared before the press is passed on below, so a call that comes back here during that
    // press returns at once and the finish event is sent once per showing.
    bPlotGuid2 = false;
    for (engine::GameObject* go :
         {guidMask.Get(), objPlotGuid2.Get(), objPlogGuidMask.Get(), objHandGuid.Get(), ObjPlogGuidMaskNew.Get()})
        levelui::SetActive(go, false);
    if (btPlotGuid2) LobbyServices::Story().PressMissionButton(btPlotGuid2.Get());
    // Only the mask's first child is handled, and only if it is switched on; its movement and its
    // image's fade are stopped separately.
    if (engine::GameObject* mask = objPlogGuidMask.Get(); mask && mask->transform()->childCount() > 0) {
        engine::Transform* first = mask->transform()->GetChild(0);
        if (first->gameObject()->activeSelf()) {
            engine::Tweens::Kill(first);
            if (auto* image = first->gameObject()->GetComponent<engine::Image>()) engine::Tweens::Kill(image);
        }
    }
    SendEvent("New_9_Finish");
}

bool LevelSceneGuid::PlotGuid3() {
    const char* key = FirstOpenKey(kGuid3Keys);
    if (!key) return false;
    RecordManager::SaveRecord(UserData::c_table, key, true);
    guide3Num += 1;
    DevLog("levelSceneGuid:: PlotGuid3   " + std::to_string(guide3Num));
    isOpen = true;
    levelui::SetActive(objPlotGuid3.Get(), true);
    SetGuideTip(ObjPlogGuidMaskNew.Get(), kDragTipKey);
    levelui::SetActive(ObjPlogGuidMaskNew.Get(), true);
    bPlotGuid3 = true;
    engine::GameObject* button = FindMissionButton();
    btPlotGuid3 = engine::Ref<engine::GameObject>(button);
    engine::GameObject* hand = objPlotGuid3.Get();
    // Without a hand or a button there is no drag animation, but the showing still counts: the key
    // is written and bPlotGuid3 is set, so ClickPlotGuid3 can end the step.
    if (!hand || !button) return true;
    LobbyStory& story = LobbyServices::Story();
    // The same offset is added to both ends, so the path keeps its direction and length. A tool at
    // (1, 2) and an item at (4, 2) give a move from (1.3, 1.6) to (4.3, 1.6).
    const engine::Vec3 offset{kHandDx, kHandDy, 0};
    const engine::Vec3 from = story.MissionToolPos(button) + offset;
    const engine::Vec3 to = story.MissionItemPos(button) + offset;
    engine::Image* image = hand->GetComponent<engine::Image>();
    // Tweens of an earlier showing are stopped before the hand is placed, or they would go on
    // moving and fading it against the new sequence.
    objPlotGuidSeq.Kill();
    engine::Tweens::Kill(hand->transform());
    if (image) engine::Tweens::Kill(image);
    hand->transform()->SetPosition(from);
    if (image) image->SetColor(engine::Color{1, 1, 1, 1});
    // Each pass starts again at the tool, opaque.
    const engine::Ref<engine::GameObject> ref(hand);
    // One pass takes 1.3 seconds: the reset, a move of 1.0 and a fade of 0.3. The callback holds a
    // Ref instead of the raw pointer, so it can tell when the hand has been destroyed.
    auto seq = engine::Tweens::Sequence(hand)
                   .AppendCallback([ref, from] {
                       if (!ref) return;
                       ref->transform()->SetPosition(from);
                       if (auto* img = ref->GetComponent<engine::Image>()) img->SetColor(engine::Color{1, 1, 1, 1});
                   })
                   .Append(engine::Tweens::Move(hand->transform(), to, 1.0f));
    // A hand without an Image skips the fade, and its pass lasts 1.0 second.
    if (image) seq = seq.Append(engine::Tweens::Fade(image, 0.0f, 0.3f));
    objPlotGuidSeq = seq.SetLoops(-1, engine::LoopType::Restart);
    return true;
}

void LevelSceneGuid::ClickPlotGuid3() {
    if (!bPlotGuid3) return;
    DevLog("levelSceneGuid:: ClickPlotGuid3");
    bPlotGuid3 = false;
    // Stopped before the hand is hidden, because the endless loop would otherwise keep running on
    // it.
    objPlotGuidSeq.Kill();
    if (engine::GameObject* hand = objPlotGuid3.Get()) {
        engine::Tweens::Kill(hand->transform());
        if (auto* image = hand->GetComponent<engine::Image>()) engine::Tweens::Kill(image);
    }
    for (engine::GameObject* go : {objPlotGuid3.Get(), objPlogGuidMask.Get(), ObjPlogGuidMaskNew.Get(), objHandGuid.Get()})
        levelui::SetActive(go, false);
    SendEvent("New_10_Finish");
}

bool LevelSceneGuid::PlotGuid31() {
    if (RecordManager::GetBoolRecord(UserData::c_table, kGuid31Key, false)) return false;
    // Clears what steps 2 and 3 may have left showing, before this step puts up its own pointer.
    for (engine::GameObject* go : {objHandGuid.Get(), objPlotGuid3.Get(), objPlotGuid2.Get()}) levelui::SetActive(go, false);
    DevLog("levelSceneGuid:: PlotGuid31");
    RecordManager::SaveRecord(UserData::c_table, kGuid31Key, true);
    isOpen = true;
    bPlotGuid31 = true;
    // Only after three showings of step 2 does the top bar come back and the ticket pointer
    // appear. With fewer, the key and flag are still set, but the bar and pointer stay as they
    // are.
    if (guide2Num >= 3) {
        enableTopButtons();
        levelui::SetActive(fx_ui_hand_ticket.Get(), true);
    }
    return true;
}

void LevelSceneGuid::ClickPlotGuid31() {
    // Outside step 3.1 the same handler serves as the end of the shortage hint, so a press then
    // only stops the blinking.
    if (!bPlotGuid31) {
        CloseTicketNoEnough();
        return;
    }
    DevLog("levelSceneGuid:: ClickPlotGuid31");
    bPlotGuid31 = false;
    for (engine::GameObject* go : {guidMask.Get(), objPlotGuid2.Get(), objPlogGuidMask.Get(), fx_ui_hand_ticket.Get()})
        levelui::SetActive(go, false);
}

void LevelSceneGuid::ShowTicketNoEnough() {
    engine::GameObject* hint = ticketHint.Get();
    levelui::SetActive(hint, true);
    engine::Image* hintImage = hint ? hint->GetComponent<engine::Image>() : nullptr;
    if (hintImage) engine::Tweens::Kill(hintImage);
    if (ticketButton) engine::Tweens::Kill(ticketButton->transform());
    enableTopButtons();
    if (engine::GameObject* icon = ticketIcon.Get()) {
        engine::Tweens::Kill(icon->transform());
        // A pulse stopped halfway can leave the icon at, say, 1.1, so the scale returns to 1
        // before the new pulse starts.
        icon->transform()->SetLocalScale({1, 1, 1});
        // Each pulse takes 0.4 seconds and runs twice, so the icon comes to rest at scale 1 after
        // 0.8 seconds without further help.
        engine::Tweens::Sequence(icon->transform())
            .Append(engine::Tweens::Scale(icon->transform(), 1.2f, 0.2f))
            .Append(engine::Tweens::Scale(icon->transform(), 1.0f, 0.2f))
            .SetLoops(2, engine::LoopType::Restart);
    }
    if (hintImage) {
        // Only the alpha is reset, since an earlier blink may have been stopped partly faded; the
        // picture's tint is kept.
        engine::Color c = hintImage->color();
        c.a = 1;
        hintImage->SetColor(c);
        // Fades out and in every 0.8 seconds without end, until CloseTicketNoEnough stops it.
        engine::Tweens::Sequence(hintImage)
            .Append(engine::Tweens::Fade(hintImage, 0.0f, 0.4f))
            .Append(engine::Tweens::Fade(hintImage, 1.0f, 0.4f))
            .SetLoops(-1, engine::LoopType::Restart);
    }
}

void LevelSceneGuid::CloseTicketNoEnough() {
    engine::GameObject* hint = ticketHint.Get();
    if (!hint) return;
    // The blink never finishes by itself, so it is stopped before the hint is hidden. The icon's
    // short pulse is left to run out.
    if (auto* image = hint->GetComponent<engine::Image>()) engine::Tweens::Kill(image);
    hint->SetActive(false);
}

void LevelSceneGuid::ShowTip() { lobbyui::FloatTip(LifeGuidTextTip2.Get(), {0, -185}, {0, -100}); }
