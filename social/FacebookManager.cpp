/*
 * Keeps a copy of the player's progress in the shared database under the social account's id, and
 * restores the device from it. A login, or a session found at the first scene, stores the id and
 * reads the cloud copy; the answer crosses to the main thread through `_actionQueue`. With no copy
 * there, or one this device wrote last, GetLoaclData sends the device's progress up; otherwise a
 * window opens, and GetServerData can write the copy over the device. From then on `fbUser`
 * mirrors what is in the cloud: the player state's hooks change single fields of it and Upload
 * sends it whole.
 */
#include "social/FacebookManager.h"

#include <limits>

#include "data/CloudCopy.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Random.h"
#include "engine/Runtime.h"
#include "framework/ApplicationManager.h"
#include "framework/DebugHelper.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "lobby/GameEntry.h"
#include "lobby/LobbyServices.h"
#include "platform/SocialSdk.h"
#include "social/DBManager.h"
#include "social/SocialServices.h"
#include "social/TeamManager.h"

// A copy the game writes is one the server keeps.
static_assert(social::kMaxCloudNodeBytes == platform::kMaxCloudCopyBytes, "the cloud copy's size cap moved");

namespace {

using social::FaceBookUser;

// Held by the runtime rather than in a static, so a new runtime starts with `made` false and gets
// a manager of its own.
struct FacebookManagerState {
    explicit FacebookManagerState(engine::Runtime&) {}
    bool made = false;
};

FacebookManagerState& State() { return engine::Runtime::Get().Service<FacebookManagerState>(); }

constexpr const char* kPlot = "Plot";
// The ids that have a field in the copy; 7 and 8 have none. Loops over boosters go through this
// list, so PropOf's default case only ever stands for 9.
constexpr std::int32_t kPropIds[] = {1, 2, 3, 4, 5, 6, 9};

// Gives a pointer into `u`, good only while `u` lives. An id outside 1 to 6 lands on prop9 without
// complaint, so pass only ids from kPropIds.
std::int32_t* PropOf(FaceBookUser& u, std::int32_t id) {
    switch (id) {
        case 1: return &u.prop1;
        case 2: return &u.prop2;
        case 3: return &u.prop3;
        case 4: return &u.prop4;
        case 5: return &u.prop5;
        case 6: return &u.prop6;
        default: return &u.prop9;
    }
}

// The id outlives a logout, which does not clear the record; "" means no login has stored one on
// this device.
std::string SocialId() { return RecordManager::GetStringRecord(TeamManager::RecordTable, FacebookManager::FacebookIdKey, ""); }

// A missing DBManager and a client that is not ready both give an invalid reference, so callers
// need only the one IsValid() test.
platform::DatabaseReference Db() {
    DBManager* db = DBManager::Instance();
    return db ? db->GetDBReference() : platform::DatabaseReference();
}

std::string PackedPlot() { return ApplicationManager::CompressString(RecordManager::GetRecordJsonData(kPlot)); }

// A stored value the record store reads back as its kind: a kind it knows,
// and numbers, yes/no and lists of them that parse.
bool StoreTakes(const nlohmann::json& type, const std::string& content) {
    // Read at 64 bits and range-checked before the cast: 4294967297 is refused here, where 32 bits
    // would have cut it down to 1.
    const auto t = type.get<std::int64_t>();
    if (t < static_cast<std::int64_t>(FieldType::String) || t > static_cast<std::int64_t>(FieldType::Vector3Array)) return false;
    const auto kind = static_cast<FieldType>(t);
    // Tries the store's own getter and takes a throw as "does not parse". Kinds without a branch
    // here, such as plain strings, pass untested.
    auto reads = [](FieldType k, const std::string& text) {
        const SingleField f(k, text);
        try {
            if (k == FieldType::Bool) (void)f.GetBool();
            else if (k == FieldType::Int) (void)f.GetInt64();
            else if (k == FieldType::Float) (void)f.GetFloat();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    // A list of numbers or yes/no values maps to the kind of its items; every other kind maps to
    // itself, which the next test uses to tell the two apart.
    const FieldType item = kind == FieldType::IntArray     ? FieldType::Int
                           : kind == FieldType::FloatArray ? FieldType::Float
                           : kind == FieldType::BoolArray  ? FieldType::Bool
                                                           : kind;
    if (item == kind) return reads(kind, content);
    // Reading the text as a string list lets the store do the splitting; each part is then tried
    // alone, so an integer list with the parts 3 and x fails at x.
    for (const auto& part : SingleField(FieldType::StringArray, content).GetStringArray())
        if (!reads(item, part)) return false;
    return true;
}

// A stored record table: a JSON object whose members are each the text of a
// typed value. Nothing is written while checking (the record store's own
// parse keeps broken texts aside, which a refused copy must not do).
std::string CheckRecordTable(const std::string& text, std::int32_t& ticket) {
    // The last argument turns off exceptions: a broken text comes back as a discarded value,
    // tested on the next line.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return "the story text is not a record table";
    for (const auto& [key, member] : j.items()) {
        if (!member.is_string()) return "story member ->" + key + "<- is not a stored value";
        const auto f = nlohmann::json::parse(member.get<std::string>(), nullptr, false);
        // The order of the tests matters: `f` is const, and indexing a const object by a key it
        // lacks is undefined, so contains() must come first. The integer test also keeps the get
        // in StoreTakes from throwing.
        if (f.is_discarded() || !f.is_object() || !f.contains("m_type") || !f["m_type"].is_number_integer() ||
            !f.contains("m_content") || !f["m_content"].is_string())
            return "story member ->" + key + "<- is not a stored value";
        if (!StoreTakes(f["m_type"], f["m_content"].get<std::string>()))
            return "story member ->" + key + "<- holds what its kind cannot read";
        // Tickets are stored in the story table too, so the limit CheckCopy sets for the copy's
        // own ticket field is applied here as well.
        if (key == "Ticket") {
            try {
                std::size_t used = 0;
                const std::string& c = f["m_content"].get_ref<const std::string&>();
                const long v = std::stol(c, &used);
                // `used` catches trailing text: "12x" parses as 12 with 2 of 3 characters used and
                // is refused. Empty or oversized numbers throw and end in the catch below.
                if (used != c.size() || v < 0 || v > UserData::c_maxTicket) return "the story's tickets are out of range";
                ticket = static_cast<std::int32_t>(v);
            } catch (const std::exception&) {
                return "the story's tickets are not a number";
            }
        }
    }
    // An empty text means accepted. A table without a Ticket member is accepted too and leaves
    // `ticket` as the caller set it.
    return "";
}

}  // namespace

void FacebookManager::Init() {
    auto& st = State();
    if (st.made) return;
    st.made = true;
    engine::GameObject* go = engine::GameObject::Create(ObjectName);
    // The object must outlive scene changes: GetServerData starts one itself, and a database
    // answer may arrive in a later scene.
    engine::DontDestroyOnLoad(go);
    go->AddComponent<FacebookManager>();
}

void FacebookManager::Awake() { s_instance.Set(this); }

void FacebookManager::Update() { _actionQueue->Drain(); }

// A read still under way holds its own share of the queue, so an answer that comes later still has
// a queue to go into, though this object no longer drains it.
void FacebookManager::OnDestroy() { _actionQueue->Clear(); }

// ---- login -----------------------------------------------------------------------------------

void FacebookManager::OnFacebookLogin() {
    platform::SocialSdk& sdk = platform::Social::Sdk();
    // Leaves before the veil opens; with no login under way, no answer would come to close it.
    if (!sdk.IsInitialized()) return;
    social::SocialVeil& veil = social::SocialServices::Veil();
    if (veil.TopBarEmpty()) veil.Open();
    // The login can outlast this object, so the callback holds a reference that gives null once
    // the object is gone.
    const engine::Ref<FacebookManager> self(this);
    sdk.LogInWithReadPermissions({"public_profile", "user_friends", "email"},
                                 [self](const platform::SocialLoginResult& r) {
                                     if (FacebookManager* m = self.Get())
                                         m->AuthCallback(!r.cancelled && r.error.empty(), r.rawResult);
                                 });
}

void FacebookManager::AuthCallback(bool loggedIn, const std::string& rawResult) {
    DebugHelper::Log("FacebookManager: login answered " + rawResult);
    social::SocialVeil& veil = social::SocialServices::Veil();
    // Closed ahead of the returns below, so a cancelled or failed login also gives the screen
    // back.
    veil.Close(veil.Current());
    platform::SocialSdk& sdk = platform::Social::Sdk();
    // A set `fbUser` means the cloud copy is already being kept; a second login answer must not
    // start the check again.
    if (!loggedIn || !sdk.IsLoggedIn() || fbUser) return;
    const std::string id = sdk.AccessTokenUserId();
    if (!social::DbKey(id, "social id")) return;
    // Must be stored before InitMyInfo, which takes the id from this record and not from the SDK.
    RecordManager::SaveRecord(TeamManager::RecordTable, FacebookIdKey, id);
    // The team's player records carry the social id, so friends find them.
    TeamManager* team = TeamManager::Instance();
    if (team && team->GetUer()) {
        const social::User& user = *team->GetUer();
        if (auto root = Db(); root.IsValid()) {
            if (auto uid = social::DbKey(user.uid, "uid")) {
                // The player's record stands in two places, by uid and under its region's node,
                // and both get the id.
                root.Child("Users/" + *uid + "/facebookID").SetValue(id);
                root.Child(social::UsersNode(user.region) + "/" + *uid + "/facebookID").SetValue(id);
            }
        }
    }
    InitMyInfo();
}

void FacebookManager::LogoutFacebook() {
    platform::Social::Sdk().LogOut();
    // Without `fbUser`, Upload sends nothing. The stored id, the random id and `serverFbUser`
    // stay.
    fbUser.reset();
}

// ---- the cloud check -------------------------------------------------------------------------

void FacebookManager::InitMyInfo() {
    const std::string id = SocialId();
    if (id.empty()) {
        DebugHelper::Log("FacebookManager: no social id stored; no cloud check");
        return;
    }
    auto root = Db();
    if (!root.IsValid()) {
        DebugHelper::Log("FacebookManager: the database is not ready; no cloud check");
        return;
    }
    auto key = social::DbKey(id, "social id");
    if (!key) return;
    // The answer may come on another thread, so it only fills the queue, through its own shared
    // pointer; `self` is first looked into by the queued action, on the main thread.
    auto q = _actionQueue;
    const engine::Ref<FacebookManager> self(this);
    // The server gives a copy only to its own account, proven by the login's token.
    platform::DbJson args{{"id", *key}, {"token", platform::Social::Sdk().AccessToken()}};
    root.RunOperation("cloudRead", std::move(args), [q, self](const platform::DbOperationResult& r) {
        // A failed read must not pass for a missing copy: that would run GetLoaclData and
        // overwrite a copy that does exist.
        if (!r.ok) {
            if (!r.refused.empty())
                engine::Log::Error("FacebookManager: the server refused to read this account's cloud copy (" + r.refused + ")");
            return;
        }
        const bool exists = r.answer.contains("copy") && r.answer["copy"].is_object();
        const std::string raw = exists ? r.answer["copy"].dump() : std::string();
        q->Enqueue([self, exists, raw] {
            FacebookManager* m = self.Get();
            if (!m) return;
            if (!exists) return m->GetLoaclData();
            auto copy = FaceBookUser::FromJson(raw);
            if (!copy) {
                // Nothing of it can be read back: the device's progress is kept
                // and nothing is overwritten until the player is asked.
                engine::Log::Error("FacebookManager: the cloud copy does not read; the local progress is kept");
                return;
            }
            m->serverFbUser = std::move(copy);
            // 0 means this device has never written a copy. NewRandomId never gives 0, so the two
            // cannot be confused.
            const std::int32_t mine = RecordManager::GetIntRecord(FacebookTable, RandomIdKey, 0);
            // Equal ids show that the copy was last written from this device, so its progress goes
            // up without a question. After a write from another device the ids differ, and this
            // check uploads nothing by itself.
            if (mine != 0 && m->serverFbUser->randomid == mine) return m->GetLoaclData();
            UIManager::OpenUIWindow("LoadArchiveWindow");
        });
    });
}

std::int32_t FacebookManager::NewRandomId() {
    // Two devices run with the same seed draw the same numbers, and would
    // each take the other's copy for their own; the install's data folder
    // is mixed in so that their ids differ.
    std::uint64_t install = 1469598103934665603ull;
    // Folds the path in byte by byte; unsigned overflow simply wraps. Going through unsigned char
    // keeps bytes above 127 from being sign-extended.
    for (unsigned char c : engine::Paths::PersistentDataPath().string()) install = (install ^ c) * 1099511628211ull;
    constexpr std::uint64_t span = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    // The remainder lies between 0 and 2147483646, so adding 1 gives 1 to 2147483647: it fits a
    // positive int32 and leaves 0 free to mean "none".
    return static_cast<std::int32_t>((engine::Random::Next() ^ install) % span + 1);
}

// The device's local date without leading zeros, so the 7th day of the 3rd month begins "7.3.".
// Such texts do not sort by date.
std::string FacebookManager::Uptime() {
    const engine::LocalDateTime d = engine::Clock::Local();
    return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
}

// Champion stages begin after the last ordinary level: with a stage above 0 the level is given as
// the maximum. Otherwise `stageLevel` is not touched, so the caller should pass a fresh record.
void FacebookManager::StageLevel(FaceBookUser& user) {
    UserData& data = UserData::Instance();
    if (data.GetUserStageLevel() <= 0) {
        user.level = data.GetUserLevel();
    } else {
        user.level = data.GetMaxLevel();
        user.stageLevel = data.GetUserStageLevel();
    }
}

// Makes the device's progress the cloud copy, replacing what the server held. It builds the whole
// record anew and so also starts the mirroring that the hooks rely on.
void FacebookManager::GetLoaclData() {
    const std::string id = SocialId();
    if (id.empty()) return;
    FaceBookUser u;
    u.id = id;
    u.name = "You";
    u.randomid = NewRandomId();
    // The same id goes into the device's records and into the copy; InitMyInfo compares the two at
    // the next check.
    RecordManager::SaveRecord(FacebookTable, RandomIdKey, u.randomid);
    StageLevel(u);
    UserData& data = UserData::Instance();
    u.difficultLevel = UserDataDifficult::Instance().GetUserLevel();
    u.ticket = data.GetUserTicket();
    u.gold = data.GetUserGold();
    for (std::int32_t p : kPropIds) *PropOf(u, p) = data.GetUserPropByID(p);
    u.nextLevelBox = data.GetNexMagicBoxLevel();
    u.nextStarBox = data.GetUserStarBox();
    u.nextXianshiBox = data.GetNextXinshibaoxiang();
    u.strPlotRecord = PackedPlot();
    u.uptime = Uptime();
    // Must be set before Upload, which sends `fbUser`. `serverFbUser` follows so that ServerRecord
    // reports what was just sent.
    fbUser = u;
    Upload();
    serverFbUser = fbUser;
    if (onLocalCopyUploaded) onLocalCopyUploaded();
}

// ---- keeping the cloud copy ------------------------------------------------------------------

std::string FacebookManager::CheckCopy(const FaceBookUser& c) {
    // Returns why the copy is refused, or "" when it may be restored. It writes nothing and must
    // run before the first write of a restore, as GetServerData does no range checks of its own.
    UserData& data = UserData::Instance();
    if (c.level < 0 || c.level > data.GetMaxLevel()) return "levels out of range";
    if (c.stageLevel < 0) return "champion stages out of range";
    if (c.difficultLevel < 0 || c.difficultLevel > UserDataDifficult::c_maxLevel) return "hard levels out of range";
    // Bought gold may pass the cap of gold earned in play.
    if (c.gold < 0) return "gold out of range";
    if (c.ticket < 0 || c.ticket > UserData::c_maxTicket) return "tickets out of range";
    for (std::int32_t p : kPropIds) {
        // The cast is only there because PropOf takes a mutable record; the value is read, never
        // written.
        const std::int32_t n = *PropOf(const_cast<FaceBookUser&>(c), p);
        if (n < 0 || n > UserData::c_maxProp) return "boosters out of range";
    }
    if (c.nextLevelBox < 0 || c.nextStarBox < 0 || c.nextXianshiBox < 0) return "chest progress out of range";
    std::string plot;
    try {
        // Unpacking throws on a damaged text. Caught here, it becomes a refusal, and GetServerData
        // can unpack the same text again afterwards.
        plot = ApplicationManager::DecompressString(c.strPlotRecord);
    } catch (const std::exception& e) {
        return std::string("the story text does not unpack: ") + e.what();
    }
    std::int32_t ticket = 0;
    return CheckRecordTable(plot, ticket);
}

// Marks this device as the last writer: the new id is stored here and sent with the whole copy, so
// a device still holding the former id no longer matches.
void FacebookManager::UpRandomID() {
    if (!fbUser) return;
    fbUser->randomid = NewRandomId();
    RecordManager::SaveRecord(FacebookTable, RandomIdKey, fbUser->randomid);
    Upload();
}

void FacebookManager::GetServerData() {
    if (!serverFbUser) return;
    const std::string why = CheckCopy(*serverFbUser);
    if (!why.empty()) {
        engine::Log::Error("FacebookManager: the cloud copy is refused (" + why + "); the local progress is kept");
        return;
    }
    FaceBookUser copy = *serverFbUser;
    UserData& data = UserData::Instance();
    // A restore never lowers the ordinary level: with the copy at 40 and the device at 55, 55 is
    // written. The other values are taken from the copy even when the device has more.
    copy.level = std::max(copy.level, data.GetUserLevel());
    const std::string plot = ApplicationManager::DecompressString(copy.strPlotRecord);
    // One write group: a kill in the middle leaves the device as it was or
    // wholly restored, never half of each. No hook uploads meanwhile; the
    // restored progress goes up once below.
    restoring_ = true;
    try {
        RecordManager::WriteGroup([&] {
            data.SetUserLevel(copy.level);
            data.SetUserStageLevel(copy.stageLevel);
            UserDataDifficult::Instance().SetUserLevel(copy.difficultLevel);
            data.SetUserGold(copy.gold);
            data.SetUserTicket(copy.ticket);
            for (std::int32_t p : kPropIds)
                RecordManager::SaveRecord(UserData::c_table, "UserPropByID_" + std::to_string(p), *PropOf(copy, p));
            RecordManager::SaveRecord(UserData::c_table, "NexMagicBoxLevel", copy.nextLevelBox);
            RecordManager::SaveRecord(UserData::c_table, "StarBox", copy.nextStarBox);
            RecordManager::SaveRecord("Activity", "NextXinshibaoxiang", copy.nextXianshiBox);
            // Replaces the whole table, its tickets included, so it comes after SetUserTicket; the
            // count read back below is the table's.
            RecordManager::SaveRecordDataFile(kPlot, plot);
            // Drawn inside the group so the restored progress and its id are stored together.
            // `copy` is captured by reference, so the upload below carries the same id.
            copy.randomid = NewRandomId();
            RecordManager::SaveRecord(FacebookTable, RandomIdKey, copy.randomid);
        });
    } catch (...) {
        // Cleared on failure too, or the hooks would stay silent for the rest of the run.
        restoring_ = false;
        throw;
    }
    restoring_ = false;
    LobbyServices::Story().PlotTableReplaced();
    // What goes up is the device as restored: the tickets of the restored
    // story table, the levels kept when the device had more.
    copy.ticket = data.GetUserTicket();
    copy.strPlotRecord = PackedPlot();
    copy.uptime = Uptime();
    fbUser = copy;
    Upload();
    // Comes last, with the records written and the upload started, so the main scene is built from
    // the restored progress.
    GameEntry::ChangeScene(ApplicationManager::MainScene);
}

// ---- the cloud wait of the first scene -------------------------------------------------------

void FacebookManager::WaitLoadCloudConfig() { StartRoutine(CloudWait()); }

engine::Routine FacebookManager::CloudWait() {
    // The first scene can run before the database is ready. The manager is looked up anew at each
    // test, so one made later is found as well.
    co_await engine::WaitUntil{[] { return Db().IsValid(); }};
    const std::string id = platform::Social::Sdk().AccessTokenUserId();
    // No session is left from an earlier run, so there is no account to check; a later login
    // starts the check through AuthCallback.
    if (id.empty()) co_return;
    DebugHelper::Log("FacebookManager: logged in as " + id);
    if (!social::DbKey(id, "social id")) co_return;
    RecordManager::SaveRecord(TeamManager::RecordTable, FacebookIdKey, id);
    InitMyInfo();
}

// ---- uploads ---------------------------------------------------------------------------------

void FacebookManager::Upload() {
    // Sends the whole record each time, never single fields. The early returns are silent:
    // `fbUser` keeps the changes, and a later upload carries them.
    if (!fbUser) return;
    auto root = Db();
    auto key = social::DbKey(fbUser->id, "social id");
    if (!root.IsValid() || !key) return;
    auto text = social::NodeText(fbUser->ToJson(), social::kMaxCloudNodeBytes);
    if (!text) return;
    // Counts uploads handed to the database, whether or not the server takes them.
    ++uploads_;
    // The text is parsed back so that the copy travels as an object and not as a string;
    // InitMyInfo takes anything but an object for a missing copy.
    platform::DbJson args{{"id", *key}, {"token", platform::Social::Sdk().AccessToken()}, {"copy", platform::DbJson::parse(*text)}};
    // Captures nothing, so the answer may come after this object is gone.
    root.RunOperation("cloudSave", std::move(args), [](const platform::DbOperationResult& r) {
        // The next upload writes the whole copy again.
        if (!r.ok)
            engine::Log::Warning("FacebookManager: the cloud copy was not written: " +
                                 (r.refused.empty() ? r.error : "the server refused it (" + r.refused + ")"));
    });
}

void FacebookManager::UpUserLevel() {
    // The test must come before `fbUser` is touched, here and in the hooks below, as there may be
    // no record to change.
    if (!Uploading()) return;
    fbUser->level = UserData::Instance().GetUserLevel();
    fbUser->ticket = UserData::Instance().GetUserTicket();
    fbUser->uptime = Uptime();
    Upload();
}

void FacebookManager::UpUserPlotInfo() {
    if (!Uploading()) return;
    // Tickets are kept in the story table as well, so the field and the packed table are renewed
    // together and do not drift apart.
    fbUser->ticket = UserData::Instance().GetUserTicket();
    fbUser->strPlotRecord = PackedPlot();
    fbUser->uptime = Uptime();
    Upload();
}

void FacebookManager::UpUserDifficultLevel() {
    if (!Uploading()) return;
    fbUser->difficultLevel = UserDataDifficult::Instance().GetUserLevel();
    // `uptime` is left alone, as in the stage, booster and chest hooks: the date in the copy tells
    // of the last level, story or gold change or full rewrite.
    Upload();
}

void FacebookManager::UpUserStageLevel() {
    if (!Uploading()) return;
    fbUser->stageLevel = UserData::Instance().GetUserStageLevel();
    Upload();
}

void FacebookManager::UpUserGold() {
    if (!Uploading()) return;
    fbUser->gold = UserData::Instance().GetUserGold();
    fbUser->uptime = Uptime();
    Upload();
}

void FacebookManager::UpUserProp() {
    if (!Uploading()) return;
    // The hook is not told which booster changed, so all seven are read again.
    for (std::int32_t p : kPropIds) *PropOf(*fbUser, p) = UserData::Instance().GetUserPropByID(p);
    Upload();
}

void FacebookManager::UpUserNextLevelBox() {
    if (!Uploading()) return;
    fbUser->nextLevelBox = UserData::Instance().GetNexMagicBoxLevel();
    Upload();
}

void FacebookManager::UpUserNextStarBox() {
    if (!Uploading()) return;
    fbUser->nextStarBox = UserData::Instance().GetUserStarBox();
    Upload();
}

void FacebookManager::UpUserNextXinshibaoxiang() {
    if (!Uploading()) return;
    fbUser->nextXianshiBox = UserData::Instance().GetNextXinshibaoxiang();
    Upload();
}

// ---- registration ----------------------------------------------------------------------------

namespace social {
namespace {

// For lobby calls that need a manager: makes it at first use. The hooks and ServerRecord ask
// Instance() instead, so they never create one.
FacebookManager* Manager() {
    FacebookManager::Init();
    return FacebookManager::Instance();
}

// The player state's hooks reach the manager while it lives; before it is
// made (or after it went) they do nothing, as when not logged in.
class CloudCopyHooks : public CloudCopyServices {
public:
    void UpUserGold() override { Call(&FacebookManager::UpUserGold); }
    void UpUserLevel() override { Call(&FacebookManager::UpUserLevel); }
    void UpUserStageLevel() override { Call(&FacebookManager::UpUserStageLevel); }
    void UpUserProp() override { Call(&FacebookManager::UpUserProp); }
    void UpUserNextStarBox() override { Call(&FacebookManager::UpUserNextStarBox); }
    void UpUserNextLevelBox() override { Call(&FacebookManager::UpUserNextLevelBox); }
    void UpUserNextXinshibaoxiang() override { Call(&FacebookManager::UpUserNextXinshibaoxiang); }
    void UpUserDifficultLevel() override { Call(&FacebookManager::UpUserDifficultLevel); }
    void UpUserPlotInfo() override { Call(&FacebookManager::UpUserPlotInfo); }

private:
    // The manager is looked up at each call and no pointer is kept, so the hooks can be registered
    // before it exists and stay registered after it is gone.
    static void Call(void (FacebookManager::*hook)()) {
        if (FacebookManager* m = FacebookManager::Instance()) (m->*hook)();
    }
};

class SocialLogin : public LobbySocial {
public:
    bool IsLoggedIn() override { return platform::Social::Sdk().IsLoggedIn(); }
    void Login() override { Manager()->OnFacebookLogin(); }
    void Logout() override {
        FacebookManager* m = Manager();
        m->LogoutFacebook();
        // The same callback that follows an upload, so its listener also hears that the account is
        // gone.
        if (m->onLocalCopyUploaded) m->onLocalCopyUploaded();
    }
    void WaitLoadCloudConfig() override { Manager()->WaitLoadCloudConfig(); }
    std::optional<CloudSaveRecord> ServerRecord() override {
        FacebookManager* m = FacebookManager::Instance();
        // Empty until a cloud read or GetLoaclData has filled `serverFbUser`, so callers must
        // handle having no record.
        if (!m || !m->serverFbUser) return std::nullopt;
        return CloudSaveRecord{m->serverFbUser->level, m->serverFbUser->gold, m->serverFbUser->uptime};
    }
    void GetServerData() override { Manager()->GetServerData(); }
    void GetLoaclData() override { Manager()->GetLoaclData(); }
};

}  // namespace

// Installs both services without making the manager; the first login, logout or cloud wait does
// that through Manager().
void RegisterCloudCopy() {
    PlayerStateServices::SetCloudCopy(std::make_shared<CloudCopyHooks>());
    LobbyServices::SetSocial(std::make_shared<SocialLogin>());
}

}  // namespace social
