/*
 * Shows two independent text-and-arrow hints and hides whichever is up on the next press. Awake
 * resolves the four objects, and Start notes where the arrows rest and hides everything, so Tip
 * and FixTip belong after Start. An arrow's own active flag serves as the "hint is up" state that
 * Update and both hide methods test.
 */
#include "story/PlotSysUseTip.h"

#include "data/UserData.h"
#include "engine/Input.h"
#include "engine/Tween.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "story/PlotData.h"

void PlotSysUseTip::Load(const nlohmann::json& p) {
    tipPath_ = levelui::PathProp(p, "txtTip");
    arrowPath_ = levelui::PathProp(p, "objArrow");
    tipFixPath_ = levelui::PathProp(p, "txtTipFix");
    arrowFixPath_ = levelui::PathProp(p, "objArrowFix");
}

void PlotSysUseTip::Awake() {
    s_instance.Set(this);
    engine::GameObject* go = gameObject();
    txtTip = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, tipPath_));
    txtTipFix = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, tipFixPath_));
    objArrow = engine::Ref<engine::GameObject>(levelui::Resolve(go, arrowPath_));
    objArrowFix = engine::Ref<engine::GameObject>(levelui::Resolve(go, arrowFixPath_));
}


void PlotSysUseTip::Start() {
    // The rest positions must be read before a swing moves the arrows, as Swing returns to them
    // each time.
    if (objArrow) vArrowDefault = objArrow->transform()->localPosition();
    if (objArrowFix) vArrowDefault2 = objArrowFix->transform()->localPosition();
    // The language text holds "^" where the player sees a comma.
    levelui::SetText(txtTip.Get(), StringUtils::Replace(LanguageManager::GetTextByKey("PlotSystemUseTip"), "^", ","));
    for (engine::GameObject* go : {txtTip ? txtTip->gameObject() : nullptr, txtTipFix ? txtTipFix->gameObject() : nullptr,
                                   objArrow.Get(), objArrowFix.Get()})
        levelui::SetActive(go, false);
}

bool PlotSysUseTip::IsCanShowTip() {
    UserData& user = UserData::Instance();
    const std::int32_t level = user.GetUserLevel();
    if (level >= user.GetMaxLevel() || RecordManager::GetIntRecord(PlotData::Table, "EnableCount", 0) > 0) return false;
    // Level 1 qualifies whatever the ticket count; levels 2 to 49 need at least 10 tickets.
    if (level == 1) return true;
    if (level < 50) return user.GetUserTicket() > 9;
    // From level 50 on the hint is due every 20 levels: 69, 89, 109 and so on, since (69 - 49) %
    // 20 is 0.
    return (level - 49) % 20 == 0;
}

void PlotSysUseTip::Swing(engine::GameObject* arrow, engine::Vec3 rest) {
    if (!arrow) return;
    // A swing still running would fight the new one, and starting from anywhere but `rest` would
    // shift the arrow's path.
    engine::Tweens::Kill(arrow->transform());
    arrow->transform()->SetLocalPosition(rest);
    // Half a second down by 50 and half a second back, repeated until a hide method kills the
    // tween.
    engine::Tweens::LocalMoveY(arrow->transform(), rest.y - kSwing, kLeg).SetLoops(-1, engine::LoopType::Yoyo);
}

void PlotSysUseTip::Tip() {
    levelui::SetActive(txtTip ? txtTip->gameObject() : nullptr, true);
    levelui::SetActive(objArrow.Get(), true);
    Swing(objArrow.Get(), vArrowDefault);
}

void PlotSysUseTip::FixTip() {
    levelui::SetActive(txtTipFix ? txtTipFix->gameObject() : nullptr, true);
    levelui::SetActive(objArrowFix.Get(), true);
    Swing(objArrowFix.Get(), vArrowDefault2);
    // Unlike Tip, showing the fixed hint leaves a lasting record.
    RecordManager::SaveRecord(PlotData::Table, "IsEnterRoom", true);
}

void PlotSysUseTip::HideTip(std::int32_t) {
    if (!objArrow || !objArrow->activeSelf()) return;
    engine::Tweens::Kill(objArrow->transform());
    objArrow->SetActive(false);
    levelui::SetActive(txtTip ? txtTip->gameObject() : nullptr, false);
}

void PlotSysUseTip::HideTipFix(std::int32_t) {
    if (!objArrowFix || !objArrowFix->activeSelf()) return;
    engine::Tweens::Kill(objArrowFix->transform());
    objArrowFix->SetActive(false);
    levelui::SetActive(txtTipFix ? txtTipFix->gameObject() : nullptr, false);
}

void PlotSysUseTip::Update() {
    const bool touched = engine::Input::GetMouseButtonDown(0) ||
                         (engine::Input::touchCount() > 0 && engine::Input::GetTouch(0).phase == engine::TouchPhase::Began);
    if (!touched) return;
    if (objArrow && objArrow->activeSelf()) HideTip();
    if (objArrowFix && objArrowFix->activeSelf()) HideTipFix();
}
