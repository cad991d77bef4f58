/*
 * Links the team pages to the team database. InitFirebase must run first: it publishes the root
 * reference, and calls made before that find it invalid and give up. Reads go straight to a node,
 * while changes go through Operate as named operations. Answers that touch game objects are put on
 * _actionQueue and run on the main thread by Update. Creating a team and helping leave a pending
 * record in the local store, so that an unanswered call can be settled later. After a membership
 * call with unknown outcome, outOfStep_ makes the next join or leave run Resync first.
 */
#include "social/DBManager.h"

#include "data/UserData.h"
#include "engine/Clock.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Runtime.h"
#include "engine/Settings.h"
#include "framework/ApplicationManager.h"
#include "framework/GameSettings.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "framework/UIManager.h"
#include "level/LevelServices.h"
#include "platform/SocialSdk.h"
#include "social/SocialServices.h"
#include "social/CreateTeamView.h"
#include "social/MyTeamManager.h"
#include "shop/AliyunLog.h"
#include "shop/OndelLog.h"
#include "lobby/LevelSceneFX.h"
#include "framework/CountDownTimerManager.h"
#include "social/TeamManager.h"

// The server takes a member's level only up to its own bound.
static_assert(UserData::c_fullMaxLevel + 1 == platform::kMaxTeamLevel, "the team operations' level bound moved");

namespace {

using platform::DbResult;
using social::Team;
using social::User;

// Lives as a runtime service and not in the component, because both fields are needed before a
// DBManager exists: Init tests made, and SetClientOptions stores options for the client that
// Client() builds later.
struct DBManagerState {
    explicit DBManagerState(engine::Runtime&) {}
    bool made = false;
    // When set, these replace the address, store file and login that Client() would read from the
    // settings.
    std::optional<platform::DatabaseOptions> options;
};

DBManagerState& State() { return engine::Runtime::Get().Service<DBManagerState>(); }

// The team page that asked: an answer for the page of an earlier lobby
// scene is dropped, so a chain never runs twice on the new page.
using Asker = engine::Ref<TeamManager>;

bool Developing() { return ApplicationManager::appMode() == AppMode::Developing; }

// Hands `fn` to the main thread.
void OnMain(const social::ActionQueuePtr& q, std::function<void()> fn) { q->Enqueue(std::move(fn)); }

// The login the operator's script left in the data folder goes into the
// settings store, and the file goes; nothing of it is logged.
void ImportLogin() {
    const auto file = engine::Paths::PersistentDataPath() / DBManager::LoginFileName;
    // The error_code forms of exists and remove report a failure here instead of throwing out of
    // the start-up.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    try {
        std::ifstream in(file);
        const auto j = nlohmann::json::parse(in);
        // A missing field or one that is no string throws here, so an incomplete file reaches the
        // catch before anything is stored.
        const std::string user = j.at("user"), password = j.at("password"), uid = j.at("uid");
        if (!social::DbKey(uid, "login uid")) throw std::runtime_error("bad uid");
        engine::Settings::SetString(DBManager::LoginUserSetting, user);
        engine::Settings::SetString(DBManager::LoginPasswordSetting, password);
        engine::Settings::SetString(DBManager::LoginUidSetting, uid);
        if (j.contains("socialTokenKey")) {
            const std::string key = j.at("socialTokenKey");
            if (!platform::IsSocialTokenKey(key)) throw std::runtime_error("bad key");
            engine::Settings::SetString(DBManager::TokenKeySetting, key);
        }
        // Written once after the last value, so the login and the optional key reach the store in
        // one save.
        engine::Settings::Save();
    } catch (const std::exception&) {
        engine::Log::Error("DBManager: the database login file is damaged; it is dropped");
    }
    // Runs for a good file and a damaged one alike, so neither is read again at the next start.
    // The stream belongs to the try block and is closed by now.
    std::filesystem::remove(file, ec);
}

// The month is taken when the operation is sent, not when its answer comes.
std::string MonthNow() { return social::MonthKey(engine::Clock::Now()); }

// Keeps the order of the snapshot. A child that does not parse as a team is skipped, so one
// damaged record does not cost the rest, and the list can be shorter than the limit of the query.
std::vector<Team> ReadTeams(const platform::DataSnapshot& snap) {
    std::vector<Team> list;
    for (const auto& child : snap.Children()) {
        if (auto t = Team::FromJson(child.GetRawJsonValue())) list.push_back(std::move(*t));
    }
    return list;
}

}  // namespace

// Picks the first usable key in a fixed order: the one imported with the login, then the game
// setting, then one this installation made for itself. ImportLogin runs first so that a freshly
// delivered file counts in this same start.
std::string DBManager::CloudTokenKey() {
    ImportLogin();
    const std::string server = engine::Settings::GetString(TokenKeySetting);
    if (platform::IsSocialTokenKey(server)) return server;
    const std::string setting = GameSettings::Get(TokenKeySetting);
    if (platform::IsSocialTokenKey(setting)) return setting;
    if (!setting.empty()) engine::Log::Warning("DBManager: the setting socialTokenKey is not 16 to 128 letters and digits; not used");
    std::string own = engine::Settings::GetString(OwnTokenKeySetting);
    // An own key that is absent or fails the check is replaced by a new one. A usable one is kept,
    // so later starts return the same key.
    if (!platform::IsSocialTokenKey(own)) {
        // Not the game's generator: its seed is known, a key must not be.
        std::random_device rd;
        static const char* digits = "0123456789abcdef";
        own = "k";
        // The low four bits give an index from 0 to 15; a draw of 43, for example, gives 11 and so
        // the digit b. With the leading k the key has 33 characters, inside the 16 to 128 that are
        // accepted.
        for (int i = 0; i < 32; ++i) own += digits[rd() & 15];
        engine::Settings::SetString(OwnTokenKeySetting, own);
        engine::Settings::Save();
    }
    return own;
}

