#pragma once
// Switches the engine's logger on or off and, while on, copies every engine log
// message (of any thread) into a text file in the folder "Log" of the
// persistent data folder:
//   <product>_Android_<device>_<y><M><d>#<h>_<m>_<s>.txt  (local time, no leading zeros)
// An info or warning message is one line, "<local date and time>\t<message>";
// an error is framed by two lines of 117 "-" with the stack trace between.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "engine/Clock.h"

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

struct LogInfo {
    std::string m_logContent;
    std::string m_logTrack;
    LogType m_logType = LogType::Log;
};

class LogOutPutThread {
public:
    static constexpr const char* LogPath = "Log";
    static constexpr const char* expandName = "txt";
    static constexpr const char* ProductName = "Swapstead";

    // Opens a new file named for now (an old file of that name is deleted);
    // a failure is logged as "LogOutPutThread Init Exception:" + text and
    // leaves logging without a file.
    void Init();
    // Writes one entry under the writer's lock; a write failure loses only it.
    void Log(const LogInfo& info);
    void Close();
    bool IsOpen();
    std::filesystem::path path();

    static std::string FileName(const std::string& product, const std::string& device, const engine::LocalDateTime& t);
    // The local date and time as "M/d/yyyy h:mm:ss AM".
    static std::string DateTimeText(const engine::LocalDateTime& t);
    static std::string DeviceName();

private:
    std::mutex mutex_;
    std::ofstream mLogWriter;
    std::filesystem::path path_;
};

class Log {
public:
    // isOpenLog true: the engine console is on, a new log file is opened and
    // every engine message goes into it. false: console and file copying off.
    static void Init(bool isOpenLog);
    static bool IsOpen();
    // The one shared writer (null before the first Init(true)).
    static std::shared_ptr<LogOutPutThread> Writer();
};
