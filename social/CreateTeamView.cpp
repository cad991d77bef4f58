/*
 * Holds the form for a new team and submits it. The arrows and the badge picker change the fields
 * that OnClickCreateTeam later sends, and InitCreateTeam resets them all. A submit passes through
 * name, description, gold and user checks in that order, and the first that fails ends it with a
 * tip or a window. Only then is the veil opened and the database asked; CreateTeamEnd takes up the
 * successful answer, closes the veil and moves on to the team's page.
 */
#include "social/CreateTeamView.h"

#include "data/UserData.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Selectable.h"
#include "engine/Tween.h"
#include "framework/LanguageManager.h"
#include "framework/StringUtils.h"
#include "framework/UIManager.h"
#include "platform/Database.h"
#include "shop/AliyunLog.h"
#include "shop/OndelLog.h"
#include "social/CreateTeamManager.h"
#include "social/DBManager.h"
#include "level/LevelServices.h"
#include "social/SocialServices.h"
#include "social/TeamUI.h"
#include "social/TeamManager.h"
#include "social/TeamWindows.h"

namespace {

// Length as the game's text fields count it: UTF-16 units.
std::size_t Utf16Length(const std::string& s) {
    // The lead byte tells how many bytes a character takes. Those of four bytes lie beyond the
    // basic plane and need a surrogate pair, hence two units. A letter, an accented letter and an
    // emoji take 1 + 2 + 4 = 7 bytes and count 1 + 1 + 2 = 4.
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        n += len == 4 ? 2 : 1;
        i += static_cast<std::size_t>(len);
    }
    return n;
}


}  // namespace

void CreateTeamView::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    namePath_ = levelui::PathProp(p, "teamNameInputField");
    infoPath_ = levelui::PathProp(p, "teamInfoInputField");
    badgePath_ = levelui::PathProp(p, "badgeIcon");
    typePath_ = levelui::PathProp(p, "typeText");
    levelPath_ = levelui::PathProp(p, "openLevelText");
    tipPath_ = levelui::PathProp(p, "tipText");
}

void CreateTeamView::Awake() {
    s_instance.Set(this);
    engine::GameObject* self = gameObject();
    teamNameInputField = engine::Ref<engine::InputField>(levelui::Find<engine::InputField>(self, namePath_));
    teamInfoInputField = engine::Ref<engine::InputField>(levelui::Find<engine::InputField>(self, infoPath_));
    badgeIcon = engine::Ref<engine::Image>(levelui::Find<engine::Image>(self, badgePath_));
    typeText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, typePath_));
    openLevelText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, levelPath_));
    tipText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, tipPath_));
    if (auto* f = teamNameInputField.Get()) f->SetCharacterLimit(kNameLimit);
    if (auto* f = teamInfoInputField.Get()) f->SetCharacterLimit(kInfoLimit);
    engine::Ref<CreateTeamView> me(this);
    // Ties a button path to a member function; the Ref is tested at each click, so a click after
    // the view is gone does nothing.
    auto bind = [&](const char* path, void (CreateTeamView::*fn)()) {
        social::OnClick(self, path, [me, fn] {
            if (auto* v = me.Get()) (v->*fn)();
        });
    };
    bind("Badge/SelectBadge", &CreateTeamView::OnClickSelectBadge);
    bind("Type/LeftType", &CreateTeamView::OnClickLeftType);
    bind("Type/RightType", &CreateTeamView::OnClickRightType);
    bind("OpenLevel/LeftOpenLevel", &CreateTeamView::OnClickLeftOpenLvel);
    bind("OpenLevel/RightOpenLevel", &CreateTeamView::OnClickRightOpenLvel);
    bind("CreateBtn", &CreateTeamView::OnClickCreateTeam);
    if (TeamManager* t = TeamManager::Instance()) {
        // Lets TeamManager repeat the submit. It runs the whole of OnClickCreateTeam again, so the
        // fields are read and checked anew.
        t->createTeamAgain = [me] {
            if (auto* v = me.Get()) v->OnClickCreateTeam();
        };
    }
    // The tip stays hidden until ShowTip plays it.
    if (auto* tip = tipText.Get()) tip->gameObject()->SetActive(false);
}

void CreateTeamView::InitCreateTeam() {
    isOpen = true;
    // The starting values must be ones the submit can send as they are, since the player may touch
    // nothing but the name.
    badge = "badge_1";
    ShowType();
    openLevel = 0;
    levelui::SetText(openLevelText.Get(), "0");
    if (auto* f = teamNameInputField.Get()) f->SetText("");
    if (auto* f = teamInfoInputField.Get()) f->SetText("");
    UpBadgeIcon(badge);
}

void CreateTeamView::UpBadgeIcon(const std::string& badgename) {
    // Stored as well as drawn, so the badge sent on creation is the one on screen.
    badge = badgename;
    if (auto* icon = badgeIcon.Get()) icon->SetSprite("Team/Badge/" + badgename);
}

