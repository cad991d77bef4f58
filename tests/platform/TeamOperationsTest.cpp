// The shared writes of the teams, on both back ends with several players:
// each operation refuses what the data say is not allowed, writes only the
// nodes it may (a write audit over the whole tree around every operation),
// and on Redis, where each player is a database user of its own, nobody can
// act in another's name or write a shared record directly.
#include <algorithm>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "EngineFixture.h"
#include "RedisCluster.h"
#include "RedisPlayers.h"
#include "RedisRaw.h"
#include "RedisServer.h"
#include "platform/Database.h"

using platform::DatabaseClient;
using platform::DatabaseOptions;
using platform::DbJson;
using platform::DbOperationResult;

namespace {

// The cluster runs without users: each player is a plain client there.
enum class Backend { Embedded, Redis, Cluster };

// What a caller names as the month; the help counters take the server's own.
constexpr const char* kMonth = "9999_99";

// Runs the team operations as several players, each with a client of its own, on the embedded
// store, a single Redis server and a Redis cluster, and compares the data tree before and after.
// The operator's client reads that tree and plants states which the operations would not produce.
// Answers are asynchronous, so the helpers pump a client until its callback has run, within a
// fixed number of tries. A player must be registered through Add before it can act. The last tests
// cover the limits on input and reads, and the set-up of the Redis users.
struct Player {
    std::string uid;
    std::string name;
    std::shared_ptr<DatabaseClient> client;
};

// Turns a tree into a map from leaf path to dumped value: {"Team":{"t1":{"userNum":2}}} gives
// "Team/t1/userNum" with 2. Nulls and empty objects leave no entry, so a null node and a missing
// one compare equal. An array counts as one leaf. Dumping keeps the types apart: the text "0"
// keeps its quotes, the number 0 has none.
void Flatten(const DbJson& v, const std::string& path, std::map<std::string, std::string>& out) {
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) Flatten(it.value(), path.empty() ? it.key() : path + "/" + it.key(), out);
    } else if (!v.is_null()) {
        out[path] = v.dump();
    }
}

// "*" stands for one whole part of a path, "**" for the rest of it.
bool Matches(const std::string& path, const std::string& pattern) {
    std::vector<std::string> p, q;
    // Cuts at each slash and keeps empty parts, so "a//b" has three.
    auto split = [](const std::string& s, std::vector<std::string>& out) {
        std::size_t from = 0;
        for (;;) {
            auto slash = s.find('/', from);
            out.push_back(s.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
            if (slash == std::string::npos) return;
            from = slash + 1;
        }
    };
    split(path, p);
    split(pattern, q);
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (q[i] == "**") return true;
        if (i >= p.size() || (q[i] != "*" && q[i] != p[i])) return false;
    }
    return p.size() == q.size();
}

// The fixture behind the tests of all back ends. It owns the server (on plain Redis), the
// operator's client and the players, and offers helpers that run an operation and check which
// nodes it wrote.
class TeamOperations : public testsupport::EngineTest, public ::testing::WithParamInterface<Backend> {
public:  // the cases' tables call in
    void SetUp() override {
        EngineTest::SetUp();
        if (Redis()) {
            server_ = std::make_unique<testsupport::RedisServer>();
            // The server is provisioned before the operator's client looks
            // at it, so that client finds the library with its secret.
            testsupport::ProvisionRedisPlayer(*server_, dataDir_ / "spare");
            address_ = server_->Address();
        }
        if (GetParam() == Backend::Cluster) {
            auto& c = testsupport::SharedCluster();
            // A fatal failure here leaves SetUp at once with no operator client, which is why
            // TearDown tests admin_ before it uses it.
            ASSERT_TRUE(c.Up());
            address_ = c.Address();
        }
        // The operator reads and writes every node, with its own login once
        // the default user is off.
        admin_ = Make(Redis() ? testsupport::OperatorLogin(*server_) : testsupport::RedisLogin{});
        // Comes last: on Redis and the cluster the month is read from the server, which needs its
        // address and, on Redis, the operator's login.
        month_ = ServerMonth();
    }
    // The clients shut down before the server they talk to is destroyed, and before the base class
    // takes down what SetUp started first.
    void TearDown() override {
        for (auto& p : players_) p->client->Shutdown();
        players_.clear();
        if (admin_) admin_->Shutdown();
        admin_.reset();
        server_.reset();
        EngineTest::TearDown();
    }
    bool Redis() const { return GetParam() == Backend::Redis; }

    // Players and operator share one set of options and differ in login alone. On the embedded
    // store they all name the same file, so they see each other's writes; with an address they
    // meet on the server.
    std::shared_ptr<DatabaseClient> Make(const testsupport::RedisLogin& login) {
        DatabaseOptions o;
        o.deterministic = true;
        o.storeFile = dataDir_ / "realtime.json";
        o.address = address_;
        o.user = login.user;
        o.password = login.password;
        o.commandTimeoutMs = 2000;
        return DatabaseClient::Create(o);
    }

    // A registered player of `level`.
    Player& Add(const std::string& name, int level) {
        auto p = std::make_unique<Player>();
        p->name = name;
        testsupport::RedisLogin login;
        if (Redis()) {
            // The number of players so far gives each one a folder of its own. The script knows a
            // player by the folder, so a folder used twice would yield the same id again.
            login = testsupport::ProvisionRedisPlayer(*server_, dataDir_ / ("p" + std::to_string(players_.size())));
            p->uid = login.uid;
        } else {
            // Counting from 10 keeps two digits for the first ninety players, so their ids sort as
            // text in the order they were added.
            p->uid = "u" + std::to_string(10 + players_.size());
        }
        p->client = Make(login);
        players_.push_back(std::move(p));
        Player& me = *players_.back();
        EXPECT_TRUE(Op(me, "register", {{"user", {{"name", name}, {"level", level}, {"stageLevel", 1}}}}).ok);
        return me;
    }

    // Sends one operation as this player and pumps its client until the answer is there, at most
    // 100 times. The player's own uid is filled in unless the caller gave one, which is how a test
    // can name somebody else. Without an answer the test fails and a default result comes back, so
    // that the caller has something to read.
    DbOperationResult Op(Player& p, const std::string& name, DbJson args) {
        if (!args.contains("uid")) args["uid"] = p.uid;
        std::optional<DbOperationResult> got;
        p.client->Root().RunOperation(name, std::move(args), [&](const DbOperationResult& r) { got = r; });
        for (int i = 0; i < 100 && !got; ++i) p.client->Pump();
        EXPECT_TRUE(got.has_value());
        return got.value_or(DbOperationResult{});
    }

