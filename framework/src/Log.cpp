/*
 * Gates debug messages by application mode and copies engine log messages to a text file.
 * Log::Init wires this up: it opens a file through a shared LogOutPutThread and registers one
 * receiver with engine::Log, which wraps each message in a LogInfo for the writer. Writing happens
 * on the calling thread, under the writer's mutex. The open flag stops the copying without
 * removing the receiver, and the teardown returns the shared state to its start so that Init can
 * run again.
 */
#include "framework/Log.h"

#include <atomic>
#include <unistd.h>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Runtime.h"
#include "framework/ApplicationManager.h"
#include "framework/DebugHelper.h"

// ---- DebugHelper ---------------------------------------------------------------

bool DebugHelper::Enabled() { return ApplicationManager::appMode() == AppMode::Developing; }

void DebugHelper::Log(const std::string& message) {
    if (Enabled()) engine::Log::Info("logshow = " + message);
}
void DebugHelper::LogWarning(const std::string& message) {
    if (Enabled()) engine::Log::Warning(message);
}
void DebugHelper::LogError(const std::string& message) {
    if (Enabled()) engine::Log::Error(message);
}

// ---- log file -----------------------------------------------------------------

namespace {
const std::string kRule(117, '-');
}

std::string LogOutPutThread::FileName(const std::string& product, const std::string& device,
                                      const engine::LocalDateTime& t) {
    // Numbers go in without zero padding, so month 3 and day 7 appear as 37.
    auto n = [](int v) { return std::to_string(v); };
    return product + "_Android_" + device + "_" + n(t.year) + n(t.month) + n(t.day) + "#" + n(t.hour) + "_" +
           n(t.minute) + "_" + n(t.second) + "." + expandName;
}

std::string LogOutPutThread::DateTimeText(const engine::LocalDateTime& t) {
    // Hours 0 and 12 both show as 12, and 15 shows as 3; AM or PM tells the halves apart.
    const int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d/%d/%04d %d:%02d:%02d %s", t.month, t.day, t.year, h12, t.minute, t.second,
                  t.hour < 12 ? "AM" : "PM");
    return buf;
}

std::string LogOutPutThread::DeviceName() {
    char buf[256] = {};
    // The call gets one byte less than the zeroed buffer, so a name cut short still ends in a
    // terminator.
    if (::gethostname(buf, sizeof buf - 1) != 0 || !buf[0]) return "unknown";
    return buf;
}

void LogOutPutThread::Init() {
    std::lock_guard lock(mutex_);
    try {
        mLogWriter.close();
        const auto folder = engine::Paths::PersistentDataPath() / LogPath;
        const auto file = folder / FileName(ProductName, DeviceName(), engine::Clock::Local());
        std::filesystem::remove(file);
        std::filesystem::create_directories(folder);
        // Closing a stream that has no file, as on the first Init, sets failbit; this drops it
        // before the open.
        mLogWriter.clear();
        mLogWriter.open(file, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!mLogWriter) throw std::runtime_error("cannot open " + file.string());
        path_ = file;
    } catch (const std::exception& e) {
        // After a failure path_ is empty and the stream closed, so Log drops entries until a later
        // Init succeeds.
        path_.clear();
        mLogWriter.close();
        engine::Log::Error(std::string("LogOutPutThread Init Exception:") + e.what());
    }
}

void LogOutPutThread::Log(const LogInfo& info) {
    std::lock_guard lock(mutex_);
    if (!mLogWriter.is_open()) return;
    const std::string when = DateTimeText(engine::Clock::Local());
    std::string entry;
    if (info.m_logType == LogType::Log || info.m_logType == LogType::Warning) {
        entry = when + "\t" + info.m_logContent + "\n";
    } else {
        // Types other than Log and Warning are framed by rules and carry m_logTrack, which is
        // empty for entries from the receiver in Init.
        entry = kRule + "\n" + when + "\t" + info.m_logContent + "\n\n" + info.m_logTrack + "\n" + kRule + "\n";
    }
    mLogWriter << entry;
    mLogWriter.flush();
    if (!mLogWriter) mLogWriter.clear();  // that entry is lost; the next one tries again
}

void LogOutPutThread::Close() {
    std::lock_guard lock(mutex_);
    mLogWriter.close();
}

bool LogOutPutThread::IsOpen() {
    std::lock_guard lock(mutex_);
    return mLogWriter.is_open();
}

std::filesystem::path LogOutPutThread::path() {
    std::lock_guard lock(mutex_);
    return path_;
}

// ---- Log ------------------------------------------------------------------------

namespace {

// Shared with the receiver, which may run on any thread.
struct LogState {
    std::shared_ptr<LogOutPutThread> writer;
    // Atomic because the receiver reads it on whatever thread logs, while Init and the teardown
    // write it.
    std::atomic<bool> open{false};
    std::uint64_t receiver = 0;
    bool registered = false;
};

LogState& TheLog() {
    static LogState s;  // reset by the teardown registered in Init
    return s;
}

LogType TypeOf(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::Info: return LogType::Log;
        case engine::LogLevel::Warning: return LogType::Warning;
        case engine::LogLevel::Error: return LogType::Error;
    }
    return LogType::Log;
}

}  // namespace

void Log::Init(bool isOpenLog) {
    auto& s = TheLog();
    if (!s.registered) {
        s.registered = true;
        engine::RegisterTeardown([] {
            auto& st = TheLog();
            // The receiver goes before the writer is closed, and clearing registered at the end
            // lets the next Init register a teardown again.
            if (st.receiver) engine::Log::RemoveReceiver(st.receiver);
            st.receiver = 0;
            st.open = false;
            if (st.writer) st.writer->Close();
            st.writer.reset();
            st.registered = false;
        });
    }
    engine::Log::SetConsole(isOpenLog, isOpenLog);  // info lines too: DebugHelper.Log is the point
    s.open = isOpenLog;
    // Switching off keeps the receiver and the current file; the receiver drops messages while
    // open is false.
    if (!isOpenLog) return;
    if (!s.writer) s.writer = std::make_shared<LogOutPutThread>();
    s.writer->Init();
    // One receiver however often logging is switched on, so each message is
    // written once into the newest file.
    if (!s.receiver) {
        // The weak pointer leaves ownership with LogState, so after the teardown resets the writer
        // the receiver cannot reach it. Later calls to Init reuse the same writer object, which
        // keeps this pointer valid.
        std::weak_ptr<LogOutPutThread> weak = s.writer;
        s.receiver = engine::Log::AddReceiver([weak](engine::LogLevel level, const std::string& message) {
            if (!TheLog().open) return;
            if (auto w = weak.lock()) w->Log(LogInfo{message, "", TypeOf(level)});
        });
    }
    std::weak_ptr<LogOutPutThread> weak = s.writer;
    ApplicationManager::s_OnAppQuit().Add([weak] {
        if (auto w = weak.lock()) w->Close();
    });
}

bool Log::IsOpen() { return TheLog().open; }

std::shared_ptr<LogOutPutThread> Log::Writer() { return TheLog().writer; }
