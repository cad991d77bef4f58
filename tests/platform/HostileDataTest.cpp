// What a damaged or hostile server can hand the client: records that are no
// JSON or no UTF-8, answers of the wrong shape, reports of no path. None of
// it may end the game: an unreadable row is left out of its window, an
// unreadable record or answer is an error the caller sees.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "EngineFixture.h"
#include "RedisRaw.h"
#include "RedisServer.h"
#include "platform/Database.h"

namespace {

using platform::DatabaseClient;
using platform::DbJson;
using platform::DbResult;

// Tests drive a deterministic client by hand: an operation is started with a callback, and the
// client is pumped until that callback has run. Beside it a raw connection to the same server
// plants what the client's own checks would refuse, either by calling the stored function directly
// or by replacing the whole library. The last test leaves Redis out and puts the client before a
// small socket server whose threads answer with fixed bytes.
class HostileData : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        server_ = std::make_unique<testsupport::RedisServer>();
        platform::DatabaseOptions o;
        o.deterministic = true;
        o.address = server_->Address();
        o.commandTimeoutMs = 2000;
        client_ = DatabaseClient::Create(o);
        raw_ = std::make_unique<testsupport::RedisRaw>(server_->Address());
        // The client's first write loads the library the raw writes use.
        ASSERT_TRUE(Run([&](platform::DbDone d) { client_->Root().Child("Users/good1").SetValue(DbJson{{"name", "Ann"}, {"level", 30}}, d); }).ok);
    }
    // The client is shut down while its server still runs, and both connections are let go before
    // the server object is destroyed.
    void TearDown() override {
        client_->Shutdown();
        client_.reset();
        raw_.reset();
        server_.reset();
        EngineTest::TearDown();
    }

    template <class F>
    bool PumpUntil(F done) {
        // The first round passes 0, so an answer already waiting costs no delay. The bound of 200
        // rounds turns a lost answer into a failed test instead of a hang, and `done` is asked
        // once more afterwards so that the last pump counts.
        for (int i = 0; i < 200 && !done(); ++i) client_->Pump(i == 0 ? 0 : 20);
        return done();
    }
    DbResult Run(std::function<void(platform::DbDone)> op) {
        // The callback fills this local, so `op` should start a single operation: a second answer
        // would overwrite the first. Without an answer the test is marked failed but goes on with
        // a default result.
        std::optional<DbResult> got;
        op([&](const DbResult& r) { got = r; });
        EXPECT_TRUE(PumpUntil([&] { return got.has_value(); }));
        return got.value_or(DbResult{});
    }
    DbResult Get(const platform::DatabaseQuery& q) {
        return Run([&](platform::DbDone d) { q.GetValue(d); });
    }
    // A record of a name stored as the text itself, past every client check.
    void RawUser(const std::string& path, const std::string& nameText, int level) {
        // The 0 is FCALL's key count, so the path and the field pairs all travel as plain
        // arguments. `nameText` is stored as JSON text and must bring its own quotes; the level's
        // digits are valid JSON already.
        EXPECT_EQ(raw_->Run({"FCALL", "swapstead1", "0", "set", path, "name", nameText, "level", std::to_string(level)}), "1")
            << path;
    }

    std::unique_ptr<testsupport::RedisServer> server_;
    std::shared_ptr<DatabaseClient> client_;
    std::unique_ptr<testsupport::RedisRaw> raw_;
};

