#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    bool help = false;
    int frames = 600;
    bool framesGiven = false;  // --frames on the command line (the window then stops too)
    std::string screenshot;    // --screenshot FILE: a PNG of the last frame
    std::string scene;         // --scene NAME: the first scene
    int level = 0;             // --level N: enter level N directly (development)
    std::optional<std::uint64_t> seed;
    std::string dataDir;
    std::string assetsDir;
    std::optional<double> now;
};

// Parses the command line; on a bad option fills `error` with a one-line
// message and returns nullopt.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

const char* Usage();

}  // namespace app
