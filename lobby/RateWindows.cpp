/*
 * Runs the prompts that lead a player to the rating dialog, the store page or a feedback mail.
 * RateGuidWindow works alone and remembers in a saved record that the player went on to rate.
 * RateUsWindow and LikeUsWindow form a chain: a like in the first opens the second, and both work
 * on the rate-us flag in UserData. Links go out through SettingsBridge and are built with the
 * static helpers of SettingWindow.
 */
#include "lobby/RateWindows.h"

#include "data/AppInfo.h"
#include "data/UserData.h"
#include "engine/Tween.h"
#include "framework/GameSettings.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "lobby/LobbyWindowKit.h"
#include "lobby/SettingWindow.h"
#include "lobby/SettingsBridge.h"

namespace T = engine::Tweens;

namespace {

using lobbyui::OnClick;
using lobbyui::Text;

// With an empty address the link would begin "mailto:?subject=", which OpenURL lets through, and a
// mail to nobody would open.
void OpenFeedbackMail() {
    if (SettingWindow::GetEmail().empty()) return;
    SettingsBridge::Get().OpenURL(FeedbackMailURL());
}

void OpenStorePage() {
    // With an empty address the link would begin "/store/", which OpenURL refuses with a warning.
    if (GameSettings::Get("storeAddress").empty()) return;
    SettingsBridge::Get().OpenURL(SettingWindow::StorePageURL());
}

}  // namespace

std::string FeedbackMailURL() {
    // The version tells us which build the player means; nothing about the
    // device leaves with the mail.
    const std::string subject = GameSettings::Get("feedbackSubject") + " v" + data::AppInfo::Version();
    // The dashes pass the escaping unchanged, and the line end becomes "%0D%0A", the form a mailto
    // link needs.
    const std::string body = std::string(32, '-') + "\r\n";
    return "mailto:" + SettingWindow::GetEmail() + "?subject=" + SettingWindow::MyEscapeURL(subject) +
           "&body=" + SettingWindow::MyEscapeURL(body);
}

// ---- the rating guide -----------------------------------------------------------------

bool RateGuidWindow::NeedShow() { return RecordManager::GetBoolRecord(UserData::c_table, NeedShowKey, true); }

void RateGuidWindow::OnInit() {
    obj1 = engine::Ref<engine::GameObject>(GetObject("obj1"));
    obj2 = engine::Ref<engine::GameObject>(GetObject("obj2"));
    OnClick(this, GetButton("LikeBtn"), &RateGuidWindow::OnLikeClickCB);
    OnClick(this, GetButton("DontLikeBtn"), &RateGuidWindow::OnDontLikeClickCB);
    OnClick(this, GetButton("RateBtn"), &RateGuidWindow::OnRateClickCB);
    OnClick(this, GetButton("LaterBtn"), &RateGuidWindow::OnLaterClickCB);
    OnClick(this, GetButton("CloseBtn"), &RateGuidWindow::OnCloseClickCB);
    OnClick<UIWindowBase>(this, GetButton("Bg"), &UIWindowBase::OnClickNull);
}

void RateGuidWindow::OnOpen() {
    // Both pages shrink to nothing and obj1 becomes the active one, so a reopened window starts
    // with the first question even if it was left on the second.
    for (auto* o : {obj1.Get(), obj2.Get()})
        if (o) o->transform()->SetLocalScale({0, 0, 0});
    levelui::SetActive(obj1.Get(), true);
    levelui::SetActive(obj2.Get(), false);
    if (obj1) T::Scale(obj1->transform(), 1.0f, 0.2f);
}

// Shrinks the first page to half size in 0.2 seconds, swaps the pages, then grows the second from
// half to full size. Both tweens meet at 0.5, so the change looks continuous.
void RateGuidWindow::OnLikeClickCB() {
    if (!obj1) return;
    // The window may be gone before the tween ends, so the callback holds a reference it can check
    // and not the bare pointer.
    const engine::Ref<RateGuidWindow> self(this);
    T::Scale(obj1->transform(), {0.5f, 0.5f, 1}, 0.2f).OnComplete([self] {
        RateGuidWindow* w = self.Get();
        if (!w) return;
        levelui::SetActive(w->obj1.Get(), false);
        if (engine::GameObject* o2 = w->obj2.Get()) {
            levelui::SetActive(o2, true);
            o2->transform()->SetLocalScale({0.5f, 0.5f, 1});
            T::Scale(o2->transform(), 1.0f, 0.2f);
        }
    });
}

