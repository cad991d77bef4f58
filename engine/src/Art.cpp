/*
 * Turns style rules into pictures drawn in code for asset paths. Rules come from the JSON files in
 * assets/art, read by PlainRules or, when it declines, by ParseRule, and from AddRules; ArtLibrary
 * keeps them and picks the most specific match for a path. DrawPicture then shades each texel by
 * its signed distance to the rule's shape and lays the label on top. MirroredArt keeps copies of
 * such pictures with the label flipped. The library and the copies both belong to the current
 * Runtime.
 */
#include "engine/Art.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "ArtMirror.h"
#include "Props.h"
#include "engine/QuickJson.h"
#include "TextEngine.h"
#include "engine/FileRead.h"
#include "engine/Log.h"
#include "engine/Painter.h"
#include "engine/Paths.h"
#include "engine/Runtime.h"
#include "engine/Sprite.h"

namespace engine {
namespace {

// Sides of a drawn picture and the largest label, in texels.
constexpr int kMinSide = 4, kMaxSide = 2048;
constexpr int kMaxLabel = 512;

int Specificity(std::string_view pattern) {
    return static_cast<int>(std::count_if(pattern.begin(), pattern.end(), [](char c) { return c != '*' && c != '?'; }));
}

// Patterns match regardless of case: both sides are folded once, so the match
// itself compares bytes.
std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// '*' any run (also none), '?' any one character; both sides already folded.
bool GlobMatchFolded(std::string_view pattern, std::string_view path) {
    // Greedy, with one place to fall back to: star is the last '*' seen and mark the path position
    // up to which it has swallowed. On a mismatch that star takes one more character and matching
    // resumes behind it. For "a*c" against "abcc", mark goes 1, 2, 3 before the end fits. Earlier
    // stars need no second try, since the latest one can swallow whatever they would have.
    std::size_t p = 0, s = 0, star = std::string_view::npos, mark = 0;
    while (s < path.size()) {
        // A '*' in the pattern is kept out of the plain comparison, or a path that holds a real
        // '*' would use it up as a single letter.
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && pattern[p] == path[s]))) {
            ++p;
            ++s;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = s;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            s = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The path is used up here, so whatever remains besides stars has nothing to match: "ab?"
    // fails on "ab", while "ab*" fits.
    return p == pattern.size();
}

// Reads one rule from the value tree. The two checks before the try name just the source, as there
// is no pattern to quote yet; failures after them are rethrown with both the pattern and the
// source.
ArtRule ParseRule(const nlohmann::json& j, const std::string& source) {
    if (!j.is_object()) throw std::runtime_error("art rule in ->" + source + "<- is not an object");
    ArtRule r;
    r.source = source;
    if (!props::Find(j, "pattern")) throw std::runtime_error("art rule without \"pattern\" in ->" + source + "<-");
    try {
        props::Get(j, "pattern", r.pattern);
        props::Get(j, "shape", r.shape);
        static const char* const kShapes[] = {"rect", "rounded", "circle", "diamond", "star", "hexagon", "triangle", "heart"};
        if (std::find(std::begin(kShapes), std::end(kShapes), r.shape) == std::end(kShapes))
            throw std::runtime_error("unknown shape ->" + r.shape + "<-");
        props::Get(j, "fill", r.fill);
        props::Get(j, "outline", r.outline);
        props::Get(j, "outlineWidth", r.outlineWidth);
        if (auto* s = props::Find(j, "size")) {
            if (!s->is_array() || s->size() < 2 || !(*s)[0].is_number() || !(*s)[1].is_number())
                throw std::runtime_error("size: expected [width, height]");
            // Clamped while still a double: casting 1e10 to int first is undefined.
            // Four texels at least, so the shape keeps a half-size to shade by.
            r.width = static_cast<int>(std::clamp((*s)[0].get<double>(), double(kMinSide), double(kMaxSide)));
            r.height = static_cast<int>(std::clamp((*s)[1].get<double>(), double(kMinSide), double(kMaxSide)));
        }
        props::Get(j, "radius", r.radius);
        props::Get(j, "gloss", r.gloss);
        props::Get(j, "gradient", r.gradient);
        props::Get(j, "marks", r.marks);
        props::Get(j, "markColor", r.markColor);
        props::Get(j, "label", r.label);
        props::Get(j, "labelColor", r.labelColor);
        if (auto* l = props::Find(j, "labelSize")) {
            if (!l->is_number()) throw std::runtime_error("labelSize: expected a number");
            // 0 stays allowed, because DrawPicture takes it as a request to derive the size from
            // the picture's height.
            r.labelSize = static_cast<float>(std::clamp(l->get<double>(), 0.0, double(kMaxLabel)));
        }
        props::Get(j, "border", r.border);
        props::Get(j, "pivot", r.pivot);
    } catch (const nlohmann::json::exception& e) {
        // The JSON library's exceptions do not derive from std::runtime_error, so each kind needs
        // its own handler to get the same prefix.
        throw std::runtime_error("art rule ->" + r.pattern + "<- in ->" + source + "<-: " + e.what());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("art rule ->" + r.pattern + "<- in ->" + source + "<-: " + e.what());
    }
    return r;
}

// Reads a rules file straight from its text, with no value tree between: a
// few hundred rules at every start, and the tree's nodes cost more than the
// rules they give. It takes only the plain form the shipped files are written
// in (every field once, of its own kind, no escapes, no nulls, no unknown
// field) and gives exactly the rules ParseRule gives for it; for anything else
// it declines, and the tree's reader reads the file or names its fault.
class PlainRules {
public:
    // Keeps pointers into the text and a reference to the source name; both must outlive the
    // reader.
    PlainRules(std::string_view text, const std::string& source)
        : p_(text.data()), end_(text.data() + text.size()), source_(source) {}

