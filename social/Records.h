#pragma once
// The records kept in the shared database, each written as a JSON object of
// exactly its members in order and read back by member name.
//
// Reading is forgiving, as it must be for nodes other clients wrote: a
// missing member, or one of the wrong JSON type, keeps the record's default;
// numbers outside 32 bits are clamped; texts past their cap are cut (on a
// character boundary); a node larger than 64 KiB (the cloud copy: 1 MiB) is
// refused whole and logged, and the read gives nothing.
//
// Every path part taken from data (uid, team id, message id, region, social
// id) goes through DbKey first: a part that breaks the database's key rule
// refuses the operation.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace social {

constexpr std::size_t kMaxNodeBytes = 64 * 1024;
constexpr std::size_t kMaxCloudNodeBytes = 1024 * 1024;

// The part when it is a valid key; else nullopt and one log line naming
// what it was for.
std::optional<std::string> DbKey(std::string_view part, std::string_view what);
// The regional copy's node: "Users" followed by the region when it is two
// letters, else "Users" itself (the world node).
std::string UsersNode(const std::string& region);
// "2024_05" for May 2024, UTC.
std::string MonthKey(std::int64_t unixSeconds);
// "TeamState" counts as on for the texts "true" and "True".
bool IsTeamStateOn(const std::string& state);

struct User {
    std::string uid, name, teamID, teamName, facebookID;
    std::string region = "zh";
    std::string badge = "badge_0";
    std::string ip;
    std::int32_t level = 0, stageLevel = 0, helps = 0;

    // The record as written: `ip` is always "", since every player can read
    // these nodes (the member stays for older readers).
    nlohmann::ordered_json ToJson() const;
    std::string ToJsonText() const { return ToJson().dump(); }
    static std::optional<User> FromJson(const std::string& raw);
};

struct Team {
    std::string teamId, name, createUserID, createUserName, teamInfo;
    std::string badge = "badge_1";
    std::string region = "hk";
    std::int32_t score = 0;
    bool isOpen = true;
    std::int32_t userNum = 1, openLevel = 0;

    nlohmann::ordered_json ToJson() const;
    std::string ToJsonText() const { return ToJson().dump(); }
    static std::optional<Team> FromJson(const std::string& raw);
};

struct Message {
    std::string messageid;
    std::int32_t messageType = 0;
    std::string text, authorId, username, helpUser;
    std::int32_t receiveCount = 0;
    std::string special;
    // Read back: the digits of the stored server time.
    std::string timestamp;

    // `timestamp` is written as the server-time placeholder.
    nlohmann::ordered_json ToJson() const;
    static std::optional<Message> FromJson(const std::string& raw);
};

struct UserOnline {
    std::string userId;
    std::int64_t timestamp = 0;

    nlohmann::ordered_json ToJson() const;
    static std::optional<UserOnline> FromJson(const std::string& raw);
};

struct FaceBookUser {
    std::int32_t randomid = 0;
    std::string id, name;
    std::int32_t level = 0, stageLevel = 0, difficultLevel = 0, gold = 0;
    std::int32_t prop1 = 0, prop2 = 0, prop3 = 0, prop4 = 0, prop5 = 0, prop6 = 0, prop9 = 0;
    std::int32_t nextLevelBox = 0, nextStarBox = 0, nextXianshiBox = 0;
    std::string uptime = "22.11.2019";
    std::int32_t ticket = 0;
    std::string strPlotRecord;

    nlohmann::ordered_json ToJson() const;
    static std::optional<FaceBookUser> FromJson(const std::string& raw);
};

// The JSON text to write, or nullopt (logged) when it is larger than the
// node limit.
std::optional<std::string> NodeText(const nlohmann::ordered_json& record, std::size_t limit = kMaxNodeBytes);

}  // namespace social
