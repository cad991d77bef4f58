// A membership call whose answer was lost on the way (the server stopped
// past the client's command time-out) while the server, resumed, did it all
// the same: the game reads the player's record again and its page follows
// the server, instead of offering the call once more.
#include "TeamFixture.h"

using namespace socialtest;

namespace {

class LostAnswerTest : public TeamTest {};

TEST_P(LostAnswerTest, ALostJoinIsReadBackAndThePageFollows) {
    const std::string bob = Other("Bob", 30);
    const std::string team = NewTeam(bob, "Bees");
    const social::Team record = TeamRecord(team);
    ASSERT_EQ(Panels(), "00010");
    server->Pause();
    veil->Open();
    Db().JoinTeam(record);
    Frames(1);  // the call goes out; its answer times out in the client
    server->Resume();
    Frames(20);
    EXPECT_EQ(Read("Users/" + me + "/teamID"), team);  // the server did it
    EXPECT_EQ(Tm()->GetUer()->teamID, team);
    EXPECT_EQ(Panels(), "00001");
    EXPECT_FALSE(Db().OutOfStep());
    EXPECT_FALSE(veil->Showing());
}

TEST_P(LostAnswerTest, ALeaveLostWhileTheServerIsAwayIsReadBackAtTheNextPress) {
    const std::string bob = Other("Bob", 30);
    const std::string team = NewTeam(bob, "Bees");
    GameJoins(team);
    ASSERT_EQ(Panels(), "00001");
    server->Pause();
    veil->Open();
    Db().UserExitTeam(*Tm()->GetUer(), *Tm()->GetMyTeam());
    Frames(3);  // the call and the read after it both time out
    EXPECT_TRUE(Db().OutOfStep());
    server->Resume();
    // The server let the player go; the next press reads that first and
    // sends nothing.
    veil->Open();
    Db().UserExitTeam(*Tm()->GetUer(), *Tm()->GetMyTeam());
    Frames(20);
    EXPECT_EQ(Read("Users/" + me + "/teamID"), "");
    EXPECT_EQ(Tm()->GetUer()->teamID, "");
    EXPECT_EQ(Panels(), "00010");
    EXPECT_FALSE(veil->Showing());
}

INSTANTIATE_TEST_SUITE_P(Redis, LostAnswerTest, ::testing::Values(Backend::Redis),
                         [](const auto&) { return "Redis"; });

}  // namespace