    // Takes either a bare list or an object whose one key is "rules". On false, out may hold rules
    // that are half filled, so the caller must drop it. Text left over after the closing bracket
    // also counts as a failure.
    bool Read(std::vector<ArtRule>& out) {
        Space();
        if (At('{')) {
            std::string key;
            ++p_;
            Space();
            if (!At('"') || !quickjson::ReadString(p_, end_, key) || key != "rules") return false;
            Space();
            if (!Take(':')) return false;
            Space();
            if (!List(out)) return false;
            Space();
            if (!Take('}')) return false;
        } else if (!List(out)) {
            return false;
        }
        Space();
        return p_ == end_;
    }

private:
    // The order must match kNames, since the index found there is cast to a Field. The same number
    // is the field's bit in Rule's seen mask, so there can be no more fields than an unsigned has
    // bits; kFields is the count, 16.
    enum Field : unsigned {
        kPattern, kShape, kFill, kOutline, kOutlineWidth, kSize, kRadius, kGloss, kGradient,
        kMarks, kMarkColor, kLabel, kLabelColor, kLabelSize, kBorder, kPivot, kFields
    };
    static constexpr std::string_view kNames[kFields] = {
        "pattern", "shape", "fill", "outline", "outlineWidth", "size", "radius", "gloss", "gradient",
        "marks", "markColor", "label", "labelColor", "labelSize", "border", "pivot"};

    bool At(char c) const { return p_ < end_ && *p_ == c; }
    // Moves on only when the character fits, so a failed Take can be followed by a test for
    // another one at the same place.
    bool Take(char c) {
        if (!At(c)) return false;
        ++p_;
        return true;
    }
    void Space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // A JSON array, each item read by `item`.
    template <class F>
    bool Items(F&& item) {
        if (!Take('[')) return false;
        Space();
        if (Take(']')) return true;
        while (true) {
            Space();
            if (!item()) return false;
            Space();
            if (Take(']')) return true;
            // After a comma the loop goes back for another item, so a trailing comma as in "[1,]"
            // fails inside item() and the file is declined.
            if (!Take(',')) return false;
        }
    }

    bool List(std::vector<ArtRule>& out) {
        return Items([&] {
            // The rule is filled in place in the list, which is why a failure leaves a partial one
            // behind.
            out.emplace_back();
            return Rule(out.back());
        });
    }

    bool Rule(ArtRule& r) {
        r.source = source_;
        if (!Take('{')) return false;
        // One bit per field: "size" is field 5 and sets 32. Finding the bit already set means the
        // key came twice, and the file is left to the tree's reader.
        unsigned seen = 0;
        std::string key;
        Space();
        if (At('}')) return false;  // no pattern
        while (true) {
            Space();
            if (!At('"') || !quickjson::ReadString(p_, end_, key)) return false;
            unsigned field = 0;
            while (field < kFields && std::string_view(key) != kNames[field]) ++field;
            if (field == kFields || (seen & (1u << field))) return false;
            seen |= 1u << field;
            Space();
            if (!Take(':')) return false;
            Space();
            if (!Value(static_cast<Field>(field), r)) return false;
            Space();
            if (Take('}')) break;
            if (!Take(',')) return false;
        }
        // Pattern is bit 0. A rule without one is declined, so that ParseRule can report it by
        // source.
        return (seen & (1u << kPattern)) != 0;
    }