    // Reads from the root as the operator, since a player's own user on Redis is refused a read of
    // that size.
    DbJson Tree() {
        std::optional<DbJson> got;
        admin_->Root().GetValue([&](const platform::DbResult& r) {
            EXPECT_TRUE(r.ok) << r.error;
            got = r.snapshot.Value();
        });
        for (int i = 0; i < 100 && !got; ++i) admin_->Pump();
        return got.value_or(DbJson());
    }
    // Fetches the tree afresh and walks down one part of the path at a time, so two calls in a row
    // may see different states. A part that is missing, or lies below a leaf, gives null; callers
    // test for absence with is_null.
    DbJson At(const std::string& path) {
        DbJson t = Tree();
        const DbJson* n = &t;
        std::size_t from = 0;
        while (from <= path.size()) {
            auto slash = path.find('/', from);
            const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
            if (!n->is_object() || !n->contains(part)) return DbJson();
            n = &(*n)[part];
            if (slash == std::string::npos) break;
            from = slash + 1;
        }
        return *n;
    }
    // Writes past the rules of the operations, to plant states such as a full team or a level out
    // of range. A null value removes the node. Derived members, such as the team's userNum and
    // score, are not brought up to date.
    void AdminSet(const std::string& path, DbJson v) {
        std::optional<bool> ok;
        admin_->Root().Child(path).SetValue(std::move(v), [&](const platform::DbResult& r) { ok = r.ok; });
        for (int i = 0; i < 100 && !ok; ++i) admin_->Pump();
        EXPECT_TRUE(ok.value_or(false)) << path;
    }
    // Ids come from the one operator client, and the chat test counts on them sorting in the order
    // they were made.
    std::string NewId() { return admin_->Root().Push().Key(); }
    testsupport::RedisRaw Operator() {
        const auto op = testsupport::OperatorLogin(*server_);
        return testsupport::RedisRaw(server_->Address(), op.user, op.password);
    }
    // The month of the server's clock ("2026_01"): the embedded store's is
    // the game's clock.
    std::string ServerMonth() {
        std::time_t t = static_cast<std::time_t>(kStartTime);
        // TIME gives seconds first and then microseconds; stoll stops after the first number, so
        // it takes the seconds.
        if (Redis()) t = std::stoll(Operator().Run({"TIME"}));
        if (GetParam() == Backend::Cluster) t = std::stoll(testsupport::RedisRaw(address_).Run({"TIME"}));
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[32];
        // The broken-down time counts years from 1900 and months from 0: January 2026 is 126 and
        // 0, which prints as "2026_01". It is UTC, whatever the zone of the machine.
        std::snprintf(buf, sizeof buf, "%04d_%02d", tm.tm_year + 1900, tm.tm_mon + 1);
        return buf;
    }

    // The paths an operation changed, leaves of the whole tree.
    std::set<std::string> Changed(const DbJson& before, const DbJson& after) {
        std::map<std::string, std::string> a, b;
        Flatten(before, "", a);
        Flatten(after, "", b);
        std::set<std::string> out;
        // Finds leaves that went away or changed. The key is looked up with count first, so b[k]
        // reads an existing entry and does not add one that would upset the second pass.
        for (const auto& [k, v] : a)
            if (!b.count(k) || b[k] != v) out.insert(k);
        // Adds the leaves that are new; those in both trees were compared above.
        for (const auto& [k, v] : b)
            if (!a.count(k)) out.insert(k);
        return out;
    }
    // Runs the operation and checks that every node it changed is one it
    // may change.
    DbOperationResult Audited(Player& p, const std::string& name, DbJson args, const std::vector<std::string>& allowed) {
        // The two trees must be read on either side of the operation with nothing else in between,
        // or another write would be blamed on it. An empty list of patterns demands that nothing
        // changed at all, which suits operations that are refused.
        const DbJson before = Tree();
        DbOperationResult r = Op(p, name, std::move(args));
        for (const auto& path : Changed(before, Tree())) {
            const bool ok = std::any_of(allowed.begin(), allowed.end(), [&](const std::string& a) { return Matches(path, a); });
            EXPECT_TRUE(ok) << name << " by " << p.name << " wrote " << path;
        }
        return r;
    }
    // The members of a player's own record that change along with its team; the name and level are
    // left out on purpose, so that an operation writing the whole record back is caught when it
    // alters them.
    std::vector<std::string> UserTeamFields(const Player& p) {
        return {"Users/" + p.uid + "/teamID", "Users/" + p.uid + "/teamName", "Users/" + p.uid + "/badge"};
    }
    std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    std::string Create(Player& leader, const std::string& name, DbJson extra = DbJson::object()) {
        const std::string id = NewId() + "_" + name;
        DbJson args{{"teamId", id}, {"name", name}, {"badge", "badge_3"}, {"isOpen", true}, {"openLevel", 0}, {"teamInfo", "hi"}};
        // Entries given by the caller replace the defaults of the same name, as in {"isOpen",
        // false} for a closed team.
        args.update(extra);
        const auto r = Audited(leader, "create", args,
                               Plus(UserTeamFields(leader), {"Team/" + id + "/*", "TeamUsers/" + id + "/" + leader.uid + "/*"}));
        EXPECT_TRUE(r.ok) << r.refused << r.error;
        return id;
    }
    DbOperationResult Join(Player& p, const std::string& team) {
        // The caller picks the id of the chat message, so the audit can allow that one message and
        // no other.
        const std::string msg = NewId();
        return Audited(p, "join", {{"teamId", team}, {"messageId", msg}},
                       Plus(UserTeamFields(p), {"TeamUsers/" + team + "/" + p.uid + "/*", "Team/" + team + "/userNum",
                                                "Team/" + team + "/score", "Messages/" + team + "/" + msg + "/*"}));
    }
    DbOperationResult Leave(Player& p, const std::string& team) {
        const std::string msg = NewId();
        // The team is not among the arguments: the operation finds it in the player's record. The
        // parameter here just builds the audit's paths, so it has to be the team the player is
        // really in.
        return Audited(p, "leave", {{"messageId", msg}, {"month", kMonth}},
                       Plus(UserTeamFields(p),
                            {"TeamUsers/" + team + "/" + p.uid + "/*", "Team/" + team + "/userNum", "Team/" + team + "/score",
                             "Team/" + team + "/createUserID", "Team/" + team + "/createUserName",
                             "UserHelpCount/" + month_ + "/" + p.uid, "Messages/" + team + "/" + msg + "/*",
                             "Team/" + team + "/**" /* only when the last member goes; checked below */}));
    }
    DbJson Team(const std::string& id) { return At("Team/" + id); }

    // Set on plain Redis alone; the cluster is shared between tests and not owned here.
    std::unique_ptr<testsupport::RedisServer> server_;
    std::string address_;
    std::shared_ptr<DatabaseClient> admin_;
    std::string month_;
    // Held by pointer, because Add hands out references to players that have to stay valid while
    // the vector grows.
    std::vector<std::unique_ptr<Player>> players_;
};