TEST_F(HostileData, UnreadableRecordsAreLeftOutOfTheirWindow) {
    struct Bad {
        const char* what;
        std::string text;
    };
    // The first two are properly quoted, so only the bytes inside are at fault: 0xff and 0xfe
    // occur nowhere in UTF-8, and JSON allows no raw byte below 0x20 in a string. The third ends
    // before its object closes.
    const std::vector<Bad> bad = {
        {"not UTF-8", "\"Cat\xff\xfe\""},
        {"a raw control character", "\"A\x1b[2JB\""},
        {"broken JSON", "{\"x\":"},
    };
    ASSERT_TRUE(Run([&](platform::DbDone d) { client_->Root().Child("Users/good2").SetValue(DbJson{{"name", "Bob"}, {"level", 10}}, d); }).ok);
    // Level 20 lies between good2's 10 and good1's 30, so a bad row that slipped through would
    // show up in the middle of the board, not at an edge. Five rows are far below the limit of 50,
    // so none is missing because of the limit.
    for (std::size_t i = 0; i < bad.size(); ++i) {
        const std::string path = "Users/bad" + std::to_string(i);
        RawUser(path, bad[i].text, 20);
    }
    auto board = client_->Root().Child("Users").OrderByChild("level").LimitToLast(50);
    // The board keeps every readable entry, in order.
    DbResult r = Get(board);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> keys;
    for (const auto& c : r.snapshot.Children()) keys.push_back(c.Key());
    EXPECT_EQ(keys, (std::vector<std::string>{"good2", "good1"}));
    // A listener over the same window hears the readable entries and the
    // later ones.
    std::vector<std::string> added;
    std::vector<std::string> errors;
    auto reg = board.AddChildListener({[&](const platform::DataSnapshot& s) { added.push_back(s.Key()); }, {},
                                       [&](const std::string& e) { errors.push_back(e); }});
    ASSERT_TRUE(PumpUntil([&] { return added.size() == 2; }));
    // Level 1 sorts before good3's 5. If this row were handed on, it would be the third entry and
    // the check on the last one would find bad9.
    RawUser("Users/bad9", bad[0].text, 1);
    ASSERT_TRUE(Run([&](platform::DbDone d) { client_->Root().Child("Users/good3").SetValue(DbJson{{"name", "Cy"}, {"level", 5}}, d); }).ok);
    ASSERT_TRUE(PumpUntil([&] { return added.size() == 3; }));
    EXPECT_EQ(added.back(), "good3");
    EXPECT_TRUE(errors.empty());
    reg.Remove();
    // Each one read whole is an error, logged, and a transaction on it too.
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(bad[i].what);
        const std::string path = "Users/bad" + std::to_string(i);
        DbResult one = Get(client_->Root().Child(path));
        EXPECT_FALSE(one.ok);
        EXPECT_NE(one.error.find(path), std::string::npos) << one.error;
        std::optional<platform::TransactionResult> t;
        // The handler accepts whatever it is given, so the refusal cannot come from it. The
        // non-empty error also tells this apart from a handler's own abort, which commits nothing
        // but carries no error.
        client_->Root().Child(path).RunTransaction([](platform::MutableData&) { return platform::TransactionOutcome::Success; },
                                                   [&](const platform::TransactionResult& x) { t = x; });
        ASSERT_TRUE(PumpUntil([&] { return t.has_value(); }));
        EXPECT_FALSE(t->committed);
        EXPECT_FALSE(t->error.empty());
    }
    EXPECT_TRUE(log_->Contains("Users/bad0 is not readable JSON"));
}

