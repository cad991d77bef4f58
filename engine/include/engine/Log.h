#pragma once
// Engine log. Messages may come from any thread; receivers are called on the
// thread that logs, one message at a time.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Receiver = std::function<void(LogLevel, const std::string&)>;
    static void Info(const std::string& message);
    static void Warning(const std::string& message);
    static void Error(const std::string& message);
    static void Write(LogLevel level, const std::string& message);

    static std::uint64_t AddReceiver(Receiver r);
    static void RemoveReceiver(std::uint64_t id);

    // The console sink prints warnings and errors to stderr; info lines only when
    // verbose. Tests silence it and read messages through a receiver.
    static void SetConsole(bool enabled, bool verbose = false);
};

}  // namespace engine