TEST_P(TeamOperations, JoinUnderEveryRule) {
    struct Case {
        const char* what;
        // The table's lambdas capture nothing and get the fixture as an argument. Null means that
        // there is nothing to prepare.
        std::function<void(TeamOperations&, Player& joiner, const std::string& team, const std::string& other)> prepare;
        const char* refused;  // "" joins
    };
    const std::vector<Case> cases = {
        {"open, level met", nullptr, ""},
        {"closed", [](TeamOperations& t, Player&, const std::string& team, const std::string&) { t.AdminSet("Team/" + team + "/isOpen", false); }, "closed"},
        {"50 members",
         [](TeamOperations& t, Player&, const std::string& team, const std::string&) {
             // With the leader these 49 make 50, and the joiner would be the 51st. The planted
             // members leave the team's userNum as it was, so the answer "full" depends on
             // counting the members themselves.
             for (int i = 0; i < 49; ++i) t.AdminSet("TeamUsers/" + team + "/m" + std::to_string(100 + i), DbJson{{"name", "m"}, {"level", 1}});
         },
         "full"},
        {"49 members", [](TeamOperations& t, Player&, const std::string& team, const std::string&) {
             // One fewer: with the leader there are 49, so the joiner takes the 50th and last
             // place.
             for (int i = 0; i < 48; ++i) t.AdminSet("TeamUsers/" + team + "/m" + std::to_string(100 + i), DbJson{{"name", "m"}, {"level", 1}});
         }, ""},
        {"required level above the player's", [](TeamOperations& t, Player&, const std::string& team, const std::string&) { t.AdminSet("Team/" + team + "/openLevel", 50); }, "level"},
        {"required level equal to the player's", [](TeamOperations& t, Player&, const std::string& team, const std::string&) { t.AdminSet("Team/" + team + "/openLevel", 40); }, ""},
        {"on the kick list", [](TeamOperations& t, Player& j, const std::string& team, const std::string&) { t.AdminSet("TeamBlacklist/" + team + "/" + j.uid, "1"); }, "kicked"},
        {"in another team", [](TeamOperations& t, Player& j, const std::string&, const std::string& other) { EXPECT_TRUE(t.Join(j, other).ok); }, "inTeam"},
        {"no such team", [](TeamOperations& t, Player&, const std::string& team, const std::string&) { t.AdminSet("Team/" + team, DbJson()); }, "noTeam"},
    };
    Player& lead = Add("Lead", 100);
    Player& lead2 = Add("Other", 100);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Level 40 sits on the border of the level rows: a required 40 lets the player in, a
        // required 50 does not. The counter moves on here, so the first round has J0 joining
        // Bees1.
        Player& joiner = Add("J" + std::to_string(n++), 40);
        // A fresh team each time; the leaders hand theirs over by leaving.
        const std::string team = Create(lead, "Bees" + std::to_string(n));
        const std::string other = Create(lead2, "Ants" + std::to_string(n));
        if (c.prepare) c.prepare(*this, joiner, team, other);
        // Taken after the preparation, which in one case puts the joiner into the other team; a
        // refused join must leave that membership alone.
        const DbJson before = At("Users/" + joiner.uid);
        const auto r = Join(joiner, team);
        EXPECT_EQ(r.ok, std::string(c.refused).empty()) << r.refused << r.error;
        EXPECT_EQ(r.refused, c.refused);
        if (r.ok) {
            EXPECT_EQ(At("Users/" + joiner.uid + "/teamID"), team);
            EXPECT_EQ(At("TeamUsers/" + team + "/" + joiner.uid + "/level"), 40);
            const DbJson t = Team(team);
            EXPECT_EQ(t["userNum"], static_cast<int>(At("TeamUsers/" + team).size()));
            // The leader's 100 and the joiner's 40 give 140. A lower bound is enough for all rows,
            // as planted members just add to it: 48 of level 1 make 188.
            EXPECT_GE(t["score"].get<int>(), 140);
        } else {
            EXPECT_EQ(At("Users/" + joiner.uid), before);
            EXPECT_TRUE(At("TeamUsers/" + team + "/" + joiner.uid).is_null());
        }
        // Leaders leave as the last... or not: their teams stay for the next
        // rounds' players, only the leaders move on.
        const std::string was = At("Users/" + lead.uid + "/teamID").get<std::string>();
        // Both leaders have to be without a team before the next round creates new ones, else the
        // create is refused with "inTeam". This must work even in the "no such team" row, where
        // the team's record is already gone.
        EXPECT_TRUE(Leave(lead, was).ok);
        const std::string was2 = At("Users/" + lead2.uid + "/teamID").get<std::string>();
        EXPECT_TRUE(Leave(lead2, was2).ok);
    }
}

TEST_P(TeamOperations, LeaderLeavingHandsOnToTheHighestLevelLastByKey) {
    Player& lead = Add("Lead", 90);
    Player& a = Add("A", 12);
    Player& b = Add("B", 40);
    Player& c = Add("C", 40);
    const std::string team = Create(lead, "Bees");
    for (Player* p : {&a, &b, &c}) ASSERT_TRUE(Join(*p, team).ok);
    EXPECT_EQ(Team(team)["userNum"], 4);
    // The sum of the levels: 90 + 12 + 40 + 40.
    EXPECT_EQ(Team(team)["score"], 182);
    ASSERT_TRUE(Leave(lead, team).ok);
    // B and C tie at level 40, so the greater uid decides. On Redis the script hands out the ids,
    // so which of the two it is can only be told at run time.
    const Player& heir = b.uid > c.uid ? b : c;
    EXPECT_EQ(Team(team)["createUserID"], heir.uid);
    EXPECT_EQ(Team(team)["createUserName"], heir.name);
    EXPECT_EQ(Team(team)["userNum"], 3);
    // 182 less the leader's 90; the new leader's level was already in the sum.
    EXPECT_EQ(Team(team)["score"], 92);
    // Leaving resets the month's counter to the text "0", not to a number.
    EXPECT_EQ(At("UserHelpCount/" + month_ + "/" + lead.uid), "0");
    // A member who is not the leader hands nothing on.
    ASSERT_TRUE(Leave(a, team).ok);
    EXPECT_EQ(Team(team)["createUserID"], heir.uid);
    // The last member out removes the team; its chat stays.
    ASSERT_TRUE(Leave(b, team).ok);
    ASSERT_TRUE(Leave(c, team).ok);
    EXPECT_TRUE(Team(team).is_null());
    // The team's id is still a valid path for its messages after the team has gone, and nothing
    // clears them with the last leave.
    EXPECT_FALSE(At("Messages/" + team).is_null());
    EXPECT_EQ(Op(c, "leave", {{"messageId", NewId()}, {"month", kMonth}}).refused, "noTeam");
}

TEST_P(TeamOperations, KicksByTheLeaderOnly) {
    Player& lead = Add("Lead", 90);
    Player& b = Add("B", 40);
    Player& c = Add("C", 30);
    const std::string team = Create(lead, "Bees");
    ASSERT_TRUE(Join(b, team).ok);
    ASSERT_TRUE(Join(c, team).ok);
    struct Case {
        Player* kicker;
        Player* victim;
        const char* refused;
    };
    // A member who does not lead is stopped first; a leader naming itself is told "notMember", so
    // a kick cannot serve as a way of leaving.
    for (const Case& k : {Case{&c, &b, "notLeader"}, Case{&lead, &lead, "notMember"}}) {
        const DbJson before = Tree();
        EXPECT_EQ(Op(*k.kicker, "kick", {{"victim", k.victim->uid}, {"messageId", NewId()}, {"month", kMonth}}).refused, k.refused);
        // The whole tree is compared, so a refused kick may not even leave its chat message
        // behind.
        EXPECT_EQ(Tree(), before);
    }
    // The kicked player's name moved on meanwhile: only the team members change.
    AdminSet("Users/" + b.uid + "/name", "Bea");
    const std::string msg = NewId();
    // The name is not among the allowed paths: an operation that wrote back an old copy of the
    // record would turn "Bea" into "B" again and fail the audit.
    const auto r = Audited(lead, "kick", {{"victim", b.uid}, {"messageId", msg}, {"month", kMonth}},
                           Plus(UserTeamFields(b), {"TeamUsers/" + team + "/" + b.uid + "/*", "TeamBlacklist/" + team + "/" + b.uid,
                                                    "UserHelpCount/" + month_ + "/" + b.uid, "Team/" + team + "/userNum",
                                                    "Team/" + team + "/score", "Messages/" + team + "/" + msg + "/*"}));
    ASSERT_TRUE(r.ok) << r.refused << r.error;
    EXPECT_EQ(At("Users/" + b.uid + "/name"), "Bea");
    // The membership is emptied rather than removed: the id becomes "" and the badge goes back to
    // "badge_0".
    EXPECT_EQ(At("Users/" + b.uid + "/teamID"), "");
    EXPECT_EQ(At("Users/" + b.uid + "/badge"), "badge_0");
    EXPECT_EQ(At("TeamBlacklist/" + team + "/" + b.uid), "1");
    EXPECT_EQ(At("Messages/" + team + "/" + msg + "/messageType"), 4);
    // The message is filed under the kicked player, not under the leader who sent the operation.
    EXPECT_EQ(At("Messages/" + team + "/" + msg + "/authorId"), b.uid);
    EXPECT_EQ(Team(team)["userNum"], 2);
    // Kicked: no way back in, and a second kick finds no member.
    EXPECT_EQ(Join(b, team).refused, "kicked");
    EXPECT_EQ(Op(lead, "kick", {{"victim", b.uid}, {"messageId", NewId()}, {"month", kMonth}}).refused, "notMember");
}

