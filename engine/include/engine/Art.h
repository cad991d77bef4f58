#pragma once
// Placeholder art. No pictures ship with the game: a sprite path without a PNG
// is drawn from a style rule. Rules live in JSON files under assets/art/ (every
// *.json there, read in file-name order), each file
//
//   { "rules": [
//       { "pattern": "GameScene/GameObj/Element/Candy/candy_red*",
//         "shape": "circle", "fill": "#e53935", "outline": "#7f1010",
//         "size": [76, 76], "gloss": true },
//       { "pattern": "*btn*", "shape": "rounded", "fill": "#43a047",
//         "label": "{name}", "size": [240, 100], "border": 30 } ] }
//
// Patterns match the whole resource path, case-insensitively; '*' stands for
// any run of characters ('/' included) and '?' for one. The rule with the most
// literal characters wins, so a game's specific rules beat broad ones wherever
// they are written; among equals the first read wins.
//
// Rule fields (all optional but "pattern"):
//   shape      rect, rounded, circle, diamond, star, hexagon, triangle, heart
//   fill, outline  "#rrggbb" or "#rrggbbaa"; outlineWidth in texels (4)
//   size       [width, height] in texels (100 x 100); 100 texels = 1 world unit
//   radius     corner radius of "rounded" as a fraction of the short side (0.25)
//   gloss      a soft highlight at the top; gradient (true) shades top to bottom
//   marks      hstripes, vstripes, dot, ring, cross, plus, rainbow, grid
//   markColor  colour of the marks (white, slightly translucent)
//   label      text drawn in the middle: "{name}" is the last path segment,
//              "{num}" the number it ends with; labelColor, labelSize (auto)
//   border     nine-slice border in texels for sliced images (auto for rounded)
//   pivot      [x, y] (centre)
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Bitmap.h"

namespace engine {

struct ArtRule {
    std::string pattern = "*";
    std::string shape = "rounded";
    Color fill{0.62f, 0.62f, 0.66f, 1};
    Color outline{0.25f, 0.25f, 0.3f, 1};
    float outlineWidth = 4;
    int width = 100, height = 100;
    float radius = 0.25f;
    bool gloss = false;
    bool gradient = true;
    std::string marks;
    Color markColor{1, 1, 1, 0.85f};
    std::string label;
    Color labelColor{1, 1, 1, 1};
    float labelSize = 0;  // 0: fits the shape
    float border = -1;    // -1: automatic
    Vec2 pivot{0.5f, 0.5f};
    std::string source;  // file the rule came from
};

class Art {
public:
    // Adds rules for this runtime, after those of assets/art/: a JSON object
    // with "rules" or a bare array of rules. Throws std::runtime_error naming
    // `source` on a bad rule.
    static void AddRules(const nlohmann::json& rules, const std::string& source = "code");
    // The rules of a rules file's text / of its parsed value, in reading
    // order, each naming `source`; std::runtime_error naming `source` on bad
    // JSON or a bad rule. The text is read without a value tree when it is
    // in the plain form the shipped files use; the rules are the same.
    static std::vector<ArtRule> ReadRules(std::string_view text, const std::string& source);
    static std::vector<ArtRule> RulesOf(const nlohmann::json& rules, const std::string& source);
    // The most specific rule for a path; a plain grey tile when none matches.
    static ArtRule Match(const std::string& path);
    // The picture a rule gives for a path, and its size (known without drawing).
    static Bitmap Draw(const ArtRule& rule, const std::string& path);
    static std::pair<int, int> SizeOf(const ArtRule& rule);
    // The nine-slice border a rule gives (texels).
    static float BorderOf(const ArtRule& rule);

    static bool GlobMatch(std::string_view pattern, std::string_view path);
};

}  // namespace engine
