#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "EngineFixture.h"
#include "engine/Runtime.h"
#include "engine/Settings.h"

using engine::SettingsStore;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testsupport::MakeTempDir("settings"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(SettingsStoreTest, ValuesSurviveReopen) {
    const auto file = dir / "settings.db";
    {
        SettingsStore s(file);
        s.SetString("UserData", R"({"Gold":"10"})");
        s.SetString("text", "héllo ünïcode 中文\n\"quoted\"");
        s.SetInt("n", -42);
        s.SetString("gone", "x");
        s.DeleteKey("gone");
        EXPECT_EQ(s.GetString("missing", "def"), "def");
    }
    SettingsStore s(file);
    EXPECT_EQ(s.GetString("UserData"), R"({"Gold":"10"})");
    EXPECT_EQ(s.GetString("text"), "héllo ünïcode 中文\n\"quoted\"");
    EXPECT_EQ(s.GetInt("n"), -42);
    EXPECT_FALSE(s.HasKey("gone"));
    s.DeleteAll();
    EXPECT_TRUE(s.All().empty());
}

TEST_F(SettingsStoreTest, ADamagedFileIsKeptAsideAndAFreshStoreStarts) {
    struct Row {
        const char* what;
        std::string content;
    };
    const Row rows[] = {
        {"not a database at all", std::string(4096, 'x')},
        {"a database header over garbage", std::string("SQLite format 3\0", 16) + std::string(4080, '\x5a')},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const auto sub = dir / r.what;
        std::filesystem::create_directories(sub);
        const auto file = sub / "settings.db";
        std::ofstream(file, std::ios::binary) << r.content;
        testsupport::LogCapture log;
        {
            SettingsStore s(file);
            EXPECT_TRUE(s.All().empty());
            s.SetString("fresh", "1");
        }
        EXPECT_TRUE(log.Contains("settings.db.damaged")) << "the player's support needs to know where it went";
        std::ifstream kept(sub / "settings.db.damaged", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), r.content);
        EXPECT_EQ(SettingsStore(file).GetString("fresh"), "1");

        // Damaged again: the first copy stays, the second gets its own name.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << r.content;
        EXPECT_TRUE(SettingsStore(file).All().empty());
        EXPECT_TRUE(std::filesystem::exists(sub / "settings.db.damaged"));
        EXPECT_TRUE(std::filesystem::exists(sub / "settings.db.damaged-2"));
    }

    // A store that cannot be reached at all is still a clear error, and nothing moves.
    std::filesystem::create_directories(dir / "blocked" / "settings.db");
    try {
        SettingsStore s(dir / "blocked" / "settings.db");
        ADD_FAILURE() << "expected SettingsError";
    } catch (const engine::SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find("blocked"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "blocked" / "settings.db.damaged"));
    EXPECT_THROW(SettingsStore(dir / "no" / "such" / "\0bad"), engine::SettingsError);
}

TEST_F(SettingsStoreTest, TheGameStartsOverADamagedStore) {
    std::ofstream(dir / "settings.db") << std::string(4096, 'x');
    engine::RuntimeOptions o;
    o.dataDir = dir;
    o.seed = 1;
    o.now = testsupport::EngineTest::kStartTime;
    testsupport::LogCapture log;
    engine::Runtime rt(o);
    rt.settings().SetString("k", "v");
    EXPECT_EQ(rt.settings().GetString("k"), "v");
    EXPECT_TRUE(std::filesystem::exists(dir / "settings.db.damaged"));
}