TEST_P(TeamOperations, ChangeOfTeamIsOneMove) {
    Player& lead = Add("Lead", 90);
    Player& b = Add("B", 40);
    Player& other = Add("Other", 50);
    const std::string bees = Create(lead, "Bees");
    const std::string ants = Create(other, "Ants", {{"isOpen", false}});
    ASSERT_TRUE(Join(b, bees).ok);
    // Refused by the new team's rules: still in the old one, untouched.
    const DbJson before = Tree();
    // A change carries two message ids, as it tells both chats: the old team of the leaving and
    // the new one of the joining.
    auto r = Op(lead, "change", {{"teamId", ants}, {"messageId", NewId()}, {"leaveMessageId", NewId()}, {"month", kMonth}});
    EXPECT_EQ(r.refused, "closed");
    // Leaving first and then failing to join would show here as a lost membership, a changed score
    // or a stray message.
    EXPECT_EQ(Tree(), before);
    AdminSet("Team/" + ants + "/isOpen", true);
    r = Op(lead, "change", {{"teamId", ants}, {"messageId", NewId()}, {"leaveMessageId", NewId()}, {"month", kMonth}});
    ASSERT_TRUE(r.ok) << r.refused << r.error;
    EXPECT_EQ(At("Users/" + lead.uid + "/teamID"), ants);
    EXPECT_TRUE(At("TeamUsers/" + bees + "/" + lead.uid).is_null());
    EXPECT_EQ(Team(bees)["createUserID"], b.uid);  // the creator's move hands the old team on
    EXPECT_EQ(Team(bees)["userNum"], 1);
    // Its creator and the newcomer; the creator keeps the lead although the newcomer's level is
    // higher, 90 against 50.
    EXPECT_EQ(Team(ants)["userNum"], 2);
    EXPECT_EQ(Team(ants)["createUserID"], other.uid);
}

TEST_P(TeamOperations, EditWritesItsThreeMembersByTheLeader) {
    Player& lead = Add("Lead", 90);
    Player& b = Add("B", 40);
    const std::string team = Create(lead, "Bees");
    ASSERT_TRUE(Join(b, team).ok);
    const std::vector<std::string> three = {"Team/" + team + "/isOpen", "Team/" + team + "/openLevel", "Team/" + team + "/teamInfo"};
    EXPECT_EQ(Audited(b, "edit", {{"teamId", team}, {"isOpen", false}, {"openLevel", 50}, {"teamInfo", "x"}}, {}).refused, "notLeader");
    // 33 lies between 0 and 100, which are both accepted, so the required level is not checked by
    // range alone.
    EXPECT_EQ(Audited(lead, "edit", {{"teamId", team}, {"isOpen", false}, {"openLevel", 33}, {"teamInfo", "x"}}, {}).refused, "openLevel");
    // The three extra members are neither refused nor written: the operation picks out what it may
    // change, and the audit would report the rest.
    const auto r = Audited(lead, "edit", {{"teamId", team}, {"isOpen", false}, {"openLevel", 100}, {"teamInfo", "new"},
                                          {"name", "Hijack"}, {"userNum", 1}, {"createUserID", b.uid}}, three);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Team(team)["isOpen"], false);
    EXPECT_EQ(Team(team)["openLevel"], 100);
    EXPECT_EQ(Team(team)["teamInfo"], "new");
    EXPECT_EQ(Team(team)["name"], "Bees");
}

