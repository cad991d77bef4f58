/*
 * Runs the popup windows of the team feature: team details, the leader's edit, the first player
 * record, kick, leave, move and the badge choice. A window finds its parts and binds its buttons
 * once in OnInit, then refills itself in OnOpen from the records that TeamManager and
 * MyTeamManager hold, so whoever opens a window sets selectTeam, changeToTeam or selectKickUser
 * first. Detail reads go straight to the database and come back through the window's _actionQueue,
 * where labels and lists are touched. Changes to a team or a player go through DBManager, and the
 * shared records are replaced from the server's answer, not from what the window shows.
 */
#include "social/TeamWindows.h"

#include "data/UserData.h"
#include "engine/Clock.h"
#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "engine/Tween.h"
#include "framework/LanguageManager.h"
#include "framework/StringUtils.h"
#include "framework/UIManager.h"
#include "shop/AliyunLog.h"
#include "social/CreateTeamManager.h"
#include "social/CreateTeamView.h"
#include "social/DBManager.h"
#include "social/MyTeamManager.h"
#include "social/MyTeamView.h"
#include "social/SocialServices.h"
#include "social/TeamItem.h"
#include "social/TeamManager.h"

namespace social {

// The text slides from `from` to `to` during the first second at full opacity, then fades out
// during the next, so a tip is gone after about two seconds. Its object stays active with alpha 0,
// which is why a new tip has to restore the alpha.
void PlayTip(engine::Text* tip, const std::string& text, engine::Vec2 from, engine::Vec2 to) {
    if (!tip) return;
    tip->SetText(text);
    tip->gameObject()->SetActive(true);
    auto* rect = dynamic_cast<engine::RectTransform*>(tip->transform());
    // The move is a tween on the rect and the fade one on the text, so both targets are cleared.
    // Left running, an earlier tip's tweens would go on moving and fading the new one.
    engine::Tweens::Kill(tip);
    if (rect) engine::Tweens::Kill(rect);
    engine::Color c = tip->color();
    c.a = 1;
    tip->SetColor(c);
    if (rect) {
        rect->SetAnchoredPosition(from);
        engine::Tweens::AnchorPos(rect, to, 1.0f);
    }
    engine::Tweens::Fade(tip, 0.0f, 1.0f).SetDelay(1.0f);
}

// Counts length as UTF-16 does: a code point above 0xFFFF takes a surrogate pair and counts 2,
// others count 1. The letter "a" followed by U+1F600 gives 3, although the string holds five
// bytes. DecodeUtf8 moves `pos` on, so the loop has no step of its own.
std::size_t Utf16Units(const std::string& text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size();) n += StringUtils::DecodeUtf8(text, pos) > 0xFFFF ? 2 : 1;
    return n;
}

// Ties the class names to their types in the component registry. Besides the windows it covers the
// team page's views and the row components that the lists here look up on freshly made rows, such
// as TeamInfoUserItem and BadgeItem.
void RegisterTeamWindows() {
    engine::ComponentRegistry::Register<TeamInfoWindow>("TeamInfoWindow");
    engine::ComponentRegistry::Register<MyTeamInfoWindow>("MyTeamInfoWindow");
    engine::ComponentRegistry::Register<TeamEditWindow>("TeamEditWindow");
    engine::ComponentRegistry::Register<TeamCreateUserWindow>("TeamCreateUserWindow");
    engine::ComponentRegistry::Register<KickTeamWindow>("KickTeamWindow");
    engine::ComponentRegistry::Register<ExitTeamWindow>("ExitTeamWindow");
    engine::ComponentRegistry::Register<ChangeTeamWindow>("ChangeTeamWindow");
    engine::ComponentRegistry::Register<SelectBadgeWindow>("SelectBadgeWindow");
    engine::ComponentRegistry::Register<MyTeamView>("MyTeamView");
    engine::ComponentRegistry::Register<UserInfoItem>("UserInfoItem");
    engine::ComponentRegistry::Register<TeamInfoUserItem>("TeamInfoUserItem");
    engine::ComponentRegistry::Register<BadgeItem>("BadgeItem");
    engine::ComponentRegistry::Register<MyTeamSearchTeamView>("MyTeamSearchTeamView");
}

}  // namespace social

