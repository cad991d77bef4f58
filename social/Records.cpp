/*
 * Turns database records into structs and back, and makes the keys and node names they are stored
 * under. On the way in, Parse refuses text that is too long or not a JSON object, and a Reader
 * then copies field by field: a missing field or one of the wrong type leaves the struct's
 * default, texts are cut to a cap and 32-bit numbers are clamped. On the way out, ToJson lists the
 * fields and NodeText makes the text and checks its size. A field added to a struct needs a line
 * in both directions, or it is lost on a round trip.
 */
#include "social/Records.h"

#include <cctype>
#include <ctime>
#include <limits>

#include "engine/Log.h"
#include "platform/Database.h"

namespace social {
namespace {

using Json = nlohmann::json;

// Caps on texts read from other clients' nodes, in bytes.
constexpr std::size_t kIdCap = 768;  // the key rule's own limit
constexpr std::size_t kNameCap = 100;
constexpr std::size_t kLongTextCap = 1000;
constexpr std::size_t kShortCap = 32;
// Room for five entries of the largest id size with one more byte each: 5 * 769 = 3845.
constexpr std::size_t kHelpUserCap = 5 * (kIdCap + 1);

// Cuts to at most `cap` bytes without splitting a character.
std::string Cut(std::string s, std::size_t cap) {
    if (s.size() <= cap) return s;
    // s[n] is the first byte dropped. While it is a UTF-8 continuation byte the cut would fall
    // inside a character, so it moves back. With cap 4 and "abc" followed by a two-byte character
    // and "!", s[4] is the second byte of that character, n goes to 3 and "abc" remains.
    std::size_t n = cap;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
    return s;
}

// Keeps a reference to the parsed object, which must outlive it. The getters report nothing: an
// unchanged `out` means the field was missing or unusable.
class Reader {
public:
    explicit Reader(const Json& j) : j_(j) {}
    void Text(const char* name, std::string& out, std::size_t cap = kIdCap) const {
        auto it = j_.find(name);
        if (it != j_.end() && it->is_string()) out = Cut(it->get<std::string>(), cap);
    }
    void Int(const char* name, std::int32_t& out) const {
        auto it = j_.find(name);
        if (it == j_.end() || !it->is_number()) return;
        out = Clamp32(*it);
    }
    // Only a real JSON boolean counts; 1 or the text "true" leaves the default.
    void Bool(const char* name, bool& out) const {
        auto it = j_.find(name);
        if (it != j_.end() && it->is_boolean()) out = it->get<bool>();
    }
    // A number kept as its digits (the server time), or a text of digits.
    void Digits(const char* name, std::string& out) const {
        auto it = j_.find(name);
        if (it == j_.end()) return;
        if (it->is_number_integer() || it->is_number_unsigned()) out = it->dump();
        else if (it->is_number_float()) {
            // Only a number that fits is converted; anything else keeps the default.
            const double d = it->get<double>();
            // The bounds lie just inside the 64-bit range, as converting a double outside it is
            // undefined. NaN fails both comparisons and is dropped as well. 1.7e12 becomes
            // "1700000000000", and a fraction is cut off.
            if (d > -9.2e18 && d < 9.2e18) out = std::to_string(static_cast<long long>(d));
        }
        else if (it->is_string()) out = Cut(it->get<std::string>(), kShortCap);
    }
    void Long(const char* name, std::int64_t& out) const {
        auto it = j_.find(name);
        if (it == j_.end()) return;
        if (it->is_number_integer()) out = it->get<std::int64_t>();
        else if (it->is_number_unsigned()) out = std::numeric_limits<std::int64_t>::max();
        else if (it->is_number_float()) {
            const double d = it->get<double>();
            if (d > -9.2e18 && d < 9.2e18) out = static_cast<std::int64_t>(d);
        } else if (it->is_string()) {
            try {
                std::size_t used = 0;
                const long long v = std::stoll(it->get<std::string>(), &used);
                // stoll stops at the first character that isn't a digit, so "12a" would pass as
                // 12; here it used 2 of 3 characters and is refused. Text without digits or out of
                // range throws, and the default stays.
                if (used == it->get_ref<const std::string&>().size()) out = v;
            } catch (const std::exception&) {
            }
        }
    }

private:
    static std::int32_t Clamp32(const Json& v) {
        constexpr auto lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
        // Unsigned is asked first because the library's is_number_integer is true for unsigned
        // values too, and a very large one would turn negative when read as signed. 3000000000
        // becomes 2147483647.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(hi) ? hi : static_cast<std::int32_t>(u);
        }
        if (v.is_number_integer()) {
            const auto i = v.get<std::int64_t>();
            return i < lo ? lo : (i > hi ? hi : static_cast<std::int32_t>(i));
        }
        const double d = v.get<double>();
        // Only NaN differs from itself. It would fail both range tests below and reach a cast that
        // is undefined for it.
        if (!(d == d)) return 0;
        // Compared as doubles before the cast, because casting a value outside the 32-bit range is
        // undefined. 2.9 becomes 2.
        return d <= lo ? lo : (d >= hi ? hi : static_cast<std::int32_t>(d));
    }
    const Json& j_;
};

// The node's object, or nullopt: too large, not JSON, or not an object.
std::optional<Json> Parse(const std::string& raw, const char* record, std::size_t limit = kMaxNodeBytes) {
    // Checked before parsing, so an oversized node costs no more than this comparison and a log
    // line.
    if (raw.size() > limit) {
        engine::Log::Error(std::string("database: a ") + record + " node of " + std::to_string(raw.size()) +
                           " bytes is over the limit of " + std::to_string(limit) + "; refused");
        return std::nullopt;
    }
    // An absent node is an ordinary case and gives no warning, unlike a broken one.
    if (raw.empty()) return std::nullopt;  // no node
    try {
        Json j = Json::parse(raw);
        // Valid JSON of another kind, such as an array or a number, falls through to the same
        // warning as text that doesn't parse.
        if (j.is_object()) return j;
    } catch (const std::exception&) {
    }
    engine::Log::Warning(std::string("database: a ") + record + " node that is not a JSON object; its record keeps its defaults");
    return std::nullopt;
}

}  // namespace