TEST_P(TeamOperations, HelpRacesAndCounts) {
    Player& asker = Add("Asker", 40);
    std::vector<Player*> helpers;
    // Five helps fill a request, so the sixth helper is there to be turned away.
    for (int i = 0; i < 6; ++i) helpers.push_back(&Add("H" + std::to_string(i), 20));
    const std::string team = Create(asker, "Bees");
    for (Player* h : helpers) ASSERT_TRUE(Join(*h, team).ok);
    const std::string req = NewId();
    ASSERT_TRUE(Op(asker, "ask", {{"messageId", req}}).ok);
    auto help = [&](Player& p, const std::string& id) {
        return Audited(p, "help", {{"messageId", id}, {"month", kMonth}},
                       {"Messages/" + team + "/" + id + "/helpUser", "UserHelpCount/" + month_ + "/" + p.uid,
                        "TeamHelpCount/" + month_ + "/" + team});
    };
    // Two helpers at once: both asked before either answer is read.
    std::optional<DbOperationResult> r0, r1;
    // Sent without Op, which would pump until the first answer came and so leave no race to test.
    helpers[0]->client->Root().RunOperation("help", {{"uid", helpers[0]->uid}, {"messageId", req}, {"month", kMonth}},
                                            [&](const DbOperationResult& r) { r0 = r; });
    helpers[1]->client->Root().RunOperation("help", {{"uid", helpers[1]->uid}, {"messageId", req}, {"month", kMonth}},
                                            [&](const DbOperationResult& r) { r1 = r; });
    // Both clients are pumped in turn until both answers are in; pumping one alone would leave the
    // other's callback waiting.
    for (int i = 0; i < 100 && !(r0 && r1); ++i) {
        helpers[0]->client->Pump();
        helpers[1]->client->Pump();
    }
    ASSERT_TRUE(r0 && r1);
    EXPECT_TRUE(r0->ok && r1->ok);
    // Counts both helps: neither writer overwrote the other's increment.
    EXPECT_EQ(At("TeamHelpCount/" + month_ + "/" + team), 2);
    EXPECT_EQ(help(*helpers[0], req).refused, "twice");
    EXPECT_EQ(help(asker, req).refused, "own");
    // Helpers 2, 3 and 4 bring the total to five, counting the two that raced.
    for (int i = 2; i < 5; ++i) EXPECT_TRUE(help(*helpers[i], req).ok);
    EXPECT_EQ(help(*helpers[5], req).refused, "full");
    const std::string joined = At("Messages/" + team + "/" + req + "/helpUser").get<std::string>();
    // The helpers are kept in one text, parted by "#": five entries have four separators.
    EXPECT_EQ(std::count(joined.begin(), joined.end(), '#'), 4);
    EXPECT_EQ(At("UserHelpCount/" + month_ + "/" + helpers[0]->uid), 1);
    EXPECT_EQ(At("TeamHelpCount/" + month_ + "/" + team), 5);
    // A count reset to the text "0" at a leave counts on from 0.
    AdminSet("UserHelpCount/" + month_ + "/" + helpers[5]->uid, "0");

    // What the asker was credited: compare-and-set, never past the helps.
    auto receive = [&](int expected, int value) {
        return Audited(asker, "receive", {{"messageId", req}, {"expected", expected}, {"value", value}},
                       {"Messages/" + team + "/" + req + "/receiveCount"});
    };
    EXPECT_TRUE(receive(0, 3).ok);
    const auto stale = receive(0, 5);
    EXPECT_EQ(stale.refused, "changed");
    EXPECT_EQ(stale.answer["receiveCount"], 3);
    EXPECT_EQ(receive(3, 6).refused, "count");
    EXPECT_EQ(Op(*helpers[0], "receive", {{"messageId", req}, {"expected", 3}, {"value", 5}}).refused, "notAuthor");
    EXPECT_EQ(Op(*helpers[0], "finish", {{"messageId", req}}).refused, "notAuthor");
    EXPECT_TRUE(Op(asker, "finish", {{"messageId", req}}).ok);
    EXPECT_TRUE(At("Messages/" + team + "/" + req).is_null());
    // A finished request is deleted, so a late helper hears "gone" and not "full".
    EXPECT_EQ(help(*helpers[5], req).refused, "gone");

    // A new request removes only the asker's own earlier ones, by author.
    const std::string mine = NewId(), theirs = NewId(), again = NewId();
    AdminSet("Users/" + helpers[0]->uid + "/name", "Asker");  // same name, another member
    ASSERT_TRUE(Op(asker, "ask", {{"messageId", mine}}).ok);
    ASSERT_TRUE(Op(*helpers[0], "ask", {{"messageId", theirs}}).ok);
    const auto asked = Op(asker, "ask", {{"messageId", again}});
    ASSERT_TRUE(asked.ok);
    // The answer lists what was removed, so the caller can tell that its own earlier request went
    // and the namesake's stayed.
    EXPECT_EQ(asked.answer["removed"], DbJson::array({mine}));
    EXPECT_TRUE(At("Messages/" + team + "/" + mine).is_null());
    EXPECT_FALSE(At("Messages/" + team + "/" + theirs).is_null());
    EXPECT_EQ(help(*helpers[5], mine).refused, "gone");
    EXPECT_TRUE(help(*helpers[5], again).ok);
    // Three earlier attempts by this helper were refused and left the counter alone; the one that
    // worked took it from the text "0" to the number 1.
    EXPECT_EQ(At("UserHelpCount/" + month_ + "/" + helpers[5]->uid), 1);
}

TEST_P(TeamOperations, MembersOnlyForPresenceAndRequests) {
    Player& lead = Add("Lead", 40);
    Player& outsider = Add("Out", 40);
    const std::string team = Create(lead, "Bees");
    EXPECT_EQ(Op(outsider, "presence", {}).refused, "notMember");
    EXPECT_EQ(Op(outsider, "ask", {{"messageId", NewId()}}).refused, "notMember");
    EXPECT_TRUE(Audited(lead, "presence", {}, {"TeamOnlineUsers/" + team + "/" + lead.uid + "/*"}).ok);
    EXPECT_EQ(At("TeamOnlineUsers/" + team + "/" + lead.uid + "/userId"), lead.uid);
    EXPECT_TRUE(At("TeamOnlineUsers/" + team + "/" + lead.uid + "/timestamp").is_number());
    // A level change moves the score with it.
    EXPECT_TRUE(Op(lead, "level", {{"level", 55}, {"stageLevel", 2}}).ok);
    // Ann is not needed here: the sole member's new level, 55, is the whole score.
    EXPECT_EQ(Team(team)["score"], 55);
    EXPECT_EQ(At("TeamUsers/" + team + "/" + lead.uid + "/level"), 55);
    EXPECT_EQ(Op(lead, "create", {{"teamId", NewId() + "_Two"}, {"name", "Two"}, {"badge", "badge_1"}, {"openLevel", 0}}).refused, "inTeam");
    // Otherwise a sound request, so the badge alone is at fault; "badge_1" and "badge_3" are
    // accepted elsewhere in these tests.
    EXPECT_EQ(Op(outsider, "create", {{"teamId", NewId() + "_Two"}, {"name", "Two"}, {"badge", "badge_9"}, {"openLevel", 0}}).refused, "badge");
    // The team's id has to end in its name, as Create builds it: "_Two" does not fit "Other".
    EXPECT_EQ(Op(outsider, "create", {{"teamId", NewId() + "_Two"}, {"name", "Other"}, {"badge", "badge_1"}, {"openLevel", 0}}).refused, "name");
}

INSTANTIATE_TEST_SUITE_P(Backends, TeamOperations, ::testing::Values(Backend::Embedded, Backend::Redis, Backend::Cluster),
                         [](const auto& info) {
                             return info.param == Backend::Redis ? "Redis" : info.param == Backend::Cluster ? "Cluster" : "Embedded";
                         });

// Redis only: two players, each its own database user.
class TeamOperationsRedis : public TeamOperations {};