// Creates the one object that carries this component. Later calls return at the flag, which
// nothing here resets.
void DBManager::Init() {
    auto& st = State();
    if (st.made) return;
    st.made = true;
    engine::GameObject* go = engine::GameObject::Create(ObjectName);
    // The object outlives scene changes while the team page does not, so answers check that their
    // page still exists before they use it.
    engine::DontDestroyOnLoad(go);
    go->AddComponent<DBManager>();
}

// Has an effect only before the first Client() call, since the client is built once from these
// options and then kept. A nullopt goes back to the settings.
void DBManager::SetClientOptions(std::optional<platform::DatabaseOptions> options) { State().options = std::move(options); }

void DBManager::Awake() { s_instance.Set(this); }

// Queued answers run here, so none of them runs inside the method that sent the request.
void DBManager::Update() { _actionQueue->Drain(); }

// The timers go first, so no timeout fires for an object that is being destroyed. The client
// exists only if Client() was called, hence the test before Shutdown.
void DBManager::OnDestroy() {
    for (auto& [id, timer] : timeouts_) Timer::DestroyTimer(timer);
    timeouts_.clear();
    if (app) app->Shutdown();
}

// Builds the client on first use and returns the same one afterwards. Options from
// SetClientOptions are taken whole; otherwise they are put together from the settings, with the
// login added only when there is an address to log in to.
platform::DatabaseClient& DBManager::Client() {
    if (!app) {
        platform::DatabaseOptions o;
        if (State().options) {
            o = *State().options;
        } else {
            o.address = GameSettings::Get(AddressSetting);
            o.storeFile = engine::Paths::PersistentDataPath() / StoreFileName;
            // Must come before the login settings are read, or a login file delivered for this
            // start would not be used until the client is built again.
            ImportLogin();
            if (!o.address.empty()) {
                o.user = engine::Settings::GetString(LoginUserSetting);
                o.password = engine::Settings::GetString(LoginPasswordSetting);
            }
        }
        // Also fills the key for options given through SetClientOptions when they carry none.
        if (o.cloudKey.empty()) o.cloudKey = CloudTokenKey();
        // A server that asks for a login this game lacks: the player still has teams, of one.
        if (!o.address.empty() && o.user.empty()) o.embeddedWithoutLogin = true;
        app = platform::DatabaseClient::Create(o);
    }
    return *app;
}

// Returns a copy taken under the lock, because the answer in InitFirebase may write the reference
// on another thread. It is invalid until that answer came, so callers test IsValid before use.
platform::DatabaseReference DBManager::GetDBReference() const {
    std::lock_guard lock(published_->mutex);
    return published_->ref;
}

// ---- the start-up chain ----------------------------------------------------------------------

void DBManager::InitFirebase() {
    // The answer holds the published slot weakly and the queue by shared pointer, and does not
    // hold this object. If the manager is gone when the answer comes, the write is skipped and
    // nothing dangles.
    platform::DatabaseClient& client = Client();
    std::weak_ptr<Published> published = published_;
    auto root = client.Root();
    auto q = _actionQueue;
    Asker who(TeamManager::Instance());
    client.CheckDependencies([published, root, q, who](platform::DependencyStatus status) {
        if (status != platform::DependencyStatus::Available) {
            engine::Log::Error(std::string("DBManager::Could not resolve all Firebase dependencies: ") +
                               platform::DependencyStatusName(status));
            // The reference stays unset and InitFirebaseEnd is not called, so the start-up chain
            // stops here.
            return;
        }
        // The reference is published before the step is handed over, so the
        // main thread sees it unset or whole.
        if (auto p = published.lock()) {
            std::lock_guard lock(p->mutex);
            p->ref = root;
        }
        OnMain(q, [who] {
            if (TeamManager* t = who.Get()) t->InitFirebaseEnd();
        });
    });
}

// Reads the TeamState node for the page that asked. A failed read goes to InitUserFaulted, the
// same end InitUser uses for a failed read.
void DBManager::GetFirebaseState() {
    auto ref = GetDBReference();
    if (!ref.IsValid()) return;
    auto q = _actionQueue;
    Asker who(TeamManager::Instance());
    ref.Child("TeamState").GetValue([q, who](const DbResult& r) {
        if (!r.ok) {
            OnMain(q, [who] {
                if (TeamManager* t = who.Get()) t->InitUserFaulted();
            });
            return;
        }
        std::string state = r.snapshot.ValueText();
        // An empty text is passed on as "false", so the page gets a definite state.
        if (state.empty()) state = "false";
        OnMain(q, [state, who] {
            if (TeamManager* t = who.Get()) t->GetFireabseEnd(state);
        });
    });
}

