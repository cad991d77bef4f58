// HTTP GET over libcurl against the test's own server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "EngineFixture.h"
#include "TinyHttpServer.h"
#include "engine/Time.h"
#include "platform/Http.h"

namespace {

using platform::Http;
using platform::HttpReply;

// Makes HTTP requests on the test's thread and steps the runtime until their callbacks have run,
// then compares status, body and error text with what the loopback server was asked for. Nothing
// is delivered inside the request call itself, so a test that waits for an answer has to keep
// stepping frames. The short timeouts are set before the first request, and a restarted runtime is
// configured anew before it fetches. One test stops the runtime with requests in flight, another
// takes it offline.
class HttpTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        platform::HttpSettings s;
        s.connectTimeoutMs = 2000;
        s.timeoutMs = 400;  // long enough for the loopback, short for the stalled request
        Http::Configure(s);
    }

    // Runs frames until the one answer came (real time bounds the wait:
    // the server answers on its own threads).
    std::optional<HttpReply> Fetch(const std::string& url, std::size_t maxBody = 0) {
        std::optional<HttpReply> reply;
        // Counted apart from the reply, because a second answer would just overwrite the first one
        // unnoticed.
        int calls = 0;
        Http::Get(url, [&](const HttpReply& r) {
            ++calls;
            reply = r;
        }, maxBody);
        EXPECT_FALSE(reply) << "answered inside Get";
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!reply && std::chrono::steady_clock::now() < giveUp) {
            rt().Step(1);
            std::this_thread::yield();
        }
        // Three frames more than needed: a duplicate callback would come here and make the count
        // 2.
        rt().Step(3);
        EXPECT_EQ(calls, reply ? 1 : 0) << url;
        return reply;
    }

    testhttp::TinyHttpServer server;
};

TEST_F(HttpTest, EachRequestIsAnsweredOnceWithItsOutcome) {
    struct Case {
        std::string url;
        std::size_t maxBody;
        int status;
        std::string body;
        // Searched for as a substring; without its first letter, "onnect" fits both "Connect" and
        // "connect".
        std::string errorPart;  // "" means success
    };
    const std::string closed = "http://127.0.0.1:" + std::to_string(testhttp::TinyHttpServer::ClosedPort()) + "/ok";
    // The two /big rows differ in the limit alone: 0 takes the default of 1048576 bytes, while 3
    // MiB leaves room for the 2 MiB body. The redirect rows fail but still carry the 302 they
    // received.
    const Case cases[] = {
        {server.Url("/ok"), 0, 200, "hello", ""},
        {server.Url("/missing"), 0, 404, "no such page", "HTTP status 404"},
        {closed, 0, 0, "", "onnect"},
        {server.Url("/stall"), 0, 0, "", "imed out"},
        {server.Url("/big"), 0, 200, "", "larger than 1048576 bytes"},
        {server.Url("/big"), std::size_t{3} << 20, 200, std::string(std::size_t{2} << 20, 'x'), ""},
        {server.Url("/loop"), 0, 302, "", "edirect"},
        {server.Url("/to-file"), 0, 302, "", "rotocol"},
        {"ftp://127.0.0.1/ok", 0, 0, "", "only http and https"},
        {"file:///etc/hostname", 0, 0, "", "only http and https"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto r = Fetch(c.url, c.maxBody);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        if (c.errorPart.empty()) {
            EXPECT_TRUE(r->ok()) << r->error;
            EXPECT_EQ(r->body, c.body);
        } else {
            EXPECT_FALSE(r->ok());
            EXPECT_NE(r->error.find(c.errorPart), std::string::npos) << r->error;
            // A failed row with an empty body promises nothing about the body; the 404 row does
            // expect its page along with the error.
            if (!c.body.empty()) {
                EXPECT_EQ(r->body, c.body);
            }
        }
    }
    EXPECT_EQ(Http::Outstanding(), 0u);
}

TEST_F(HttpTest, AnswersArriveOnTheMainThreadBetweenFrames) {
    const auto main = std::this_thread::get_id();
    std::thread::id answeredOn;
    long long frame = -1;
    Http::Get(server.Url("/ok"), [&](const HttpReply&) {
        answeredOn = std::this_thread::get_id();
        frame = engine::Time::frameCount();
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (frame < 0 && std::chrono::steady_clock::now() < giveUp) rt().Step(1);
    EXPECT_EQ(answeredOn, main);
    EXPECT_GT(frame, 0);
}

TEST_F(HttpTest, ARuntimeTornDownMidRequestCallsNobodyBack) {
    bool called = false;
    Http::Get(server.Url("/stall"), [&](const HttpReply&) { called = true; });
    Http::Get(server.Url("/stall"), [&](const HttpReply&) { called = true; });
    rt().Step(2);
    // Proves that both requests are still in flight when the runtime stops; otherwise silence
    // afterwards would show nothing.
    EXPECT_EQ(Http::Outstanding(), 2u);
    StopRuntime();
    EXPECT_FALSE(called);
    StartRuntime();
    rt().Step(2);
    EXPECT_FALSE(called);
}

TEST_F(HttpTest, AnOfflineRuntimeAnswersEveryRequestWithItsReasonAndTheNextIsOnline) {
    Http::GoOffline("no network here");
    // The second address shows that the scheme is judged even offline: it gets the scheme's error,
    // not the offline reason.
    for (const std::string& url : {server.Url("/ok"), std::string("ftp://127.0.0.1/ok")}) {
        SCOPED_TRACE(url);
        const long long asked = engine::Time::frameCount();
        long long answered = -1;
        HttpReply reply;
        Http::Get(url, [&](const HttpReply& r) {
            reply = r;
            answered = engine::Time::frameCount();
        });
        EXPECT_EQ(answered, -1) << "answered inside Get";
        rt().Step(1);
        // No network is involved, so the answer is due on exactly the next frame.
        EXPECT_EQ(answered, asked + 1);
        EXPECT_EQ(reply.status, 0);
        EXPECT_FALSE(reply.ok());
        EXPECT_EQ(reply.body, "");
        if (url.starts_with("http")) {
            EXPECT_EQ(reply.error, "no network here");
        } else {
            EXPECT_NE(reply.error.find("only http and https"), std::string::npos) << reply.error;
        }
    }
    EXPECT_EQ(Http::Outstanding(), 0u);

    StopRuntime();
    StartRuntime();
    Http::Configure(platform::HttpSettings{});
    auto r = Fetch(server.Url("/ok"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok()) << r->error;
    EXPECT_EQ(r->body, "hello");
}

}  // namespace