TEST_P(TeamOperationsRedis, NobodyActsInAnothersName) {
    Player& ann = Add("Ann", 90);
    Player& bob = Add("Bob", 40);
    const std::string team = Create(ann, "Bees");
    ASSERT_TRUE(Join(bob, team).ok);
    const std::string req = NewId();
    ASSERT_TRUE(Op(bob, "ask", {{"messageId", req}}).ok);
    const DbJson before = Tree();
    struct Case {
        const char* op;
        DbJson args;
    };
    // One forged call for each of these operations, so that none of them can take the uid in its
    // arguments at face value.
    const std::vector<Case> forged = {
        {"register", {{"user", {{"name", "Ann2"}, {"level", 1}}}}},
        {"level", {{"level", 1}}},
        {"leave", {{"messageId", NewId()}, {"month", kMonth}}},
        {"kick", {{"victim", bob.uid}, {"messageId", NewId()}, {"month", kMonth}}},
        {"edit", {{"teamId", team}, {"isOpen", false}, {"openLevel", 0}, {"teamInfo", "mine"}}},
        {"join", {{"teamId", team}, {"messageId", NewId()}}},
        {"help", {{"messageId", req}, {"month", kMonth}}},
        {"ask", {{"messageId", NewId()}}},
        {"presence", DbJson::object()},
    };
    for (const auto& c : forged) {
        SCOPED_TRACE(c.op);
        DbJson args = c.args;
        // Op fills in the caller's uid just when it is missing, so this one goes out as it is,
        // through Bob's own login.
        args["uid"] = ann.uid;  // Bob names Ann
        const auto r = Op(bob, c.op, args);
        EXPECT_FALSE(r.ok);
        // The call fails with an error instead of being refused by a rule of the game: the
        // identity is settled before the team's rules matter.
        EXPECT_FALSE(r.error.empty());
    }
    // Nor straight writes, of a shared record or of anyone's own.
    for (const std::string& path : {"Team/" + team + "/createUserID", "Users/" + ann.uid + "/name", "Users/" + bob.uid + "/level",
                                   "TeamUsers/" + team + "/" + bob.uid, "Messages/" + team + "/" + req + "/helpUser", std::string("TeamState")}) {
        std::optional<platform::DbResult> got;
        // Goes through Bob's login. His own level is among the paths, since even a player's own
        // record changes through operations alone.
        bob.client->Root().Child(path).SetValue("x", [&](const platform::DbResult& r) { got = r; });
        for (int i = 0; i < 100 && !got; ++i) bob.client->Pump();
        ASSERT_TRUE(got);
        EXPECT_FALSE(got->ok) << path;
    }
    // One comparison covers all the forged operations and direct writes above.
    EXPECT_EQ(Tree(), before);
    // What the game reads, both may read.
    std::optional<platform::DbResult> read;
    // A sorted read with a limit is open to players; it finds the one team made in this test.
    bob.client->Root().Child("Team").OrderByChild("userNum").LimitToFirst(70).GetValue([&](const platform::DbResult& r) { read = r; });
    for (int i = 0; i < 100 && !read; ++i) bob.client->Pump();
    ASSERT_TRUE(read && read->ok);
    EXPECT_EQ(read->snapshot.ChildrenCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Users, TeamOperationsRedis, ::testing::Values(Backend::Redis),
                         [](const auto&) { return "Redis"; });

// On a cluster an operation goes on as steps the server signs; a step a
// player makes up (a join skipping its checks, a write to another's
// record) is refused on every back end, and nothing is written.
TEST_P(TeamOperations, AStepTheServerDidNotSignIsRefused) {
    Player& ann = Add("Ann", 90);
    Player& bob = Add("Bob", 40);
    const std::string team = Create(ann, "Bees");
    const DbJson before = Tree();
    // Claims to continue a join and brings its own copy of the user's record; had it been
    // accepted, the player would have vouched for itself.
    const DbJson run = {{"op", "run"}, {"name", "join"}, {"t", 0},
                        {"a", {{"uid", bob.uid}, {"teamId", team}, {"messageId", NewId()}}},
                        {"user", {{"uid", bob.uid}, {"name", "Bob"}, {"teamID", ""}, {"level", 40}}}};
    // Asks for a bare write to Ann's name, with no operation behind it.
    const DbJson apply = {{"op", "apply"}, {"t", 0}, {"writes", {{{"p", "Users/" + ann.uid + "/name"}, {"v", "Nobody"}}}}};
    for (const DbJson& step : {run, apply}) {
        SCOPED_TRACE(step.dump());
        // The step travels as text beside its ticket, and this ticket is made up. The result must
        // be an error, and the tree must stay as it was.
        const auto r = Op(bob, "step", {{"step", step.dump()}, {"ticket", std::string(40, '0')}});
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
    }
    EXPECT_EQ(Tree(), before);
}

// Names and descriptions every member's client shows: well-formed UTF-8
// without control characters, or refused before anything is written.
TEST_P(TeamOperations, TextsMustBeClean) {
    Player& lead = Add("Lead", 40);
    // An escape sequence, a line break, a tab, a delete and U+0085. The last one is valid UTF-8 in
    // two bytes, so a test for single bytes below 0x20 would let it through.
    const std::vector<std::string> bad = {"Cat\x1b[2J", "two\nlines", "tab\there", "del\x7f", "nel\xc2\x85"};
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        const DbJson before = Tree();
        EXPECT_EQ(Op(lead, "register", {{"user", {{"name", text}, {"level", 40}}}}).refused, "name");
        // The text stands in the id as well as in the name, so that the two agree and the
        // characters are what is refused.
        EXPECT_EQ(Op(lead, "create", {{"teamId", NewId() + "_" + text}, {"name", text}, {"badge", "badge_1"}, {"openLevel", 0}}).refused,
                  "name");
        // Here the name is fine and the description alone is bad, which the reason has to say.
        EXPECT_EQ(Op(lead, "create", {{"teamId", NewId() + "_Bees"}, {"name", "Bees"}, {"badge", "badge_1"}, {"openLevel", 0},
                                      {"teamInfo", text}}).refused,
                  "teamInfo");
        EXPECT_EQ(Tree(), before);
    }
    // What a player types in any script passes, and no address is kept.
    const auto r = Op(lead, "register", {{"user", {{"name", "Zoë 猫 🐝"}, {"level", 40}, {"ip", std::string(1000, '1')}}}});
    ASSERT_TRUE(r.ok) << r.refused << r.error;
    EXPECT_EQ(At("Users/" + lead.uid + "/name"), "Zoë 猫 🐝");
    // The address is accepted as an argument but stored empty, whatever was sent.
    EXPECT_EQ(At("Users/" + lead.uid + "/ip"), "");
}

// The client never sends text that is not UTF-8; a player's own user can.
TEST_P(TeamOperationsRedis, BytesThatAreNoUtf8AreRefused) {
    Player& ann = Add("Ann", 40);
    const std::string team = Create(ann, "Bees");
    // A login of its own, because Player does not keep the password that the raw connection needs.
    // It is made before the tree is read, so that provisioning cannot show up as a change.
    auto login = testsupport::ProvisionRedisPlayer(*server_, dataDir_ / "raw");
    testsupport::RedisRaw raw(server_->Address(), login.user, login.password);
    const std::string uid = "\"" + login.uid + "\"";
    const DbJson before = Tree();
    // Bytes that UTF-8 does not use, an overlong form of "/", a lone surrogate (U+D800) and a
    // three-byte character cut short after two.
    for (const std::string& bad : {std::string("Cat\xff\xfe"), std::string("\xc0\xaf"), std::string("\xed\xa0\x80"), std::string("a\xe2\x82")}) {
        SCOPED_TRACE(bad);
        // The JSON is put together by hand, since dumping such text with the JSON library throws.
        // The reply is a plain refusal for the name, not a script error.
        EXPECT_EQ(raw.Run({"FCALL", "swapstead1", "0", "op", "register", "{\"uid\":" + uid + ",\"user\":{\"name\":\"" + bad + "\"}}"}),
                  R"({"ok":false,"why":"name"})");
    }
    EXPECT_EQ(Tree(), before);
}