namespace {

// Without a DBManager this gives a default reference, so callers test IsValid before they build a
// path from it.
platform::DatabaseReference Db() {
    DBManager* db = DBManager::Instance();
    return db ? db->GetDBReference() : platform::DatabaseReference();
}

// Points into TeamManager's own record, or is null while there is no manager or no known player.
// Use it at once and do not carry it into a callback: the record may have been replaced or reset
// by then.
const social::User* Me() {
    TeamManager* tm = TeamManager::Instance();
    return tm && tm->GetUer() ? &*tm->GetUer() : nullptr;
}

// A closed team shows the same text wherever it appears; the text for an open one is the caller's
// choice, as the edit window uses another key than the detail windows.
std::string OpenLabel(bool open, const char* openKey) { return LanguageManager::GetTextByKey(open ? openKey : "Puzzle_btn"); }

void ShowBadge(engine::Image* icon, const std::string& badge) {
    if (icon) icon->SetSprite("Team/Badge/" + badge);
}

// This month's help count of a team into `field`: "0" for none; a failed
// read leaves what it shows.
void ShowTeamHelps(const social::ActionQueuePtr& q, engine::Ref<engine::Text> field, const std::string& teamId,
                   std::function<bool()> stillWanted) {
    // The count lies under TeamHelpCount, then the month, then the team's key. If the id yields no
    // usable key, nothing is read and the field keeps the value the window put there.
    auto ref = Db();
    auto key = social::DbKey(teamId, "team id");
    if (!ref.IsValid() || !key) return;
    ref.Child("TeamHelpCount").Child(social::MonthKey(engine::Clock::Now())).Child(*key).GetValue(
        [q, field, stillWanted](const platform::DbResult& r) {
            if (!r.ok) return;
            std::string shown = r.snapshot.Exists() ? r.snapshot.ValueText() : std::string();
            if (shown.empty()) shown = "0";
            // The label is set from the queue rather than in the database callback. `stillWanted`
            // is asked there, at the last moment, because the window may have closed or turned to
            // another team in between.
            q->Enqueue([field, shown, stillWanted] {
                if (stillWanted()) levelui::SetText(field.Get(), social::PlainShown(shown, 9));
            });
        });
}

}  // namespace

// ---- shared ------------------------------------------------------------------------------------

void TeamWindow::OnInit() {
    // The windows' own OnInit methods call this first, so closing works the same in them all. The
    // background gets a click handler of its own, separate from the close button's.
    Bind<UIWindowBase>("Panel/CloseBtn", &UIWindowBase::OnClickClose);
    Bind<UIWindowBase>("Bg", &UIWindowBase::OnClickNull);
}

// Fills the seven texts by position: name, info, score, helps, level, type, members. Callers must
// pass their fields in this order, since a swapped pair would compile and show values under the
// wrong labels.
void TeamWindow::FindDetails(engine::Ref<engine::Text>* const (&texts)[7], engine::Ref<engine::Image>& icon) {
    const char* paths[] = {"Panel/Name", "Panel/Info", "Panel/Score/Value", "Panel/Helps/Value",
                           "Panel/Level/Value", "Panel/Type/Value", "Panel/Members/Value"};
    for (int i = 0; i < 7; ++i) *texts[i] = Part<engine::Text>(paths[i]);
    icon = Part<engine::Image>("Panel/Icon");
}

// Takes pairs of a part's path and a language key. The windows call it in OnOpen rather than
// OnInit, so the texts are fetched anew at each opening.
void TeamWindow::Localise(std::initializer_list<std::pair<const char*, const char*>> texts) {
    for (const auto& [path, key] : texts) levelui::SetText(levelui::Find<engine::Text>(gameObject(), path), LanguageManager::GetTextByKey(key));
}

// Returns the filter's hits in `text`; an empty result means the text is accepted. The word lists
// are loaded at the first check, and filterLoaded_ spares later checks the loading.
std::vector<std::string> TeamWindow::Offending(const std::string& text) {
    if (!filterLoaded_) {
        filter_.LoadAll();
        filterLoaded_ = true;
    }
    const auto hits = filter_.GetAll(text, filter_.SourceNames());
    for (const auto& h : hits) engine::Log::Info(" ====== " + h);
    return hits;
}

