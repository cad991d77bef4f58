#pragma once
// The console logging all game code uses. It writes only in Developing mode
// (ApplicationManager::appMode); in Release it does nothing.
#include <string>

class DebugHelper {
public:
    static bool Enabled();
    // "logshow = " + message to the engine's info log.
    static void Log(const std::string& message);
    static void LogWarning(const std::string& message);
    static void LogError(const std::string& message);
};
