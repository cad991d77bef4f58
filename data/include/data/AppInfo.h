#pragma once
// What the player state needs to know about the running app: its version text
// (champion-stage progress is kept per version) and the kind of platform (the
// editor and phones play all 1200 levels; any other build reads how many level
// files it ships from "maxLevel.txt"). Defaults fit the desktop build; both
// settings last for one runtime.
#include <filesystem>
#include <string>

namespace data {

enum class AppPlatform { Editor, Mobile, Other };

class AppInfo {
public:
    static constexpr const char* kDefaultVersion = "1.0.0";
    static constexpr const char* kMaxLevelFileName = "maxLevel.txt";

    static const std::string& Version();
    static void SetVersion(std::string version);

    // Other (the desktop build) unless set.
    static AppPlatform Platform();
    static void SetPlatform(AppPlatform platform);

    // The streaming-assets file that holds the number of shipped level files.
    static std::filesystem::path MaxLevelFile();
};

}  // namespace data