// ---- another team's details --------------------------------------------------------------------

void TeamInfoWindow::OnInit() {
    TeamWindow::OnInit();
    FindDetails({&teamNameText, &teamInfoText, &teamScoreText, &weeklyHelpsText, &requiredLevelText, &typeText, &membersText},
                teamIcon);
    myTeamParent = Obj("Panel/Scroll/List");
    joinBtn2 = Obj("Panel/JoinBtn2");
    Bind<TeamInfoWindow>("Panel/JoinBtn", &TeamInfoWindow::OnClickJoinTeam);
}

void TeamInfoWindow::OnOpen() {
    Localise({{"Panel/Title", "TeamInfo"}, {"Panel/Score/Label", "TeamScore"}, {"Panel/Type/Label", "TeamType"}});
    // The number marks this opening. Clearing the queue drops results already waiting, while a
    // read that answers later still carries the old number and is ignored, so one team's data
    // cannot land in the window of another.
    ++opening_;
    _actionQueue->Clear();
    // joinBtn2 covers the join button. It goes on first and comes off only in GetUserEnd, so a
    // slow or failed read leaves joining closed.
    levelui::SetActive(joinBtn2.Get(), true);
    teamScore = 0;
    CreateTeamManager::RemoveTransformObj(myTeamParent.Get());
    social::ShowListFromTop(myTeamParent.Get());
    TeamManager* tm = TeamManager::Instance();
    // The caller's copy fills the window right away; GetTeam then replaces it with the stored
    // record. With no team selected, an empty record clears what the last opening showed.
    team = tm && tm->selectTeam ? *tm->selectTeam : social::Team{};
    social::SetPlain(teamNameText.Get(), team.name, social::kShownName);
    ShowBadge(teamIcon.Get(), team.badge);
    levelui::SetText(weeklyHelpsText.Get(), "0");
    levelui::SetText(teamScoreText.Get(), "0");
    UpInfo();
    InitHelpCount(team.teamId);
    GetTeam(team.teamId);
}

// Runs twice for an opening: first with the selected copy, then from GetTeamUser once the stored
// record is in. A team of 12 shows as "12/50".
void TeamInfoWindow::UpInfo() {
    levelui::SetText(typeText.Get(), OpenLabel(team.isOpen, "Chest_open"));
    social::SetPlain(teamInfoText.Get(), team.teamInfo, social::kShownInfo);
    levelui::SetText(membersText.Get(), std::to_string(team.userNum) + "/50");
    levelui::SetText(requiredLevelText.Get(), std::to_string(team.openLevel));
}

void TeamInfoWindow::InitHelpCount(const std::string& teamId) {
    engine::Ref<TeamInfoWindow> me(this);
    ShowTeamHelps(_actionQueue, weeklyHelpsText, teamId, [me, n = opening_] { return me && me->opening_ == n; });
}

// First step of the chain GetTeam, GetTeamUser, GetUserEnd. If the read fails, the record is
// absent or it does not parse, the chain stops here and the window keeps showing the selected
// copy.
void TeamInfoWindow::GetTeam(const std::string& teamId) {
    auto ref = Db();
    auto key = social::DbKey(teamId, "team id");
    if (!ref.IsValid() || !key) return;
    auto q = _actionQueue;
    engine::Ref<TeamInfoWindow> me(this);
    ref.Child("Team").Child(*key).GetValue([q, me, n = opening_](const platform::DbResult& r) {
        if (!r.ok || !r.snapshot.Exists()) return;
        auto read = social::Team::FromJson(r.snapshot.GetRawJsonValue());
        if (!read) return;
        // The record is taken on the main thread, where the window reads it.
        q->Enqueue([me, n, t = *read] {
            TeamInfoWindow* w = me.Get();
            if (!w || w->opening_ != n) return;
            w->team = t;
            w->GetTeamUser(t.teamId);
        });
    });
}