// A child process writes long values under many names and is killed with SIGKILL
// in the middle; every value found afterwards must be whole.
TEST_F(SettingsStoreTest, KilledWriterLeavesOnlyWholeValues) {
    const auto file = dir / "settings.db";
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(pipefd[0]);
        SettingsStore s(file);
        for (int i = 0;; ++i) {
            const std::string name = "key" + std::to_string(i % 50);
            s.SetString(name, std::string(20000, static_cast<char>('a' + i % 26)) + std::to_string(i));
            if (i == 200) (void)!write(pipefd[1], "x", 1);  // enough writes done: parent may kill now
        }
    }
    close(pipefd[1]);
    char c;
    ASSERT_EQ(read(pipefd[0], &c, 1), 1);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(pipefd[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    SettingsStore s(file);
    const auto all = s.All();
    EXPECT_EQ(all.size(), 50u);
    for (const auto& [name, value] : all) {
        ASSERT_GT(value.size(), 20000u) << name;
        const char ch = value[0];
        EXPECT_EQ(value.find_first_not_of(ch), 20000u) << name;
        const int i = std::stoi(value.substr(20000));
        EXPECT_EQ(ch, 'a' + i % 26) << name;
        EXPECT_EQ("key" + std::to_string(i % 50), name);
    }
}

// A write group in a child killed after each of its writes in turn: before
// the commit the file keeps every old value, from the commit on every new one
// (a short value, a long one kept in parts, a splice and a deletion alike).
TEST_F(SettingsStoreTest, AWriteGroupKilledAtAnyWriteKeepsAllOrNothing) {
    const std::string longOld(40000, 'o'), longNew(40000, 'n');
    constexpr int kGroupWrites = 5;  // four writes and the commit
    for (int k = 1; k <= kGroupWrites; ++k) {
        SCOPED_TRACE("killed after write " + std::to_string(k));
        const auto file = dir / ("kill" + std::to_string(k) + ".db");
        {
            SettingsStore s(file);
            s.SetString("gold", "100");
            s.SetString("ledger", "{}");
            s.SetString("long", longOld);
            s.SetString("gone", "still here");
        }
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SettingsStore s(file);
            int writes = 0;
            s.SetWriteHook([&](bool) {
                if (++writes == k) raise(SIGKILL);
            });
            s.BeginGroup();
            s.SetString("gold", "600");
            s.Splice("long", 0, 3, "nnn");
            s.SetString("ledger", R"({"order1":"gold1"})");
            s.DeleteKey("gone");
            s.CommitGroup();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        SettingsStore s(file);
        const bool committed = k == kGroupWrites;
        EXPECT_EQ(s.GetString("gold"), committed ? "600" : "100");
        EXPECT_EQ(s.GetString("ledger"), committed ? R"({"order1":"gold1"})" : "{}");
        EXPECT_EQ(s.GetString("long").substr(0, 4), committed ? "nnno" : "oooo");
        EXPECT_EQ(s.HasKey("gone"), !committed);
    }
}

// A running game keeps its store to itself: another process opening the
// same file is refused with a clear error, and the first writes on.
TEST_F(SettingsStoreTest, ASecondGameOnTheSameFileIsRefusedWhileTheFirstRuns) {
    const auto file = dir / "settings.db";
    {
        SettingsStore s(file);
        s.SetString("gold", "100");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int code = 3;
            try {
                SettingsStore other(file);
                code = 0;
            } catch (const engine::SettingsError& e) {
                code = std::string(e.what()).find("is in use by another running game") != std::string::npos ? 1 : 2;
            }
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "0: opened beside the running store, 2: another error";
        EXPECT_EQ(s.GetString("gold"), "100");
        s.SetString("gold", "200");
    }
    SettingsStore again(file);
    EXPECT_EQ(again.GetString("gold"), "200");
}

TEST_F(SettingsStoreTest, ARolledBackGroupLeavesReadsAndTheFileAsBefore) {
    const auto file = dir / "settings.db";
    {
        SettingsStore s(file);
        s.SetString("gold", "100");
        s.SetString("long", std::string(40000, 'o'));
        const auto revision = s.Revision("gold");

        s.BeginGroup();
        s.SetString("gold", "600");
        s.BeginGroup();  // a nested group joins the outer one
        s.SetString("fresh", "x");
        s.Splice("long", 0, 1, "n");
        s.CommitGroup();
        EXPECT_EQ(s.GetString("gold"), "600");
        s.RollbackGroup();
        EXPECT_FALSE(s.InGroup());
        EXPECT_EQ(s.GetString("gold"), "100");
        EXPECT_FALSE(s.HasKey("fresh"));
        EXPECT_EQ(s.GetString("long")[0], 'o');
        EXPECT_NE(s.Revision("gold"), revision);  // copies made inside the group are stale

        // An inner rollback throws the whole group away: the outer one can
        // neither write nor commit any more.
        s.BeginGroup();
        s.SetString("gold", "700");
        s.BeginGroup();
        s.RollbackGroup();
        EXPECT_THROW(s.SetString("gold", "800"), engine::SettingsError);
        EXPECT_THROW(s.CommitGroup(), engine::SettingsError);
        EXPECT_FALSE(s.InGroup());
        s.SetString("after", "1");  // outside any group writes go through again
    }

    SettingsStore again(dir / "settings.db");
    EXPECT_EQ(again.GetString("gold"), "100");
    EXPECT_EQ(again.GetString("after"), "1");
    EXPECT_EQ(again.GetString("long").size(), 40000u);
    EXPECT_EQ(again.GetString("long")[0], 'o');
}

}  // namespace