// Each player hears the others' writes as they happen, not at its own next
// operation.
TEST_P(TeamOperationsRedis, ListenersHearTheOthers) {
    Player& ann = Add("Ann", 40);
    Player& bob = Add("Bob", 40);
    const std::string team = Create(ann, "Bees");
    std::vector<std::string> added, changed;
    // Created while the chat is still empty, as making a team writes no message; the added events
    // therefore start from zero.
    auto reg = ann.client->Root().Child("Messages/" + team).LimitToLast(30).AddChildListener(
        {[&](const platform::DataSnapshot& s) { added.push_back(s.Key()); },
         [&](const platform::DataSnapshot& s) { changed.push_back(s.Key()); }, {}});
    auto pumpAnn = [&](auto done) {
        for (int i = 0; i < 200 && !done(); ++i) ann.client->Pump(20);
        return done();
    };
    // Gives the listener time to settle before Bob's first write, so that his messages arrive as
    // news.
    for (int i = 0; i < 3; ++i) ann.client->Pump(10);
    const std::string joined = NewId();
    // Calls the operation directly because the test needs the message id, which the Join helper
    // keeps to itself.
    ASSERT_TRUE(Op(bob, "join", {{"teamId", team}, {"messageId", joined}}).ok);
    ASSERT_TRUE(pumpAnn([&] { return added.size() == 1; }));
    EXPECT_EQ(added.back(), joined);
    const std::string req = NewId();
    ASSERT_TRUE(Op(bob, "ask", {{"messageId", req}}).ok);
    ASSERT_TRUE(pumpAnn([&] { return added.size() == 2; }));
    EXPECT_EQ(added.back(), req);
    ASSERT_TRUE(Op(ann, "help", {{"messageId", req}, {"month", kMonth}}).ok);
    ASSERT_TRUE(Op(bob, "receive", {{"messageId", req}, {"expected", 0}, {"value", 1}}).ok);
    // The help changes helpUser and the credit changes receiveCount, so the same request is
    // reported as changed twice.
    ASSERT_TRUE(pumpAnn([&] { return changed.size() == 2; }));
    // The callbacks refer to local vectors, so the listener goes before they do.
    reg.Remove();
}

// A level is a whole number from 0 to one past the last shipped level; the
// score is the sum of what the members hold, within those bounds.
TEST_P(TeamOperations, LevelsAndScoresAreBounded) {
    Player& lead = Add("Lead", 40);
    Player& b = Add("B", 30);
    const std::string team = Create(lead, "Bees");
    ASSERT_TRUE(Join(b, team).ok);
    const DbJson before = Tree();
    // Both ends of int, a number far beyond any integer, a negative, a fraction, one above the
    // limit, a text and a null. The smallest int is written as a difference because 2147483648
    // does not fit an int.
    for (const DbJson& bad : {DbJson(2147483647), DbJson(-2147483647 - 1), DbJson(1e300), DbJson(-1), DbJson(1.5),
                              DbJson(platform::kMaxTeamLevel + 1), DbJson("12"), DbJson()}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_EQ(Op(lead, "level", {{"level", bad}, {"stageLevel", 1}}).refused, "level");
        // A registration without a level is allowed, unlike a level change without one; all the
        // other values are refused in both.
        EXPECT_EQ(Op(lead, "register", {{"user", {{"name", "Lead"}, {"level", bad}}}}).refused, bad.is_null() ? "" : "level");
    }
    for (const DbJson& bad : {DbJson(-1), DbJson(1.5), DbJson(1e300), DbJson("3")}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_EQ(Op(lead, "level", {{"level", 5}, {"stageLevel", bad}}).refused, "level");
    }
    // (The one registration with no level at all kept the team.)
    ASSERT_TRUE(Op(lead, "register", {{"user", {{"name", "Lead"}, {"level", 40}, {"stageLevel", 1}}}}).ok);
    // Equal again because the registration just above put back the level 40 and stage level 1 that
    // the leader began with.
    EXPECT_EQ(Tree(), before);
    ASSERT_TRUE(Op(lead, "level", {{"level", platform::kMaxTeamLevel}, {"stageLevel", 1}}).ok);
    // The highest level is itself allowed, and B's 30 is added to it.
    EXPECT_EQ(Team(team)["score"], platform::kMaxTeamLevel + 30);
    ASSERT_TRUE(Op(lead, "level", {{"level", 0}, {"stageLevel", 0}}).ok);
    EXPECT_EQ(Team(team)["score"], 30);
    // What an older store let in counts within the bounds.
    AdminSet("TeamUsers/" + team + "/" + lead.uid + "/level", 1e300);
    // B's own change makes the score be summed anew. The leader's planted 1e300 counts as the
    // highest level, so the total is that plus 31.
    ASSERT_TRUE(Op(b, "level", {{"level", 31}, {"stageLevel", 1}}).ok);
    EXPECT_EQ(Team(team)["score"], platform::kMaxTeamLevel + 31);
    AdminSet("TeamUsers/" + team + "/" + lead.uid + "/level", 9.3e18);
    // 9.3e18 is just past the largest 64-bit integer, where a careless conversion would go wrong.
    // B's level stays at 31, yet the sum is still worked out again.
    ASSERT_TRUE(Op(b, "level", {{"level", 31}, {"stageLevel", 1}}).ok);
    EXPECT_EQ(Team(team)["score"], platform::kMaxTeamLevel + 31);
    AdminSet("TeamUsers/" + team + "/" + lead.uid + "/level", "nan");
    ASSERT_TRUE(Op(b, "level", {{"level", 32}, {"stageLevel", 1}}).ok);
    // A level that is text counts as 0, which leaves B's 32 alone.
    EXPECT_EQ(Team(team)["score"], 32);
}

// A required level past any number is refused as any other bad one.
TEST_P(TeamOperations, RequiredLevelsPastAnyNumberAreRefused) {
    Player& lead = Add("Lead", 40);
    // The text comes last: it is accepted and makes a team, after which a further create could be
    // refused for "inTeam" instead.
    for (const DbJson& bad : {DbJson(1e300), DbJson(-1e300), DbJson(9.3e18), DbJson("nan")}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_EQ(Op(lead, "create", {{"teamId", NewId() + "_Bees"}, {"name", "Bees"}, {"badge", "badge_1"}, {"openLevel", bad}}).refused,
                  bad.is_string() ? "" : "openLevel");
        if (!bad.is_string()) continue;
        // "nan" is no number: read as 0, the team is made; its leader edits.
        const std::string team = At("Users/" + lead.uid + "/teamID").get<std::string>();
        // The edit checks the required level as strictly as the create does.
        EXPECT_EQ(Op(lead, "edit", {{"teamId", team}, {"isOpen", true}, {"openLevel", 1e300}, {"teamInfo", ""}}).refused, "openLevel");
    }
}

// The help counters count in the server's month, whatever a caller names.
TEST_P(TeamOperations, HelpCountsTakeTheServersMonth) {
    Player& asker = Add("Asker", 40);
    Player& helper = Add("Helper", 40);
    const std::string team = Create(asker, "Bees");
    ASSERT_TRUE(Join(helper, team).ok);
    const std::string req = NewId();
    ASSERT_TRUE(Op(asker, "ask", {{"messageId", req}}).ok);
    // Sends a month that no clock here is in, so a counter filed under the caller's month would
    // stand out.
    const auto r = Op(helper, "help", {{"messageId", req}, {"month", "9999_99"}});
    ASSERT_TRUE(r.ok) << r.refused << r.error;
    // The answer names the month that was really used, which the caller could not know from its
    // own argument.
    EXPECT_EQ(r.answer["month"], month_);
    EXPECT_EQ(At("UserHelpCount/" + month_ + "/" + helper.uid), 1);
    EXPECT_EQ(At("TeamHelpCount/" + month_ + "/" + team), 1);
    EXPECT_TRUE(At("UserHelpCount/9999_99").is_null());
    EXPECT_TRUE(At("TeamHelpCount/9999_99").is_null());
}