void CreateTeamView::OnClickSelectBadge() { UIManager::OpenUIWindow("SelectBadgeWindow"); }

void CreateTeamView::ShowType() {
    levelui::SetText(typeText.Get(), LanguageManager::GetTextByKey(isOpen ? "LevelScene_levelchestopen" : "Puzzle_btn"));
}

void CreateTeamView::OnClickLeftType() {
    // There are only two types, so stepping left and stepping right are the same flip.
    isOpen = !isOpen;
    ShowType();
}

void CreateTeamView::OnClickRightType() { OnClickLeftType(); }

void CreateTeamView::OnClickLeftOpenLvel() {
    // Stops at 0, the level that InitCreateTeam starts from.
    openLevel = std::max(0, openLevel - kLevelStep);
    levelui::SetText(openLevelText.Get(), std::to_string(openLevel));
}

void CreateTeamView::OnClickRightOpenLvel() {
    openLevel += kLevelStep;
    // A step past the player's own level is taken back whole, not cut to the level. With a step of
    // 10 and a player at level 25, 20 becomes 30 and returns to 20, so the value stays a multiple
    // of the step.
    if (openLevel > UserData::Instance().GetUserLevel()) openLevel -= kLevelStep;
    levelui::SetText(openLevelText.Get(), std::to_string(openLevel));
}

void CreateTeamView::OnClickCreateTeam() {
    const std::string name(StringUtils::Trim(teamNameInputField ? teamNameInputField->text() : std::string()));
    // Trimmed first, so blanks at the ends do not help a name reach three units. The count is in
    // UTF-16 units: an emoji and one letter make 3 and pass.
    if (Utf16Length(name) < 3) return ShowTip(LanguageManager::GetTextByKey("AnotheOne2"));
    // The name becomes part of the team's key: a character keys forbid ("."
    // "#" "$" "[" "]" "/" or a control character) is refused here, never sent.
    if (!platform::IsValidKey(name) || Utf16Length(name) > static_cast<std::size_t>(kNameLimit))
        return ShowTip(LanguageManager::GetTextByKey("AnotheOne"));
    CreateTeamManager* finder = CreateTeamManager::Instance();
    if (finder) {
        const auto hits = finder->Check(name);
        // The matched parts go to the log only; the player sees the same tip as for a forbidden
        // character.
        for (const auto& h : hits) engine::Log::Info(" ====== " + h);
        if (!hits.empty()) return ShowTip(LanguageManager::GetTextByKey("AnotheOne"));
    }
    const std::string info(StringUtils::Trim(teamInfoInputField ? teamInfoInputField->text() : std::string()));
    // Unlike the name, the description may be empty and is not held to the rules for keys.
    if (finder && !finder->Check(info).empty()) return ShowTip(LanguageManager::GetTextByKey("AnotheOne1"));
    // The price is only compared here, not taken. Too little gold opens the shop and leaves the
    // form as it was.
    if (UserData::Instance().GetUserGold() < kPrice) {
        LevelServices::Shop().OpenGameShopWindow();
        return;
    }
    TeamManager* tm = TeamManager::Instance();
    if (!tm) return;
    if (!tm->GetUer()) {
        // Set before the window opens, to mark that the user is being made on the way to a team.
        // Nothing has been sent yet, and the form keeps its contents for another submit.
        tm->isCreateUserByCreateTeam = true;
        UIManager::OpenUIWindow("TeamCreateUserWindow");
        return;
    }
    // Opened after the checks, so a refused form never leaves the veil up.
    social::SocialServices::Veil().Open();
    teamInfo = info;
    if (DBManager* db = DBManager::Instance()) db->CreateTeam(name, info, badge, isOpen, openLevel);
}

void CreateTeamView::ShowTip(const std::string& text) { social::PlayTip(tipText.Get(), text, {0, 0}, {0, 80}); }

// The veil argument names which veil to close, so the caller has to pass the one that belongs to
// this request.
void CreateTeamView::CreateTeamEnd(const social::Team& team, std::uint64_t veil) {
    AliyunLog::Instance().TeamLog(EMTeamType::create);
    social::SocialServices::Veil().Close(veil);
    TeamManager* tm = TeamManager::Instance();
    // Stored before the page is shown below, because the team's views read GetMyTeam while they
    // set themselves up.
    if (tm) tm->SetMyTeam(team);
    engine::Log::Info("  创建公会成功  " + team.name);
    // The gold went before the team was asked for, with the pending record.
    OndelLog::Instance().PropLog(shop::EMEvent::resuse, ODResource::coin_use_team, 8, kPrice, false, ODPropType::Gold);
    // The hook is preferred when one is set; otherwise the team's panel is shown directly.
    if (tm && tm->initMyTeam) tm->initMyTeam();
    else if (tm) tm->ShowMyTeam();
}