// A server whose library answers nonsense: every answer is an error or an
// empty window, and reports of no known path only make the windows read again.
TEST_F(HostileData, AServerAnsweringNonsense) {
    // The raw string leaves \255\254 for Lua to turn into the bytes 0xff 0xfe. The query answer is
    // a flat list read as key and text pairs: 1 with {2}, 'k' with '{bad', 'ok' with
    // '{"level":1}'. Just the last pair has a text key and readable JSON, hence the single child
    // expected below.
    const std::string fake = R"(#!lua name=swapstead1
redis.register_function('swapstead1', function(_, a)
  if a[1] == 'op' then return '{"ok":tru' end
  if a[1] == 'get' then return '"\255\254"' end
  if a[1] == 'query' then return {1, {2}, 'k', '{bad', 'ok', '{"level":1}'} end
  if a[1] == 'cas' then return {'x'} end
  return {}
end))";
    // REPLACE is needed because the write in SetUp has already loaded a library of this name, and
    // Redis refuses a second load without it.
    EXPECT_EQ(raw_->Run({"FUNCTION", "LOAD", "REPLACE", fake}), "swapstead1");
    auto root = client_->Root();
    std::optional<platform::DbOperationResult> op;
    root.RunOperation("presence", {{"uid", "u1"}}, [&](const platform::DbOperationResult& r) { op = r; });
    ASSERT_TRUE(PumpUntil([&] { return op.has_value(); }));
    EXPECT_FALSE(op->ok);
    EXPECT_FALSE(op->error.empty());

    EXPECT_FALSE(Get(root.Child("Users/u1")).ok);
    DbResult q = Get(root.Child("Users").OrderByChild("level").LimitToLast(50));
    ASSERT_TRUE(q.ok) << q.error;
    ASSERT_EQ(q.snapshot.ChildrenCount(), 1u);
    EXPECT_EQ(q.snapshot.Children()[0].Key(), "ok");

    std::optional<platform::TransactionResult> t;
    root.Child("Users/u1/name").RunTransaction([](platform::MutableData&) { return platform::TransactionOutcome::Success; },
                                               [&](const platform::TransactionResult& x) { t = x; });
    ASSERT_TRUE(PumpUntil([&] { return t.has_value(); }));
    EXPECT_FALSE(t->committed);
    EXPECT_FALSE(t->error.empty());

    int added = 0;
    auto reg = root.Child("Users").OrderByChild("level").LimitToLast(50).AddChildListener(
        {[&](const platform::DataSnapshot&) { ++added; }, {}, {}});
    ASSERT_TRUE(PumpUntil([&] { return added == 1; }));
    // Bytes that are not UTF-8, an empty text, and a path with dots in it. Reading the window
    // again yields the same 'ok' row, which the listener already knows, so the count has to stay
    // at 1.
    for (const std::string& payload : {std::string("\xff\xfe"), std::string(), std::string("Users/../../x")})
        raw_->Run({"PUBLISH", "{Users}ev:Users", payload});
    // Nothing new is expected, so there is no condition to wait for; a few fixed rounds give the
    // reports time to arrive.
    for (int i = 0; i < 5; ++i) client_->Pump(10);
    EXPECT_EQ(added, 1);
    reg.Remove();
}