// The members are read only after the team record has been taken over, because GetUserEnd judges
// the join rules by `team`.
void TeamInfoWindow::GetTeamUser(const std::string& teamId) {
    UpInfo();
    auto q = _actionQueue;
    engine::Ref<TeamInfoWindow> me(this);
    social::ReadMembers(teamId, [q, me, n = opening_](std::vector<social::User> list) {
        q->Enqueue([me, n, list = std::move(list)] {
            TeamInfoWindow* w = me.Get();
            if (w && w->opening_ == n) w->GetUserEnd(list);
        });
    });
}

// Last step of the chain: decides about the join cover, then builds the rows and the score from
// the members actually read.
void TeamInfoWindow::GetUserEnd(const std::vector<social::User>& list) {
    // OnOpen has emptied the list already; emptying it again before filling keeps rows from
    // doubling.
    CreateTeamManager::RemoveTransformObj(myTeamParent.Get());
    const social::User* me = Me();
    const std::size_t n = list.size();
    // The cover over the join button goes only when the rules seem met; the
    // server checks them all again when the player joins.
    auto ref = Db();
    auto teamKey = social::DbKey(team.teamId, "team id");
    // The player's level counts one higher than GetUserLevel returns: with a required level of 20,
    // a returned 19 passes (19 + 1 = 20) and 18 does not. A full team, a closed one or an unknown
    // player skips the blacklist read, and the cover stays.
    if (n < 50 && team.isOpen && UserData::Instance().GetUserLevel() + 1 >= team.openLevel && me && ref.IsValid() && teamKey) {
        if (auto uid = social::DbKey(me->uid, "player id")) {
            auto q = _actionQueue;
            engine::Ref<TeamInfoWindow> self(this);
            ref.Child("TeamBlacklist").Child(*teamKey).Child(*uid).GetValue([q, self, at = opening_](const platform::DbResult& r) {
                // Only a read that succeeded and found no entry, or an empty one, lifts the cover.
                // A failed read counts like an entry.
                if (!r.ok || (r.snapshot.Exists() && !r.snapshot.ValueText().empty())) return;
                q->Enqueue([self, at] {
                    TeamInfoWindow* w = self.Get();
                    if (w && w->opening_ == at) levelui::SetActive(w->joinBtn2.Get(), false);
                });
            });
        }
    }
    levelui::SetText(typeText.Get(), OpenLabel(team.isOpen, "Chest_open"));
    // Shown from what was read; the server keeps its own count.
    team.userNum = static_cast<std::int32_t>(n);
    levelui::SetText(membersText.Get(), std::to_string(n) + "/50");
    // The score is the sum of the members' levels, so levels 12, 30 and 8 give 50. It is added up
    // even when there is no list to put rows in.
    teamScore = 0;
    for (std::size_t i = 0; i < n; ++i) {
        teamScore += list[i].level;
        if (!myTeamParent) continue;
        engine::GameObject* row = engine::Instantiate(myTeamItemObj, myTeamParent->transform());
        if (row && !list[i].uid.empty()) row->SetName(list[i].uid);
        if (auto* item = row ? row->GetComponent<TeamInfoUserItem>() : nullptr)
            item->InitUserInfo(static_cast<int>(i), list[i], team);
    }
    social::FitList(myTeamParent.Get());
    levelui::SetText(teamScoreText.Get(), std::to_string(teamScore));
}

// A player without a team joins directly; one who has a team is asked first in ChangeTeamWindow.
// Clicking on the player's own team does nothing.
void TeamInfoWindow::OnClickJoinTeam() {
    const social::User* me = Me();
    TeamManager* tm = TeamManager::Instance();
    if (!me || !tm || team.teamId.empty() || me->teamID == team.teamId) return;
    if (me->teamID.empty()) {
        social::SocialServices::Veil().Open();
        if (DBManager* db = DBManager::Instance()) db->JoinTeam(team);
        return;
    }
    // Has to be set before the window opens, since ChangeTeamWindow reads the target in its OnOpen
    // and again when the move is confirmed.
    tm->changeToTeam = team;
    UIManager::OpenUIWindow("ChangeTeamWindow");
}

// ---- the own team's details ------------------------------------------------------------------