// Ends in one of three ways on the asking page: InitUserEnd with the record, InitUserEnd with
// nullopt when there is no usable record, or InitUserFaulted when the read failed. The last two
// must stay apart, since a player whose record merely could not be read must not be registered
// again.
void DBManager::InitUser(const std::string& userid) {
    auto ref = GetDBReference();
    if (!ref.IsValid()) return;
    auto q = _actionQueue;
    Asker who(TeamManager::Instance());
    auto noRecord = [q, who] {
        OnMain(q, [who] {
            if (TeamManager* t = who.Get()) t->InitUserEnd(std::nullopt);
        });
    };
    // A stored id that is no key cannot name a record: registration again.
    auto key = social::DbKey(userid, "stored player id");
    if (!key) return noRecord();
    ref.Child("Users").Child(*key).GetValue([q, who, noRecord, uid = *key](const DbResult& r) {
        if (!r.ok) {
            OnMain(q, [who] {
                if (TeamManager* t = who.Get()) t->InitUserFaulted();
            });
            return;
        }
        std::optional<User> user;
        // The shape is tested before parsing, so a node holding a plain value counts as no record.
        if (r.snapshot.Exists() && r.snapshot.Value().is_object()) user = User::FromJson(r.snapshot.GetRawJsonValue());
        if (!user) return noRecord();
        if (user->uid != uid) user->uid = uid;  // the node's key is the player's id
        OnMain(q, [who, u = *user] {
            if (TeamManager* t = who.Get()) t->InitUserEnd(u);
        });
    });
}

// ---- registration --------------------------------------------------------------------------------

std::string DBManager::LoginUid() { return engine::Settings::GetString(LoginUidSetting); }

// Sends one named operation and reports through done on the main thread. The result has three
// forms: ok means carried out; not ok with an empty error means the server refused, with the
// reason in refused; a filled error means the outcome is unknown. Callers that moved gold depend
// on telling the last two apart. Done may be empty when the caller needs no answer.
void DBManager::Operate(const std::string& name, platform::DbJson args,
                        std::function<void(const platform::DbOperationResult&)> done) {
    auto ref = GetDBReference();
    TeamManager* tm = TeamManager::Instance();
    const social::User* me = tm && tm->GetUer() ? &*tm->GetUer() : nullptr;
    // A uid given by the caller wins. Registration needs this, as there is no current player to
    // take it from yet.
    if (!args.contains("uid")) args["uid"] = me ? me->uid : std::string();
    auto q = _actionQueue;
    // Local failures are queued like real answers, so done does not run before Operate returns.
    // The outer lambda captures by reference and is used only inside this call; the queued one
    // holds copies.
    auto fail = [&](const std::string& why) {
        platform::DbOperationResult r;
        r.error = why;
        if (done) OnMain(q, [done, r] { done(r); });
    };
    if (!ref.IsValid()) return fail("no database");
    if (args["uid"].get<std::string>().empty()) return fail("no player");
    engine::Ref<DBManager> self(this);
    // These operations change who is in which team. If one ends with an error, the page may show a
    // team the server no longer agrees with; a failed "level" or "help" cannot cause that and is
    // only logged.
    const bool membership = name == "join" || name == "leave" || name == "change" || name == "create" || name == "kick";
    ref.RunOperation(name, std::move(args), [q, name, done, self, membership](const platform::DbOperationResult& r) {
        if (!r.error.empty()) engine::Log::Warning("DBManager::" + name + " failed: " + r.error);
        else if (!r.ok) engine::Log::Info("DBManager::" + name + " refused: " + r.refused);
        const bool unknown = membership && !r.error.empty();
        OnMain(q, [done, r, self, unknown] {
            // The caller's own handling comes first, then the check against the server. The flag
            // is set before Resync because Resync clears it only after a successful read; if that
            // read fails too, the next join or leave tries again.
            if (done) done(r);
            if (DBManager* db = self.Get(); db && unknown) {
                db->outOfStep_ = true;
                db->Resync();
            }
        });
    });
}

// No callback is given: a refusal or an error only shows in the log that Operate writes.
void DBManager::UpdateLevel(std::int32_t level, std::int32_t stageLevel) {
    Operate("level", {{"level", level}, {"stageLevel", stageLevel}});
}

// Sends a leave without an ExitTeamEnd afterwards, unlike ExitTeamNow. The reference is tested
// here because Push is used to make the message id before Operate does its own test.
void DBManager::LeaveGoneTeam() {
    auto ref = GetDBReference();
    if (!ref.IsValid()) return;
    Operate("leave", {{"messageId", ref.Push().Key()}, {"month", MonthNow()}});
}

// Registers the player and waits for the record the server stored. The veil is read at the start,
// so each later end closes the one that belongs to this call. A refusal, an error or an unreadable
// record closes the veil and stores no id.
void DBManager::CreateUser(const std::string& username) {
    auto ref = GetDBReference();
    const std::uint64_t veil = social::SocialServices::Veil().Current();
    if (!ref.IsValid()) {
        social::SocialServices::Veil().Close(veil);
        return;
    }
    User user;
    // On a server with a user per player the uid is the one its login was
    // made for; else a fresh push key.
    user.uid = LoginUid();
    if (user.uid.empty() || Client().IsRedis() == false) user.uid = ref.Child("Users").Push().Key();
    user.name = username;
    user.region = RecordManager::GetStringRecord(UserData::c_table, "city", "");
    user.ip = RecordManager::GetStringRecord(UserData::c_table, "ip", "");
    // Levels go out counted from one: a local 0 is sent as 1, and c_fullMaxLevel as kMaxTeamLevel,
    // the bound asserted at the top.
    user.level = UserData::Instance().GetUserLevel() + 1;
    user.stageLevel = UserData::Instance().GetUserStageLevel() + 1;
    const std::uint64_t call = NewBlockingCall();
    engine::Ref<DBManager> self(this);
    // Going through text turns the user's JSON into the JSON type of the database layer.
    platform::DbJson record = platform::DbJson::parse(user.ToJson().dump());
    Operate("register", {{"uid", user.uid}, {"user", record}}, [self, call, veil, user](const platform::DbOperationResult& r) {
        // The timer is stopped before anything else, so it cannot mark an answered call as out of
        // step.
        if (DBManager* db = self.Get()) db->Answered(call);
        std::optional<User> stored;
        if (r.ok && r.answer.contains("user")) stored = User::FromJson(r.answer["user"].dump());
        if (!stored) {
            social::SocialServices::Veil().Close(veil);
            return;
        }
        if (TeamManager* t = TeamManager::Instance()) return t->CreateUserEnd(*stored, veil);
        // No team page now: the registration is still kept.
        RecordManager::SaveRecord(TeamManager::RecordTable, TeamManager::UserIdKey, stored->uid);
        social::SocialServices::Veil().Close(veil);
    });
    // Starting the timer after Operate is fine because the answer comes through the queue:
    // Answered cannot run before the timer has its entry.
    StartTimeout(call, veil);
}