// A server that speaks the protocol but answers in odd shapes: a library
// load taken, subscription confirmations and reports of every wrong kind
// around the real confirmation, and windows of no texts.
class OddServer {
public:
    OddServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port stays 0 and the system picks a free one; getsockname below reads
        // back which. Listening starts before the thread does, so a client may connect as soon as
        // the constructor returns.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(listen_, 8);
        // Each connection gets its own thread, since reads block and one idle connection would
        // otherwise hold up the rest. `conns_` needs no lock: this thread alone appends to it, and
        // the destructor touches it only after joining this thread.
        accepter_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(listen_, nullptr, nullptr);
                if (c < 0) return;
                conns_.emplace_back([this, c] { Serve(c); });
            }
        });
    }
    // The order matters. Stopping the listening socket ends the accept loop, and once that thread
    // is joined no connection can be added. Shutting down the recorded sockets then wakes the
    // threads blocked in read, so that they can be joined.
    ~OddServer() {
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        accepter_.join();
        {
            // Released before the joins below, because Serve takes the same mutex to record its
            // socket and could otherwise never finish.
            std::lock_guard lock(mutex_);
            for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : conns_) t.join();
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    // The first word of each command; the rest is read past.
    static std::string NextCommand(int c, std::string& buf) {
        auto fill = [&] {
            char tmp[4096];
            const auto n = ::read(c, tmp, sizeof tmp);
            if (n <= 0) return false;
            buf.append(tmp, static_cast<std::size_t>(n));
            return true;
        };
        auto line = [&](std::string& out) {
            for (;;) {
                const auto end = buf.find("\r\n");
                if (end != std::string::npos) {
                    out = buf.substr(0, end);
                    buf.erase(0, end + 2);
                    return true;
                }
                if (!fill()) return false;
            }
        };
        std::string head;
        if (!line(head) || head.empty() || head[0] != '*') return {};
        std::string first;
        for (int i = 0, n = std::stoi(head.substr(1)); i < n; ++i) {
            std::string size;
            if (!line(size)) return {};
            const std::size_t len = std::stoul(size.substr(1));
            // Arguments are taken by their announced length, not up to a line end, because a value
            // such as a library's source may hold line breaks itself. The 2 covers the closing
            // "\r\n".
            while (buf.size() < len + 2)
                if (!fill()) return {};
            if (i == 0) first = buf.substr(0, len);
            buf.erase(0, len + 2);
        }
        return first;
    }
    void Serve(int c) {
        {
            std::lock_guard lock(mutex_);
            fds_.push_back(c);
        }
        std::string buf;
        for (;;) {
            const std::string cmd = NextCommand(c, buf);
            std::string reply;
            if (cmd.empty()) break;
            // The replies are encoded by hand, so $10 has to match the ten bytes after it. The
            // SUBSCRIBE reply sends five wrong things before the confirmation: a list of integers,
            // a lone "message", a message whose payload is the integer 5, a bare 42, and a list
            // headed by an empty list.
            if (cmd == "FUNCTION") reply = "$10\r\nswapstead1\r\n";
            else if (cmd == "SUBSCRIBE")
                reply = "*3\r\n:1\r\n:2\r\n:3\r\n*1\r\n$7\r\nmessage\r\n*3\r\n$7\r\nmessage\r\n$1\r\nx\r\n:5\r\n:42\r\n"
                        "*3\r\n*0\r\n$1\r\nx\r\n$1\r\ny\r\n*3\r\n$9\r\nsubscribe\r\n$1\r\nc\r\n:1\r\n"
                        "*3\r\n$7\r\nmessage\r\n:7\r\n$0\r\n*2\r\n$7\r\nmessage\r\n$1\r\nc\r\n";
            else if (cmd == "FCALL") reply = "*4\r\n:1\r\n*0\r\n$1\r\nk\r\n:2\r\n";
            else reply = "+OK\r\n";
            if (::write(c, reply.data(), reply.size()) < 0) break;
        }
        ::close(c);
    }
    int listen_ = -1;
    int port_ = 0;
    std::thread accepter_;
    std::vector<std::thread> conns_;
    std::mutex mutex_;
    // Guarded by `mutex_`: the connection threads add to it and the destructor reads it to wake
    // them.
    std::vector<int> fds_;
};

TEST(OddAnswers, SubscriptionReportsOfEveryWrongKindEndNothing) {
    // Declared before the client, so it is destroyed after it and outlives the client's
    // connections.
    OddServer server;
    platform::DatabaseOptions o;
    o.deterministic = true;
    o.address = server.Address();
    o.commandTimeoutMs = 2000;
    auto client = DatabaseClient::Create(o);
    int reports = 0;
    std::vector<std::string> errors;
    auto reg = client->Root().Child("Messages/t1").LimitToLast(30).AddChildListener(
        {[&](const platform::DataSnapshot&) { ++reports; }, [&](const platform::DataSnapshot&) { ++reports; },
         [&](const std::string& e) { errors.push_back(e); }});
    // A fixed number of rounds, since the right outcome is silence. The window's answer is 1, an
    // empty list, "k" and 2: neither pair is a key with a text, so there is no row to report.
    for (int i = 0; i < 10; ++i) client->Pump(10);
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(errors.empty());
    reg.Remove();
    client->Shutdown();
}

}  // namespace