// Every outside id that becomes part of a path has to pass here first: a refused one gives
// nullopt, and the caller must then drop the whole operation.
std::optional<std::string> DbKey(std::string_view part, std::string_view what) {
    if (platform::IsValidKey(part)) return std::string(part);
    // The log shows at most 64 bytes of a refused key, with control characters replaced, so that a
    // line break in it can't split the log line.
    std::string shown(part.substr(0, 64));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    engine::Log::Warning("database: " + std::string(what) + " ->" + shown + "<- is not a valid key; refused");
    return std::nullopt;
}

std::string UsersNode(const std::string& region) {
    // "US" gives "UsersUS"; "USA", "U1" and an empty region all give "Users". Letter case is kept,
    // so "us" names a different node. The casts are needed because isalpha is undefined for
    // negative char values.
    const bool twoLetters = region.size() == 2 && std::isalpha(static_cast<unsigned char>(region[0])) &&
                            std::isalpha(static_cast<unsigned char>(region[1]));
    return twoLetters ? "Users" + region : "Users";
}

std::string MonthKey(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    // UTC and not local time, so devices in different zones use the same month's node at the same
    // moment.
    gmtime_r(&t, &tm);
    char buf[32];
    // tm_year counts from 1900 and tm_mon from 0: for 0 seconds they are 70 and 0, which gives
    // "1970_01".
    std::snprintf(buf, sizeof buf, "%04d_%02d", tm.tm_year + 1900, tm.tm_mon + 1);
    return buf;
}

// Exactly these two spellings are on; "TRUE", "1" and an empty text are off.
bool IsTeamStateOn(const std::string& state) { return state == "true" || state == "True"; }

std::optional<std::string> NodeText(const nlohmann::ordered_json& record, std::size_t limit) {
    // Invalid UTF-8 is replaced, where the default handler would throw. The size is measured
    // afterwards, because a replacement character can be longer than the byte it stands for.
    std::string text = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > limit) {
        engine::Log::Error("database: a record of " + std::to_string(text.size()) + " bytes is over the limit of " +
                           std::to_string(limit) + "; not written");
        return std::nullopt;
    }
    return text;
}

// ---- User -------------------------------------------------------------------------------------

nlohmann::ordered_json User::ToJson() const {
    // The ip is written empty whatever the struct holds, so one that was read doesn't get back
    // into the database.
    return {{"uid", uid},       {"name", name},     {"teamID", teamID}, {"teamName", teamName},
            {"facebookID", facebookID}, {"region", region}, {"badge", badge},   {"ip", ""},
            {"level", level},   {"stageLevel", stageLevel}, {"helps", helps}};
}

// Gives nullopt only when the node itself is refused. A record without a uid still comes back,
// with the default there; ReadMembers then fills in the node's key.
std::optional<User> User::FromJson(const std::string& raw) {
    auto j = Parse(raw, "User");
    if (!j) return std::nullopt;
    User u;
    Reader r(*j);
    r.Text("uid", u.uid);
    r.Text("name", u.name, kNameCap);
    r.Text("teamID", u.teamID);
    r.Text("teamName", u.teamName, kNameCap);
    r.Text("facebookID", u.facebookID);
    r.Text("region", u.region, kShortCap);
    r.Text("badge", u.badge, kShortCap);
    r.Text("ip", u.ip, 64);
    r.Int("level", u.level);
    r.Int("stageLevel", u.stageLevel);
    r.Int("helps", u.helps);
    return u;
}

// ---- Team -------------------------------------------------------------------------------------

nlohmann::ordered_json Team::ToJson() const {
    return {{"teamId", teamId},   {"name", name},     {"createUserID", createUserID}, {"createUserName", createUserName},
            {"teamInfo", teamInfo}, {"badge", badge}, {"region", region},             {"score", score},
            {"isOpen", isOpen},   {"userNum", userNum}, {"openLevel", openLevel}};
}

