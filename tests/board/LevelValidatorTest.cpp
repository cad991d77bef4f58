// Every shipped level file against the tables: the loader takes it (every key
// known, every cell string well-formed), its grids are exactly the declared
// size, its goals can be met on its board, and "maxLevel.txt" counts the files.
#include "BoardFixture.h"

#include <fstream>
#include <map>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "data/DataTables.h"
#include "data/UserDataDifficult.h"

using namespace boardtest;

namespace {

const std::filesystem::path kData = std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "Resources/Data";

// Level numbers of the files lv<N>.json of a folder, sorted.
std::vector<int> LevelNumbers(const std::string& folder) {
    std::vector<int> out;
    const std::regex name(R"(lv([0-9]+)\.json)");
    for (const auto& e : std::filesystem::directory_iterator(kData / folder)) {
        std::smatch m;
        const std::string file = e.path().filename().string();
        if (std::regex_match(file, m, name)) out.push_back(std::stoi(m[1]));
        else ADD_FAILURE() << folder << "/" << file << " is not a level file name";
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string Obj(const data::GameObjKey k, data::GameObjType t) {
    return data::DataGameObj::Instance().GetContentByKeyAndType(k, t);
}
std::string ObjCell(const std::string& key, data::GameObjType t) {
    auto k = data::DataGameObj::FindKey(key);
    return k ? Obj(*k, t) : std::string();
}

// What a loaded level holds, counted once.
struct Board {
    std::map<std::string, int> pieces, tops, downs, collects;
    std::map<std::pair<int, int>, std::pair<std::string, int>> obj;  // cell -> key, part
    bool goalSpawnFloor = false;
};

Board Read(const LevelManage& lv) {
    Board b;
    for (std::size_t r = 0; r < lv.obj.size(); ++r)
        for (std::size_t c = 0; c < lv.obj[r].size(); ++c) {
            const auto key = LevelManage::GetObjKeyByID(lv.obj[r][c]);
            if (key != "@") {
                ++b.pieces[key];
                b.obj[{static_cast<int>(r), static_cast<int>(c)}] = {key, std::stoi(LevelManage::GetObjIndexByID(lv.obj[r][c]))};
            }
            if (lv.top[r][c] != "N") ++b.tops[lv.top[r][c]];
            if (lv.down[r][c] != "N") ++b.downs[lv.down[r][c]];
            if (lv.collect[r][c] != "N") ++b.collects[lv.collect[r][c]];
            b.goalSpawnFloor = b.goalSpawnFloor || LevelManage::GetFloorKeyByFunction(lv.floor[r][c]) == "1";
        }
    return b;
}

int Count(const std::map<std::string, int>& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
}

// Pieces on the board that a hit chain turns into `last`.
int ReachingKey(const Board& b, const std::string& last) {
    int n = 0;
    for (const auto& [key, count] : b.pieces)
        for (std::string k = key; !k.empty(); k = ObjCell(k, data::GameObjType::s_NextLevelKey))
            if (k == last) {
                n += count;
                break;
            }
    return n;
}

// One problem per line; empty when the level is sound.
std::vector<std::string> GoalProblems(const LevelManage& lv, const Board& b) {
    std::vector<std::string> out;
    auto fail = [&](int kind, const std::string& what) { out.push_back("goal " + std::to_string(kind) + ": " + what); };
    static const std::set<int> known = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    const auto& kinds = lv.iLevelType;
    if (kinds.empty() || kinds.size() > 4) out.push_back(std::to_string(kinds.size()) + " goal kinds");
    if (std::set<int>(kinds.begin(), kinds.end()).size() != kinds.size())
        out.push_back("a goal kind repeats: its second slot would never count");
    std::set<std::string> colours;
    for (const auto& w : lv.gemSpawnChance) {
        if (!(w.key.size() == 1 && w.key[0] >= 'A' && w.key[0] <= 'F')) out.push_back("weight of a non-colour " + w.key);
        if (w.value <= 0) out.push_back("weight " + std::to_string(w.value) + " of " + w.key);
        colours.insert(w.key);
    }
    for (std::size_t i = 0; i < kinds.size() && i < 4; ++i) {
        const int kind = kinds[i];
        const auto& [key, count] = lv.target[i];
        if (!known.count(kind)) fail(kind, "the level scene counts no such goal");
        if (key.empty() || count <= 0) fail(kind, "no key or count in slot " + std::to_string(i));
        const std::regex candy("CANDY_([1-6])");
        std::smatch m;
        if (kind == 11 || (kind >= 21 && kind <= 26)) {
            if (!std::regex_match(key, m, candy)) {
                fail(kind, "key " + key + " is no CANDY_1..6");
                continue;
            }
            const int n = std::stoi(m[1]);
            if (kind != 11 && kind != 20 + n) fail(kind, "code and " + key + " disagree");
            if (!colours.count(std::string(1, static_cast<char>('A' + n - 1)))) fail(kind, key + " never drops");
        } else if (kind == 1) {
            if (key != "D" || Count(b.downs, "D") == 0) fail(kind, "needs key D and jam on the board");
        } else if (kind == 2) {
            int items = 0;
            for (const auto& [k, n] : b.collects) items += n;
            if (!data::DataGameCollect::FindKey(key) || items != count)
                fail(kind, "key " + key + ", " + std::to_string(items) + " items for " + std::to_string(count));
        } else if (kind == 3) {
            if (key != "J" || Count(b.pieces, "J") != count) fail(kind, "cherries do not match the count");
        } else if (kind == 4) {
            if (key != "H" || lv.iDownCollectIndex < 1 || !b.goalSpawnFloor) fail(kind, "needs H, a collect line and a spawn floor");
        } else if (kind == 5) {
            if (!ObjCell(key, data::GameObjType::s_NextLevelKey).empty() || !data::DataGameObj::FindKey(key))
                fail(kind, key + " is not a last level");
            else if (ReachingKey(b, key) < count) fail(kind, "the board holds too few " + key);
        } else if (kind == 6) {
            if (key != "CM" || 8 * (Count(b.pieces, "CM") / 4) < count) fail(kind, "too few strawberries");
        } else if (kind == 7) {
            if (ObjCell(key, data::GameObjType::i_Function) != "4") fail(kind, key + " is no full fish box");
        } else if (kind == 8) {
            if (key != "MB" || Count(b.pieces, "MB") == 0) fail(kind, "no bread maker");
        } else if (kind == 9) {
            if (key != "PP" || Count(b.downs, "PP") != count) fail(kind, "bubbles do not match the count");
        } else if (kind == 10) {
            if (key != "HCT" || Count(b.pieces, "HCT") < count) fail(kind, "too few trains");
        } else if (kind == 12) {
            if (key != "CD") fail(kind, "key must be CD");
        } else if (kind == 13) {
            if (key != "HP2") fail(kind, "key must be HP2");
        } else if (kind == 16) {
            int crates = 0;
            for (const auto& [k, n] : b.pieces) crates += k.rfind("Crate", 0) == 0 ? n : 0;
            if (key.rfind("Crate", 0) != 0 || crates != count) fail(kind, std::to_string(crates) + " crates");
        } else if (kind == 18) {
            if (key != "JZ01") fail(kind, "key must be JZ01");
        } else if (kind == 19) {
            const int heads = Count(b.pieces, "WDP1") + Count(b.pieces, "WDT1") + Count(b.pieces, "WDS1") + Count(b.pieces, "WDR1");
            if (!data::DataGameObj::FindKey(key) || heads < count) fail(kind, std::to_string(heads) + " wood chippers");
        } else if (kind == 20) {
            if (key != "Lantern" || 4 * (Count(b.pieces, "Lantern") / 4) < count) fail(kind, "too few lantern panes");
        }
    }
    if (lv.iMove <= 0) out.push_back("no moves");
    if (!(0 < lv.levelMasteryScore1 && lv.levelMasteryScore1 < lv.levelMasteryScore2 &&
          lv.levelMasteryScore2 < lv.levelMasteryScore3))
        out.push_back("star scores do not rise");
    // Blocks of several cells have every part where part 1 expects it.
    for (const auto& [cell, kp] : b.obj) {
        const auto& [key, part] = kp;
        if (part != 1) continue;
        const auto [r, c] = cell;
        const std::string fn = ObjCell(key, data::GameObjType::i_Function);
        std::vector<std::pair<std::pair<int, int>, int>> want;
        if (key == "CM" || key == "HZ" || key == "Lantern") want = {{{r, c + 1}, 2}, {{r - 1, c}, 3}, {{r - 1, c + 1}, 4}};
        else if (fn == "13") want = {{{r, c + 1}, 2}};
        else if (fn == "14") want = {{{r - 1, c}, 2}};
        for (const auto& [at, p] : want) {
            auto it = b.obj.find(at);
            if (it == b.obj.end() || it->second != std::make_pair(key, p))
                out.push_back(key + " at " + std::to_string(r) + "," + std::to_string(c) + " lacks part " + std::to_string(p));
        }
    }
    return out;
}

}  // namespace

class LevelValidatorTest : public BoardTest {};

TEST_F(LevelValidatorTest, EveryShippedLevelLoadsAndItsGoalsCanBeMet) {
    for (const auto& [folder, ladder] : {std::pair<std::string, bool>{"Level", false}, {"DifficultLevel", true}}) {
        const auto numbers = LevelNumbers(folder);
        ASSERT_FALSE(numbers.empty()) << folder;
        for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int>(i) + 1) << folder << " numbering";
        for (int n : numbers) {
            const std::string where = folder + "/lv" + std::to_string(n);
            SCOPED_TRACE(where);
            auto& lv = LevelManage::Instance();
            try {
                lv.LoadLevelData(n, 0, ladder);
            } catch (const LevelFileError& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            // The grids are exactly the declared size, nothing beyond it.
            std::ifstream in(kData / folder / ("lv" + std::to_string(n) + ".json"));
            const auto raw = nlohmann::json::parse(in);
            for (const char* g : {"floor", "top", "obj", "down", "chuansong", "collect"}) {
                const auto& grid = raw["board"][g];
                EXPECT_EQ(static_cast<int>(grid.size()), DataManage::GribHeight) << g;
                for (const auto& row : grid) EXPECT_EQ(static_cast<int>(row.size()), DataManage::GribWidth) << g;
            }
            EXPECT_EQ(raw["Objective"]["target"].size(), lv.iLevelType.size()) << "one target per goal kind";
            const auto problems = GoalProblems(lv, Read(lv));
            EXPECT_TRUE(problems.empty()) << StringUtils::Join(problems, "\n");
        }
    }
}

TEST_F(LevelValidatorTest, TheFileCountsMatch) {
    std::ifstream in(std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "StreamingAssets/maxLevel.txt");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(StringUtils::ParseInt(first), static_cast<int>(LevelNumbers("Level").size()));
    EXPECT_EQ(static_cast<int>(LevelNumbers("DifficultLevel").size()), UserDataDifficult::c_maxLevel);
    // Champion stages play shipped levels only.
    for (std::size_t k = 0; k < data::DataChampionLevel::kKeyCount; ++k) {
        const auto level = StringUtils::ParseInt(data::DataChampionLevel::Instance().GetContentByKeyAndType(
            static_cast<data::ChampionLevelKey>(k), data::ChampionLevelType::Level));
        ASSERT_TRUE(level.has_value());
        EXPECT_GE(*level, 1);
        EXPECT_LE(*level, static_cast<int>(LevelNumbers("Level").size()));
    }
}

TEST_F(LevelValidatorTest, ReservedRefillsBelongToAShippedLevelAndHoldFallingPieces) {
    for (int n : LevelNumbers("CandyList")) {
        SCOPED_TRACE("CandyList/lv" + std::to_string(n));
        auto& lv = LevelManage::Instance();
        ASSERT_NO_THROW(lv.LoadLevelData(n, 0, false));
        std::ifstream in(kData / "CandyList" / ("lv" + std::to_string(n) + ".json"));
        const auto raw = nlohmann::json::parse(in);
        ASSERT_EQ(static_cast<int>(raw["candy"].size()), DataManage::GribHeight);
        int reserved = 0;
        for (const auto& row : lv.YuliuObj) {
            EXPECT_EQ(static_cast<int>(row.size()), DataManage::GribWidth);
            for (const auto& k : row) {
                if (k == "@") continue;
                ++reserved;
                EXPECT_EQ(ObjCell(k, data::GameObjType::b_Drop), "1") << k << " does not fall";
            }
        }
        EXPECT_GT(reserved, 0);
    }
}

TEST_F(LevelValidatorTest, TheShippedLevelsUseEveryPieceKindAndLayerObject) {
    std::set<std::string> pieces, layers;
    std::set<std::pair<int, int>> sizes;
    for (const auto& [folder, ladder] : {std::pair<std::string, bool>{"Level", false}, {"DifficultLevel", true}}) {
        for (int n : LevelNumbers(folder)) {
            auto& lv = LevelManage::Instance();
            lv.LoadLevelData(n, 0, ladder);
            if (!ladder) sizes.insert({DataManage::GribWidth, DataManage::GribHeight});
            const auto b = Read(lv);
            for (const auto& [k, c] : b.pieces) pieces.insert(k);
            for (const auto* m : {&b.tops, &b.downs, &b.collects})
                for (const auto& [k, c] : *m) layers.insert(k);
            for (const auto& w : lv.gemSpawnChance) pieces.insert(w.key);
        }
    }
    // A kind is on some board when a laid piece is it or turns into it when hit.
    std::set<std::string> reached;
    for (const auto& key : pieces)
        for (std::string k = key; !k.empty() && reached.insert(k).second;) k = ObjCell(k, data::GameObjType::s_NextLevelKey);
    // The specials a match makes; the clocks, jars and crates by family, whose
    // every count and colour no level needs.
    const std::set<std::string> notLaid = {"CandyF", "CandyH", "CandyV", "CandyT"};
    for (std::size_t k = 0; k < data::DataGameObj::kKeyCount; ++k) {
        const std::string key(data::DataGameObj::KeyName(static_cast<data::GameObjKey>(k)));
        if (notLaid.count(key) || key.rfind("NZ", 0) == 0 || key.rfind("JAR", 0) == 0 || key.rfind("Crate", 0) == 0) continue;
        EXPECT_TRUE(reached.count(key)) << "no level lays " << key;
    }
    for (const std::string family : {"NZ", "JAR", "Crate"}) {
        EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(), [&](const std::string& k) { return k.rfind(family, 0) == 0; }))
            << family;
    }
    for (std::size_t k = 0; k < data::DataGameTop::kKeyCount; ++k)
        EXPECT_TRUE(layers.count(std::string(data::DataGameTop::KeyName(static_cast<data::GameTopKey>(k)))));
    for (std::size_t k = 0; k < data::DataGameDown::kKeyCount; ++k)
        EXPECT_TRUE(layers.count(std::string(data::DataGameDown::KeyName(static_cast<data::GameDownKey>(k)))));
    for (std::size_t k = 0; k < data::DataGameCollect::kKeyCount; ++k)
        EXPECT_TRUE(layers.count(std::string(data::DataGameCollect::KeyName(static_cast<data::GameCollectKey>(k)))));
    EXPECT_TRUE(sizes.count({9, 9}));
    EXPECT_GE(sizes.size(), 2u);
}
