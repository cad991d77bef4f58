// A goal slot looks like what it counts: for every goal of every shipped
// level, the icon the slot shows is drawn in the shape and colours of the
// piece, layer object or item the player has to clear, and carries no number
// of its own; and a number an obstacle shows on the board is the hits it
// still needs.
#include "LevelFixture.h"

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include <fstream>

#include "board/model/ResManage.h"
#include "data/DataTables.h"
#include "engine/Art.h"
#include "engine/Graphic.h"

using namespace leveltest;

namespace {

const std::string kCandy = "GameScene/GameObj/Element/Candy/";

// What the player sees on the board for each goal kind and key.
const std::map<std::pair<int, std::string>, std::string>& Looks() {
    static const std::map<std::pair<int, std::string>, std::string> looks = {
        {{1, "D"}, "GameScene/GameObj/Element/Down/jam"},
        {{2, "I1"}, "GameScene/GameObj/Element/Collect/collect_1"},
        {{3, "J"}, kCandy + "cherry"},
        {{4, "H"}, kCandy + "waffle"},
        {{5, "S4"}, kCandy + "bear_4"},
        {{5, "Z1"}, kCandy + "cake_1"},
        {{5, "MFG1"}, kCandy + "honeyjar_1"},
        {{6, "CM"}, kCandy + "strawberry_1"},  // the strawberries, not their box
        {{7, "YU1"}, kCandy + "fish"},
        {{8, "MB"}, kCandy + "bread"},
        {{9, "PP"}, "GameScene/GameObj/Element/Down/yunduo"},
        {{10, "HCT"}, kCandy + "huoche1_r"},
        {{12, "CD"}, kCandy + "caidan"},
        {{13, "HP2"}, kCandy + "ciping_2"},
        {{16, "Crate11"}, kCandy + "colorbox_11"},
        {{18, "JZ01"}, kCandy + "zhuanshi_1"},
        {{19, "WDP1"}, "FXPre/Remove/fx_suimuji/cutter"},      // the chipper's head is drawn by its cutter
        {{20, "Lantern"}, "FXPre/Remove/caideng/caideng_body"},  // the lantern's lights sit in its body
    };
    return looks;
}

// The board's candy of a colour goal (codes 21 to 26, key "CANDY_<n>").
std::string CandyLook(const std::string& key) {
    const auto paths = ResManage::DefaultPaths("CandySprite");
    const int n = std::stoi(key.substr(6));
    return n >= 1 && static_cast<std::size_t>(n) <= paths.size() ? paths[static_cast<std::size_t>(n - 1)] : "";
}

// Goals of every shipped level, each kind and key once.
std::set<std::pair<int, std::string>> ShippedGoals() {
    std::set<std::pair<int, std::string>> out;
    for (const char* folder : {"Level", "DifficultLevel"}) {
        const auto dir = std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "Resources/Data" / folder;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(e.path());
            const auto lv = nlohmann::json::parse(in);
            const auto& kinds = lv["Objective"]["levelTpye"];
            const auto& targets = lv["Objective"]["target"];
            for (std::size_t i = 0; i < kinds.size() && i < targets.size(); ++i)
                out.insert({kinds[i].get<int>(), targets[i].begin().key()});
        }
    }
    return out;
}

std::string Hex(const engine::Color& c) {
    char b[16];
    std::snprintf(b, sizeof b, "#%02x%02x%02x%02x", static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
                  static_cast<int>(c.b * 255 + 0.5f), static_cast<int>(c.a * 255 + 0.5f));
    return b;
}

std::string Style(const engine::ArtRule& r) {
    return r.shape + " " + Hex(r.fill) + " outline " + Hex(r.outline) + " marks '" + r.marks + "'";
}

}  // namespace

class GoalLookTest : public LevelSceneTest {};

TEST_F(GoalLookTest, EveryShippedGoalShowsWhatItCounts) {
    auto* g = StartLevel();
    ASSERT_NE(g, nullptr);
    const auto goals = ShippedGoals();
    ASSERT_FALSE(goals.empty());
    for (const auto& [code, key] : goals) {
        SCOPED_TRACE("goal kind " + std::to_string(code) + " of " + key);
        const bool colour = code == 11 || (code >= 21 && code <= 26);
        std::string look;
        if (colour) look = CandyLook(key);
        else if (auto it = Looks().find({code, key}); it != Looks().end()) look = it->second;
        ASSERT_FALSE(look.empty()) << "a shipped goal without a look to compare: add it to the table";
        SetGoals(g, {{code, key, 3}});
        auto* icon = g->targetIcon[0].Get();
        ASSERT_TRUE(icon && icon->sprite());
        const std::string path = icon->sprite()->name();
        const auto shown = engine::Art::Match(path);
        const auto counted = engine::Art::Match(look);
        EXPECT_NE(shown.pattern, "*") << path << " has no style of its own";
        EXPECT_EQ(Style(shown), Style(counted)) << "icon " << path << " (" << shown.pattern << " in " << shown.source
                                                << ") against " << look << " (" << counted.pattern << ")";
        EXPECT_EQ(shown.label.find_first_of("0123456789{"), std::string::npos)
            << path << " shows the label '" << shown.label << "'";
    }
}

// A kind whose key has no look of its own keeps the kind's icon.
TEST_F(GoalLookTest, AKeyWithoutItsOwnIconKeepsTheKindsIcon) {
    auto* g = StartLevel();
    ASSERT_NE(g, nullptr);
    SetGoals(g, {{5, "NoSuchKey", 3}, {5, "S4", 2}});
    EXPECT_EQ(g->targetIcon[0]->sprite()->name(), "Target/target_5");
    SetGoals(g, {{5, "S4", 2}});
    EXPECT_EQ(g->targetIcon[0]->sprite()->name(), "Target/target_5_S4");
}

// The number an obstacle shows on the board is the hits it still needs: it
// counts down as the obstacle is hit, whichever way its levels are numbered.
TEST_F(GoalLookTest, ObstaclesShowTheHitsTheyStillNeed) {
    std::vector<std::string> keys = {"S1", "S2", "S3", "S4", "Z1", "Z2", "Z3", "Z4", "MFG1", "MFG2", "YU1", "YU2",
                                     "YU3", "YU4", "YU5", "YU6", "JZ01", "JZ02", "JZ03", "HP1", "HP2"};
    for (char colour = '1'; colour <= '6'; ++colour)
        for (char level = '1'; level <= '3'; ++level) keys.push_back(std::string("Crate") + colour + level);
    const auto cell = [](const std::string& key, data::GameObjType column) {
        auto k = data::DataGameObj::FindKey(key);
        return k ? data::DataGameObj::Instance().GetContentByKeyAndType(*k, column) : std::string();
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(data::DataGameObj::FindKey(key)) << "no such piece";
        int hits = 1;
        for (std::string k = cell(key, data::GameObjType::s_NextLevelKey); !k.empty() && hits < 10;
             k = cell(k, data::GameObjType::s_NextLevelKey))
            ++hits;
        const std::string path = kCandy + cell(key, data::GameObjType::s_ResName);
        const auto rule = engine::Art::Match(path);
        std::string label = rule.label;
        if (label == "{num}") {
            const auto digits = path.find_last_not_of("0123456789");
            label = path.substr(digits + 1);
        }
        EXPECT_EQ(label, std::to_string(hits)) << path << " (" << rule.pattern << ")";
    }
}