void MyTeamInfoWindow::OnInit() {
    TeamWindow::OnInit();
    FindDetails({&teamNameText, &teamInfoText, &teamScoreText, &weeklyHelpsText, &requiredLevelText, &typeText, &membersText},
                teamIcon);
    editBtn = Obj("Panel/EditBtn");
    Bind<MyTeamInfoWindow>("Panel/LeaveBtn", &MyTeamInfoWindow::OnClickLeave);
    Bind<MyTeamInfoWindow>("Panel/EditBtn", &MyTeamInfoWindow::OnClickEdit);
}

void MyTeamInfoWindow::OnOpen() {
    Localise({{"Panel/Title", "MyTeam"}, {"Panel/Score/Label", "TeamScore"}, {"Panel/Type/Label", "TeamType"}});
    _actionQueue->Clear();
    TeamManager* tm = TeamManager::Instance();
    const social::User* me = Me();
    team = tm && tm->GetMyTeam() ? *tm->GetMyTeam() : social::Team{};
    // Editing is offered to the team's creator. The test for an empty uid keeps a player without
    // an id from matching a team without a creator id, as two empty strings are equal.
    levelui::SetActive(editBtn.Get(), me && !me->uid.empty() && team.createUserID == me->uid);
    social::SetPlain(teamNameText.Get(), team.name, social::kShownName);
    social::SetPlain(teamInfoText.Get(), team.teamInfo, social::kShownInfo);
    ShowBadge(teamIcon.Get(), team.badge);
    levelui::SetText(typeText.Get(), OpenLabel(team.isOpen, "Chest_open"));
    MyTeamView* view = MyTeamView::Instance();
    levelui::SetText(teamScoreText.Get(), std::to_string(view ? view->GetTeamScore() : 0));
    engine::Text* members = view ? view->teamMembersText.Get() : nullptr;
    // Prefers the member text the team page already shows, so the two agree; the count in the
    // record serves while that text is missing or empty.
    levelui::SetText(membersText.Get(), members && !members->text().empty() ? members->text() : std::to_string(team.userNum) + "/50");
    levelui::SetText(requiredLevelText.Get(), std::to_string(team.openLevel));
    levelui::SetText(weeklyHelpsText.Get(), "0");
    if (me) {
        engine::Ref<MyTeamInfoWindow> self(this);
        ShowTeamHelps(_actionQueue, weeklyHelpsText, me->teamID, [self] { return static_cast<bool>(self); });
    }
}

void MyTeamInfoWindow::OnClickLeave() { UIManager::OpenUIWindow("ExitTeamWindow"); }

void MyTeamInfoWindow::OnClickEdit() { UIManager::OpenUIWindow("TeamEditWindow"); }

// ---- the leader's edit ---------------------------------------------------------------------------

void TeamEditWindow::OnInit() {
    TeamWindow::OnInit();
    tipText = Part<engine::Text>("Panel/TipAnchor/Tip");
    teamNameText = Part<engine::Text>("Panel/Name");
    teamIcon = Part<engine::Image>("Panel/Icon");
    teamInfoInputField = Part<engine::InputField>("Panel/Info/Input");
    typeText = Part<engine::Text>("Panel/Type/TypeText");
    openLevelText = Part<engine::Text>("Panel/OpenLevel/LevelText");
    if (auto* f = teamInfoInputField.Get()) f->SetCharacterLimit(CreateTeamView::kInfoLimit);
    Bind<TeamEditWindow>("Panel/Type/LeftType", &TeamEditWindow::OnClickLeftType);
    Bind<TeamEditWindow>("Panel/Type/RightType", &TeamEditWindow::OnClickRightType);
    Bind<TeamEditWindow>("Panel/OpenLevel/LeftOpenLevel", &TeamEditWindow::OnClickLeftOpenLvel);
    Bind<TeamEditWindow>("Panel/OpenLevel/RightOpenLevel", &TeamEditWindow::OnClickRightOpenLvel);
    Bind<TeamEditWindow>("Panel/SaveBtn", &TeamEditWindow::OnClickSave);
}

