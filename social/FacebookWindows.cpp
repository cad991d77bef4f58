/*
 * Handles the presses of the two reward windows and books what they earn. In both, pressed_ lets
 * one press through per opening, and the rewards and their marks are written together through
 * RecordManager::WriteGroup. The like window credits during the press and leaves only logging and
 * the booster flight to a routine. The share window closes as soon as the share is started, so its
 * payment happens in a static callback that uses records and singletons and no window state.
 */
#include "social/FacebookWindows.h"

#include "data/AppInfo.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "framework/GameSettings.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"
#include "lobby/LevelSceneFX.h"
#include "lobby/SettingWindow.h"
#include "lobby/SettingsBridge.h"
#include "shop/AdjustSdk.h"
#include "shop/AliyunLog.h"
#include "shop/OndelLog.h"

namespace {

using lobbyui::OnClick;
using lobbyui::Text;

// The credit, the logs and the booster flight each walk this one list, so a kind added here is
// paid, logged and shown alike.
constexpr std::int32_t kLikeBoosters[] = {1, 2, 3};

}  // namespace

// ---- like ------------------------------------------------------------------------------------

void FacebookLikeWindow::OnInit() {
    txt_title = engine::Ref<engine::Text>(GetText("txt_title"));
    txt_btnLike = engine::Ref<engine::Text>(GetText("txt_btnLike"));
    txt_info = engine::Ref<engine::Text>(GetText("txt_info"));
    OnClick(this, GetButton("LikeBtn"), &FacebookLikeWindow::OnClickLike);
    OnClick(this, GetButton("NotLikeBtn"), &FacebookLikeWindow::OnClickNotLike);
    // The pointer names the base method, but the call is virtual, so CloseBtn reaches this class's
    // OnClickClose and its log line.
    OnClick<UIWindowBase>(this, GetButton("CloseBtn"), &UIWindowBase::OnClickClose);
    OnClick<UIWindowBase>(this, GetButton("Bg"), &UIWindowBase::OnClickNull);
}

void FacebookLikeWindow::OnOpen() {
    // Cleared on each opening, or a window object opened a second time would ignore its Like
    // button.
    pressed_ = false;
    AdjustSdk::Instance().AddEvent(data::AdjustEventKey::New_57_Finish);
    levelui::SetText(txt_title.Get(), Text("FBTitle"));
    levelui::SetText(txt_btnLike.Get(), Text("Like"));
    levelui::SetText(txt_info.Get(), Text("FBInfo"));
}

// Only this path logs a close: the like path calls UIManager::CloseUIWindow itself, so a like is
// not counted as a dismissed window.
void FacebookLikeWindow::OnClickClose() {
    UIManager::CloseUIWindow(this, true);
    AliyunLog::Instance().EventLog(EMEventType::facebook, EMEventState::close);
}

void FacebookLikeWindow::OnClickLike() {
    // One like pays once: a second press while the window closes, or a
    // player who liked before, gets nothing more.
    if (pressed_) return;
    pressed_ = true;
    AliyunLog::Instance().EventLog(EMEventType::facebook, EMEventState::receive);
    UserData& user = UserData::Instance();
    bool paid = false;
    // The paid flag is set through a reference and read right after the group, so the body has to
    // run before WriteGroup returns. The like mark is tested inside the group, next to the write
    // that sets it.
    RecordManager::WriteGroup([&] {
        if (user.GetFacebookLike()) return;
        user.SetFacebookLike();
        for (std::int32_t id : kLikeBoosters) user.AddUserPropByID(id, 1);
        paid = true;
    });
    // The page opens for a repeated like too; an empty setting only skips the opening.
    const std::string page = GameSettings::Get(PageSetting);
    if (!page.empty()) SettingsBridge::Get().OpenURL(page);
    // Only a paid like waits for the routine, which closes the window itself. An unpaid one has
    // nothing to show and closes at once.
    if (paid) StartRoutine(FacebookReward());
    else UIManager::CloseUIWindow(this, true);
}

// After the window is closed the routine uses only locals, constants and singletons, no member of
// the window.
engine::Routine FacebookLikeWindow::FacebookReward() {
    co_await engine::WaitForSeconds{kRewardDelay};
    UIManager::CloseUIWindow(this, true);
    std::vector<RewardObj> list;
    for (std::int32_t id : kLikeBoosters) list.emplace_back(id, 1);
    for (std::int32_t id : kLikeBoosters) {
        AliyunLog::Instance().PropLog(EMPropsGetLocaltion::facebook, EMUsePropLocaltion::none, id, 1, true);
        OndelLog::Instance().PropLog(shop::EMEvent::resget, ODResource::prop_get_fbfollow, id, 1, true, ODPropType::Prop);
    }
    // The boosters were credited on the press; the flight only shows them.
    if (LevelSceneFX* fx = LevelSceneFX::Instance()) fx->GiveProps(list, 1, nullptr, nullptr);
}

