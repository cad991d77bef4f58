// The shared database's records as other clients may have written them.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "social/Records.h"

namespace {

using social::Team;
using social::User;

class RecordsTest : public testsupport::EngineTest {};

// A member of the wrong type falls back to its default and the rest of the record still reads; a
// number of the right type but out of range is clamped to the 32-bit limits instead.
TEST_F(RecordsTest, DefaultsWrongTypesClampsAndCaps) {
    auto u = User::FromJson(R"({"uid":"u1","name":7,"level":9999999999,"stageLevel":-9999999999,
                                "helps":"3","teamID":["x"],"extra":{"a":1},"badge":null})");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->uid, "u1");
    EXPECT_EQ(u->name, "");           // a number where a text belongs
    EXPECT_EQ(u->region, "zh");       // missing
    EXPECT_EQ(u->badge, "badge_0");   // null
    EXPECT_EQ(u->teamID, "");
    EXPECT_EQ(u->level, 2147483647);
    // Spelled as a subtraction because 2147483648 does not fit an int, so the plain negative
    // literal would have a wider type.
    EXPECT_EQ(u->stageLevel, -2147483647 - 1);
    EXPECT_EQ(u->helps, 0);

    // The text "false" is not a boolean, so isOpen stays at its default, true. 2.9 loses its
    // fraction and gives 2, and 1e30 is clamped.
    auto t = Team::FromJson(R"({"teamId":"k_A","isOpen":"false","userNum":2.9,"score":1e30})");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->badge, "badge_1");
    EXPECT_EQ(t->region, "hk");
    EXPECT_TRUE(t->isOpen);
    EXPECT_EQ(t->userNum, 2);
    EXPECT_EQ(t->score, 2147483647);
    // An empty object is a valid record made of defaults, and a team's member count starts at 1,
    // not 0.
    EXPECT_EQ(Team::FromJson("{}")->userNum, 1);

    // Texts past their cap are cut on a character boundary.
    std::string longName;
    // Each character takes two bytes, so the 100 bytes kept below are 50 whole characters.
    for (int i = 0; i < 80; ++i) longName += "\xc3\xa9";  // 160 bytes
    auto cut = User::FromJson(nlohmann::json{{"name", longName}}.dump());
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->name.size(), 100u);
    EXPECT_EQ(cut->name, longName.substr(0, 100));

    // Text that is broken, or valid JSON but not an object, gives no record at all, unlike "{}"
    // above.
    for (const char* bad : {"", "[1,2]", "\"text\"", "{broken", "null"}) EXPECT_FALSE(User::FromJson(bad)) << bad;
}

TEST_F(RecordsTest, NodeLimitsRefuseHugeNodes) {
    const std::string big = nlohmann::json{{"name", std::string(70 * 1024, 'x')}}.dump();
    // Cleared first, so that the message looked for below must come from these two reads.
    log_->Clear();
    EXPECT_FALSE(User::FromJson(big));
    EXPECT_FALSE(Team::FromJson(big));
    EXPECT_TRUE(log_->Contains("over the limit"));
    // The cloud copy may be up to 1 MiB.
    social::FaceBookUser f;
    f.strPlotRecord = std::string(512 * 1024, 'p');
    auto text = social::NodeText(f.ToJson(), social::kMaxCloudNodeBytes);
    ASSERT_TRUE(text);
    EXPECT_EQ(social::FaceBookUser::FromJson(*text)->strPlotRecord.size(), f.strPlotRecord.size());
    EXPECT_FALSE(social::NodeText(f.ToJson()));  // over 64 KiB for any other node
    f.strPlotRecord = std::string(1024 * 1024, 'p');
    // The text alone fills 1 MiB; the member names and quotes around it push the node over.
    EXPECT_FALSE(social::NodeText(f.ToJson(), social::kMaxCloudNodeBytes));
}

TEST_F(RecordsTest, WrittenMembersInOrder) {
    User u;
    u.uid = "u1";
    // Set here, yet expected empty in the written text: the address stays out of the shared
    // record.
    u.ip = "203.0.113.9";
    EXPECT_EQ(u.ToJsonText(),
              R"({"uid":"u1","name":"","teamID":"","teamName":"","facebookID":"","region":"zh","badge":"badge_0",)"
              R"("ip":"","level":0,"stageLevel":0,"helps":0})");
    social::Message m;
    // A new message carries a placeholder that the server replaces with its own time.
    EXPECT_EQ(m.ToJson()["timestamp"], (nlohmann::ordered_json{{".sv", "timestamp"}}));
    auto back = social::Message::FromJson(R"({"timestamp":1767258000123,"messageType":3})");
    EXPECT_EQ(back->timestamp, "1767258000123");
    // Here the time is held as a number, where Message holds text; each form in the database,
    // number or digits in quotes, is read.
    EXPECT_EQ(social::UserOnline::FromJson(R"({"userId":"u","timestamp":1767258000123})")->timestamp, 1767258000123);
    EXPECT_EQ(social::UserOnline::FromJson(R"({"timestamp":"1767258000124"})")->timestamp, 1767258000124);
    // A time past any 64-bit number keeps the default, and the record reads.
    for (const char* huge : {R"({"timestamp":1e300})", R"({"timestamp":-1e300})", R"({"timestamp":9.3e18})"}) {
        // 9.3e18 is the close case: the largest signed 64-bit number is about 9.22e18.
        EXPECT_EQ(social::Message::FromJson(huge)->timestamp, "") << huge;
        EXPECT_EQ(social::UserOnline::FromJson(huge)->timestamp, 0) << huge;
    }
}

TEST_F(RecordsTest, KeyPartsAndRegionalNodes) {
    for (const char* bad : {"", "a/b", "a.b", "x#", "$", "[", "]", "\x7f"}) EXPECT_FALSE(social::DbKey(bad, "test")) << bad;
    EXPECT_EQ(social::DbKey("-Nabc_09", "test").value_or(""), "-Nabc_09");
    struct Case {
        const char* region;
        const char* node;
    };
    // Two letters in either case are appended as they stand; a wrong length, a digit or a
    // punctuation mark leads to the common node, so a region can't alter the path.
    for (const Case& c : {Case{"US", "UsersUS"}, Case{"zh", "Userszh"}, Case{"", "Users"}, Case{"USA", "Users"},
                          Case{"U", "Users"}, Case{"U/", "Users"}, Case{"1A", "Users"}, Case{"..", "Users"}})
        EXPECT_EQ(social::UsersNode(c.region), c.node) << c.region;
    EXPECT_EQ(social::MonthKey(1714521600), "2024_05");  // 2024-05-01 00:00 UTC
    // One second earlier is still April: the argument is in seconds, and the month turns at
    // midnight UTC.
    EXPECT_EQ(social::MonthKey(1714521599), "2024_04");
    for (const char* on : {"true", "True"}) EXPECT_TRUE(social::IsTeamStateOn(on));
    for (const char* off : {"TRUE", "false", "", "1"}) EXPECT_FALSE(social::IsTeamStateOn(off));
}

}  // namespace