    bool Text(std::string& out) { return At('"') && quickjson::ReadString(p_, end_, out); }
    // Kept as a JSON number, so that the conversions to float and double go through the library's
    // get, as they do for the tree's values.
    bool Number(nlohmann::json& out) { return p_ < end_ && quickjson::ReadNumber(p_, end_, out); }
    bool Float(float& out) {
        nlohmann::json n;
        if (!Number(n)) return false;
        out = n.get<float>();
        return true;
    }
    bool Bool(bool& out) {
        for (const bool v : {true, false}) {
            const std::string_view word = v ? "true" : "false";
            // The length is checked first, as the text need not end in a zero byte. Letters
            // straight after the word, as in "truex", are caught by Rule, which wants a comma or a
            // closing brace next.
            if (static_cast<std::size_t>(end_ - p_) >= word.size() && std::string_view(p_, word.size()) == word) {
                p_ += word.size();
                out = v;
                return true;
            }
        }
        return false;
    }
    // An array of numbers only.
    bool Numbers(std::vector<nlohmann::json>& out) {
        out.clear();
        return Items([&] {
            out.emplace_back();
            return Number(out.back());
        });
    }
    bool Colour(Color& out) {
        if (At('"')) {
            std::string s;
            if (!Text(s)) return false;
            // A string that is no hex colour declines the whole file instead of throwing here; the
            // error then comes from the slower reader.
            auto c = props::ParseHexColor(s);
            if (!c) return false;
            out = *c;
            return true;
        }
        std::vector<nlohmann::json> v;
        if (!Numbers(v) || (v.size() != 3 && v.size() != 4)) return false;
        // Three numbers mean an opaque colour: [1, 0.5, 0] gets alpha 1.
        out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
        return true;
    }

    bool Value(Field field, ArtRule& r) {
        switch (field) {
            case kPattern: return Text(r.pattern);
            case kShape: {
                if (!Text(r.shape)) return false;
                // Keep this list equal to ParseRule's. A name found only here would be accepted
                // without the tree's reader ever judging it; a name found only there would just
                // send its file the slow way.
                static const char* const kShapes[] = {"rect", "rounded", "circle", "diamond", "star", "hexagon", "triangle", "heart"};
                return std::find(std::begin(kShapes), std::end(kShapes), r.shape) != std::end(kShapes);
            }
            case kFill: return Colour(r.fill);
            case kOutline: return Colour(r.outline);
            case kOutlineWidth: return Float(r.outlineWidth);
            case kSize: {
                std::vector<nlohmann::json> v;
                // Further numbers are ignored, as ParseRule does: [64, 32, 9] gives 64 by 32.
                if (!Numbers(v) || v.size() < 2) return false;
                // The same clamp as in ParseRule, again before the cast, so both readers give
                // equal sizes: [1, 5000] becomes 4 by 2048.
                r.width = static_cast<int>(std::clamp(v[0].get<double>(), double(kMinSide), double(kMaxSide)));
                r.height = static_cast<int>(std::clamp(v[1].get<double>(), double(kMinSide), double(kMaxSide)));
                return true;
            }
            case kRadius: return Float(r.radius);
            case kGloss: return Bool(r.gloss);
            case kGradient: return Bool(r.gradient);
            case kMarks: return Text(r.marks);
            case kMarkColor: return Colour(r.markColor);
            case kLabel: return Text(r.label);
            case kLabelColor: return Colour(r.labelColor);
            case kLabelSize: {
                nlohmann::json n;
                if (!Number(n)) return false;
                r.labelSize = static_cast<float>(std::clamp(n.get<double>(), 0.0, double(kMaxLabel)));
                return true;
            }
            case kBorder: return Float(r.border);
            case kPivot: {
                std::vector<nlohmann::json> v;
                if (!Numbers(v) || v.size() < 2) return false;
                r.pivot = {v[0].get<float>(), v[1].get<float>()};
                return true;
            }
            case kFields: break;
        }
        return false;
    }

    const char* p_;
    const char* end_;
    const std::string& source_;
};

// The style rules of one runtime: assets/art/*.json, then rules added in code.
class ArtLibrary {
public:
    // Loads the shipped rules at construction. A missing folder just leaves the library empty, as
    // the error_code overloads do not throw, but an exception from a malformed file leaves through
    // this constructor.
    explicit ArtLibrary(Runtime&) {
        const auto dir = Paths::AssetsPath() / "art";
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(dir, ec))
            for (auto& e : std::filesystem::directory_iterator(dir, ec))
                if (e.path().extension() == ".json") files.push_back(e.path());
        // A directory is listed in no fixed order, and reading order settles ties between equally
        // specific rules, so the files are sorted by path first.
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            auto read = Art::ReadRules(ReadWholeFile(f).value_or(""), f.string());
            rules_.insert(rules_.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
        }
    }