// A team's chat keeps what its view shows: the newest 30 entries by key.
TEST_P(TeamOperations, ChatKeepsItsLastThirty) {
    Player& lead = Add("Lead", 40);
    Player& b = Add("B", 40);
    const std::string team = Create(lead, "Bees");
    std::vector<std::string> ids;
    // Each round writes a join and a leave message, 36 in all, six more than are kept.
    for (int i = 0; i < 18; ++i) {
        ids.push_back(NewId());
        ASSERT_TRUE(Op(b, "join", {{"teamId", team}, {"messageId", ids.back()}}).ok);
        ids.push_back(NewId());
        ASSERT_TRUE(Op(b, "leave", {{"messageId", ids.back()}, {"month", kMonth}}).ok);
    }
    const DbJson chat = At("Messages/" + team);
    ASSERT_EQ(chat.size(), 30u);
    // The JSON object is sorted by key, so its first entry is the oldest one kept: ids[36 - 30],
    // the seventh message. The first six are gone.
    EXPECT_EQ(chat.begin().key(), ids[ids.size() - 30]);
    EXPECT_TRUE(chat.contains(ids.back()));
    // Arguments past any window's worth are refused whole.
    const auto big = Op(lead, "register", {{"user", {{"name", "Lead"}, {"level", 40}, {"ip", std::string(10000, '1')}}}});
    // An address of 1000 characters is accepted in another test; this one of 10000 makes the whole
    // call fail, with an error and not a refusal.
    EXPECT_FALSE(big.ok);
    EXPECT_FALSE(big.error.empty());
}

// A player's user reads a window's worth at a time and makes no keys with
// its reads.
TEST_P(TeamOperationsRedis, ReadsAreBoundedAndMakeNoKeys) {
    Player& bob = Add("Bob", 40);
    DbJson many = DbJson::object();
    // Six times as many records as a single read returns, planted by the operator.
    for (int i = 0; i < 600; ++i)
        many["u" + std::to_string(1000 + i)] = {{"name", "n"}, {"level", i % 90}, {"region", ""}, {"badge", "badge_0"},
                                                {"teamID", ""}, {"teamName", ""}, {"uid", "u"}, {"helps", 0}, {"ip", ""}};
    AdminSet("UsersXX", many);
    auto read = [&](const platform::DatabaseQuery& q) {
        std::optional<platform::DbResult> got;
        q.GetValue([&](const platform::DbResult& r) { got = r; });
        for (int i = 0; i < 100 && !got; ++i) bob.client->Pump();
        EXPECT_TRUE(got.has_value());
        return got.value_or(platform::DbResult{});
    };
    auto root = bob.client->Root();
    // With no limit, both the root and a whole table are refused; a single record is small enough
    // to be read without one.
    EXPECT_FALSE(read(root).ok);
    EXPECT_FALSE(read(root.Child("UsersXX")).ok);
    EXPECT_TRUE(read(root.Child("UsersXX/u1000")).ok);
    const auto all = read(root.Child("UsersXX").OrderByKey().LimitToFirst(500));
    ASSERT_TRUE(all.ok) << all.error;
    // A limit above the allowed 100 is cut down, not refused: 500 were asked for and 600 are
    // there.
    EXPECT_EQ(all.snapshot.ChildrenCount(), 100u);
    const auto board = read(root.Child("UsersXX").OrderByChild("level").LimitToLast(50));
    ASSERT_TRUE(board.ok) << board.error;
    // A limit below the cap is kept as asked.
    EXPECT_EQ(board.snapshot.ChildrenCount(), 50u);

    auto op = Operator();
    const std::string keys = op.Run({"DBSIZE"});
    // Paths that do not exist and orders that are not offered: these reads succeed with no
    // children. Users does hold Bob's record, yet an order by "ip" shows nothing.
    for (const auto& q : {root.Child("Nowhere/at/all").OrderByChild("level"), root.Child("UsersXX").OrderByChild("madeUp"),
                          root.Child("Users").OrderByChild("ip"), root.Child("Made/up").OrderByKey()}) {
        const auto r = read(q);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.snapshot.ChildrenCount(), 0u);
    }
    // The server's number of keys is the same after the reads, so a player cannot fill it up by
    // asking for made-up paths or orders.
    EXPECT_EQ(op.Run({"DBSIZE"}), keys);
    // The operator reads the whole tree.
    EXPECT_TRUE(Tree().contains("UsersXX"));
}

// The shared set-up: users kept in the server's ACL file through a restart,
// a player's id kept when the script runs again for its folder, and nobody
// let in without a login.
class RedisSetUp : public testsupport::EngineTest {};

TEST_F(RedisSetUp, SurvivesARestartKeepsIdsAndLetsNobodyInWithoutALogin) {
    // The append-only log lets the data outlive the restart further down.
    testsupport::RedisServer server(/*appendOnly=*/true);
    const auto ann = testsupport::ProvisionRedisPlayer(server, dataDir_ / "ann");
    const auto bob = testsupport::ProvisionRedisPlayer(server, dataDir_ / "bob");
    EXPECT_NE(ann.uid, bob.uid);
    testsupport::RedisRaw anyone(server.Address());
    // A connection without a login may not read any key, the server's secret among them.
    EXPECT_NE(anyone.Run({"GET", "swapstead:secret"}).find("NOAUTH"), std::string::npos);

    const auto again = testsupport::ProvisionRedisPlayer(server, dataDir_ / "ann");
    EXPECT_EQ(again.uid, ann.uid);
    // Running the script again for the same folder keeps the player's id but makes a new password,
    // so the one in the first result is now out of date.
    EXPECT_NE(again.password, ann.password);
    server.Restart();
    const std::string reg = R"({"uid":")" + ann.uid + R"(","user":{"name":"Ann","level":3}})";
    {
        testsupport::RedisRaw asAnn(server.Address(), again.user, again.password);
        // Both the new password and the function library have come through the restart; the reply
        // is compared by its beginning alone.
        EXPECT_EQ(asAnn.Run({"FCALL", "swapstead1", "0", "op", "register", reg}).rfind(R"({"ok":true)", 0), 0u);
    }
    testsupport::RedisRaw retry(server.Address());
    // The old password fails after the restart too, and the failed attempt leaves the connection
    // without a login, as the PING shows.
    EXPECT_NE(retry.Run({"AUTH", ann.user, ann.password}).find("WRONGPASS"), std::string::npos);
    EXPECT_NE(retry.Run({"PING"}).find("NOAUTH"), std::string::npos);

    // The game: a refused login, and no login at all, are said plainly.
    for (const auto& [user, password, said] :
         {std::tuple{ann.user, ann.password, "refused the login of user " + ann.user},
          std::tuple{std::string(), std::string(), std::string("asks for a login and this game has none")}}) {
        platform::DatabaseOptions o;
        o.deterministic = true;
        o.address = server.Address();
        o.user = user;
        o.password = password;
        auto client = DatabaseClient::Create(o);
        std::optional<platform::DbOperationResult> got;
        // An operation is sent because a client that cannot log in has to answer it with a failure
        // and not leave the caller waiting.
        client->Root().RunOperation("register", DbJson::parse(reg), [&](const platform::DbOperationResult& r) { got = r; });
        for (int i = 0; i < 20 && !got; ++i) client->Pump(5);
        ASSERT_TRUE(got.has_value());
        EXPECT_FALSE(got->ok);
        EXPECT_FALSE(client->IsConnected());
        // The log has to name the cause, and the two causes differ: a login the server refused,
        // and a game that has no login to give.
        EXPECT_TRUE(log_->Contains(said)) << said << ::testing::PrintToString(log_->Lines());
        client->Shutdown();
    }
}

}  // namespace
