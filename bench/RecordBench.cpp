// Cost of the record store as the player's tables grow: one SaveRecord into a
// table of N keys (written through to the settings file before it returns),
// and reading such a table at start-up (the store's entry parsed into the
// cache; and with the settings file opened as well).
// Saves report their median and 99th percentile as counters, since a save that
// is slow now and then shows as a dropped frame while the mean hides it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Settings.h"
#include "framework/RecordManager.h"

namespace {

std::filesystem::path BenchDir(const char* tag) {
    return std::filesystem::temp_directory_path() / ("swapstead-" + std::string(tag) + "-" + std::to_string(::getpid()));
}

engine::RuntimeOptions Options(const std::filesystem::path& dir) {
    engine::RuntimeOptions o;
    o.dataDir = dir;
    o.seed = 1;
    o.now = 1767258000;
    return o;
}

// A player's "UserData" of `keys` keys: counters by level and day, flags, rates
// and texts, as the game writes them.
void Fill(int keys) {
    for (int i = 0; i < keys; ++i) {
        const std::string k = "GameWinNum_" + std::to_string(i);
        switch (i % 4) {
            case 0: RecordManager::SaveRecord("UserData", k, i); break;
            case 1: RecordManager::SaveRecord("UserData", k, i % 3 == 0); break;
            case 2: RecordManager::SaveRecord("UserData", k, 0.5f * i); break;
            default: RecordManager::SaveRecord("UserData", k, "text \"" + std::to_string(i) + "\" \xE4\xB8\xAD"); break;
        }
    }
}

void Percentiles(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_SaveRecord(benchmark::State& state) {
    engine::Log::SetConsole(false);
    const auto dir = BenchDir("recordbench");
    const int keys = static_cast<int>(state.range(0));
    {
        engine::Runtime rt(Options(dir));
        Fill(keys);
        std::vector<double> us;
        std::int32_t n = 0;
        for (auto _ : state) {
            // Wins by level, then one key in the middle of the table: an existing
            // key rewritten in place, its text growing now and then.
            const std::string key = "GameWinNum_" + std::to_string((n * 4) % std::max(keys, 1));
            const auto t0 = std::chrono::steady_clock::now();
            RecordManager::SaveRecord("UserData", key, n++);
            const auto t1 = std::chrono::steady_clock::now();
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        Percentiles(state, us);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveRecord)->Arg(10)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A new key appended to a big table (a new day's counter).
void BM_SaveNewKey(benchmark::State& state) {
    engine::Log::SetConsole(false);
    const auto dir = BenchDir("recordbench-new");
    {
        engine::Runtime rt(Options(dir));
        Fill(static_cast<int>(state.range(0)));
        std::vector<double> us;
        int n = 0;
        for (auto _ : state) {
            const std::string key = "Day_" + std::to_string(n++);
            const auto t0 = std::chrono::steady_clock::now();
            RecordManager::SaveRecord("UserData", key, 1);
            const auto t1 = std::chrono::steady_clock::now();
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        Percentiles(state, us);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveNewKey)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Start-up: the stored table read into the cache, then one key read.
void BM_LoadTable(benchmark::State& state) {
    engine::Log::SetConsole(false);
    const auto dir = BenchDir("recordbench-load");
    {
        engine::Runtime rt(Options(dir));
        const int keys = static_cast<int>(state.range(0));
        // Written in one go: filling key by key is what is being measured elsewhere.
        std::string text = "{";
        for (int i = 0; i < keys; ++i) {
            if (i) text += ',';
            text += "\"GameWinNum_" + std::to_string(i) + "\":\"{\\\"m_type\\\":2,\\\"m_content\\\":\\\"" +
                    std::to_string(i) + "\\\",\\\"m_enumType\\\":\\\"\\\"}\"";
        }
        text += '}';
        engine::Settings::SetString("UserData", text);
        for (auto _ : state) {
            RecordManager::CleanCache();
            benchmark::DoNotOptimize(RecordManager::GetIntRecord("UserData", "GameWinNum_1", 0));
        }
        state.SetItemsProcessed(state.iterations() * keys);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadTable)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The whole of start-up's share: the settings file opened (every entry read)
// and the player's table of N keys, saved key by key, parsed.
void BM_OpenStoreAndReadTable(benchmark::State& state) {
    engine::Log::SetConsole(false);
    const auto dir = BenchDir("recordbench-open");
    std::filesystem::path file;
    {
        engine::Runtime rt(Options(dir));
        Fill(static_cast<int>(state.range(0)));
        file = rt.settings().path();
    }
    for (auto _ : state) {
        engine::SettingsStore store(file);
        const RecordTable t = RecordManager::Parse("UserData", store.GetString("UserData"));
        benchmark::DoNotOptimize(t.size());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenStoreAndReadTable)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
