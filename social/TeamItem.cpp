/*
 * Fills the lists of teams and handles their buttons, the search by name, and the display of texts
 * that other players wrote. A list travels from DBManager through a callback that the view sets in
 * Awake, then to FillTeamRows, which makes one TeamItem per team. The views own only the row
 * template; the parents that hold the rows belong to CreateTeamManager. A click on a row puts its
 * team in TeamManager::selectTeam before a window opens.
 */
#include "social/TeamItem.h"

#include "engine/Graphic.h"
#include "engine/Resources.h"
#include "engine/Selectable.h"
#include "framework/StringUtils.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "shop/AliyunLog.h"
#include "social/CreateTeamManager.h"
#include "social/DBManager.h"
#include "social/SocialServices.h"
#include "social/TeamUI.h"
#include "social/TeamManager.h"

namespace social {

std::string PlainShown(const std::string& text, std::size_t limit) {
    std::string t(StringUtils::Trim(text));
    std::size_t chars = 0, i = 0;
    while (i < t.size() && chars < limit) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        // The first byte of a UTF-8 character tells its length, so i moves by whole characters:
        // "A" (0x41) moves it by 1, "é" (0xC3 first) by 2, "中" (0xE4 first) by 3.
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++chars;
    }
    // Bytes are left over only when the limit stopped the loop. With limit 20, a text of 25 ASCII
    // letters leaves i at 20 and becomes 20 letters plus the ellipsis, so the result can be one
    // character longer than the limit. A text of exactly 20 stays whole.
    if (i < t.size()) t = std::string(StringUtils::TrimEnd(t.substr(0, i))) + "…";
    // Line breaks would let one name take over a list.
    for (char& c : t)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return t;
}

void SetPlain(engine::Text* field, const std::string& text, std::size_t limit) {
    if (!field) return;
    // With rich text off, markup typed into a name shows as plain characters instead of changing
    // how the field looks.
    field->SetSupportRichText(false);
    field->SetText(PlainShown(text, limit));
}

}  // namespace social

namespace {

template <class T>
engine::Ref<T> Part(engine::GameObject* root, const char* path) {
    return engine::Ref<T>(levelui::Find<T>(root, path));
}


}  // namespace

void TeamItem::Awake() {
    engine::GameObject* self = gameObject();
    teamNameText = Part<engine::Text>(self, "Name");
    teamIcon = Part<engine::Image>(self, "Icon");
    userNumText = Part<engine::Text>(self, "UserNum");
    isMyTeam = engine::Ref<engine::GameObject>(levelui::Resolve(self, "IsMyTeam"));
    // The handlers hold a Ref and test it on each click, because FillTeamRows destroys rows
    // whenever a list is refilled.
    engine::Ref<TeamItem> me(this);
    social::OnClick(self, "JoinBtn", [me] {
        if (auto* i = me.Get()) i->OnClickJoinTeam();
    });
    social::OnClick(self, "InfoBtn", [me] {
        if (auto* i = me.Get()) i->OnClickTeamInfo();
    });
}

void TeamItem::InitTeam(const social::Team& t) {
    team = t;
    social::SetPlain(teamNameText.Get(), t.name, social::kShownName);
    if (auto* icon = teamIcon.Get()) icon->SetSprite("Team/Badge/" + t.badge);
    TeamManager* tm = TeamManager::Instance();
    // Before the player has a record GetUer() gives null, and no row is marked as the player's
    // own.
    const bool mine = tm && tm->GetUer() && tm->GetUer()->teamID == t.teamId;
    levelui::SetActive(isMyTeam.Get(), mine);
    levelui::SetText(userNumText.Get(), std::to_string(t.userNum) + "/50");
}

void TeamItem::OnClickJoinTeam() {
    TeamManager* tm = TeamManager::Instance();
    if (!tm) return;
    tm->selectTeam = team;
    if (tm->GetUer()) {
        UIManager::OpenUIWindow("TeamInfoWindow");
    } else {
        // A player without a record must create one first. The flag makes
        // TeamManager::CreateUserEnd go on to the team details afterwards, so the join resumes
        // where it stopped.
        tm->isCreateUserByJoin = true;
        UIManager::OpenUIWindow("TeamCreateUserWindow");
    }
}

