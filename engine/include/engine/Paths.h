#pragma once
#include <filesystem>

namespace engine {

class Paths {
public:
    // $XDG_DATA_HOME/swapstead, else ~/.local/share/swapstead; --data-dir overrides.
    static std::filesystem::path DefaultPersistentDataPath();
    static const std::filesystem::path& PersistentDataPath();
    static const std::filesystem::path& AssetsPath();
    // assets/StreamingAssets: files the game reads by file name.
    static std::filesystem::path StreamingAssetsPath();
};

}  // namespace engine
