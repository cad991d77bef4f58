// Every picture the shipped game names resolves to a PNG or to a style rule of
// its own, and every text key a template names is a row of the text table.
// A picture that only a folder's catch-all rule draws shows up as a plain
// grey box, so it counts as missing. Walked: every template (scenes, windows,
// board pieces, effects), the skeletons they play, the pictures the data
// tables name, the board's sprite bank and the goal icons.
#include "LevelFixture.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "board/model/ResManage.h"
#include "engine/Art.h"
#include "engine/Resources.h"
#include "framework/LanguageManager.h"
#include "framework/StringUtils.h"

using namespace leveltest;

namespace {

const std::filesystem::path kAssets = SWAPSTEAD_TEST_ASSETS;

// Rules that only say "something of this folder": what they draw is a blank box.
const std::set<std::string> kCatchAlls = {"*", "UI/*", "UI/*window*", "*icon*", "GameScene/GameObj/*", "Skeletons/*"};

// Where resource paths of pictures start.
const char* const kPictureRoots[] = {"UI/", "GameScene/", "FXPre/", "Target/", "Icon/"};

bool Resolves(const std::string& path, std::string& why) {
    if (engine::Resources::Locate(path + ".png")) return true;
    const auto rule = engine::Art::Match(path);
    if (kCatchAlls.count(rule.pattern) == 0) return true;
    why = "only the catch-all rule '" + rule.pattern + "' draws it";
    return false;
}

bool LooksLikePicture(const std::string& v) {
    for (const char* root : kPictureRoots)
        if (StringUtils::StartsWith(v, root)) return true;
    return false;
}

struct Walk {
    std::vector<std::string> problems;
    std::set<std::string> skeletons;  // skeleton data paths, walked once each
    std::size_t pictures = 0, keys = 0;

    void Picture(const std::string& where, const std::string& path) {
        ++pictures;
        std::string why;
        if (!Resolves(path, why)) problems.push_back(where + ": picture '" + path + "': " + why);
    }

    void Key(const std::string& where, const std::string& key) {
        ++keys;
        if (key.empty()) {
            problems.push_back(where + ": an empty text key");
            return;
        }
        try {
            LanguageManager::GetTextByKey(key);
        } catch (const std::exception&) {
            problems.push_back(where + ": text key '" + key + "' is not in the text table");
        }
    }

    void Value(const std::string& where, const std::string& field, const nlohmann::json& v) {
        if (v.is_array() || v.is_object()) {
            for (const auto& item : v) Value(where, field, item);
            return;
        }
        if (!v.is_string()) return;
        const std::string s = v.get<std::string>();
        if (field == "skeletonData") {
            if (!engine::Resources::Locate(s)) problems.push_back(where + ": skeleton '" + s + "' does not exist");
            else skeletons.insert(s);
            return;
        }
        if (!LooksLikePicture(s)) return;
        // Templates, animator controllers and tables are resources of their own.
        if (auto file = engine::Resources::Locate(s); file && file->extension() != ".png") return;
        Picture(where + " " + field, s);
    }

    void Object(const std::string& file, const std::string& path, const nlohmann::json& o) {
        const std::string here = path.empty() ? o.value("name", "?") : path + "/" + o.value("name", "?");
        for (const auto& c : o.value("components", nlohmann::json::array())) {
            const std::string type = c.value("type", "?");
            const std::string where = file + " object '" + here + "' " + type;
            if (type == "LanguageText") Key(where, c.value("m_key", ""));
            for (auto it = c.begin(); it != c.end(); ++it)
                if (it.key() != "type") Value(where, it.key(), it.value());
        }
        for (const auto& child : o.value("children", nlohmann::json::array())) Object(file, here, child);
    }

