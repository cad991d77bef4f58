#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// One swap of a headless play: the cell pressed and the cell dragged towards.
// A swap of (r1, c1) with (r2, c2), or with `tap` a double tap on (r1, c1).
struct Move {
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    bool tap = false;
};

struct Options {
    bool headless = false;
    bool help = false;
    int frames = 600;
    bool framesGiven = false;  // --frames on the command line (the window then stops too)
    std::string screenshot;    // --screenshot FILE: a PNG of the last frame
    std::string scene;         // --scene NAME: the first scene
    int level = 0;             // --level N: enter level N directly (development)
    bool hard = false;         // --hard: --level names a level of the hard-level ladder
    std::optional<std::uint64_t> seed;
    std::string dataDir;
    std::string assetsDir;
    std::optional<double> now;
    std::optional<std::vector<Move>> moves;  // --moves LIST: swaps to play headless
    bool autoplay = false;                   // --autoplay: the move finder plays the level headless
    std::string events;                      // --events FILE: what the play did, one JSON object a line
    bool developer = false;                  // --developer: the build mode Developing
};

// Reads "r1,c1,r2,c2;r,c;..." (a move of two numbers is a double tap; blanks around numbers allowed, an empty
// text is no move); nullopt with a one-line message when it does not parse.
// Levels lv1, lv2, ... of the normal or the hard ladder found under the assets folder.
int ShippedLevelCount(const std::filesystem::path& assets, bool hard);
// Empty when `level` is shipped, else the one-line reason naming the range.
std::string LevelRangeError(int level, int shipped, bool hard);
std::optional<std::vector<Move>> ParseMoves(const std::string& text, std::string& error);

// Parses the command line; on a bad option fills `error` with a one-line
// message and returns nullopt.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

const char* Usage();

}  // namespace app