// Copies the open flag and the level into the window's own isOpen and openLevel. The buttons
// change these copies, so closing without saving leaves the team record as it was.
void TeamEditWindow::OnOpen() {
    Localise({{"Panel/Title", "TeamEdit"}, {"Panel/Type/Label", "TeamType"}});
    if (tipText) tipText->gameObject()->SetActive(false);
    TeamManager* tm = TeamManager::Instance();
    team = tm && tm->GetMyTeam() ? *tm->GetMyTeam() : social::Team{};
    social::SetPlain(teamNameText.Get(), team.name, social::kShownName);
    ShowBadge(teamIcon.Get(), team.badge);
    isOpen = team.isOpen;
    ShowType();
    if (auto* f = teamInfoInputField.Get()) f->SetText(team.teamInfo);
    openLevel = team.openLevel;
    levelui::SetText(openLevelText.Get(), std::to_string(openLevel));
}

void TeamEditWindow::ShowType() { levelui::SetText(typeText.Get(), OpenLabel(isOpen, "LevelScene_levelchestopen")); }

void TeamEditWindow::OnClickLeftType() {
    // There are just two types, so stepping left or right comes to the same switch.
    isOpen = !isOpen;
    ShowType();
}

void TeamEditWindow::OnClickRightType() { OnClickLeftType(); }

void TeamEditWindow::OnClickLeftOpenLvel() {
    // Stops at 0: a level smaller than one step drops to 0 instead of below it.
    openLevel = std::max(0, openLevel - CreateTeamView::kLevelStep);
    levelui::SetText(openLevelText.Get(), std::to_string(openLevel));
}

void TeamEditWindow::OnClickRightOpenLvel() {
    openLevel += CreateTeamView::kLevelStep;
    // A step that would pass the player's own level is taken back. Were the step 10 and the player
    // at level 45, 30 would go to 40 and then stay there.
    if (openLevel > UserData::Instance().GetUserLevel()) openLevel -= CreateTeamView::kLevelStep;
    levelui::SetText(openLevelText.Get(), std::to_string(openLevel));
}

// The text is trimmed before the check, and an offending one shows the tip and keeps the window
// open with nothing sent. An empty text is sent like any other.
void TeamEditWindow::OnClickSave() {
    const std::string info(StringUtils::Trim(teamInfoInputField ? teamInfoInputField->text() : std::string()));
    if (!Offending(info).empty())
        return social::PlayTip(tipText.Get(), LanguageManager::GetTextByKey("AnotheOne1"), {0, 0}, {0, 80});
    DBManager* db = DBManager::Instance();
    if (team.teamId.empty() || !db) return;
    AliyunLog::Instance().TeamLog(EMTeamType::edit);
    // Only the three members an edit may change are sent; the page takes the
    // record the server answers with.
    db->Operate("edit", {{"teamId", team.teamId}, {"isOpen", isOpen}, {"openLevel", openLevel}, {"teamInfo", info}},
                [](const platform::DbOperationResult& r) {
                    // The answer may come after the window has closed, so the callback captures
                    // nothing of it and looks the managers up again. A refusal leaves the local
                    // records unchanged.
                    if (!r.ok || !r.answer.contains("team")) return;
                    auto edited = social::Team::FromJson(r.answer["team"].dump());
                    TeamManager* tm = TeamManager::Instance();
                    // The ids are compared because the player may have changed teams while the
                    // edit was under way. MyTeamManager keeps a copy of its own, so it is updated
                    // separately under the same condition.
                    if (edited && tm && tm->GetMyTeam() && tm->GetMyTeam()->teamId == edited->teamId) tm->SetMyTeam(*edited);
                    if (MyTeamManager* m = MyTeamManager::Instance(); m && edited && m->myTeam && m->myTeam->teamId == edited->teamId)
                        m->myTeam = *edited;
                });
    // Closes at once without waiting for the answer; the callback brings the page's records up to
    // date later.
    if (UIManager::IsInit()) UIManager::CloseAllUI(false);
}

// ---- the first team record ---------------------------------------------------------------------

void TeamCreateUserWindow::OnInit() {
    TeamWindow::OnInit();
    userNameInputField = Part<engine::InputField>("Panel/Input");
    tipText = Part<engine::Text>("Panel/TipAnchor/Tip");
    if (auto* f = userNameInputField.Get()) f->SetCharacterLimit(kNameLimit);
    Bind<TeamCreateUserWindow>("Panel/OkBtn", &TeamCreateUserWindow::OnClickCreateUser);
}

