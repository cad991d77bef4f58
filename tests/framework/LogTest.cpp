/*
 * Checks the debug helper's mode switch and the log file writer: file names, entry layout,
 * switching on and off, several threads, quitting and a file that cannot be opened. Messages go in
 * through engine::Log, and the tests read back the file of the current writer. Log::Init(true)
 * also turns the console on, so the tests turn it off again right after it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "FrameworkFixture.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "framework/ApplicationManager.h"
#include "framework/DebugHelper.h"
#include "framework/Log.h"
#include "framework/StringUtils.h"

namespace {

class Logging : public FrameworkTest {
protected:
    // The console switch is shared by the whole process and would otherwise stay on for later
    // tests.
    void TearDown() override {
        FrameworkTest::TearDown();
        engine::Log::SetConsole(false);  // Log::Init(true) switched the console on
    }
    // Reads the current writer's file, so after a second Init this is the newest one. A file
    // ending in a newline gives one empty last element, which the expected lists include.
    static std::vector<std::string> FileLines() {
        auto w = Log::Writer();
        return StringUtils::Split(ReadFile(w->path()), '\n');
    }
};

}  // namespace

TEST_F(Logging, DebugHelperWritesOnlyInDevelopingMode) {
    DebugHelper::Log("quiet");
    DebugHelper::LogWarning("quiet");
    DebugHelper::LogError("quiet");
    EXPECT_FALSE(log_->Contains("quiet"));

    ApplicationManager::SetAppMode(AppMode::Developing);
    DebugHelper::Log("loud");
    DebugHelper::LogError("bad");
    EXPECT_TRUE(log_->Contains("logshow = loud"));
    EXPECT_TRUE(log_->Contains("bad"));
    Restart();  // a new runtime starts in Release again
    DebugHelper::Log("again quiet");
    EXPECT_FALSE(log_->Contains("again quiet"));
}

TEST_F(Logging, FileNameFollowsTheLocalTimeWithoutLeadingZeros) {
    engine::LocalDateTime t;
    t.year = 2026, t.month = 3, t.day = 5, t.hour = 7, t.minute = 8, t.second = 9;
    // Month 3 and day 5 follow the year unpadded, giving "202635".
    EXPECT_EQ(LogOutPutThread::FileName("P", "D", t), "P_Android_D_202635#7_8_9.txt");
    // Hour 0 is written as 12 AM and hour 13 as 1 PM; minutes and seconds keep their leading zero,
    // unlike in the file name.
    t.hour = 0;
    EXPECT_EQ(LogOutPutThread::DateTimeText(t), "3/5/2026 12:08:09 AM");
    t.hour = 13;
    EXPECT_EQ(LogOutPutThread::DateTimeText(t), "3/5/2026 1:08:09 PM");
}

TEST_F(Logging, EntriesInTheFile) {
    Log::Init(true);
    engine::Log::SetConsole(false);
    auto writer = Log::Writer();
    ASSERT_TRUE(writer && writer->IsOpen());
    const auto expected = engine::Paths::PersistentDataPath() / "Log" /
                          ("Swapstead_Android_" + LogOutPutThread::DeviceName() + "_202611#9_0_0.txt");
    EXPECT_EQ(writer->path(), expected);

    engine::Log::Warning("careful");
    engine::Log::Error("it broke");
    const std::string rule(117, '-');
    // A warning takes one line. An error takes five: rule, message, two empty lines, rule.
    EXPECT_EQ(FileLines(), (std::vector<std::string>{"1/1/2026 9:00:00 AM\tcareful", rule,
                                                     "1/1/2026 9:00:00 AM\tit broke", "", "", rule, ""}));
}

TEST_F(Logging, SwitchingOnTwiceWritesEachMessageOnceIntoTheNewestFile) {
    Log::Init(true);
    auto first = Log::Writer()->path();
    // File names carry seconds, so moving the clock by 61 gives the second Init a name of its own.
    SetNow(kStartTime + 61);
    Log::Init(true);
    engine::Log::SetConsole(false);
    EXPECT_NE(Log::Writer()->path(), first);
    engine::Log::Info("only once");
    EXPECT_EQ(FileLines(), (std::vector<std::string>{"1/1/2026 9:01:01 AM\tonly once", ""}));

    Log::Init(false);
    engine::Log::Info("not copied");
    // Still two: the one entry and the empty element after its newline.
    EXPECT_EQ(FileLines().size(), 2u);
}

TEST_F(Logging, EntriesFromSeveralThreadsDoNotMix) {
    Log::Init(true);
    engine::Log::SetConsole(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // Errors are used because a five-line block shows any interleaving that single lines
            // would hide.
            for (int i = 0; i < 50; ++i) engine::Log::Error("thread " + std::to_string(t));
        });
    for (auto& th : threads) th.join();
    const auto lines = FileLines();
    // 4 threads, 50 errors and 5 lines make 1000, plus the empty last element.
    ASSERT_EQ(lines.size(), 4u * 50u * 5u + 1u);
    const std::string rule(117, '-');
    for (std::size_t i = 0; i + 1 < lines.size(); i += 5) {
        EXPECT_EQ(lines[i], rule);
        EXPECT_NE(lines[i + 1].find("\tthread "), std::string::npos);
        EXPECT_EQ(lines[i + 4], rule);
    }
}

TEST_F(Logging, TheFileClosesWhenTheAppQuits) {
    ApplicationManager::Init();
    Log::Init(true);
    engine::Log::SetConsole(false);
    rt().RaiseQuit();
    EXPECT_FALSE(Log::Writer()->IsOpen());
}

TEST_F(Logging, AFileThatCannotBeOpenedLeavesLoggingWithoutAFile) {
    // A plain file with the folder's name keeps the folder from being created. Init then logs the
    // failure and leaves a writer that exists but is not open.
    WriteFile(engine::Paths::PersistentDataPath() / "Log", "a file where the folder should be");
    Log::Init(true);
    engine::Log::SetConsole(false);
    EXPECT_TRUE(log_->Contains("LogOutPutThread Init Exception:"));
    EXPECT_FALSE(Log::Writer()->IsOpen());
    EXPECT_NO_THROW(engine::Log::Info("goes nowhere"));
}