    // The rules are parsed before any is stored, so a bad one leaves the library as it was. New
    // rules go to the end and lose ties against earlier ones of the same specificity. The longer
    // rules_ is also what makes the next Match rebuild its order.
    void Add(const nlohmann::json& j, const std::string& source) {
        auto read = Art::RulesOf(j, source);
        rules_.insert(rules_.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    }

    ArtRule Match(const std::string& path) const {
        // The order is stale when its length differs from rules_. Comparing sizes is enough
        // because rules are only ever appended; code that removes or edits rules would have to
        // clear order_ as well. With no rules at all both are empty, and the walk falls through to
        // the fallback.
        if (order_.size() != rules_.size()) {
            // Most specific first, in reading order among equals: the first
            // rule of this order that matches is the one the rules say wins.
            // Each pattern is counted and folded to lower case once, not once
            // a comparison or a match.
            std::vector<int> specificity(rules_.size());
            folded_.resize(rules_.size());
            for (std::size_t i = 0; i < rules_.size(); ++i) {
                specificity[i] = Specificity(rules_[i].pattern);
                folded_[i] = Folded(rules_[i].pattern);
            }
            order_.resize(rules_.size());
            for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
            std::stable_sort(order_.begin(), order_.end(),
                             [&](std::size_t a, std::size_t b) { return specificity[a] > specificity[b]; });
            // A pattern matches only paths that begin with its letters before
            // the first wildcard. Rules whose lead is kKey letters or longer
            // are filed under those letters, the rest are tried for every
            // path; each list keeps the order above, so merging the path's
            // bucket with the short list tries the same rules in the same
            // order as the whole walk, minus ones that cannot match.
            byKey_.clear();
            shortLead_.clear();
            for (std::size_t k = 0; k < order_.size(); ++k) {
                const std::string& f = folded_[order_[k]];
                const std::size_t lead = std::min(f.find_first_of("*?"), f.size());
                if (lead >= kKey) byKey_[f.substr(0, kKey)].push_back(k);
                else shortLead_.push_back(k);
            }
        }
        const std::string p = Folded(path);
        static const std::vector<std::size_t> kNone;
        const std::vector<std::size_t>* keyed = &kNone;
        // A shorter path cannot match a filed rule, since those start with at least kKey fixed
        // letters.
        if (p.size() >= kKey)
            if (auto it = byKey_.find(p.substr(0, kKey)); it != byKey_.end()) keyed = &it->second;
        const ArtRule* best = nullptr;
        auto a = keyed->cbegin(), b = shortLead_.cbegin();
        while (a != keyed->cend() || b != shortLead_.cend()) {
            // Both lists hold ascending positions and share none, so taking the smaller head each
            // time walks them in the common order. With 0, 4 in the bucket and 1, 2 in the short
            // list, the rules are tried as 0, 1, 2, 4.
            const std::size_t k = b == shortLead_.cend() || (a != keyed->cend() && *a < *b) ? *a++ : *b++;
            if (GlobMatchFolded(folded_[order_[k]], p)) {
                best = &rules_[order_[k]];
                break;
            }
        }
        if (best) return *best;
        // With no match the path still gets a picture: the default rule, labelled with its own
        // name in a dark colour.
        ArtRule fallback;
        fallback.label = "{name}";
        fallback.labelColor = {0.1f, 0.1f, 0.12f, 1};
        return fallback;
    }

private:
    std::vector<ArtRule> rules_;
    mutable std::vector<std::size_t> order_;  // indices into rules_, the order Match tries them in
    mutable std::vector<std::string> folded_;  // rules_' patterns in lower case
    // A longer key would make the buckets smaller but push more rules into the short list, which
    // is tried for each path.
    static constexpr std::size_t kKey = 8;
    mutable std::unordered_map<std::string, std::vector<std::size_t>> byKey_;  // positions in order_
    mutable std::vector<std::size_t> shortLead_;  // positions in order_ of rules with a lead under kKey
};

// A path without a slash is its own last segment; one that ends in a slash gives an empty name.
std::string LastSegment(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Fills in {name} and {num}, the digits that end the name: for "tiles/gem_12" they are "gem_12"
// and "12". Without trailing digits {num} becomes empty.
std::string ExpandLabel(const std::string& label, const std::string& path) {
    std::string name = LastSegment(path);
    std::string num;
    // Walks backwards from the end, so each digit is put in front to keep the number's order.
    for (auto i = name.size(); i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1])); --i) num.insert(num.begin(), name[i - 1]);
    std::string out = label;
    for (auto [token, value] : {std::pair<std::string, std::string>{"{name}", name}, {"{num}", num}}) {
        // The search goes on behind the inserted text. A name that itself contains "{name}" would
        // otherwise be replaced without end.
        for (auto pos = out.find(token); pos != std::string::npos; pos = out.find(token, pos + value.size()))
            out.replace(pos, token.size(), value);
    }
    return out;
}

// ---- shapes as signed distances (negative inside), in texels --------------