// The window stays open and the saved record is untouched, so NeedShow answers as before.
void RateGuidWindow::OnDontLikeClickCB() { OpenFeedbackMail(); }

void RateGuidWindow::OnRateClickCB() {
    // Saved before the dialog is asked for, whatever comes of it. Later and Close save nothing.
    RecordManager::SaveRecord(UserData::c_table, NeedShowKey, false);
    SettingsBridge::Get().NativeRateUs();
    UIManager::CloseUIWindow(this, true);
}

void RateGuidWindow::OnLaterClickCB() { UIManager::CloseUIWindow(this, true); }
void RateGuidWindow::OnCloseClickCB() { UIManager::CloseUIWindow(this, true); }

// ---- the rate-us window ---------------------------------------------------------------

void RateUsWindow::OnInit() {
    txt_title = engine::Ref<engine::Text>(GetText("txt_title"));
    txt_info = engine::Ref<engine::Text>(GetText("txt_info"));
    txt_btn = engine::Ref<engine::Text>(GetText("txt_btn"));
    // OnClickClose is virtual, so this pointer to the base member still runs this window's own
    // version.
    OnClick<UIWindowBase>(this, GetButton("CloseBtn"), &UIWindowBase::OnClickClose);
    OnClick<UIWindowBase>(this, GetButton("Bg"), &UIWindowBase::OnClickClose);
    OnClick(this, GetButton("LikeBtn"), &RateUsWindow::OnClickLike);
    OnClick(this, GetButton("NotLikeBtn"), &RateUsWindow::OnClickNotLike);
    OnClick(this, GetButton("RateUsBtn"), &RateUsWindow::OnClickRateUs);
}

void RateUsWindow::OnOpen() {
    levelui::SetText(txt_title.Get(), Text("Thanks"));
    levelui::SetText(txt_info.Get(), Text("PleaseRateUs"));
    levelui::SetText(txt_btn.Get(), Text("Setting_rateus"));
}

void RateUsWindow::OnClickClose() {
    SettingsBridge::Get().EventLog("rateus", "close");
    UIManager::CloseUIWindow(this, true);
    // Closing counts as an answer and clears the flag, just as NotLikeBtn and RateUsBtn do.
    UserData::Instance().SetRateUs(false);
}

void RateUsWindow::OnClickLike() {
    UIManager::CloseUIWindow(this, true);
    UIManager::OpenUIWindow<LikeUsWindow>();
    // The flag stays set because the question now passes to LikeUsWindow, whose like button clears
    // it.
    UserData::Instance().SetRateUs(true);
}

void RateUsWindow::OnClickNotLike() {
    OpenFeedbackMail();
    UserData::Instance().SetRateUs(false);
}

void RateUsWindow::OnClickRateUs() {
    SettingsBridge::Get().EventLog("rateus", "receive");
    UserData::Instance().SetRateUs(false);
    OpenStorePage();
    // OnClickClose logs an event of its own, so one press here logs "receive" and then "close".
    OnClickClose();
}

// ---- the like-us window ---------------------------------------------------------------

void LikeUsWindow::OnInit() {
    OnClick<UIWindowBase>(this, GetButton("CloseBtn"), &UIWindowBase::OnClickClose);
    OnClick<UIWindowBase>(this, GetButton("Bg"), &UIWindowBase::OnClickClose);
    OnClick(this, GetButton("LikeBtn"), &LikeUsWindow::OnClickLike);
    OnClick(this, GetButton("NotLikeBtn"), &LikeUsWindow::OnClickNotLike);
}

// The rate-us flag is not touched, so it stays as RateUsWindow left it.
void LikeUsWindow::OnClickClose() {
    SettingsBridge::Get().EventLog("rateus", "close");
    UIManager::CloseUIWindow(this, true);
}

void LikeUsWindow::OnClickLike() {
    SettingsBridge::Get().EventLog("rateus", "receive");
    UserData::Instance().SetRateUs(false);
    SettingsBridge::Get().NativeRateUs();
    // Closes directly and not through OnClickClose, which would log a "close" after the "receive".
    UIManager::CloseUIWindow(this, true);
}

void LikeUsWindow::OnClickNotLike() {
    SettingsBridge::Get().EventLog("rateus", "close");
    UIManager::CloseUIWindow(this, true);
}
