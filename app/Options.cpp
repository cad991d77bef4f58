/*
 * Turns the command line into an Options value in one pass from left to right, then checks the
 * combinations that no single option can judge. ParseOptions hands the text of --moves to
 * ParseMoves, and both report failure as nullopt with a one-line message in `error`. Whether a
 * level exists depends on the assets folder, so parsing checks only its lower bound; main later
 * passes the count from ShippedLevelCount to LevelRangeError.
 */
#include "Options.h"

#include "framework/StringUtils.h"

#include <algorithm>
#include <charconv>

namespace app {
namespace {

// Succeeds only when the whole text is one number that fits T: "12" passes, while "12x", " 12",
// "+12" and an empty text fail, because from_chars skips no blanks and takes no plus sign.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

std::string LevelRangeError(int level, int shipped, bool hard) {
    if (level >= 1 && level <= shipped) return {};
    const std::string ladder = hard ? "hard levels" : "levels";
    // A count of 0 has its own message, since the range below would read "1 to 0". With 10
    // shipped, level 12 gives "--level 12: levels are 1 to 10".
    if (shipped < 1) return "--level " + std::to_string(level) + ": no " + ladder + " ship with these assets";
    return "--level " + std::to_string(level) + ": " + ladder + " are 1 to " + std::to_string(shipped);
}

int ShippedLevelCount(const std::filesystem::path& assets, bool hard) {
    // The shipped files are lv1, lv2, ... without gaps; the first missing one ends the count.
    const auto dir = assets / "Resources" / "Data" / (hard ? "DifficultLevel" : "Level");
    int n = 0;
    // With an error code, is_regular_file answers false for a missing folder instead of throwing,
    // so the count is then 0.
    std::error_code ec;
    while (std::filesystem::is_regular_file(dir / ("lv" + std::to_string(n + 1) + ".json"), ec)) ++n;
    return n;
}

const char* Usage() {
    return "usage: swapstead [--headless] [--frames N] [--screenshot FILE] [--scene NAME] [--level N [--hard]] [--seed S] "
           "[--data-dir DIR] [--assets DIR] [--now UNIX_SECONDS] [--moves \"r1,c1,r2,c2;r,c;...\" | --autoplay] [--events FILE] [--developer]";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves `i` onto it, so the loop's own step goes past the
        // value. Whatever comes next is taken, even if it looks like an option: "--scene --hard"
        // names a scene "--hard".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, o.frames) || o.frames < 0) {
                error = "--frames needs a whole number >= 0, got '" + v + "'";
                return std::nullopt;
            }
            o.framesGiven = true;
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            // Being unsigned, this type makes the parse itself refuse a minus sign, so no range
            // check follows.
            std::uint64_t s = 0;
            if (!ParseNumber(v, s)) {
                error = "--seed needs a whole number >= 0, got '" + v + "'";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
            if (o.screenshot.empty()) {
                error = "--screenshot needs a file name";
                return std::nullopt;
            }
        } else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (a == "--level") {
            if (!value(v)) return std::nullopt;
            // ParseNumber would hide why a parse failed. On overflow from_chars still moves `end`
            // past all the digits, so "99999999999" is reported as too large, while "99999999999x"
            // and a negative overflow fall through to the general message.
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), o.level);
            if (ec == std::errc::result_out_of_range && end == v.data() + v.size() && v[0] != '-') {
                error = "--level " + v + " is far too large: levels are numbered from 1";
                return std::nullopt;
            }
            if (ec != std::errc() || end != v.data() + v.size() || o.level < 1) {
                error = "--level needs a level number >= 1, got '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--hard") {
            o.hard = true;
        } else if (a == "--moves") {
            if (!value(v)) return std::nullopt;
            o.moves = ParseMoves(v, error);
            // The test is for a failed parse, not for an empty list: a blank text gives an empty
            // list that still counts as --moves given, here and in main.
            if (!o.moves) return std::nullopt;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--developer") {
            o.developer = true;
        } else if (a == "--events") {
            if (!value(o.events)) return std::nullopt;
            if (o.events.empty()) {
                error = "--events needs a file name";
                return std::nullopt;
            }
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--assets") {
            if (!value(o.assetsDir)) return std::nullopt;
        } else if (a == "--now") {
            if (!value(v)) return std::nullopt;
            std::int64_t t = 0;
            if (!ParseNumber(v, t)) {
                error = "--now needs Unix seconds, got '" + v + "'";
                return std::nullopt;
            }
            o.now = static_cast<double>(t);
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    // These checks wait until all arguments are read, so the order of the options doesn't matter.
    if (o.moves && o.autoplay) {
        error = "--moves and --autoplay both say who plays: give one of them";
        return std::nullopt;
    }
    // A level below 1 can only mean that --level was not given, as the loop refuses such values.
    if (o.hard && o.level < 1) {
        error = "--hard names a ladder level: give --level N with it";
        return std::nullopt;
    }
    if ((o.moves || o.autoplay || !o.events.empty()) && (o.level < 1 || !o.headless)) {
        error = "--moves, --autoplay and --events play a level headless: give --headless and --level N";
        return std::nullopt;
    }
    return o;
}

// Cuts the text at each semicolon and numbers the moves from 1 for the messages. "1,2,1,3;4,4"
// gives a swap of (1,2) with (1,3), then a double tap on (4,4). The cells are not checked against
// a board, and negative numbers parse too.
std::optional<std::vector<Move>> ParseMoves(const std::string& text, std::string& error) {
    std::vector<Move> moves;
    std::size_t start = 0;
    int index = 0;
    // Equality is let in so that an empty text gets one turn, and so that a closing semicolon is
    // seen: "1,2;" is refused because move 2 is empty.
    while (start <= text.size()) {
        // Without another semicolon, find returns npos, which min turns into the end of the text.
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string part = text.substr(start, end - start);
        start = end + 1;
        ++index;
        if (part.find_first_not_of(" \t") == std::string::npos) {
            // A blank text is no move at all; a blank between two moves is a slip.
            if (text.find_first_not_of(" \t") == std::string::npos) break;
            error = "--moves: move " + std::to_string(index) + " is empty";
            return std::nullopt;
        }
        // Four numbers are a swap of two cells, two a double tap on one.
        const auto fields = StringUtils::Split(part, ',');
        int v[4] = {0, 0, 0, 0};
        bool ok = fields.size() == 2 || fields.size() == 4;
        // A wrong field count has already cleared `ok`, so the loop never writes beyond the four
        // places of `v`.
        for (std::size_t k = 0; ok && k < fields.size(); ++k) ok = ParseNumber(std::string(StringUtils::Trim(fields[k])), v[k]);
        if (!ok) {
            error = "--moves: move " + std::to_string(index) + " '" + part + "' is neither r1,c1,r2,c2 nor r,c";
            return std::nullopt;
        }
        // A tap repeats its cell as the second one, so both pairs hold the same cell.
        if (fields.size() == 2) moves.push_back({v[0], v[1], v[0], v[1], true});
        else moves.push_back({v[0], v[1], v[2], v[3]});
        if (end == text.size()) break;
    }
    return moves;
}

}  // namespace app