void TeamCreateUserWindow::OnOpen() {
    if (tipText) tipText->gameObject()->SetActive(false);
}

// The checks run before the veil opens, so a refused name leaves the input usable.
void TeamCreateUserWindow::OnClickCreateUser() {
    const std::string name(StringUtils::Trim(userNameInputField ? userNameInputField->text() : std::string()));
    // The minimum is three UTF-16 units after trimming: "ab" is refused, while one letter and one
    // emoji above 0xFFFF pass with 1 + 2 = 3.
    if (social::Utf16Units(name) < 3)
        return social::PlayTip(tipText.Get(), LanguageManager::GetTextByKey("Name_Input"), {0, -185}, {0, -100});
    if (!Offending(name).empty())
        return social::PlayTip(tipText.Get(), LanguageManager::GetTextByKey("EnterName"), {0, -185}, {0, -100});
    DBManager* db = DBManager::Instance();
    if (!db) return;
    social::SocialServices::Veil().Open();
    db->CreateUser(name);
}

// ---- kick, leave, move -----------------------------------------------------------------------------

void KickTeamWindow::OnInit() {
    TeamWindow::OnInit();
    nameText = Part<engine::Text>("Panel/Info");
    Bind<KickTeamWindow>("Panel/KickBtn", &KickTeamWindow::OnClickKickUser);
}

void KickTeamWindow::OnOpen() {
    MyTeamManager* m = MyTeamManager::Instance();
    user = m && m->selectKickUser ? *m->selectKickUser : social::User{};
    if (auto* t = nameText.Get()) {
        // The sentence contains a name typed by a player, so markup is switched off before the
        // text is set; tags in the name then appear as plain characters.
        t->SetSupportRichText(false);
        // "^" in the translated text marks the place of the name: "Remove ^?" with Ann becomes
        // "Remove Ann?".
        t->SetText(StringUtils::Replace(LanguageManager::GetTextByKey("KickOfTeam"), "^",
                                        social::PlainShown(user.name, social::kShownName)));
    }
}

// The gateway's kick runs behind the connectivity probe itself; the server
// checks that the kicker leads the team and the victim is in it.
void KickTeamWindow::OnClickKickUser() {
    if (DBManager* db = DBManager::Instance()) db->KickUser();
}

void ExitTeamWindow::OnInit() {
    TeamWindow::OnInit();
    Bind<ExitTeamWindow>("Panel/LeaveBtn", &ExitTeamWindow::OnClickLeaveTeam);
}

void ExitTeamWindow::OnOpen() { Localise({{"Panel/Info", "LeaveyourTeam"}}); }

void ExitTeamWindow::OnClickLeaveTeam() {
    TeamManager* tm = TeamManager::Instance();
    if (!tm) return;
    // The action runs after the connectivity probe, possibly much later than the click. It
    // therefore fetches both managers anew and checks that the player and team records are still
    // there.
    tm->CheckNetwrok([] {
        TeamManager* t = TeamManager::Instance();
        DBManager* db = DBManager::Instance();
        if (t && db && t->GetUer() && t->GetMyTeam()) db->UserExitTeam(*t->GetUer(), *t->GetMyTeam());
    });
}

void ChangeTeamWindow::OnInit() {
    TeamWindow::OnInit();
    teamNameText = Part<engine::Text>("Panel/From/Name");
    teamIcon = Part<engine::Image>("Panel/From/Icon");
    toTeamNameText = Part<engine::Text>("Panel/To/Name");
    toTeamIcon = Part<engine::Image>("Panel/To/Icon");
    Bind<ChangeTeamWindow>("Panel/ChangeBtn", &ChangeTeamWindow::OnClickChangeTeam);
}

// Shows the current team beside the target. With no current team the name stays empty and badge_0
// stands in for the picture.
void ChangeTeamWindow::OnOpen() {
    Localise({{"Panel/Title", "ChangeTeam"}, {"Panel/From/Label", "CurrentTeam"}, {"Panel/To/Label", "NewTeam"}});
    TeamManager* tm = TeamManager::Instance();
    team = tm ? tm->GetMyTeam() : std::nullopt;
    social::SetPlain(teamNameText.Get(), team ? team->name : std::string(), social::kShownName);
    ShowBadge(teamIcon.Get(), team ? team->badge : "badge_0");
    const social::Team to = tm && tm->changeToTeam ? *tm->changeToTeam : social::Team{};
    social::SetPlain(toTeamNameText.Get(), to.name, social::kShownName);
    ShowBadge(toTeamIcon.Get(), to.badge);
}