float BoxSdf(float px, float py, float hx, float hy, float r) {
    // q is the offset from the corner of a box shrunk by r; taking r off again at the end rounds
    // the corners. Outside, the length of q's positive part counts; inside, the nearer side does.
    // With half sizes of 10 and r = 0, the point (13, 14) gives q = (3, 4) and distance 5, while
    // the centre gives -10.
    const float qx = std::abs(px) - (hx - r), qy = std::abs(py) - (hy - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float PolygonSdf(float px, float py, const std::vector<Vec2>& v) {
    // Squared distances are compared and one root is taken at the end. An empty polygon leaves
    // this start value, which reads as 1e15 outside, so a shape without corners covers no texel.
    float d = 1e30f;
    bool inside = false;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        const Vec2 a = v[j], b = v[i];
        const float ex = b.x - a.x, ey = b.y - a.y;
        const float wx = px - a.x, wy = py - a.y;
        // The nearest point on the edge, with t held to its two ends. Neighbouring corners must
        // differ, or this divides by zero.
        const float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        const float dx = wx - ex * t, dy = wy - ey * t;
        d = std::min(d, dx * dx + dy * dy);
        // Even-odd rule: each edge that crosses the point's row to its right flips inside. The
        // first test is strict on one side only, so a corner shared by two edges is not counted
        // twice, and it rules out level edges before the division by b.y - a.y.
        if (((a.y > py) != (b.y > py)) && (px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)) inside = !inside;
    }
    return inside ? -std::sqrt(d) : std::sqrt(d);
}

std::vector<Vec2> ShapePolygon(const std::string& shape, float hx, float hy) {
    std::vector<Vec2> v;
    const float pi = 3.14159265f;
    if (shape == "star") {
        for (int i = 0; i < 10; ++i) {
            // Starts at the top, as y points down, and alternates outer and inner corners every 36
            // degrees. The lowest tips reach only 0.81 of hy, so the star is moved down by 0.08 of
            // it: it then spans about -0.92 to 0.89 and looks centred.
            const float ang = -pi / 2 + i * pi / 5;
            const float rr = i % 2 == 0 ? 1.0f : 0.45f;
            v.push_back({std::cos(ang) * hx * rr, std::sin(ang) * hy * rr + hy * 0.08f});
        }
    } else if (shape == "hexagon") {
        for (int i = 0; i < 6; ++i) {
            // The first corner is at 30 degrees, which puts one point at the top and one at the
            // bottom; the flat sides stand at 0.87 of hx.
            const float ang = pi / 6 + i * pi / 3;
            v.push_back({std::cos(ang) * hx, std::sin(ang) * hy});
        }
    } else if (shape == "triangle") {
        v = {{0, -hy}, {hx, hy}, {-hx, hy}};
    } else if (shape == "diamond") {
        v = {{0, -hy}, {hx, 0}, {0, hy}, {-hx, 0}};
    }
    return v;
}

enum class ShapeKind { Rect, Rounded, Circle, Heart, Polygon };

// The shape is looked up once a picture, not once a pixel.
ShapeKind KindOf(const std::string& s) {
    if (s == "rect") return ShapeKind::Rect;
    if (s == "rounded") return ShapeKind::Rounded;
    if (s == "circle") return ShapeKind::Circle;
    if (s == "heart") return ShapeKind::Heart;
    // Shapes drawn from corners end here, and so does an unknown name set in code; ShapePolygon
    // gives no corners for the latter.
    return ShapeKind::Polygon;
}

float ShapeSdf(ShapeKind kind, const ArtRule& rule, const std::vector<Vec2>& poly, float px, float py, float hx, float hy) {
    if (kind == ShapeKind::Rect) return BoxSdf(px, py, hx, hy, 0);
    // The radius is a fraction of the short side: 0.25 with half sizes of 31 makes 15.5 texels.
    // The cap of 0.5 gives fully round ends and keeps r within the half size that BoxSdf needs.
    if (kind == ShapeKind::Rounded) return BoxSdf(px, py, hx, hy, std::clamp(rule.radius, 0.0f, 0.5f) * 2 * std::min(hx, hy));
    if (kind == ShapeKind::Circle) {
        // An ellipse, measured in the short side's units.
        const float m = std::min(hx, hy);
        // Exact for a circle only. In a long ellipse the distance is squeezed along the long axis:
        // with half sizes 20 and 10, a point 10 texels beyond the long end reads as 5.
        const float nx = px / hx, ny = py / hy;
        return (std::sqrt(nx * nx + ny * ny) - 1) * m;
    }
    if (kind == ShapeKind::Heart) {
        const float m = std::min(hx, hy);
        // Folding x to one side lets a single lobe and half a tip describe both halves. Both axes
        // are divided by the short half size, so the heart keeps its proportions in a wide
        // picture.
        const float x = std::abs(px) / m, y = py / m;  // y down
        // The lobe's radius of 0.52 is a little more than its 0.5 offset from the middle, so the
        // two lobes overlap and leave no gap between them.
        const float lobe = std::sqrt((x - 0.5f) * (x - 0.5f) + (y + 0.35f) * (y + 0.35f)) - 0.52f;
        static const std::vector<Vec2> kTip = {{0, 0.95f}, {0.98f, -0.1f}, {0, -0.1f}};
        const float t = PolygonSdf(x, y, kTip);
        // The smaller of two distances is the union of the shapes; multiplying by m brings it back
        // to texels.
        return std::min(lobe, t) * m;
    }
    return PolygonSdf(px, py, poly);
}

Color Shade(Color c, float k) {
    // k > 0 lightens towards white, k < 0 darkens towards black.
    if (k >= 0) return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
    return {c.r * (1 + k), c.g * (1 + k), c.b * (1 + k), c.a};
}

// Lays one colour over another with alpha kept apart from the colour, hence the division by the
// resulting alpha. White at alpha 0.5 over opaque black gives 0.5 grey with alpha 1.
Color Over(Color top, Color base, float coverage) {
    const float a = top.a * coverage;
    const float outA = a + base.a * (1 - a);
    // Two fully clear colours would otherwise divide zero by zero.
    if (outA <= 0) return {0, 0, 0, 0};
    auto mix = [&](float t, float b) { return (t * a + b * base.a * (1 - a)) / outA; };
    return {mix(top.r, base.r), mix(top.g, base.g), mix(top.b, base.b), outA};
}

// Turns a distance into coverage over one texel: -0.5 gives 1, the edge itself 0.5, and 0.5 gives
// 0.
float Smooth(float edge) { return std::clamp(0.5f - edge, 0.0f, 1.0f); }

// Coverage of a mark at (nx, ny), both -1..1 across the shape.
float MarkCoverage(const std::string& marks, float nx, float ny, float texel) {
    // texel is the size of one texel on the -1..1 scale; edges fade over one and a half of them,
    // so marks look equally soft at different picture sizes.
    const float aa = texel * 1.5f;
    // d is the distance from the band's middle line; coverage is 0.5 where it equals half.
    auto band = [&](float d, float half) { return std::clamp((half - std::abs(d)) / aa + 0.5f, 0.0f, 1.0f); };
    if (marks == "hstripes") return std::max({band(ny, 0.09f), band(ny - 0.42f, 0.07f), band(ny + 0.42f, 0.07f)});
    if (marks == "vstripes") return std::max({band(nx, 0.09f), band(nx - 0.42f, 0.07f), band(nx + 0.42f, 0.07f)});
    if (marks == "dot") return std::clamp((0.28f - std::sqrt(nx * nx + ny * ny)) / aa + 0.5f, 0.0f, 1.0f);
    if (marks == "ring") return band(std::sqrt(nx * nx + ny * ny) - 0.45f, 0.08f);
    // The factor 0.7071 turns the difference and the sum of the coordinates into true distances
    // from the two diagonals. The square of 0.6 cuts the arms off short of the edge.
    if (marks == "cross") return std::max(band((nx - ny) * 0.7071f, 0.1f), band((nx + ny) * 0.7071f, 0.1f)) *
                                 (std::max(std::abs(nx), std::abs(ny)) < 0.6f ? 1.0f : 0.0f);
    // A parcel's ribbon: one band across and one down, edge to edge.
    if (marks == "ribbon") return std::max(band(nx, 0.13f), band(ny, 0.13f));
    if (marks == "plus") return std::max(band(nx, 0.1f) * (std::abs(ny) < 0.6f), band(ny, 0.1f) * (std::abs(nx) < 0.6f));
    if (marks == "grid") {
        // The distance to the nearest whole number repeats the line every 0.4: at 0, 0.4 and 0.8
        // to either side. Dividing by 2.5 below brings it back to the scale on which the line's
        // width is given.
        const float gx = nx * 2.5f - std::round(nx * 2.5f), gy = ny * 2.5f - std::round(ny * 2.5f);
        return std::max(band(gx / 2.5f, 0.035f), band(gy / 2.5f, 0.035f));
    }
    // An unknown name draws no mark. "rainbow" is handled by DrawPicture as a fill and does not
    // come here.
    return 0;
}

const Color kRainbow[6] = {{0.9f, 0.22f, 0.21f, 1}, {1.0f, 0.6f, 0.1f, 1}, {0.99f, 0.85f, 0.2f, 1},
                           {0.3f, 0.75f, 0.3f, 1},  {0.2f, 0.5f, 0.95f, 1}, {0.6f, 0.3f, 0.8f, 1}};

}  // namespace

