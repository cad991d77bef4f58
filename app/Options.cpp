#include "Options.h"

#include <charconv>

namespace app {
namespace {

template <class T>
bool ParseNumber(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

const char* Usage() {
    return "usage: swapstead [--headless] [--frames N] [--screenshot FILE] [--scene NAME] [--level N] [--seed S] "
           "[--data-dir DIR] [--assets DIR] [--now UNIX_SECONDS]";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
            if (!ParseNumber(v, o.level) || o.level < 1) {
                error = "--level needs a level number >= 1, got '" + v + "'";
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
    return o;
}

}  // namespace app