// One operation of the server: out of the old team (a leader's going hands
// it on) and into the new one under the join rules, or nothing at all, so a
// refusal leaves the player where it was.
void ChangeTeamWindow::OnClickChangeTeam() {
    TeamManager* tm = TeamManager::Instance();
    DBManager* db = DBManager::Instance();
    auto ref = Db();
    // These checks and the two keys come before the veil, so an early return cannot leave the page
    // covered.
    if (!tm || !db || !tm->GetUer() || !tm->changeToTeam || !ref.IsValid()) return;
    auto to = social::DbKey(tm->changeToTeam->teamId, "team id");
    auto from = social::DbKey(tm->GetUer()->teamID, "team id");
    if (!to || !from) return;
    social::SocialServices::Veil().Open();
    // The ticket is taken right after opening, while this veil is the current one, so that the
    // answer closes this veil and not one opened later. The call number likewise ties the answer
    // to this request.
    const std::uint64_t veil = social::SocialServices::Veil().Current();
    const std::uint64_t call = db->NewBlockingCall();
    engine::Ref<DBManager> gate(db);
    // Push supplies a fresh key under the Messages of each team, one for the join message and one
    // for the leave message, so both ids travel with the single request.
    db->Operate("change",
                {{"teamId", *to},
                 {"messageId", ref.Child("Messages").Child(*to).Push().Key()},
                 {"leaveMessageId", ref.Child("Messages").Child(*from).Push().Key()},
                 {"month", social::MonthKey(engine::Clock::Now())}},
                [gate, call, veil](const platform::DbOperationResult& r) {
                    if (DBManager* d = gate.Get()) d->Answered(call);
                    // `moved` stays empty when the server refuses or its team does not parse. The
                    // veil is closed before that is tested, so a refusal uncovers the page too.
                    std::optional<social::Team> moved;
                    if (r.ok && r.answer.contains("team")) moved = social::Team::FromJson(r.answer["team"].dump());
                    social::SocialServices::Veil().Close(veil);
                    TeamManager* t = TeamManager::Instance();
                    if (!moved || !t || !t->GetUer()) return;
                    // Only the three team fields change, so the rest of the player's record is
                    // carried over. Player and team are both set before the team page opens, which
                    // keeps the two records in agreement.
                    social::User u = *t->GetUer();
                    u.teamID = moved->teamId;
                    u.teamName = moved->name;
                    u.badge = moved->badge;
                    t->SetUser(u);
                    t->SetMyTeam(*moved);
                    if (UIManager::IsInit()) UIManager::CloseAllUI(false);
                    // The hook takes the place of the plain panel switch when a team view has set
                    // it.
                    if (t->initMyTeam) t->initMyTeam();
                    else t->ShowMyTeam();
                });
    // Gets the same call number and veil ticket as the answer's callback, so both refer to one
    // request.
    db->StartTimeout(call, veil);
}

// ---- the badge choice ------------------------------------------------------------------------------

void SelectBadgeWindow::OnInit() {
    TeamWindow::OnInit();
    badgeParent = Obj("Panel/List");
}

// Clears the rows of the last opening, then makes one for each number from 1 to kBadges, named
// "badge_1", "badge_2" and so on. The names have the form that ShowBadge appends to its picture
// path; badge_0 is not among the choices.
void SelectBadgeWindow::OnOpen() {
    CreateTeamManager::RemoveTransformObj(badgeParent.Get());
    if (!badgeParent) return;
    for (int i = 1; i <= kBadges; ++i) {
        engine::GameObject* row = engine::Instantiate(badgeObj, badgeParent->transform());
        if (row) row->SetName("badge_" + std::to_string(i));
        if (auto* item = row ? row->GetComponent<BadgeItem>() : nullptr) item->InitBadge(i);
    }
}
