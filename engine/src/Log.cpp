/*
 * Sends each message to stderr, if the console settings let it through, and to the registered
 * receivers. Settings and receivers sit in one shared state behind a mutex, which is released
 * before anything is printed or called.
 */
#include "engine/Log.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<std::uint64_t, Log::Receiver>> receivers;
    std::uint64_t next = 1;
    bool console = true;
    bool verbose = false;
};

LogState& State() {
    static LogState s;
    return s;
}

const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

}  // namespace

void Log::Write(LogLevel level, const std::string& message) {
    auto& s = State();
    std::vector<Receiver> receivers;
    bool console, verbose;
    {
        std::lock_guard lock(s.mutex);
        // Copied so that the callbacks run without the lock: the mutex is not recursive, so a
        // receiver that logs or removes itself would otherwise deadlock.
        for (auto& [id, r] : s.receivers) receivers.push_back(r);
        console = s.console;
        verbose = s.verbose;
    }
    if (console && (level != LogLevel::Info || verbose))
        std::fprintf(stderr, "[%s] %s\n", LevelName(level), message.c_str());
    // Receivers get info messages even when the console hides them; one removed after the copy was
    // taken can still get this message.
    for (auto& r : receivers) r(level, message);
}

void Log::Info(const std::string& m) { Write(LogLevel::Info, m); }
void Log::Warning(const std::string& m) { Write(LogLevel::Warning, m); }
void Log::Error(const std::string& m) { Write(LogLevel::Error, m); }

std::uint64_t Log::AddReceiver(Receiver r) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.receivers.emplace_back(s.next, std::move(r));
    // Ids count up from 1 and are not reused, so removing a stale id does nothing.
    return s.next++;
}

void Log::RemoveReceiver(std::uint64_t id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.receivers, [id](auto& p) { return p.first == id; });
}

void Log::SetConsole(bool enabled, bool verbose) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.console = enabled;
    s.verbose = verbose;
}

}  // namespace engine