// Subject and body go through MyEscapeURL because they hold spaces, star characters and a line
// break, which may not stand raw in a mailto address.
std::string FacebookLikeWindow::MailURL() {
    const std::string subject = "\u2605My Swapstead v" + data::AppInfo::Version() + "\u2605";
    const std::string body = std::string(32, '-') + "\r\n";
    return "mailto:" + SettingWindow::GetEmail() + "?subject=" + SettingWindow::MyEscapeURL(subject) +
           "&body=" + SettingWindow::MyEscapeURL(body);
}

void FacebookLikeWindow::OnClickNotLike() {
    // Without a support address the press does nothing and the window stays open.
    if (SettingWindow::GetEmail().empty()) return;
    SettingsBridge::Get().OpenURL(MailURL());
}

// ---- share -----------------------------------------------------------------------------------

platform::SocialShareContent FacebookShareWindow::Content() {
    using S = platform::SocialShareSettings;
    // The values are matched to the fields by position, so this order has to follow the
    // declaration of SocialShareContent.
    return {GameSettings::Get(S::kLink), GameSettings::Get(S::kTitle), GameSettings::Get(S::kDescription),
            GameSettings::Get(S::kPicture)};
}

void FacebookShareWindow::OnInit() {
    addGold = engine::Ref<engine::GameObject>(GetObject("addGold"));
    OnClick(this, GetButton("ShareBtn"), &FacebookShareWindow::OnClickFacebookShare);
    OnClick<UIWindowBase>(this, GetButton("CloseBtn"), &UIWindowBase::OnClickClose);
    OnClick<UIWindowBase>(this, GetButton("Bg"), &UIWindowBase::OnClickNull);
}

void FacebookShareWindow::OnOpen() {
    pressed_ = false;
    // The gold badge shows until the first paid share sets "isShare", the same mark that
    // ShareCallback tests before it adds the gold.
    levelui::SetActive(addGold.Get(), !RecordManager::GetBoolRecord(ChristmasTable, "isShare", false));
}

void FacebookShareWindow::OnClickFacebookShare() {
    // One press, one share: the window is closing.
    if (pressed_) return;
    pressed_ = true;
    AliyunLog::Instance().ChristmasLog(EMChristmasType::Gift, "");
    // The lambda captures nothing and ignores the bool; SharePays judges the result alone.
    platform::Social::Share(Content(), [](bool, const platform::SocialShareResult& r) { ShareCallback(r); });
    UIManager::CloseUIWindow(this, true);
}

void FacebookShareWindow::ShareCallback(const platform::SocialShareResult& r) {
    if (!platform::SharePays(r)) {
        engine::Log::Info("ShareLink Error: " + (r.cancelled && r.error.empty() ? std::string("cancelled") : r.error));
        // The window has closed: a share that failed says so (one the player
        // cancelled needs no word).
        if (!r.cancelled) ShowSceneTip(LanguageManager::GetTextByKey("Share_failed"));
        return;
    }
    if (!r.postId.empty()) engine::Log::Info("ShareLink post id: " + r.postId);
    UserData& user = UserData::Instance();
    // The day's mark is written for each paying share, while the gold depends on "isShare": a
    // first share adds 500, a second adds 0 but still sets "todayShare".
    RecordManager::WriteGroup([&] {
        RecordManager::SaveRecord(ChristmasTable, "todayShare", true);
        if (!RecordManager::GetBoolRecord(ChristmasTable, "isShare", false)) {
            user.AddUserGold(kFirstShareGold);
            RecordManager::SaveRecord(ChristmasTable, "isShare", true);
        }
        if (RecordManager::GetIntRecord(ChristmasTable, "nowTaskIndex", 0) == kShareTaskIndex) user.AddChristmasTaskNum(1);
    });
    // The Christmas window shows the share's task and gifts.
    if (UIWindowBase* christmas = UIManager::GetUI("ChristmasActivitiesWindow")) christmas->OnRefresh();
    engine::Log::Info("ShareLink success!");
}