    void Skeleton(const std::string& path) {
        std::ifstream in(*engine::Resources::Locate(path));
        const auto j = nlohmann::json::parse(in);
        const auto skins = j.value("skins", nlohmann::json::object());
        for (const auto& [skin, slots] : skins.items())
            for (const auto& [slot, attachments] : slots.items())
                for (const auto& [name, picture] : attachments.items())
                    if (picture.is_string())
                        Picture("skeleton '" + path + "' skin " + skin + " slot " + slot, picture.get<std::string>());
    }
};

// Reads a table of the game's CSV form: a header row, a row describing the
// columns, then one row a key. Cells hold no commas.
std::vector<std::map<std::string, std::string>> ReadTable(const std::string& name) {
    std::ifstream in(kAssets / "Resources/Data/GameData" / (name + ".csv"));
    std::string line;
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
    for (int n = 0; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, ',');) cells.push_back(cell);
        if (n == 0) header = cells;
        else if (n > 1) {
            std::map<std::string, std::string> row;
            for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i) row[header[i]] = cells[i];
            rows.push_back(row);
        }
    }
    return rows;
}

}  // namespace

class AssetWalkTest : public LevelTest {};

TEST_F(AssetWalkTest, EveryPictureAndTextKeyOfTheShippedGameExists) {
    Walk walk;
    std::size_t templates = 0;
    const auto scan = [&](const std::filesystem::path& root) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            if (e.path().extension() != ".json") continue;
            const std::string rel = std::filesystem::relative(e.path(), kAssets).generic_string();
            if (rel.find("Resources/Data/") != std::string::npos || rel.find("Resources/Skeletons/") != std::string::npos)
                continue;
            std::ifstream in(e.path());
            const auto j = nlohmann::json::parse(in);
            if (j.contains("objects")) {
                ++templates;
                for (const auto& o : j["objects"]) walk.Object(rel, "", o);
            } else if (j.contains("components")) {
                ++templates;
                walk.Object(rel, "", j);
            }
        }
    };
    scan(kAssets / "Scenes");
    scan(kAssets / "Resources");
    for (const auto& s : walk.skeletons) walk.Skeleton(s);

    // Pictures the data tables name, each under its folder.
    struct Column {
        const char* table;
        const char* column;
        const char* folder;
    };
    const Column columns[] = {
        {"GameObj", "s_ResName", "GameScene/GameObj/Element/Candy/"},
        {"GameObj", "s_ResName2", "GameScene/GameObj/Element/Candy/"},
        {"GameCollect", "s_ResName", "GameScene/GameObj/Element/Collect/"},
        {"GameCollect", "s_ResName2", "GameScene/GameObj/Element/Collect/"},
        {"GameDown", "s_ResName", "GameScene/GameObj/Element/Down/"},
        {"GameTop", "s_ResName", "GameScene/GameObj/Element/Top/"},
    };
    for (const auto& c : columns)
        for (const auto& row : ReadTable(c.table)) {
            auto it = row.find(c.column);
            ASSERT_NE(it, row.end()) << c.table << " has no column " << c.column;
            // The four-colour box is drawn from its parts, not from one picture.
            if (it->second.empty() || it->second == "fourcolor") continue;
            walk.Picture(std::string("table ") + c.table + " row '" + row.at("key") + "' " + c.column, c.folder + it->second);
        }

    // The board's sprite bank and the goal icons, named by code.
    for (const char* array : {"CandySprite", "Candy_Sprite_Shadow", "Skill_H", "Skill_V", "Skill_L", "Skill_T", "FloorSprite",
                              "FloorSprite2", "InteriorCorner", "LineCorner", "OutSidelCorner"})
        for (const auto& p : ResManage::DefaultPaths(array)) walk.Picture(std::string("the sprite bank's ") + array, p);
    for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 18, 19, 20})
        walk.Picture("goal kind " + std::to_string(code), "Target/target_" + std::to_string(code));
    for (char letter = 'A'; letter <= 'F'; ++letter) walk.Picture("colour goal", std::string("Target/target_11") + letter);

    EXPECT_GT(templates, 40u);
    EXPECT_GT(walk.pictures, 500u);
    EXPECT_GT(walk.keys, 10u);
    EXPECT_EQ(StringUtils::Join(walk.problems, "\n"), "");
}