// Folds both sides on each call; ArtLibrary::Match calls the folded form directly to reuse its
// stored patterns.
bool Art::GlobMatch(std::string_view pattern, std::string_view path) {
    return GlobMatchFolded(Folded(pattern), Folded(path));
}

std::vector<ArtRule> Art::ReadRules(std::string_view text, const std::string& source) {
    std::vector<ArtRule> out;
    // When the plain reader declines, whatever it put in out is dropped, and RulesOf builds a list
    // of its own from the tree.
    if (PlainRules(text, source).Read(out)) return out;
    nlohmann::json j;
    try {
        j = quickjson::Parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Parse errors and numbers too big for a double (1e999) alike.
        throw std::runtime_error("art rules ->" + source + "<- are not valid JSON: " + e.what());
    }
    return RulesOf(j, source);
}

// Takes the same two outer forms as PlainRules, but other keys beside "rules" are allowed here.
// One bad rule throws and none of the list is returned.
std::vector<ArtRule> Art::RulesOf(const nlohmann::json& j, const std::string& source) {
    const nlohmann::json* list = &j;
    if (j.is_object()) {
        auto it = j.find("rules");
        if (it == j.end()) throw std::runtime_error("art rules ->" + source + "<- have no \"rules\" list");
        list = &*it;
    }
    if (!list->is_array()) throw std::runtime_error("art rules ->" + source + "<-: \"rules\" must be a list");
    std::vector<ArtRule> out;
    out.reserve(list->size());
    for (auto& r : *list) out.push_back(ParseRule(r, source));
    return out;
}