// ---- team creation ------------------------------------------------------------------------------

namespace {

// Ends the pending creation. Refund and clearing share one write group, since a refund saved with
// the record still there could be given again at the next settlement. With refund set, 1000 gold
// comes back; without it the payment stands.
void EndPending(bool refund) {
    RecordManager::WriteGroup([refund] {
        if (refund) UserData::Instance().AddUserGold(CreateTeamView::kPrice);
        RecordManager::SaveRecord(TeamManager::RecordTable, DBManager::PendingCreateKey, std::string());
    });
}

}  // namespace

// Takes the price and notes the team id before the request goes out, so a call broken off midway
// leaves a trace that SettlePendingCreation can check. Success keeps the payment, a refusal
// returns it, and an error leaves the record in place.
void DBManager::CreateTeam(const std::string& teamname, const std::string& teamInfo, const std::string& badge,
                           bool isOpen, std::int32_t openLevel) {
    const std::uint64_t veil = social::SocialServices::Veil().Current();
    TeamManager* tm = TeamManager::Instance();
    auto ref = GetDBReference();
    // Nothing to send: the veil the button opened goes again.
    if (teamname.empty() || !tm || !tm->GetUer() || !ref.IsValid()) return social::SocialServices::Veil().Close(veil);
    const std::string pending = RecordManager::GetStringRecord(TeamManager::RecordTable, PendingCreateKey, "");
    // There is room for one pending id. A second creation would overwrite it, and the first
    // payment could no longer be settled.
    if (!pending.empty()) {
        engine::Log::Warning("DBManager::CreateTeam: an earlier creation is not settled yet");
        return social::SocialServices::Veil().Close(veil);
    }
    // The id is chosen here and not by the server, so it can be looked up later even if no answer
    // comes. A push key K and the name Foxes give K_Foxes.
    const std::string teamId = ref.Child("Team").Push().Key() + "_" + teamname;
    bool paid = false;
    RecordManager::WriteGroup([&] {
        // Looked at again here: the gold may have gone since the button.
        if (UserData::Instance().GetUserGold() < CreateTeamView::kPrice) return;
        // Payment and pending id belong to one group: gold taken without the id could not be given
        // back, and an id without the payment could bring a refund that was not paid for.
        UserData::Instance().DelUserGold(CreateTeamView::kPrice);
        RecordManager::SaveRecord(TeamManager::RecordTable, PendingCreateKey, teamId);
        paid = true;
    });
    // Paid is still false when the gold was below the price. Nothing was sent or recorded, and the
    // player is led to the shop.
    if (!paid) {
        social::SocialServices::Veil().Close(veil);
        LevelServices::Shop().OpenGameShopWindow();
        return;
    }
    platform::DbJson args{{"teamId", teamId}, {"name", teamname}, {"teamInfo", teamInfo}, {"badge", badge},
                          {"isOpen", isOpen}, {"openLevel", openLevel}};
    engine::Log::Info("====CreateTeam " + args.dump());
    const std::uint64_t call = NewBlockingCall();
    engine::Ref<DBManager> self(this);
    Operate("create", std::move(args), [self, call, veil](const platform::DbOperationResult& r) {
        if (DBManager* db = self.Get()) db->Answered(call);
        std::optional<Team> team;
        if (r.ok && r.answer.contains("team")) team = Team::FromJson(r.answer["team"].dump());
        // Decided by ok and not by whether the team could be read: a created team with an
        // unreadable answer still keeps its payment.
        if (r.ok) {
            EndPending(false);
        } else if (r.error.empty()) {
            // The server said no: nothing was made, the gold comes back.
            EndPending(true);
        }
        // No answer (r.error): whether the team was made is settled at the next start.
        if (!team) return social::SocialServices::Veil().Close(veil);
        if (TeamManager* t = TeamManager::Instance(); t && t->GetUer()) {
            // The page's copy of the player follows the move before CreateTeamEnd runs, so that
            // view already finds the player in the new team.
            social::User u = *t->GetUer();
            u.teamID = team->teamId;
            u.teamName = team->name;
            u.badge = team->badge;
            t->SetUser(u);
        }
        if (CreateTeamView* v = CreateTeamView::Instance()) v->CreateTeamEnd(*team, veil);
        else social::SocialServices::Veil().Close(veil);
    });
    StartTimeout(call, veil);
}