// The player's own team shows its own details; any other team the details
// with the join button, as the join button does.
void TeamItem::OnClickTeamInfo() {
    TeamManager* tm = TeamManager::Instance();
    if (!tm) return;
    tm->selectTeam = team;
    // The test uses the loaded team, not the id in the player's record; until GetMyTeam() gives a
    // team, the player's own row acts like any other.
    if (tm->GetMyTeam() && tm->GetMyTeam()->teamId == team.teamId) UIManager::OpenUIWindow("MyTeamInfoWindow");
    else OnClickJoinTeam();
}

void FillTeamRows(engine::GameObject* parent, const std::string& itemTemplate, const std::vector<social::Team>& teams) {
    // A null parent leaves the old rows alone, while an empty list with a valid parent clears
    // them.
    if (!parent) return;
    CreateTeamManager::RemoveTransformObj(parent);
    for (const auto& t : teams) {
        engine::GameObject* row = engine::Instantiate(itemTemplate, parent->transform());
        if (auto* item = row ? row->GetComponent<TeamItem>() : nullptr) item->InitTeam(t);
    }
}

void RandomTeamView::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    randomTeamItem = levelui::PathProp(p, "randomTeamItem");
}

void RandomTeamView::Awake() {
    s_instance.Set(this);
    engine::Ref<RandomTeamView> me(this);
    // The callback is set once, here, so DBManager must already exist; the team page calls
    // DBManager::Init before it makes the panels.
    if (DBManager* db = DBManager::Instance()) {
        db->randomTeamCallBack = [me](const std::vector<social::Team>& list) {
            if (auto* v = me.Get()) v->RandomTeamCallBack(list);
        };
    }
}

void RandomTeamView::OnDestroy() {
    // Empties the gateway's slot, so a list that arrives late finds no callback of a destroyed
    // view.
    if (DBManager* db = DBManager::Instance()) db->randomTeamCallBack = nullptr;
}

void RandomTeamView::RandomTeamCallBack(const std::vector<social::Team>& list) {
    CreateTeamManager* finder = CreateTeamManager::Instance();
    FillTeamRows(finder ? finder->randomTeamParent.Get() : nullptr, randomTeamItem, list);
}

void SearchTeamView::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    searchTeamItem = levelui::PathProp(p, "searchTeamItem");
    inputPath_ = levelui::PathProp(p, "searchTeamNameInputField");
}

void SearchTeamView::Awake() {
    s_instance.Set(this);
    // The path was read by Load, which therefore has to run before Awake.
    searchTeamNameInputField = engine::Ref<engine::GameObject>(levelui::Resolve(gameObject(), inputPath_));
    engine::Ref<SearchTeamView> me(this);
    social::OnClick(gameObject(), "SearchBtn", [me] {
        if (auto* v = me.Get()) v->OnClickSearch();
    });
    if (DBManager* db = DBManager::Instance()) {
        db->searchTeamCallBack = [me](const std::vector<social::Team>& list) {
            if (auto* v = me.Get()) v->SearchTeamCallBack(list);
        };
    }
}

void SearchTeamView::OnDestroy() {
    if (DBManager* db = DBManager::Instance()) db->searchTeamCallBack = nullptr;
}

void SearchTeamView::OnClickSearch() { social::SearchByName(searchTeamNameInputField.Get(), false); }

namespace social {

void SearchByName(engine::GameObject* inputField, bool fromMyTeam) {
    auto* field = inputField ? inputField->GetComponent<engine::InputField>() : nullptr;
    // A missing input field counts as empty text and ends the search below.
    const std::string input(StringUtils::Trim(field ? field->text() : std::string()));
    TeamManager* tm = TeamManager::Instance();
    if (input.empty() || !tm) return;
    // The text is copied into the action, since the probe may answer some frames later, when the
    // field may hold something else or be gone.
    tm->CheckNetwrok([input, fromMyTeam] {
        AliyunLog::Instance().TeamLog(EMTeamType::search);
        DBManager* db = DBManager::Instance();
        if (db && fromMyTeam) db->MyTeamSearchTeam(input);
        else if (db) db->SearchTeam(input);
    });
}

}  // namespace social

// The gateway has closed the search's own veil.
void SearchTeamView::SearchTeamCallBack(const std::vector<social::Team>& list) {
    CreateTeamManager* finder = CreateTeamManager::Instance();
    FillTeamRows(finder ? finder->searchTeamParent.Get() : nullptr, searchTeamItem, list);
}
