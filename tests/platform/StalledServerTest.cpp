// A server that takes connections and answers nothing (stopped with
// SIGSTOP): the game's thread never waits for it, and quitting with a call
// in flight waits a second at most. These measure the wall clock, with
// bounds far below the client's 30-second command timeout.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "EngineFixture.h"
#include "RedisServer.h"
#include "platform/Database.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

class StalledServer : public testsupport::EngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StalledServer, NeitherStartNorQuitWaitsForIt) {
    testsupport::RedisServer server;
    server.Pause();
    platform::DatabaseOptions o;
    o.address = server.Address();
    if (GetParam()) {
        // A login is sent first thing: it must not hold the game either.
        o.user = "p_someone";
        o.password = "secret";
    }
    const auto started = Clock::now();
    auto client = platform::DatabaseClient::Create(o);
    EXPECT_FALSE(client->IsConnected());
    std::optional<platform::DbResult> answer;
    client->Root().Child("TeamState").GetValue([&](const platform::DbResult& r) { answer = r; });
    EXPECT_LT(SecondsSince(started), 2.0) << "the start waited for the server";

    const auto quitting = Clock::now();
    client->Shutdown();
    EXPECT_LT(SecondsSince(quitting), 3.0) << "the quit waited for the server";
    client.reset();
    server.Resume();
}

INSTANTIATE_TEST_SUITE_P(Logins, StalledServer, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithUser" : "WithoutUser"; });

}  // namespace