// Finishes a creation whose answer did not arrive. If the player is already in the team, the
// payment stands without a read. Otherwise the team node decides: present keeps the 1000 gold
// spent, absent returns it.
void DBManager::SettlePendingCreation(const social::User& user) {
    const std::string teamId = RecordManager::GetStringRecord(TeamManager::RecordTable, PendingCreateKey, "");
    if (teamId.empty()) return;
    // The server moves the creator in with the team, in one operation.
    if (user.teamID == teamId) return EndPending(false);
    auto ref = GetDBReference();
    if (!ref.IsValid() || !social::DbKey(teamId, "pending team")) return;
    auto q = _actionQueue;
    ref.Child("Team").Child(teamId).GetValue([q, teamId](const DbResult& r) {
        if (!r.ok) return;  // asked again at the next start
        const bool made = r.snapshot.Exists();
        OnMain(q, [teamId, made] {
            // The late answer to the creation may have settled the record while this read was
            // under way. Without the second look the price could be returned twice.
            if (RecordManager::GetStringRecord(TeamManager::RecordTable, PendingCreateKey, "") != teamId) return;
            EndPending(!made);
        });
    });
}

// ---- the 15-second timer of blocking calls ---------------------------------------------------

void DBManager::StartTimeout(std::uint64_t call, std::uint64_t veil) {
    engine::Ref<DBManager> self(this);
    // Closes the veil when no answer came in time. The request itself is not cancelled, so a late
    // answer still runs its callback and may change the team; outOfStep_ therefore makes the next
    // join or leave ask the server first.
    timeouts_[call] = Timer::DelayCallBack(kBlockingTimeout, [self, call, veil] {
        if (DBManager* db = self.Get()) {
            // The timer has fired, so its entry goes; a late Answered then finds nothing and does
            // not destroy it again.
            db->timeouts_.erase(call);
            db->outOfStep_ = true;
        }
        social::SocialServices::Veil().Close(veil);
    });
}

// Harmless when called after the timeout: the entry is gone and the method returns.
void DBManager::Answered(std::uint64_t call) {
    auto it = timeouts_.find(call);
    if (it == timeouts_.end()) return;
    Timer::DestroyTimer(it->second);
    timeouts_.erase(it);
}

// ---- teams -----------------------------------------------------------------------------------

void DBManager::GetRandomTeam() {
    // Asks for teams in rising order of userNum, so those with the fewest members come first. A
    // failed read leaves the callback uncalled.
    auto ref = GetDBReference();
    if (!ref.IsValid()) return;
    auto q = _actionQueue;
    engine::Ref<DBManager> self(this);
    ref.Child("Team").OrderByChild("userNum").LimitToFirst(kRandomTeams).GetValue([q, self](const DbResult& r) {
        if (!r.ok) return;
        // Other players' team texts reach the console only in developer mode.
        if (Developing()) engine::Log::Info("DBManager::GetRandomTeam team res is " + r.snapshot.GetRawJsonValue());
        auto list = getDealTeams(ReadTeams(r.snapshot));
        OnMain(q, [self, list] {
            DBManager* db = self.Get();
            if (db && db->randomTeamCallBack) db->randomTeamCallBack(list);
        });
    });
}

std::vector<Team> DBManager::getDealTeams(const std::vector<Team>& teams) {
    std::vector<Team> out;
    int count = 0;
    for (const auto& t : teams) {
        // The count is tested before it grows, so values 0 to 50 let 51 open teams through. The
        // first is then removed, which leaves at most 50. Closed teams do not count.
        if (count > 50) continue;
        if (!t.isOpen) continue;
        out.push_back(t);
        ++count;
    }
    // Erasing from an empty vector is undefined, hence the test. A single open team leaves an
    // empty list.
    if (!out.empty()) out.erase(out.begin());
    return out;
}

void DBManager::SearchTeam(const std::string& name) { Search(name, false); }

void DBManager::MyTeamSearchTeam(const std::string& name) { Search(name, true); }

// Shared by both searches; fromMyTeam only chooses which callback receives the list.
void DBManager::Search(const std::string& name, bool fromMyTeam) {
    auto ref = GetDBReference();
    const std::uint64_t veil = social::SocialServices::Veil().Current();
    // An empty text is turned away because each name begins with it, so the search would match any
    // team.
    if (!ref.IsValid() || name.empty()) {
        social::SocialServices::Veil().Close(veil);
        return;
    }
    const std::uint64_t call = NewBlockingCall();
    auto q = _actionQueue;
    engine::Ref<DBManager> self(this);
    // Names that begin with the text: from the text up to the text followed
    // by the highest character there is, the first 50.
    ref.Child("Team")
        .OrderByChild("name")
        .StartAt(name)
        .EndAt(name + "\xf4\x8f\xbf\xbf")
        .LimitToFirst(kSearchTeams)
        .GetValue([q, self, call, veil, name, fromMyTeam](const DbResult& r) {
            std::vector<Team> list;
            if (r.ok) {
                // The prefix is compared again here, byte by byte: Fox keeps Foxes and drops
                // foxes.
                for (auto& t : ReadTeams(r.snapshot))
                    if (t.name.starts_with(name)) list.push_back(std::move(t));
            }
            OnMain(q, [self, call, veil, list, ok = r.ok, fromMyTeam] {
                DBManager* db = self.Get();
                if (db) db->Answered(call);
                // A failed read does not reach the view, as an empty list would look like a search
                // without matches.
                if (!ok) {
                    social::SocialServices::Veil().Close(veil);
                    return;
                }
                // The call's own veil, never one opened after it.
                social::SocialServices::Veil().Close(veil);
                if (db) {
                    // The callback is looked up when the answer is handled, so a view that has
                    // cleared it in the meantime is not called.
                    auto& view = fromMyTeam ? db->myTeamSearchTeamCallBack : db->searchTeamCallBack;
                    if (view) view(list);
                }
            });
        });
    StartTimeout(call, veil);
}