// A Team can come back without a teamId, as no field is required; code that builds a path from it
// has to check the id.
std::optional<Team> Team::FromJson(const std::string& raw) {
    auto j = Parse(raw, "Team");
    if (!j) return std::nullopt;
    Team t;
    Reader r(*j);
    r.Text("teamId", t.teamId);
    r.Text("name", t.name, kNameCap);
    r.Text("createUserID", t.createUserID);
    r.Text("createUserName", t.createUserName, kNameCap);
    r.Text("teamInfo", t.teamInfo, kLongTextCap);
    r.Text("badge", t.badge, kShortCap);
    r.Text("region", t.region, kShortCap);
    r.Int("score", t.score);
    r.Bool("isOpen", t.isOpen);
    r.Int("userNum", t.userNum);
    r.Int("openLevel", t.openLevel);
    return t;
}

// ---- Message, UserOnline ------------------------------------------------------------------------

nlohmann::ordered_json Message::ToJson() const {
    // The timestamp is the database's placeholder for its own clock, not the struct's value, so
    // writing an entry again also renews its time. The extra braces make it an object; with one
    // pair fewer it would be an array of two texts.
    return {{"messageid", messageid}, {"messageType", messageType}, {"text", text},
            {"authorId", authorId},   {"username", username},       {"helpUser", helpUser},
            {"receiveCount", receiveCount}, {"special", special},   {"timestamp", {{".sv", "timestamp"}}}};
}

std::optional<Message> Message::FromJson(const std::string& raw) {
    auto j = Parse(raw, "Message");
    if (!j) return std::nullopt;
    Message m;
    Reader r(*j);
    r.Text("messageid", m.messageid);
    r.Int("messageType", m.messageType);
    r.Text("text", m.text, kLongTextCap);
    r.Text("authorId", m.authorId);
    r.Text("username", m.username, kNameCap);
    r.Text("helpUser", m.helpUser, kHelpUserCap);
    r.Int("receiveCount", m.receiveCount);
    r.Text("special", m.special, kLongTextCap);
    // Written as a placeholder, it comes back as a number and is kept here as its digits.
    r.Digits("timestamp", m.timestamp);
    return m;
}

nlohmann::ordered_json UserOnline::ToJson() const {
    return {{"userId", userId}, {"timestamp", {{".sv", "timestamp"}}}};
}

std::optional<UserOnline> UserOnline::FromJson(const std::string& raw) {
    auto j = Parse(raw, "UserOnline");
    if (!j) return std::nullopt;
    UserOnline o;
    Reader r(*j);
    r.Text("userId", o.userId);
    // A time in milliseconds such as 1700000000000 doesn't fit 32 bits; Int would clamp it.
    r.Long("timestamp", o.timestamp);
    return o;
}

// ---- FaceBookUser -----------------------------------------------------------------------------

nlohmann::ordered_json FaceBookUser::ToJson() const {
    return {{"randomid", randomid},       {"id", id},
            {"name", name},               {"level", level},
            {"stageLevel", stageLevel},   {"difficultLevel", difficultLevel},
            {"gold", gold},               {"prop1", prop1},
            {"prop2", prop2},             {"prop3", prop3},
            {"prop4", prop4},             {"prop5", prop5},
            {"prop6", prop6},             {"prop9", prop9},
            {"nextLevelBox", nextLevelBox}, {"nextStarBox", nextStarBox},
            {"nextXianshiBox", nextXianshiBox}, {"uptime", uptime},
            {"ticket", ticket},           {"strPlotRecord", strPlotRecord}};
}

std::optional<FaceBookUser> FaceBookUser::FromJson(const std::string& raw) {
    // This record gets the larger cloud limit, since strPlotRecord alone may fill the node.
    auto j = Parse(raw, "FaceBookUser", kMaxCloudNodeBytes);
    if (!j) return std::nullopt;
    FaceBookUser f;
    Reader r(*j);
    r.Int("randomid", f.randomid);
    r.Text("id", f.id);
    r.Text("name", f.name, kNameCap);
    // Each pair joins a field's name in the node with the place it is read into, so a missing one
    // keeps its default. The first entry's std::pair fixes the type for the bare braces after it.
    for (auto [name, field] : {std::pair{"level", &f.level}, {"stageLevel", &f.stageLevel},
                               {"difficultLevel", &f.difficultLevel}, {"gold", &f.gold}, {"prop1", &f.prop1},
                               {"prop2", &f.prop2}, {"prop3", &f.prop3}, {"prop4", &f.prop4}, {"prop5", &f.prop5},
                               {"prop6", &f.prop6}, {"prop9", &f.prop9}, {"nextLevelBox", &f.nextLevelBox},
                               {"nextStarBox", &f.nextStarBox}, {"nextXianshiBox", &f.nextXianshiBox},
                               {"ticket", &f.ticket}})
        r.Int(name, *field);
    r.Text("uptime", f.uptime, kShortCap);
    // The cap is the limit of the whole node, and the text is shorter than the node around it, so
    // one that passed Parse is not cut here.
    r.Text("strPlotRecord", f.strPlotRecord, kMaxCloudNodeBytes);
    return f;
}

}  // namespace social
