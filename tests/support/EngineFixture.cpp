/*
 * Gives each test its own runtime, data folder and log capture, and finds the shipped level files.
 * SetUp builds them in the order log, folder, runtime, and TearDown undoes them in reverse, so
 * lines logged while the runtime starts or stops are still captured. Restart swaps only the
 * runtime, keeping the folder and the captured lines.
 */
#include "EngineFixture.h"

#include <atomic>
#include <unistd.h>

#include "engine/Clock.h"

namespace testsupport {

std::filesystem::path MakeTempDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once, the counter separates calls within
    // one.
    auto dir = std::filesystem::temp_directory_path() /
               ("swapstead-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A finished process with the same id may have left a folder of this name.
    std::filesystem::remove_all(dir);
    // The tag may hold a slash, as the suite names of parameterised tests do, so parent folders
    // are made too.
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<int> ShippedLevels(const std::string& folder) {
    const auto dir = std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "Resources/Data" / folder;
    std::vector<int> levels;
    while (std::filesystem::exists(dir / ("lv" + std::to_string(levels.size() + 1) + ".json")))
        levels.push_back(static_cast<int>(levels.size()) + 1);
    return levels;
}

LogCapture::LogCapture() {
    id_ = engine::Log::AddReceiver([this](engine::LogLevel, const std::string& m) {
        std::lock_guard lock(mutex_);
        lines_.push_back(m);
    });
}
LogCapture::~LogCapture() { engine::Log::RemoveReceiver(id_); }
std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}
bool LogCapture::Contains(const std::string& fragment) const {
    std::lock_guard lock(mutex_);
    for (auto& l : lines_)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}
void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

engine::RuntimeOptions EngineTest::MakeOptions() {
    engine::RuntimeOptions o;
    // Read when the runtime starts, so a fixture with its own assets must set the folder before
    // calling EngineTest::SetUp.
    o.assetsDir = assetsDir_;
    o.dataDir = dataDir_;
    o.seed = 12345;
    o.now = kStartTime;
    o.utcOffset = 0;
    o.headless = true;
    return o;
}

void EngineTest::SetUp() {
    engine::Log::SetConsole(false);
    log_ = std::make_unique<LogCapture>();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dataDir_ = MakeTempDir(std::string(info->test_suite_name()) + "." + info->name());
    StartRuntime();
}

void EngineTest::TearDown() {
    StopRuntime();
    log_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

void EngineTest::StopRuntime() { runtime_.reset(); }

void EngineTest::StartRuntime(std::optional<double> now) {
    auto o = MakeOptions();
    if (now) o.now = *now;
    runtime_ = std::make_unique<engine::Runtime>(o);
}

void EngineTest::Restart(std::optional<double> now) {
    // Read while the old runtime still stands; without a time passed on, MakeOptions would put the
    // clock back to kStartTime.
    const double at = now ? *now : engine::Clock::NowPrecise();
    StopRuntime();
    StartRuntime(at);
}

}  // namespace testsupport