void Art::AddRules(const nlohmann::json& rules, const std::string& source) {
    Runtime::Get().Service<ArtLibrary>().Add(rules, source);
}

ArtRule Art::Match(const std::string& path) { return Runtime::Get().Service<ArtLibrary>().Match(path); }

// A border of 0 or more is used as given, a negative one asks for it to be derived. For "rounded"
// it spans the corner, the outline and 2 texels more: 64 by 64 with radius 0.25 and outline 2
// gives 16 + 2 + 2 = 20. Shapes other than "rounded" and "rect" get none.
float Art::BorderOf(const ArtRule& rule) {
    if (rule.border >= 0) return rule.border;
    const float shortSide = static_cast<float>(std::min(rule.width, rule.height));
    if (rule.shape == "rounded") return std::ceil(std::clamp(rule.radius, 0.0f, 0.5f) * shortSide + rule.outlineWidth + 2);
    if (rule.shape == "rect") return std::ceil(rule.outlineWidth + 2);
    return 0;
}

std::pair<int, int> Art::SizeOf(const ArtRule& rule) {
    // A rule made in code may skip the parser's clamps.
    return {std::clamp(rule.width, kMinSide, kMaxSide), std::clamp(rule.height, kMinSide, kMaxSide)};
}

namespace {

// Paints the shape texel by texel, then the label over it. mirroredLabel flips just the text and
// its shadow; shape, marks and gloss stay as they are.
Bitmap DrawPicture(const ArtRule& rule, const std::string& path, bool mirroredLabel) {
    const auto size = Art::SizeOf(rule);
    const int w = size.first, h = size.second;
    Bitmap bmp(w, h);
    const float margin = 1.0f;
    // One texel is left free on each side for the soft edge. The smallest side of 4 still gives a
    // half size of 1, so the divisions by hx and hy below hold.
    const float hx = w / 2.0f - margin, hy = h / 2.0f - margin;
    const auto poly = ShapePolygon(rule.shape, hx, hy);
    const float ow = std::max(0.0f, rule.outlineWidth);
    const bool rainbow = rule.marks == "rainbow";
    const ShapeKind kind = KindOf(rule.shape);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Measured at the texel's centre from the picture's middle: a width of 4 gives -1.5,
            // -0.5, 0.5 and 1.5.
            const float px = x + 0.5f - w / 2.0f, py = y + 0.5f - h / 2.0f;
            const float d = ShapeSdf(kind, rule, poly, px, py, hx, hy);
            const float cover = Smooth(d);
            if (cover <= 0) continue;
            const float ny = py / hy, nx = px / hx;  // -1..1, y down
            Color fill = rule.fill;
            if (rainbow) {
                // The angle is mapped to 0..1 and cut into six sectors. An angle of exactly pi
                // gives 1 and so sector 6, which the clamp brings back to 5.
                float ang = std::atan2(ny, nx) / (2 * 3.14159265f) + 0.5f;
                fill = kRainbow[std::clamp(static_cast<int>(ang * 6), 0, 5)];
                // Whitens the middle: 0.6 of white at the centre, fading to none at a radius of
                // 0.6.
                fill = Color::Lerp(fill, {1, 1, 1, 1}, std::clamp(0.6f - std::sqrt(nx * nx + ny * ny), 0.0f, 1.0f));
            }
            // ny is negative above the middle, so the top edge is lightened by about 18 percent
            // and the bottom darkened as much.
            if (rule.gradient) fill = Shade(fill, -0.18f * ny);
            Color c = fill;
            if (!rule.marks.empty() && !rainbow) {
                const float m = MarkCoverage(rule.marks, nx, ny, 1.0f / std::min(hx, hy));
                if (m > 0) c = Over(rule.markColor, c, m);
            }
            if (rule.gloss) {
                // An ellipse of light up and to the left of the middle, strongest at its centre
                // and fading to nothing at its rim.
                const float gx = (nx + 0.25f) / 0.55f, gy = (ny + 0.55f) / 0.28f;
                const float g = std::clamp(1 - (gx * gx + gy * gy), 0.0f, 1.0f);
                if (g > 0) c = Over({1, 1, 1, 0.55f}, c, g);
            }
            if (ow > 0) {
                // The outline lies inside the shape: with a width of 3 it is full at d = -2.5 and
                // gone at -3.5. It comes after marks and gloss so that it covers them at the rim.
                const float inOutline = std::clamp(d + ow + 0.5f, 0.0f, 1.0f);
                c = Over(rule.outline, c, inOutline);
            }
            // Applied last and to alpha alone, so fill, marks, gloss and outline fade together at
            // the edge.
            c.a *= cover;
            bmp.Set(x, y, ToColor32(c));
        }
    }
    const std::string label = ExpandLabel(rule.label, path);
    if (!label.empty()) {
        TextEngine& te = TextEngine::Get();
        // Without a size of its own the label takes 36 percent of the height: 46 for a height of
        // 128. The cap of 64 below holds for both cases.
        int px = rule.labelSize > 0 ? static_cast<int>(std::min(rule.labelSize, float(kMaxLabel))) : static_cast<int>(h * 0.36f);
        px = std::min(px, 64);
        // Shrinks step by step until the text fits 86 percent of the width. It stops at 8, so a
        // long label in a narrow picture can still be wider than that.
        for (; px > 8; --px)
            if (te.Measure(label, px, true) <= w * 0.86f) break;
        if (auto tb = te.Render(label, px, true)) {
            Painter painter(bmp);
            const Bitmap& tbmp = tb->bitmap;
            const float lh = te.Ascent(px) * 0.75f;  // cap height, near enough, to centre on
            const float x0 = std::round((w - tbmp.width()) / 2.0f);
            // Puts the baseline half a capital's height below the middle, then goes up to the top
            // of the text's bitmap. With h = 100 and lh = 20 the capitals stand from 40 to 60.
            const float y0 = std::round(h / 2.0f + lh / 2.0f - tb->baseline);
            const PixelRect all{0, 0, tbmp.width(), tbmp.height()};
            const float shadow = std::max(1.0f, px / 14.0f);
            Color dark{0, 0, 0, 0.45f};
            // Mirrored, the label (and its shadow's side) turns about the
            // picture's middle, where it stands anyway.
            const float sx = mirroredLabel ? -1.0f : 1.0f;
            // A scale of -1 draws leftwards, so the start moves to the right-hand end: text 40
            // wide at x0 = 10 starts at 50 and covers the same columns.
            const float left = mirroredLabel ? x0 + tbmp.width() : x0;
            // The shadow goes first so that the label lies on top of it.
            painter.DrawTexture(tbmp, all, Affine2{sx, 0, 0, 1, left + sx * shadow, y0 + shadow}, dark);
            painter.DrawTexture(tbmp, all, Affine2{sx, 0, 0, 1, left, y0}, rule.labelColor);
        }
    }
    return bmp;
}