// Loads one team for the page that asked. A team found goes to GetTeamEnd; an id that is no key,
// an absent node or an unreadable record goes to TeamGone.
void DBManager::GetTeam(const std::string& teamid, bool) {
    auto ref = GetDBReference();
    if (!ref.IsValid()) return;
    auto q = _actionQueue;
    Asker who(TeamManager::Instance());
    auto gone = [q, who, teamid] {
        OnMain(q, [who, teamid] {
            if (TeamManager* t = who.Get()) t->TeamGone(teamid);
        });
    };
    auto key = social::DbKey(teamid, "team id");
    if (!key) return gone();
    ref.Child("Team").Child(*key).GetValue([q, who, gone](const DbResult& r) {
        // A failed read does not prove that the team is gone, so TeamGone must not run here.
        if (!r.ok) return;
        if (Developing()) engine::Log::Info("DBManager::GetTeam " + r.snapshot.GetRawJsonValue());
        std::optional<Team> team;
        if (r.snapshot.Exists() && r.snapshot.Value().is_object()) team = Team::FromJson(r.snapshot.GetRawJsonValue());
        if (!team) return gone();
        OnMain(q, [who, t = *team] {
            if (TeamManager* m = who.Get()) m->GetTeamEnd(t);
        });
    });
}

// Refreshes the team on display. If it cannot be read or no longer exists, the shown copy stays,
// unlike GetTeam, which reports the loss.
void DBManager::UpMyTeam() {
    TeamManager* tm = TeamManager::Instance();
    auto ref = GetDBReference();
    if (!tm || !tm->GetMyTeam() || !ref.IsValid()) return;
    auto key = social::DbKey(tm->GetMyTeam()->teamId, "team id");
    if (!key) return;
    auto q = _actionQueue;
    ref.Child("Team").Child(*key).GetValue([q](const DbResult& r) {
        if (!r.ok || !r.snapshot.Exists()) return;
        auto team = Team::FromJson(r.snapshot.GetRawJsonValue());
        if (!team) return;
        OnMain(q, [t = *team] {
            if (TeamManager* m = TeamManager::Instance()) m->SetMyTeam(t);
        });
    });
}

void DBManager::OnSendMessage(std::int32_t type, const std::string& teamid, const std::string& userid,
                              const std::string& username, const std::string& message) {
    (void)username;
    (void)message;
    // Type 1, the request for lives, is the only one sent; other types end here.
    if (type != 1) return;
    auto ref = GetDBReference();
    if (!ref.IsValid() || !social::DbKey(teamid, "team id")) return;
    if (MyTeamManager::AskCoolingDown()) {
        engine::Log::Info("DBManager::OnSendMessage: the request for lives waits for its countdown");
        return;
    }
    Operate("ask", {{"uid", userid}, {"messageId", ref.Child("Messages").Child(teamid).Push().Key()}},
            [](const platform::DbOperationResult& r) {
                // The countdown below starts only after a success, so a refused or failed request
                // leaves the player free to ask again.
                if (!r.ok) return;
                // Only this player's earlier requests went, by author.
                if (r.answer.contains("removed") && r.answer["removed"].is_array()) {
                    for (const auto& id : r.answer["removed"]) {
                        MyTeamManager* m = MyTeamManager::Instance();
                        if (!m || !id.is_string()) continue;
                        if (m->removeMessageItem) m->removeMessageItem(id.get<std::string>());
                    }
                }
                CountDownTimerManager* cd = CountDownTimerManager::Instance();
                if (!cd) return;
                // A countdown that already exists is restarted; otherwise one is added with the
                // full cool-down.
                if (CountDown* c = cd->GetCountDownTimer(MyTeamManager::AskCountDown)) c->RestarCurrentTime(true);
                else cd->AddCountDownTimer(MyTeamManager::AskCountDown, MyTeamManager::kAskCoolDown);
            });
}

// ---- help ----------------------------------------------------------------------------------------

namespace {

// The helper's coin, written with the end of its pending record.
void PayHelp() {
    // Coin and cleared record go into one group, so the same help cannot be paid again at the next
    // settlement.
    RecordManager::WriteGroup([] {
        UserData::Instance().AddUserGold(1);
        RecordManager::SaveRecord(TeamManager::RecordTable, DBManager::PendingHelpKey, std::string());
    });
    // The effect is only shown while its scene exists; the coin is already booked by then.
    if (LevelSceneFX* fx = LevelSceneFX::Instance()) fx->AddGold2(1);
    OndelLog::Instance().PropLog(shop::EMEvent::resget, ODResource::coin_get_teamhelp, 8, 1, true, ODPropType::Gold);
}

}  // namespace

// Helps with one request and earns one coin. As with team creation, the pending record decides
// what happens without an answer: success pays and clears it, a refusal clears it, and an error
// leaves it for SettlePendingHelp.
void DBManager::Help(const std::string& messageId) {
    const std::uint64_t veil = social::SocialServices::Veil().Current();
    auto ref = GetDBReference();
    if (!ref.IsValid() || !social::DbKey(messageId, "message id")) return social::SocialServices::Veil().Close(veil);
    // Only one help can be pending, since a second id would overwrite the first and its coin could
    // not be settled.
    if (!RecordManager::GetStringRecord(TeamManager::RecordTable, PendingHelpKey, "").empty()) {
        engine::Log::Info("DBManager::Help: an earlier help is not settled yet");
        return social::SocialServices::Veil().Close(veil);
    }
    // Saved before sending, so a game that ends before the answer can still find out whether the
    // coin is due.
    RecordManager::SaveRecord(TeamManager::RecordTable, PendingHelpKey, messageId);
    Operate("help", {{"messageId", messageId}, {"month", MonthNow()}}, [veil](const platform::DbOperationResult& r) {
        if (r.ok) {
            PayHelp();
            if (MyTeamManager* m = MyTeamManager::Instance())
                m->AddHelpCount(r.answer.value("userHelpCount", 0), r.answer.value("teamHelpCount", 0));
        } else if (r.error.empty()) {
            // Refused: nothing was helped, nothing is paid.
            RecordManager::SaveRecord(TeamManager::RecordTable, PendingHelpKey, std::string());
        }
        social::SocialServices::Veil().Close(veil);
        if (UIManager::IsInit()) UIManager::CloseAllUI(false);
    });
}

