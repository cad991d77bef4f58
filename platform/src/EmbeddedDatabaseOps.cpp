// The team operations of the embedded store: the same checks and writes as
// the Redis library's (RedisDatabase.lua), over the tree in hand. The store
// has one player, so a caller needs no proof here; everything else the data
// must allow is checked the same way, and the shared tests run both.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "DatabaseBackend.h"
#include "platform/SocialSdk.h"

namespace platform {
namespace {

constexpr std::size_t kMaxMembers = 50;
constexpr std::size_t kMaxHelps = 5;
// Compared with std::string::size(), so this and kMaxInfo count bytes: a name in three-byte UTF-8
// characters has room for 21 of them.
constexpr std::size_t kMaxName = 64;
constexpr std::size_t kMaxInfo = 600;
constexpr double kMaxStage = 1000000;
constexpr std::size_t kKeepMessages = 30;
constexpr std::size_t kMaxArgs = 8192;  // as the server's library

// Empty pieces are skipped, so "/a//b/" gives a and b. An id put into a path must be checked
// first, since a slash in it would be split into further steps.
DbPath Split(const std::string& path) {
    DbPath parts;
    std::size_t from = 0;
    while (from < path.size()) {
        auto slash = path.find('/', from);
        if (slash == std::string::npos) slash = path.size();
        if (slash > from) parts.push_back(path.substr(from, slash - from));
        from = slash + 1;
    }
    return parts;
}

std::string Str(const DbJson& v) { return v.is_string() ? v.get<std::string>() : std::string(); }
// A stored number as a double; what is no finite number counts as 0.
double Num(const DbJson& v) {
    double d = 0;
    if (v.is_number()) d = v.get<double>();
    else if (v.is_string()) {
        try {
            // Counters may be stored as text: MoveOut and Kick write "0", which Bump later reads
            // through here. stod takes a leading number, so "12abc" counts as 12, while text with
            // no number or one out of range throws and gives 0.
            d = std::stod(v.get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return std::isfinite(d) ? d : 0;
}
// Whole, and within what a 64-bit integer holds before it is converted.
std::int64_t Int(const DbJson& v) {
    const double d = Num(v);
    // Converting a double outside the integer's range is undefined in C++. The limits lie just
    // inside 2^63, about 9.22e18; what is between them is cut towards zero, so 2.9 becomes 2.
    if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(d);
}
// A level from a caller: a whole number from 0 to `hi`, given as a number.
bool Whole(const DbJson& v, double hi) {
    // A caller that needs the value must test for null itself, as the "level" operation does. Text
    // such as "5" is refused, and so are 2.5 and -1.
    if (v.is_null()) return true;  // not given: 0
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && d == std::floor(d) && d >= 0 && d <= hi;
}
// A stored level for a sum or a comparison, within the bounds whatever an
// older store let in.
std::int64_t StoredLevel(const DbJson& v) { return std::clamp<std::int64_t>(Int(v), 0, kMaxTeamLevel); }

// The server's month for the help counters, never a caller's: "2026_01".
std::string MonthOf(std::int64_t ms) {
    // Reckoned in UTC: 1767225600000 gives "2026_01", and one millisecond less gives "2025_12".
    // The helper counters have this text in their path, so a new month starts from absent
    // counters, which read as 0.
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d_%02d", tm.tm_year + 1900, tm.tm_mon + 1);
    return buf;
}

// A refusal is an ordinary answer with a short reason the caller can act on. Malformed calls throw
// instead, and the store then drops its working copy.
DbJson Refuse(const std::string& why) { return DbJson{{"ok", false}, {"why", why}}; }
DbJson Okay(DbJson t = DbJson::object()) {
    t["ok"] = true;
    return t;
}

// Runs one operation on the tree it is given. Reads go through Get, which copies, so a value
// fetched earlier does not follow later writes. Writes go through Put, which also records the
// path; each operation makes its checks before its first Put, so that a refusal leaves `touched`
// empty.
class Ops {
public:
    Ops(DbJson& root, std::int64_t now, std::vector<std::string>& touched) : root_(root), now_(now), touched_(touched) {}

    DbJson Get(const std::string& path) const {
        const DbJson* n = FindNode(root_, Split(path));
        return n ? *n : DbJson();
    }
    bool Exists(const std::string& path) const { return !Get(path).is_null(); }
    // A null value removes the node, and with it the parents left empty.
    void Put(const std::string& path, const DbJson& v) {
        PlaceNode(root_, Split(path), NormalizeValue(v, now_));
        touched_.push_back(path);
    }
    // The names are copied out, so a caller may remove nodes while it walks the list.
    std::vector<std::string> Children(const std::string& path) const {
        std::vector<std::string> out;
        const DbJson v = Get(path);
        if (v.is_object())
            for (auto it = v.begin(); it != v.end(); ++it) out.push_back(it.key());
        return out;
    }

    static std::string UsersNode(const std::string& region) { return "Users" + region; }
    void SetUserMembers(const std::string& uid, const DbJson& user, const DbJson& members) {
        // A player's record is kept twice, under "Users" and under the region's own node: with
        // region "hk", a badge goes to Users/<uid>/badge and Usershk/<uid>/badge. Only the given
        // members are written. Without a region both names are "Users" and the second pass repeats
        // the first.
        for (const std::string& node : {std::string("Users"), UsersNode(Str(user.value("region", DbJson())))})
            for (auto it = members.begin(); it != members.end(); ++it) Put(node + "/" + uid + "/" + it.key(), it.value());
    }
    // Builds a record with just these members: others are left out, text of the wrong type becomes
    // "" and a number that can't be read becomes 0. `u` must be an object.
    static DbJson UserRecord(const DbJson& u) {
        auto s = [&](const char* k) { return Str(u.value(k, DbJson())); };
        auto n = [&](const char* k) { return Int(u.value(k, DbJson())); };
        return DbJson{{"uid", s("uid")},       {"name", s("name")},     {"teamID", s("teamID")},
                      {"teamName", s("teamName")}, {"facebookID", s("facebookID")}, {"region", s("region")},
                      {"badge", s("badge")},   {"ip", s("ip")},         {"level", n("level")},
                      {"stageLevel", n("stageLevel")}, {"helps", n("helps")}};
    }
    void Recount(const std::string& teamId) {
        // Without this test the Puts below would bring a deleted team back as a node with two
        // members.
        if (!Exists("Team/" + teamId)) return;
        // Counted anew from the member list rather than adjusted, so it must run after the list or
        // a level has changed. Members with stored levels 10, 20 and -5 give userNum 3 and score
        // 30.
        std::int64_t n = 0, score = 0;
        for (const auto& uid : Children("TeamUsers/" + teamId)) {
            ++n;
            score += StoredLevel(Get("TeamUsers/" + teamId + "/" + uid + "/level"));
        }
        Put("Team/" + teamId + "/userNum", n);
        Put("Team/" + teamId + "/score", score);
    }
    void Message(const std::string& teamId, const DbJson& idv, int kind, const std::string& author,
                 const std::string& username) {
        const std::string id = Str(idv);
        // Throwing here, after earlier writes, would waste the whole operation, so callers ask
        // IdFree first and can answer with a refusal.
        if (!IsValidKey(id)) throw std::runtime_error("not a message id");
        if (Exists("Messages/" + teamId + "/" + id)) throw std::runtime_error("message id in use");
        Put("Messages/" + teamId + "/" + id,
            DbJson{{"messageid", id}, {"messageType", kind}, {"text", ""}, {"authorId", author}, {"username", username},
                   {"helpUser", ""}, {"receiveCount", 0}, {"special", ""}, {"timestamp", now_}});
        // A team's chat keeps the entries its view shows, the newest by key.
        const auto ids = Children("Messages/" + teamId);
        // With 31 entries only i = 0 passes (0 + 30 < 31), so one goes. Adding on the left avoids
        // ids.size() - 30, which would wrap round for a short chat.
        for (std::size_t i = 0; i + kKeepMessages < ids.size(); ++i) Put("Messages/" + teamId + "/" + ids[i], DbJson());
    }
    std::string Month() const { return MonthOf(now_); }
    // As the server's script, which keeps what it wrote when it stops
    // half-way, this looks first at what could stop it.
    bool IdFree(const std::string& teamId, const DbJson& id) const {
        return IsValidKey(Str(id)) && IsValidKey(teamId) && !Exists("Messages/" + teamId + "/" + Str(id));
    }
    bool Member(const std::string& teamId, const std::string& uid) const {
        return IsValidKey(teamId) && IsValidKey(uid) && Exists("TeamUsers/" + teamId + "/" + uid);
    }
    // Being named as creator is not enough: the player must also still be in the member list.
    bool Leads(const std::string& teamId, const std::string& uid) const {
        return Member(teamId, uid) && Get("Team/" + teamId + "/createUserID") == DbJson(uid);
    }

    // An empty text means the player may join, and `team` then holds the team as it was at the
    // check, for MoveIn to use. The first failing test gives the reason, so a closed team that is
    // also full answers "closed".
    std::string JoinRefusal(const std::string& me, const DbJson& user, const std::string& teamId, DbJson& team) const {
        if (!IsValidKey(teamId)) return "noTeam";
        team = Get("Team/" + teamId);
        if (!team.is_object()) return "noTeam";
        // A team with no isOpen member counts as open.
        if (team.value("isOpen", DbJson(true)) == DbJson(false)) return "closed";
        // Tested before the newcomer is added: 49 members let one more in, 50 do not.
        if (Children("TeamUsers/" + teamId).size() >= kMaxMembers) return "full";
        // The player's level must reach openLevel: for 100, a level of 99 is refused and 100 is
        // taken.
        if (static_cast<double>(StoredLevel(user.value("level", DbJson()))) < Num(team.value("openLevel", DbJson()))) return "level";
        if (Exists("TeamBlacklist/" + teamId + "/" + me)) return "kicked";
        return {};
    }
    void MoveIn(const std::string& me, DbJson& user, const std::string& teamId, const DbJson& team, const DbJson* messageId) {
        // `user` is changed first because UserRecord below copies it into the member list, which
        // must carry the new team too.
        user["teamID"] = teamId;
        user["teamName"] = Str(team.value("name", DbJson()));
        user["badge"] = Str(team.value("badge", DbJson()));
        SetUserMembers(me, user, DbJson{{"teamID", user["teamID"]}, {"teamName", user["teamName"]}, {"badge", user["badge"]}});
        Put("TeamUsers/" + teamId + "/" + me, UserRecord(user));
        // After the member record is in place, so the newcomer is counted.
        Recount(teamId);
        if (messageId) Message(teamId, *messageId, 2, me, Str(user.value("name", DbJson())));
    }
    // Gives the team to the member with the highest level. The one leaving must already be out of
    // the member list, or could be chosen again.
    void HandOver(const std::string& teamId) {
        std::string best;
        std::int64_t bestLevel = 0;
        for (const auto& uid : Children("TeamUsers/" + teamId)) {
            const std::int64_t l = StoredLevel(Get("TeamUsers/" + teamId + "/" + uid + "/level"));
            // On a tie the later one in the list wins: levels 10, 30, 30 pick the third.
            if (best.empty() || l >= bestLevel) best = uid, bestLevel = l;
        }
        // The last member has left, so the team itself is removed. Recount and the message in
        // MoveOut then find no team and do nothing.
        if (best.empty()) return Put("Team/" + teamId, DbJson());
        Put("Team/" + teamId + "/createUserID", best);
        Put("Team/" + teamId + "/createUserName", Str(Get("TeamUsers/" + teamId + "/" + best + "/name")));
    }
    // The order matters: the member record goes first, then a new leader is picked from those who
    // remain, then the team is counted, and the message is written only if the team still exists.
    void MoveOut(const std::string& me, DbJson& user, const DbJson* messageId, const std::string& month) {
        const std::string teamId = Str(user.value("teamID", DbJson()));
        SetUserMembers(me, user, DbJson{{"teamID", ""}, {"teamName", ""}, {"badge", "badge_0"}});
        // Only the player's own count for the month is reset; the team's count keeps the help
        // already given.
        Put("UserHelpCount/" + month + "/" + me, "0");
        // An id that is no key must not become part of a path, so only the player's own records
        // are cleared.
        if (!IsValidKey(teamId)) return;
        Put("TeamUsers/" + teamId + "/" + me, DbJson());
        if (Get("Team/" + teamId + "/createUserID") == DbJson(me)) HandOver(teamId);
        Recount(teamId);
        if (messageId && Exists("Team/" + teamId)) Message(teamId, *messageId, 3, me, Str(user.value("name", DbJson())));
    }
    static std::vector<std::string> Helpers(const DbJson& m) {
        std::vector<std::string> out;
        const std::string s = Str(m.value("helpUser", DbJson()));
        std::size_t from = 0;
        // "u1#u2" gives two ids and "" gives none, as empty pieces are skipped. At the last piece
        // `hash` is set to the size, so `from` ends one past it and the loop stops.
        while (from <= s.size()) {
            auto hash = s.find('#', from);
            if (hash == std::string::npos) hash = s.size();
            if (hash > from) out.push_back(s.substr(from, hash - from));
            from = hash + 1;
        }
        return out;
    }
    // Null covers an unusable id, an absent message and a message of another kind than 1, the kind
    // that "ask" writes; callers answer "gone" to them all.
    DbJson Request(const std::string& teamId, const DbJson& idv) const {
        const std::string id = Str(idv);
        if (!IsValidKey(id) || !IsValidKey(teamId)) return {};
        DbJson m = Get("Messages/" + teamId + "/" + id);
        if (!m.is_object() || Int(m.value("messageType", DbJson())) != 1) return {};
        return m;
    }
    std::int64_t Bump(const std::string& path) {
        // An absent counter reads as 0, so the first call writes and returns 1.
        const std::int64_t n = Int(Get(path)) + 1;
        Put(path, n);
        return n;
    }
    static std::string OpenLevelRefusal(const DbJson& a, std::int64_t& openLevel) {
        // Read through Num, so "150" as text is taken and an absent value is 0. Levels go in steps
        // of 50 up to 100000: 150 passes, 125 does not.
        const double v = Num(a.value("openLevel", DbJson()));
        if (v != std::floor(v) || v < 0 || v > 100000) return "openLevel";
        openLevel = static_cast<std::int64_t>(v);
        if (openLevel % 50 != 0) return "openLevel";
        // The team's text is checked here too, because "create" and "edit" both take the two
        // together.
        const std::string info = Str(a.value("teamInfo", DbJson()));
        if (info.size() > kMaxInfo || !IsCleanText(info)) return "teamInfo";
        return {};
    }

    DbJson Run(const std::string& name, const DbJson& a) {
        const std::string me = Str(a.value("uid", DbJson()));
        // The id becomes part of many paths, so it is checked before the first lookup.
        if (!IsValidKey(me) || me.size() > 64) throw std::runtime_error("not a player id");
        // The only operation for a player without a record; the others need the one loaded below.
        if (name == "register") return Register(me, a);
        DbJson user = Get("Users/" + me);
        if (!user.is_object()) return Refuse("notRegistered");
        const std::string team = Str(user.value("teamID", DbJson()));
        if (name == "level") {
            const DbJson level = a.value("level", DbJson()), stage = a.value("stageLevel", DbJson());
            if (level.is_null() || !Whole(level, kMaxTeamLevel) || !Whole(stage, kMaxStage)) return Refuse("level");
            // A stage that is not given is stored as 0, not left as it was.
            const DbJson members{{"level", Int(level)}, {"stageLevel", Int(stage)}};
            SetUserMembers(me, user, members);
            // The member list has its own copy of the level, and Recount sums that copy, so it
            // must be updated first.
            if (Member(team, me)) {
                for (auto it = members.begin(); it != members.end(); ++it)
                    Put("TeamUsers/" + team + "/" + me + "/" + it.key(), it.value());
                Recount(team);
            }
            return Okay();
        }
        if (name == "create") return Create(me, a, user);
        if (name == "join" || name == "change") {
            const std::string to = Str(a.value("teamId", DbJson()));
            if (name == "join" && !team.empty()) return Refuse("inTeam");
            if (name == "change" && team.empty()) return Refuse("noTeam");
            if (name == "change" && team == to) return Refuse("inTeam");
            DbJson target;
            // Looked at before the old team is left, so a player refused by the new one stays
            // where they are.
            if (auto why = JoinRefusal(me, user, to, target); !why.empty()) return Refuse(why);
            const DbJson msg = a.value("messageId", DbJson());
            // "change" writes a message in both teams, so both ids are tested before the first
            // write.
            if (!IdFree(to, msg) || (name == "change" && !IdFree(team, a.value("leaveMessageId", DbJson()))))
                return Refuse("messageId");
            if (name == "change") {
                const DbJson leaveMsg = a.value("leaveMessageId", DbJson());
                MoveOut(me, user, leaveMsg.is_null() ? nullptr : &leaveMsg, Month());
            }
            MoveIn(me, user, to, target, msg.is_null() ? nullptr : &msg);
            // Read again, because `target` still has the member count and score from before the
            // move.
            DbJson answer{{"team", Get("Team/" + to)}};
            if (name == "change") answer["month"] = Month();
            return Okay(answer);
        }
        if (name == "leave") {
            if (team.empty()) return Refuse("noTeam");
            const DbJson msg = a.value("messageId", DbJson());
            // A team id that is no key (a damaged record) is dropped all the same.
            if (IsValidKey(team) && !IdFree(team, msg)) return Refuse("messageId");
            MoveOut(me, user, msg.is_null() ? nullptr : &msg, Month());
            return Okay(DbJson{{"month", Month()}});
        }
        if (name == "kick") return Kick(me, a, team);
        if (name == "edit") {
            if (Str(a.value("teamId", DbJson())) != team || !Leads(team, me)) return Refuse("notLeader");
            std::int64_t openLevel = 0;
            if (auto why = OpenLevelRefusal(a, openLevel); !why.empty()) return Refuse(why);
            // Anything but a plain false opens the team, an absent value included.
            Put("Team/" + team + "/isOpen", a.value("isOpen", DbJson(true)) != DbJson(false));
            Put("Team/" + team + "/openLevel", openLevel);
            Put("Team/" + team + "/teamInfo", Str(a.value("teamInfo", DbJson())));
            return Okay(DbJson{{"team", Get("Team/" + team)}});
        }
        if (name == "ask") {
            if (!Member(team, me)) return Refuse("notMember");
            if (!IdFree(team, a.value("messageId", DbJson()))) return Refuse("messageId");
            DbJson removed = DbJson::array();
            // A player has one request at a time: earlier ones by the same author are removed, and
            // their ids are returned so that the caller can drop them as well.
            for (const auto& id : Children("Messages/" + team)) {
                const DbJson m = Get("Messages/" + team + "/" + id);
                if (m.is_object() && Int(m.value("messageType", DbJson())) == 1 && m.value("authorId", DbJson()) == DbJson(me)) {
                    Put("Messages/" + team + "/" + id, DbJson());
                    removed.push_back(id);
                }
            }
            Message(team, a.value("messageId", DbJson()), 1, me, Str(user.value("name", DbJson())));
            return Okay(DbJson{{"removed", removed}});
        }
        if (name == "help") return Help(me, a, team);
        if (name == "receive" || name == "finish") {
            const DbJson m = Request(team, a.value("messageId", DbJson()));
            if (m.is_null()) return Refuse("gone");
            if (m.value("authorId", DbJson()) != DbJson(me)) return Refuse("notAuthor");
            const std::string path = "Messages/" + team + "/" + Str(a.value("messageId", DbJson()));
            const std::int64_t helps = static_cast<std::int64_t>(Helpers(m).size());
            if (name == "finish") {
                // Only a request with all five helpers can be finished; it is then deleted, so a
                // second "finish" answers "gone".
                if (helps < static_cast<std::int64_t>(kMaxHelps)) return Refuse("count");
                Put(path, DbJson());
                return Okay();
            }
            const std::int64_t cur = Int(m.value("receiveCount", DbJson())), want = Int(a.value("value", DbJson()));
            // The caller names the count it last saw, so a repeated call can't collect twice. With
            // three helpers and a count of 1, expected 1 and value 3 stores 3; sending the same
            // again answers "changed" with 3.
            if (cur != Int(a.value("expected", DbJson()))) return DbJson{{"ok", false}, {"why", "changed"}, {"receiveCount", cur}};
            // The count can't go down or pass the number of helpers.
            if (want < cur || want > helps) return Refuse("count");
            Put(path + "/receiveCount", want);
            return Okay(DbJson{{"receiveCount", want}});
        }
        if (name == "presence") {
            if (!Member(team, me)) return Refuse("notMember");
            // The whole entry is replaced, so a player has one, with the time of the latest call.
            Put("TeamOnlineUsers/" + team + "/" + me, DbJson{{"userId", me}, {"timestamp", now_}});
            return Okay();
        }
        throw std::runtime_error("unknown operation " + name);
    }

private:
    DbJson Register(const std::string& me, const DbJson& a) {
        const DbJson old = Get("Users/" + me);
        DbJson u = UserRecord(a.value("user", DbJson::object()));
        u["uid"] = me;
        // These members are not the caller's to set: they start empty, and for a known player they
        // are filled from the old record below.
        u["teamID"] = u["teamName"] = u["facebookID"] = "";
        u["badge"] = "badge_0";
        u["helps"] = 0;
        // Every player reads these records: the address is never kept.
        u["ip"] = "";
        if (old.is_object()) {
            // Registered again: the server keeps what it knows of the team.
            for (const char* k : {"teamID", "teamName", "badge", "facebookID"}) u[k] = Str(old.value(k, DbJson()));
            if (u["badge"] == "") u["badge"] = "badge_0";
        }
        const std::string name = Str(u["name"]), region = Str(u["region"]);
        if (name.empty() || name.size() > kMaxName || !IsCleanText(name)) return Refuse("name");
        // The region becomes part of a node's name, so only up to eight plain letters pass. An
        // empty one passes too and means "Users" alone.
        bool letters = region.size() <= 8;
        for (char c : region) letters = letters && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        if (!letters) return Refuse("region");
        const DbJson& given = a.value("user", DbJson::object());
        if (!given.is_object() || !Whole(given.value("level", DbJson()), kMaxTeamLevel) ||
            !Whole(given.value("stageLevel", DbJson()), kMaxStage))
            return Refuse("level");
        // The region has changed, so the record under the old one goes. This must come before the
        // write to "Users": a player who had no region has it removed from "Users" itself here,
        // and the next line puts it back.
        if (old.is_object() && Str(old.value("region", DbJson())) != region)
            Put(UsersNode(Str(old.value("region", DbJson()))) + "/" + me, DbJson());
        Put("Users/" + me, u);
        // Without a region this would be the node just written.
        if (UsersNode(region) != "Users") Put(UsersNode(region) + "/" + me, u);
        return Okay(DbJson{{"user", u}});
    }

    DbJson Create(const std::string& me, const DbJson& a, DbJson& user) {
        if (!Str(user.value("teamID", DbJson())).empty()) return Refuse("inTeam");
        const std::string id = Str(a.value("teamId", DbJson())), name = Str(a.value("name", DbJson()));
        // The id must end in "_" and the name: for "Foxes", "x1_Foxes" is compared from position 8
        // - 5 - 1 = 2, which gives "_Foxes". The length is tested first, since the subtraction
        // would wrap round for a shorter id.
        if (name.empty() || name.size() > kMaxName || !IsCleanText(name) || !IsValidKey(id) || id.size() < name.size() + 1 ||
            id.compare(id.size() - name.size() - 1, std::string::npos, "_" + name) != 0)
            return Refuse("name");
        if (Exists("Team/" + id)) return Refuse("exists");
        const std::string badge = Str(a.value("badge", DbJson()));
        // One digit from 1 to 8; "badge_0" is what a player without a team carries.
        if (badge.size() != 7 || badge.compare(0, 6, "badge_") != 0 || badge[6] < '1' || badge[6] > '8') return Refuse("badge");
        std::int64_t openLevel = 0;
        if (auto why = OpenLevelRefusal(a, openLevel); !why.empty()) return Refuse(why);
        std::string region = Str(user.value("region", DbJson()));
        if (region.empty()) region = "hk";
        const DbJson team{{"teamId", id},
                          {"name", name},
                          {"createUserID", me},
                          {"createUserName", Str(user.value("name", DbJson()))},
                          {"teamInfo", Str(a.value("teamInfo", DbJson()))},
                          {"badge", badge},
                          {"region", region},
                          {"score", 0},
                          {"isOpen", a.value("isOpen", DbJson(true)) != DbJson(false)},
                          {"userNum", 0},
                          {"openLevel", openLevel}};
        // The team must exist before MoveIn, whose Recount does nothing without it. That count
        // turns the zeros above into the founder's figures.
        Put("Team/" + id, team);
        MoveIn(me, user, id, team, nullptr);
        return Okay(DbJson{{"team", Get("Team/" + id)}});
    }

    DbJson Kick(const std::string& me, const DbJson& a, const std::string& team) {
        const std::string victim = Str(a.value("victim", DbJson()));
        if (!Leads(team, me)) return Refuse("notLeader");
        // A leader can't kick themselves, so no new leader has to be chosen here.
        if (victim.empty() || victim == me || !Member(team, victim)) return Refuse("notMember");
        if (!IdFree(team, a.value("messageId", DbJson()))) return Refuse("messageId");
        const DbJson vu = Get("Users/" + victim);
        const std::string month = Month();
        Put("TeamUsers/" + team + "/" + victim, DbJson());
        // Cleared only if the player's record still names this team; the member list and the
        // record are separate nodes, and a record that names another team is left alone.
        if (vu.is_object() && vu.value("teamID", DbJson()) == DbJson(team))
            SetUserMembers(victim, vu, DbJson{{"teamID", ""}, {"teamName", ""}, {"badge", "badge_0"}});
        // JoinRefusal looks for this entry and answers "kicked".
        Put("TeamBlacklist/" + team + "/" + victim, "1");
        Put("UserHelpCount/" + month + "/" + victim, "0");
        Recount(team);
        // The message names the one who was kicked as its author, not the leader.
        Message(team, a.value("messageId", DbJson()), 4, victim, vu.is_object() ? Str(vu.value("name", DbJson())) : "");
        return Okay(DbJson{{"month", month}});
    }

    DbJson Help(const std::string& me, const DbJson& a, const std::string& team) {
        if (!Member(team, me)) return Refuse("notMember");
        const DbJson m = Request(team, a.value("messageId", DbJson()));
        if (m.is_null()) return Refuse("gone");
        if (m.value("authorId", DbJson()) == DbJson(me)) return Refuse("own");
        auto h = Helpers(m);
        // Four helpers leave room for one more; five are full.
        if (h.size() >= kMaxHelps) return Refuse("full");
        for (const auto& x : h)
            if (x == me) return Refuse("twice");
        h.push_back(me);
        std::string joined;
        // Joined in the form Helpers takes apart: "u1#u2" and a new u3 give "u1#u2#u3".
        for (const auto& x : h) joined += (joined.empty() ? "" : "#") + x;
        const std::string month = Month();
        Put("Messages/" + team + "/" + Str(a.value("messageId", DbJson())) + "/helpUser", joined);
        // Both counters go up by one for each accepted help, under the same month, and the new
        // values are returned so that the caller need not read them.
        const std::int64_t mine = Bump("UserHelpCount/" + month + "/" + me);
        const std::int64_t all = Bump("TeamHelpCount/" + month + "/" + team);
        return Okay(DbJson{{"helpUser", joined}, {"userHelpCount", mine}, {"teamHelpCount", all}, {"month", month}});
    }

    DbJson& root_;
    // One time for the whole operation, so its timestamps and its month agree.
    std::int64_t now_;
    std::vector<std::string>& touched_;
};

// ---- the cloud copy ---------------------------------------------------------------------------

constexpr const char* kCloudNode = "Facebook";
constexpr std::size_t kMaxCopyMembers = 32;

// What a copy must be to be kept: a flat object of at most 32 plain values
// (clean texts, finite numbers, yes/no) naming its own account, with a
// level the teams take, within the size cap.
bool CopyTaken(const DbJson& copy, const std::string& id) {
    // The size is tested before the walk below, so a huge object is turned away early.
    if (!copy.is_object() || copy.size() > kMaxCopyMembers || copy.value("id", DbJson()) != DbJson(id)) return false;
    for (auto it = copy.begin(); it != copy.end(); ++it) {
        const DbJson& v = it.value();
        if (!IsValidKey(it.key())) return false;
        // Text goes to IsCleanText; of the rest only booleans and finite numbers pass, so null,
        // arrays and nested objects are refused.
        if (v.is_string() ? !IsCleanText(v.get_ref<const std::string&>())
                          : !(v.is_boolean() || (v.is_number() && std::isfinite(v.get<double>()))))
            return false;
    }
    // Whole takes null as not given, and operator[] on a const object needs the key to exist, so
    // presence is tested first.
    if (!copy.contains("level") || !Whole(copy["level"], kMaxTeamLevel)) return false;
    // Measured on the JSON text, with its names and punctuation, not on the values alone.
    return copy.dump().size() <= kMaxCloudCopyBytes;
}

}  // namespace

// Decides which of the two functions below the store calls; a new cloud operation must be named
// here or it goes to the team operations.
bool IsCloudOperation(const std::string& name) { return name == "cloudSave" || name == "cloudRead" || name == "cloudLevel"; }

DbJson RunCloudOperation(DbJson& root, const std::string& name, const DbJson& args, const std::string& key,
                         std::vector<std::string>& touched) {
    if (!args.is_object()) throw std::runtime_error("an operation's arguments are an object");
    const std::string id = Str(args.value("id", DbJson()));
    // The id becomes a step in the path and is also what the token is checked against, so it comes
    // first.
    if (!IsPlainSocialId(id) || !IsValidKey(id)) return Refuse("id");
    const DbPath path{kCloudNode, id};
    const DbJson* node = FindNode(root, path);
    if (name == "cloudLevel") {
        // Answers without a token and gives out the level alone. An account with no copy gets ok
        // with no level, which is not a refusal.
        const DbJson* level = node && node->is_object() && node->contains("level") ? &(*node)["level"] : nullptr;
        return level && level->is_number() ? Okay(DbJson{{"level", *level}}) : Okay();
    }
    // From here on the copy itself is read or written, so a usable key and a token matching this
    // id are needed.
    if (!IsSocialTokenKey(key)) return Refuse("noKey");
    if (!SocialTokenMatches(key, id, Str(args.value("token", DbJson())))) return Refuse("token");
    // No copy yet is answered with ok and no "copy" member, so the caller can tell it from a
    // refusal.
    if (name == "cloudRead") return node && node->is_object() ? Okay(DbJson{{"copy", *node}}) : Okay();
    const DbJson copy = args.value("copy", DbJson());
    if (!CopyTaken(copy, id)) return Refuse("copy");
    // The new copy replaces the old one whole: a member that is no longer sent is gone. `node`
    // points into the tree and must not be used after this.
    PlaceNode(root, path, NormalizeValue(copy, std::nullopt));
    touched.push_back(JoinPath(path));
    return Okay();
}

DbJson RunTeamOperation(DbJson& root, const std::string& name, const DbJson& args, std::int64_t nowMs,
                        std::vector<std::string>& touched) {
    if (!args.is_object()) throw std::runtime_error("an operation's arguments are an object");
    // Measured on the arguments written out as JSON, so names and escapes count towards the 8192
    // bytes.
    if (args.dump().size() > kMaxArgs) throw std::runtime_error("the arguments are too long");
    // Made anew for each call and holding references to the caller's tree and list, so it must not
    // outlive them.
    Ops ops(root, nowMs, touched);
    return ops.Run(name, args);
}

}  // namespace platform