// The mirrored-label twins of this runtime's drawn pictures, by path. Nodes
// of the map never move, so the painter may read a twin after the recording.
class MirroredArt {
public:
    explicit MirroredArt(Runtime&) {}
    // The reference points either into twins_ or to the texture's own bitmap, so in the second
    // case it lasts no longer than the texture does.
    const Bitmap& For(const Texture& tex) {
        if (!tex.generated()) return tex.bitmap();
        // A stored null means that this name was looked at and has no twin, which spares the
        // checks below the next time.
        if (auto it = twins_.find(tex.name()); it != twins_.end()) return it->second ? *it->second : tex.bitmap();
        std::unique_ptr<Bitmap> twin;
        // Only a picture drawn for its path from a rule with a label has a twin
        // (a camera's picture is "generated" too, but has no rule).
        if (Texture::Load(tex.name()).get() == &tex) {
            const ArtRule rule = Art::Match(tex.name());
            if (!rule.label.empty()) twin = std::make_unique<Bitmap>(DrawPicture(rule, tex.name(), true));
        }
        // The entry is made after the drawing. Were it made before, an exception in DrawPicture
        // would leave a null behind that reads as having no twin.
        auto& slot = twins_[tex.name()];
        slot = std::move(twin);
        return slot ? *slot : tex.bitmap();
    }

private:
    std::map<std::string, std::unique_ptr<Bitmap>> twins_;
};

}  // namespace

Bitmap Art::Draw(const ArtRule& rule, const std::string& path) { return DrawPicture(rule, path, false); }

// For a picture that is itself drawn mirrored: flipped twice, its label reads the right way round.
// Textures without a twin give their ordinary pixels.
const Bitmap& MirroredLabelPixels(const Texture& tex) { return Runtime::Get().Service<MirroredArt>().For(tex); }

}  // namespace engine