// Looks up whether the unanswered help was counted, by searching for the player's id among the
// helpers of that message. The coin is paid only if it is there.
void DBManager::SettlePendingHelp(const social::User& user) {
    const std::string id = RecordManager::GetStringRecord(TeamManager::RecordTable, PendingHelpKey, "");
    if (id.empty()) return;
    auto ref = GetDBReference();
    auto team = social::DbKey(user.teamID, "team id");
    // Not in a team any more, or a stored id that is no key: nothing to show it.
    if (!ref.IsValid() || !team || !social::DbKey(id, "message id"))
        return RecordManager::SaveRecord(TeamManager::RecordTable, PendingHelpKey, std::string());
    auto q = _actionQueue;
    ref.Child("Messages").Child(*team).Child(id).Child("helpUser").GetValue([q, id, uid = user.uid](const DbResult& r) {
        if (!r.ok) return;  // asked again at the next start
        // The helpers are ids joined by #, compared whole: a1#b2 gives a1 and b2, so the id b does
        // not match, as it would in a plain text search.
        const auto parts = StringUtils::Split(r.snapshot.ValueText(), '#');
        const bool helped = std::find(parts.begin(), parts.end(), uid) != parts.end();
        OnMain(q, [id, helped] {
            // The answer to the help itself may have cleared or replaced the record meanwhile;
            // paying then would give the coin twice.
            if (RecordManager::GetStringRecord(TeamManager::RecordTable, PendingHelpKey, "") != id) return;
            // A request already finished and gone cannot show it: no coin
            // is given that the server does not show.
            if (helped) PayHelp();
            else RecordManager::SaveRecord(TeamManager::RecordTable, PendingHelpKey, std::string());
        });
    });
}

// ---- membership ----------------------------------------------------------------------------------

void DBManager::Resync(std::function<void(bool)> then) {
    // Operate, JoinTeamNow and ExitTeamNow call Resync without a callback, hence the test. True
    // means the page was moved to another team state; false means it already matched or could not
    // be checked.
    auto answer = [then](bool moved) {
        if (then) then(moved);
    };
    TeamManager* tm = TeamManager::Instance();
    auto ref = GetDBReference();
    const auto uid = tm && tm->GetUer() ? social::DbKey(tm->GetUer()->uid, "player id") : std::nullopt;
    // This answer comes at once, before Resync returns, while the others come through the queue.
    if (!ref.IsValid() || !uid) return answer(false);
    auto q = _actionQueue;
    engine::Ref<DBManager> self(this);
    ref.Child("Users").Child(*uid).GetValue([q, self, answer](const DbResult& r) {
        std::optional<User> user;
        if (r.ok && r.snapshot.Exists()) user = User::FromJson(r.snapshot.GetRawJsonValue());
        OnMain(q, [self, answer, user] {
            DBManager* db = self.Get();
            TeamManager* tm = TeamManager::Instance();
            // Not read: still out of step, and asked again before the next call.
            if (!db || !tm || !tm->GetUer() || !user) return answer(false);
            // Cleared only after the player's record was read, even if it then turns out that
            // nothing differs.
            db->outOfStep_ = false;
            // Only the team id is compared. If the page shows team A and the server says B, the
            // steps below take over B and load it; if the server says none, the page leaves A.
            if (user->teamID == tm->GetUer()->teamID) return answer(false);
            engine::Log::Info("DBManager: the server moved the player meanwhile; the team page follows it");
            if (UIManager::IsInit()) UIManager::CloseAllUI(false);
            if (user->teamID.empty()) {
                db->ExitTeamEnd();
            } else {
                // Only the three team fields are taken from the server; the rest of the local user
                // stays as it is.
                social::User u = *tm->GetUer();
                u.teamID = user->teamID;
                u.teamName = user->teamName;
                u.badge = user->badge;
                tm->SetUser(u);
                db->GetTeam(user->teamID, true);
            }
            answer(true);
        });
    });
}

// Sends the join directly, or after a Resync when an earlier outcome is unknown. The veil is read
// before that detour, so it is still the one of this call.
void DBManager::JoinTeam(const Team& team) {
    const std::uint64_t veil = social::SocialServices::Veil().Current();
    if (!outOfStep_) return JoinTeamNow(team, veil);
    engine::Ref<DBManager> self(this);
    Resync([self, team, veil](bool moved) {
        DBManager* db = self.Get();
        // If the page was moved, the player chose this team from a state that no longer holds, so
        // the join is dropped. When the check could not be made, the join is still sent and the
        // server decides.
        if (moved || !db) return social::SocialServices::Veil().Close(veil);
        db->JoinTeamNow(team, veil);
    });
}

void DBManager::JoinTeamNow(const Team& team, std::uint64_t veil) {
    auto ref = GetDBReference();
    // The id becomes part of a database path for the message key, so it must be a valid key first.
    auto key = social::DbKey(team.teamId, "team id");
    if (!ref.IsValid() || !key) return social::SocialServices::Veil().Close(veil);
    const std::uint64_t call = NewBlockingCall();
    engine::Ref<DBManager> self(this);
    Operate("join", {{"teamId", *key}, {"messageId", ref.Child("Messages").Child(*key).Push().Key()}},
            [self, call, veil](const platform::DbOperationResult& r) {
                if (DBManager* db = self.Get()) db->Answered(call);
                std::optional<Team> joined;
                if (r.ok && r.answer.contains("team")) joined = Team::FromJson(r.answer["team"].dump());
                if (!joined) {
                    // In a team the page does not show: the page follows the server.
                    if (DBManager* db = self.Get(); db && r.refused == "inTeam") db->Resync();
                    return social::SocialServices::Veil().Close(veil);
                }
                if (TeamManager* t = TeamManager::Instance(); t && t->GetUer()) {
                    // Only the badge is set here; the team itself goes whole to
                    // TeamManager::JoinTeam, so the badge must be stored before that call.
                    social::User u = *t->GetUer();
                    u.badge = joined->badge;
                    t->SetUser(u);
                    t->JoinTeam(*joined);
                }
            });
    StartTimeout(call, veil);
}

void DBManager::UserExitTeam(const User& user, const Team& team) {
    (void)team;
    const std::uint64_t veil = social::SocialServices::Veil().Current();
    // A player without a team has nothing to leave; only the veil is closed.
    if (user.teamID.empty() || !GetDBReference().IsValid()) return social::SocialServices::Veil().Close(veil);
    if (!outOfStep_) return ExitTeamNow(veil);
    engine::Ref<DBManager> self(this);
    Resync([self, veil](bool moved) {
        DBManager* db = self.Get();
        // After a move the player is no longer in the team the button was meant for, and leaving
        // now would take them out of the new one.
        if (moved || !db) return social::SocialServices::Veil().Close(veil);
        db->ExitTeamNow(veil);
    });
}

void DBManager::ExitTeamNow(std::uint64_t veil) {
    auto ref = GetDBReference();
    if (!ref.IsValid()) return social::SocialServices::Veil().Close(veil);
    engine::Ref<DBManager> self(this);
    Operate("leave", {{"messageId", ref.Push().Key()}, {"month", MonthNow()}}, [self, veil](const platform::DbOperationResult& r) {
        DBManager* db = self.Get();
        if (!r.ok || !db) {
            // The server has no team for this player although the page shows one. Resync reads
            // that and ends in ExitTeamEnd, so the page catches up.
            if (db && r.refused == "noTeam") db->Resync();
            return social::SocialServices::Veil().Close(veil);
        }
        db->ExitTeamEnd();
    });
}

// Brings the page into the state without a team. It runs after a successful leave and also from
// Resync when the server shows no team. The user is changed first, because the page steps further
// down work from it.
void DBManager::ExitTeamEnd() {
    TeamManager* tm = TeamManager::Instance();
    if (tm) {
        if (tm->GetUer()) {
            social::User u = *tm->GetUer();
            u.teamID.clear();
            u.teamName.clear();
            u.badge = "badge_0";
            tm->SetUser(u);
        }
        tm->ForgetTeam();
    }
    // An open team page handles the exit itself; without one, InitUserEnd runs again with the
    // player who now has no team.
    if (MyTeamManager* m = MyTeamManager::Instance()) m->ExitTeam();
    else if (tm && tm->GetUer()) tm->InitUserEnd(*tm->GetUer());
    // No veil number reaches this method, as Resync has none to give, so the current one is
    // closed.
    social::SocialServices::Veil().Close(social::SocialServices::Veil().Current());
    if (UIManager::IsInit()) UIManager::CloseAllUI(false);
    AliyunLog::Instance().TeamLog(EMTeamType::leave);
}

void DBManager::KickUser() {
    TeamManager* tm = TeamManager::Instance();
    if (!tm) return;
    // The function captures nothing and looks up its objects when it runs, because the page or the
    // selection may have changed by the time the network check answers.
    tm->CheckNetwrok([] {
        DBManager* db = DBManager::Instance();
        MyTeamManager* m = MyTeamManager::Instance();
        auto ref = db ? db->GetDBReference() : platform::DatabaseReference();
        if (!db || !m || !m->selectKickUser || !ref.IsValid()) return;
        const std::uint64_t veil = social::SocialServices::Veil().Current();
        if (m->selectKickUser->teamID.empty()) return social::SocialServices::Veil().Close(veil);
        engine::Ref<DBManager> self(db);
        // The victim is the selected member; the uid of the player who kicks is added by Operate.
        db->Operate("kick", {{"victim", m->selectKickUser->uid}, {"messageId", ref.Push().Key()}, {"month", MonthNow()}},
                    [self, veil](const platform::DbOperationResult& r) {
                        DBManager* d = self.Get();
                        // A refusal or an error leaves the member list as it is. After an error
                        // Operate also runs Resync, since kick counts as a membership change.
                        if (!r.ok || !d) return social::SocialServices::Veil().Close(veil);
                        d->KickUserEnd();
                    });
    });
}

// Runs only after the server confirmed the kick. The windows are closed before the team button's
// action is repeated, so that what it opens is not closed again.
void DBManager::KickUserEnd() {
    social::SocialServices::Veil().Close(social::SocialServices::Veil().Current());
    if (UIManager::IsInit()) UIManager::CloseAllUI(false);
    if (MyTeamManager* m = MyTeamManager::Instance()) m->OnClickMyTeamBtn();
    AliyunLog::Instance().TeamLog(EMTeamType::kick);
}
