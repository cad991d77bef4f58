// Every shipped level file against the tables: the loader takes it (every key
// known, every cell string well-formed), its grids are exactly the declared
// size, its goals can be met on its board, and "maxLevel.txt" counts the files.
#include "BoardFixture.h"

#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "board/model/Collect.h"
#include "data/DataTables.h"
#include "data/UserDataDifficult.h"

using namespace boardtest;

namespace {

// Both limits are inclusive: a board of 10 rows by 9 columns passes, 11 rows or 10 columns are
// reported.
constexpr int kMaxBoardRows = 10;
constexpr int kMaxBoardColumns = 9;

const std::filesystem::path kData = std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "Resources/Data";

// Level numbers of the files lv<N>.json of a folder, sorted.
std::vector<int> LevelNumbers(const std::string& folder) {
    std::vector<int> out;
    const std::regex name(R"(lv([0-9]+)\.json)");
    for (const auto& e : std::filesystem::directory_iterator(kData / folder)) {
        std::smatch m;
        const std::string file = e.path().filename().string();
        // A stray file fails the test but does not stop the scan; it is left out of the result, so
        // the numbering checks see real level files.
        if (std::regex_match(file, m, name)) out.push_back(std::stoi(m[1]));
        else ADD_FAILURE() << folder << "/" << file << " is not a level file name";
    }
    // A directory is listed in no particular order, and the caller compares the list with 1, 2, 3
    // and so on.
    std::sort(out.begin(), out.end());
    return out;
}

std::string Obj(const data::GameObjKey k, data::GameObjType t) {
    return data::DataGameObj::Instance().GetContentByKeyAndType(k, t);
}
// An unknown key gives an empty string, the same as an empty cell. Where the difference matters,
// as for the last level of a hit chain, the caller must ask FindKey as well.
std::string ObjCell(const std::string& key, data::GameObjType t) {
    auto k = data::DataGameObj::FindKey(key);
    return k ? Obj(*k, t) : std::string();
}

std::string FloorCell(const std::string& key, data::GameFloorType t) {
    auto k = data::DataGameFloor::FindKey(key);
    return k ? data::DataGameFloor::Instance().GetContentByKeyAndType(*k, t) : std::string();
}
std::string CollectCell(const std::string& key, data::GameCollectType t) {
    auto k = data::DataGameCollect::FindKey(key);
    return k ? data::DataGameCollect::Instance().GetContentByKeyAndType(*k, t) : std::string();
}
// Text that is no number reads as 0, so a missing table cell does not throw.
int IntOf(const std::string& cell) { return StringUtils::ParseInt(cell).value_or(0); }
std::string At(int r, int c) { return std::to_string(r) + "," + std::to_string(c); }

// What a level holds, counted once.
struct Board {
    int height = 0, width = 0;
    // The counts are by cell, not by object: one 2 by 2 box adds four to its key in pieces. The
    // goal checks divide by four where they need whole boxes.
    std::map<std::string, int> pieces, tops, downs, collects;
    // A cell of random candy has no entry here, and the checks below read a missing entry as just
    // that.
    std::map<std::pair<int, int>, std::pair<std::string, int>> obj;  // cell -> key, part
    bool goalSpawnFloor = false;
    int playable = 0;  // cells that are no hole
};

// Walks the obj grid and reads the other layers at the same row and column without a bounds check,
// so top, down, collect and floor must be at least as large as obj. The width is taken from the
// first row.
Board Read(const LevelData& lv) {
    Board b;
    b.height = static_cast<int>(lv.obj.size());
    b.width = b.height ? static_cast<int>(lv.obj[0].size()) : 0;
    for (std::size_t r = 0; r < lv.obj.size(); ++r)
        for (std::size_t c = 0; c < lv.obj[r].size(); ++c) {
            const auto key = LevelManage::GetObjKeyByID(lv.obj[r][c]);
            if (key != "@") {
                ++b.pieces[key];
                // The middle field of a cell is the part: "CM#2#0" is stored as key CM, part 2.
                // The part must be a number, since stoi throws on other text.
                b.obj[{static_cast<int>(r), static_cast<int>(c)}] = {key, std::stoi(LevelManage::GetObjIndexByID(lv.obj[r][c]))};
            }
            if (lv.top[r][c] != "N") ++b.tops[lv.top[r][c]];
            if (lv.down[r][c] != "N") ++b.downs[lv.down[r][c]];
            if (lv.collect[r][c] != "N") ++b.collects[lv.collect[r][c]];
            // Stays true once one floor cell carries function "1", as "X#0#1" does; BringDown
            // goals need such a cell.
            b.goalSpawnFloor = b.goalSpawnFloor || LevelManage::GetFloorKeyByFunction(lv.floor[r][c]) == "1";
            if (FloorCell(LevelManage::GetFloorKeyByID(lv.floor[r][c]), data::GameFloorType::isnull) != "Y") ++b.playable;
        }
    return b;
}

int Count(const std::map<std::string, int>& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
}

// Pieces on the board that a hit chain turns into `last`.
int ReachingKey(const Board& b, const std::string& last) {
    // Follows the hit chain of each laid key and adds its count once if the chain meets `last`.
    // Crate13 steps to Crate12 and then Crate11, so two Crate13 and one Crate12 count as three for
    // Crate11. A laid key that is `last` already counts too. The table's chains must end, or the
    // walk would not.
    int n = 0;
    for (const auto& [key, count] : b.pieces)
        for (std::string k = key; !k.empty(); k = ObjCell(k, data::GameObjType::s_NextLevelKey))
            if (k == last) {
                n += count;
                break;
            }
    return n;
}

// The cells a wood chipper head at [r, c] cuts through, head first: it walks
// away from the head over body keys of its direction and goes on only after a
// middle part.
std::vector<std::pair<int, int>> ChipperPath(const Board& b, const std::string& head, int r, int c) {
    // The head's own cell is in the path from the start, so the result is never empty. A head with
    // no body beside it gives a path of one cell.
    std::vector<std::pair<int, int>> path{{r, c}};
    const bool vertical = head == "WDP1" || head == "WDT1";
    // One of dr and dc is always 0 for a head. WDP1 walks to higher rows and WDT1 to lower ones,
    // WDS1 to higher columns and WDR1 to lower ones. The function must be called with a head key:
    // with any other both steps would be 0 and the walk would not move.
    const int dr = head == "WDP1" ? 1 : head == "WDT1" ? -1 : 0;
    const int dc = head == "WDS1" ? 1 : head == "WDR1" ? -1 : 0;
    const std::string middle = vertical ? "WDP2" : "WDS2";
    const std::set<std::string> body = vertical ? std::set<std::string>{"WDP2", "WDP3", "WDT3"}
                                                : std::set<std::string>{"WDS2", "WDS3", "WDR3"};
    for (int rr = r + dr, cc = c + dc; rr >= 0 && cc >= 0 && rr < b.height && cc < b.width; rr += dr, cc += dc) {
        auto it = b.obj.find({rr, cc});
        // A random cell, a foreign piece or a body part of the other axis ends the walk before it
        // is added.
        if (it == b.obj.end() || !body.count(it->second.first)) break;
        path.push_back({rr, cc});
        // An end piece belongs to the path but closes it. With WDS1, WDS2 and WDS3 at 0,0 to 0,2
        // the walk takes 0,1, goes on because it is a middle part, takes 0,2 and stops there.
        if (it->second.first != middle) break;
    }
    return path;
}

bool IsChipperHead(const std::string& key) { return key == "WDP1" || key == "WDT1" || key == "WDS1" || key == "WDR1"; }

// The first part of the block a part of several cells belongs to, where it should stand.
std::pair<int, int> FirstPartCell(const std::string& fn, int part, int r, int c) {
    // Row 0 is the bottom row, so part 1 is the left cell of a lying can, the upper cell of a
    // standing one and the upper left cell of a 2 by 2 block. Part 4 of a block at 2,2 therefore
    // looks for its first part at 3,1. The result may lie off the board; callers look it up in a
    // map and find nothing.
    if (fn == "13") return {r, c - 1};
    if (fn == "14") return {r + 1, c};
    switch (part) {
        case 2: return {r, c - 1};
        case 3: return {r + 1, c};
        default: return {r + 1, c - 1};
    }
}

// Obstacles that stand still and take hits from the removals beside them, in
// groups that react as one (blocks, cans, chippers, potted plants side by
// side): a group no removal can happen next to can never be cleared.
std::vector<std::string> UnreachableObstacles(const LevelData& lv, const Board& b) {
    // A union-find forest over cells: a cell that is its own parent is the root of its group.
    // Cells that hold no fixed obstacle are not in the map, and that is how join recognises them.
    std::map<std::pair<int, int>, std::pair<int, int>> parent;
    // Shortens the path to the root while it climbs. It must be given a cell that is in the map,
    // because parent[x] would add a missing one and invent an obstacle there.
    std::function<std::pair<int, int>(std::pair<int, int>)> root = [&](std::pair<int, int> x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    // Pairs with a cell off the board, a random cell or a piece that is no fixed obstacle are
    // skipped here, so callers may pass neighbours unchecked.
    auto join = [&](std::pair<int, int> a, std::pair<int, int> z) {
        if (parent.count(a) && parent.count(z)) parent[root(a)] = root(z);
    };
    // Both conditions are needed: a piece that falls can move to where it gets hit, and one that
    // does not react to removals beside it cannot be cleared by them at all.
    auto fixedObstacle = [](const std::string& key) {
        return ObjCell(key, data::GameObjType::b_Drop) != "1" && ObjCell(key, data::GameObjType::b_ByGroundRemove) == "1";
    };
    // All cells must be in the forest before the first join, which ignores a cell that is not
    // there yet.
    for (const auto& [cell, kp] : b.obj)
        if (fixedObstacle(kp.first)) parent[cell] = cell;
    for (const auto& [cell, kp] : b.obj) {
        const auto& [key, part] = kp;
        const auto [r, c] = cell;
        const std::string fn = ObjCell(key, data::GameObjType::i_Function);
        if (part != 1 && (key == "CM" || key == "HZ" || key == "Lantern" || fn == "13" || fn == "14"))
            join(cell, FirstPartCell(fn, part, r, c));
        if (IsChipperHead(key))
            for (const auto& step : ChipperPath(b, key, r, c)) join(step, cell);
        // Looking up and to the right is enough, since a pair of neighbours is met from its lower
        // or left cell. The corner plant at 0,0 of a 2 by 2 bed has only plants and the edge
        // beside it; this join lets it count as reached through the others.
        if (fn == "8" || fn == "9")
            for (const auto& n : {std::pair<int, int>{r + 1, c}, {r, c + 1}}) {
                auto it = b.obj.find(n);
                if (it != b.obj.end() && ObjCell(it->second.first, data::GameObjType::i_Function) == fn) join(cell, n);
            }
    }
    // A cell where a candy can stand or arrive: on the board, no hole, and
    // random or holding a piece that falls.
    auto candyCell = [&](int r, int c) {
        if (r < 0 || c < 0 || r >= b.height || c >= b.width) return false;
        if (FloorCell(LevelManage::GetFloorKeyByID(lv.floor[r][c]), data::GameFloorType::isnull) == "Y") return false;
        auto it = b.obj.find({r, c});
        return it == b.obj.end() || ObjCell(it->second.first, data::GameObjType::b_Drop) == "1";
    };
    // Holds the roots of groups with at least one candy cell beside them. It is filled after the
    // last join, so a root recorded here is still the root when the groups are reported.
    std::set<std::pair<int, int>> reached;
    for (const auto& [cell, p] : parent) {
        const auto [r, c] = cell;
        if (candyCell(r + 1, c) || candyCell(r - 1, c) || candyCell(r, c + 1) || candyCell(r, c - 1)) reached.insert(root(cell));
    }
    std::vector<std::string> out;
    std::set<std::pair<int, int>> told;
    for (const auto& [cell, p] : parent) {
        const auto group = root(cell);
        // One line per group: the map is ordered by row and then column, so the cell named is the
        // lowest, leftmost one of the group.
        if (reached.count(group) || !told.insert(group).second) continue;
        out.push_back(b.obj.at(cell).first + " at " + At(cell.first, cell.second) + " has no cell beside it where a removal can happen");
    }
    return out;
}

// One problem per line; empty when the level is sound: the loader's checks
// passed, and these are what a level needs beyond them to be playable and
// winnable.
std::vector<std::string> LevelProblems(const LevelData& lv) {
    using T = LevelTargetType;
    // All findings are gathered rather than stopping at the first, so one run shows a level's
    // whole list. The rules work on the counts in b and go back to lv for single cells.
    const Board b = Read(lv);
    std::vector<std::string> out;
    auto fail = [&](int kind, const std::string& what) { out.push_back("goal " + std::to_string(kind) + ": " + what); };
    const auto& kinds = lv.iLevelType;
    // A level has one to four goal kinds. A fifth is reported here, and the goal loop stops at
    // four so that it does not read past the target slots.
    if (kinds.empty() || kinds.size() > 4) out.push_back(std::to_string(kinds.size()) + " goal kinds");
    // The set drops repeats: {21, 21} leaves one element against two kinds.
    if (std::set<int>(kinds.begin(), kinds.end()).size() != kinds.size())
        out.push_back("a goal kind repeats: its second slot would never count");
    // Collects the keys with a positive weight. Colour goals look here too, to see that their
    // candy drops at all.
    std::set<std::string> colours;
    for (const auto& w : lv.gemSpawnChance) {
        if (!(w.key.size() == 1 && w.key[0] >= 'A' && w.key[0] <= 'F')) out.push_back("weight of a non-colour " + w.key);
        if (w.value <= 0) out.push_back("weight " + std::to_string(w.value) + " of " + w.key);
        else colours.insert(w.key);
    }
    // One colour alone matches wherever it falls; the fill could never lay a
    // board without ready-made lines.
    if (colours.size() < 2) out.push_back(std::to_string(colours.size()) + " colours drop: a board needs two at least");
    if (b.playable == 0) out.push_back("a board of holes only");
    // The HUD and the booster bar leave room for boards up to this size on a
    // 9:16 screen (the level scene's board-fit test holds every shipped level
    // to it); 7.2 world units across take nine cells of 0.76.
    if (b.height > kMaxBoardRows || b.width > kMaxBoardColumns)
        out.push_back("a board of " + std::to_string(b.height) + " rows by " + std::to_string(b.width) +
                      " columns does not fit between the HUD and the booster bar (at most " +
                      std::to_string(kMaxBoardRows) + " by " + std::to_string(kMaxBoardColumns) + ")");
    // The index pairs a goal kind with its target: kinds[i] is counted by lv.target[i].
    for (std::size_t i = 0; i < kinds.size() && i < 4; ++i) {
        const int kind = kinds[i];
        const auto& [key, count] = lv.target[i];
        const auto known = ToLevelTargetType(kind);
        // Codes such as 14 or 27 have no goal type. The loop goes on with the next slot, as the
        // switch below needs a known value.
        if (!known) {
            fail(kind, "the level scene counts no such goal");
            continue;
        }
        // Does not leave the slot: an empty key goes on into the switch and may be reported once
        // more by the rule of its kind.
        if (key.empty() || count <= 0) fail(kind, "no key or count in slot " + std::to_string(i));
        const std::regex candy("CANDY_([1-6])");
        std::smatch m;
        switch (*known) {
            case T::CandiesOfAColour:
            case T::CandiesRed:
            case T::CandiesYellow:
            case T::CandiesBlue:
            case T::CandiesGreen:
            case T::CandiesPurple:
            case T::CandiesOrange: {
                if (!std::regex_match(key, m, candy)) {
                    fail(kind, "key " + key + " is no CANDY_1..6");
                    break;
                }
                const int n = std::stoi(m[1]);
                // The colour codes follow one another from CandiesRed, so CANDY_3 belongs to the
                // code two past it. CandiesOfAColour is exempt and takes any of the six keys.
                if (*known != T::CandiesOfAColour && kind != static_cast<int>(T::CandiesRed) - 1 + n)
                    fail(kind, "code and " + key + " disagree");
                // CANDY_1 to CANDY_6 stand for the letters A to F: CANDY_6 needs a weight for "F",
                // which the sound level with its A to E does not have.
                if (!colours.count(std::string(1, static_cast<char>('A' + n - 1)))) fail(kind, key + " never drops");
                break;
            }
            case T::CoverWithJam:
                // One cell of jam on the board at the start is enough; the count may be larger, up
                // to the number of playable cells, so 36 passes on a full 6 by 6 board.
                if (key != "D" || Count(b.downs, "D") == 0) fail(kind, "needs key D and jam on the board");
                if (count > b.playable)
                    fail(kind, std::to_string(count) + " cells to cover, the board has " + std::to_string(b.playable));
                break;
            case T::Collectibles: {
                // The goal counts every buried item, whatever its key.
                int items = 0;
                for (const auto& [k, n] : b.collects) items += n;
                // The key must be in the table but need not be one that is buried: a goal of I1 is
                // met by a buried I4. The count has to match the items exactly, neither more nor
                // fewer.
                if (!data::DataGameCollect::FindKey(key) || items != count)
                    fail(kind, "key " + key + ", " + std::to_string(items) + " items for " + std::to_string(count));
                break;
            }
            case T::Cherries:
                // An exact match; a spare cherry is refused just as a missing one is.
                if (key != "J" || Count(b.pieces, "J") != count) fail(kind, "cherries do not match the count");
                break;
            case T::BringDown:
                // These pieces are not counted on the board. The rule asks for a line of at least
                // 1 and a floor cell with function "1" instead.
                if (key != "H" || lv.iDownCollectIndex < 1 || !b.goalSpawnFloor) fail(kind, "needs H, a collect line and a spawn floor");
                break;
            case T::PiecesByKey:
                // The key must end its hit chain, so its next key is empty. An unknown key looks
                // the same through ObjCell, which is why FindKey is asked too. The pieces laid may
                // be at an earlier level, as long as their chain arrives at the key.
                if (!ObjCell(key, data::GameObjType::s_NextLevelKey).empty() || !data::DataGameObj::FindKey(key))
                    fail(kind, key + " is not a last level");
                else if (ReachingKey(b, key) < count) fail(kind, "the board holds too few " + key);
                break;
            case T::Strawberries:
                // A box is four CM cells and is worth eight strawberries: two boxes are eight
                // cells and allow a goal of 8 * (8 / 4) = 16. The integer division drops the cells
                // of an incomplete box.
                if (key != "CM" || 8 * (Count(b.pieces, "CM") / 4) < count) fail(kind, "too few strawberries");
                break;
            case T::Fish:
                // Checks the key alone; the count is not compared with the board.
                if (ObjCell(key, data::GameObjType::i_Function) != "4") fail(kind, key + " is no full fish box");
                break;
            case T::Bread:
                // One bread maker satisfies the rule whatever the count is.
                if (key != "MB" || Count(b.pieces, "MB") == 0) fail(kind, "no bread maker");
                break;
            case T::Bubbles:
                if (key != "PP" || Count(b.downs, "PP") != count) fail(kind, "bubbles do not match the count");
                break;
            case T::Trains:
                // More trains than the goal asks for are allowed, fewer are not.
                if (key != "HCT" || Count(b.pieces, "HCT") < count) fail(kind, "too few trains");
                break;
            case T::CD:
                // Like the goals for vases and rings, this one is checked by its key, without a
                // count of the board.
                if (key != "CD") fail(kind, "key must be CD");
                break;
            case T::Vases:
                if (key != "HP2") fail(kind, "key must be HP2");
                break;
            case T::Crates: {
                int crates = 0;
                // Adds up the keys that begin with "Crate", so crates of different levels count
                // alike, one per cell. The goal must then ask for exactly that sum.
                for (const auto& [k, n] : b.pieces) crates += k.rfind("Crate", 0) == 0 ? n : 0;
                if (key.rfind("Crate", 0) != 0 || crates != count) fail(kind, std::to_string(crates) + " crates");
                break;
            }
            case T::Rings:
                if (key != "JZ01") fail(kind, "key must be JZ01");
                break;
            case T::WoodChippers: {
                // A chipper is counted by its head, in any of the four directions, so a long body
                // adds nothing.
                const int heads = Count(b.pieces, "WDP1") + Count(b.pieces, "WDT1") + Count(b.pieces, "WDS1") + Count(b.pieces, "WDR1");
                if (!data::DataGameObj::FindKey(key) || heads < count) fail(kind, std::to_string(heads) + " wood chippers");
                break;
            }
            case T::LanternLights:
                // Four panes make a lantern and a lantern gives four lights. Rounding down to
                // whole lanterns means seven panes allow a goal of 4, not 7.
                if (key != "Lantern" || 4 * (Count(b.pieces, "Lantern") / 4) < count) fail(kind, "too few lantern panes");
                break;
        }
    }
    if (lv.iMove <= 0) out.push_back("no moves");
    // Each step must rise strictly and start above 0: 100, 200, 300 passes, while 100, 200, 150 is
    // refused.
    if (!(0 < lv.levelMasteryScore1 && lv.levelMasteryScore1 < lv.levelMasteryScore2 &&
          lv.levelMasteryScore2 < lv.levelMasteryScore3))
        out.push_back("star scores do not rise");
    // Pieces brought down count below the line: on the top row every new piece
    // would count the moment it drops in.
    if (lv.iDownCollectIndex >= b.height) out.push_back("the collect line lies on the top row or above it");
    for (const auto& [cell, kp] : b.obj) {
        const auto& [key, part] = kp;
        const auto [r, c] = cell;
        // Every train must reach a station along its track, or it never
        // delivers (and a train level could never be won).
        if (key == "HCT") {
            // The path starts at the train's own cell. When it has no second cell there is no
            // track to follow, and the last key stays empty and so fails the station test.
            const auto path = Candy::TrainPath(lv, r, c);
            const auto& end = path.back();
            const std::string last = path.size() > 1 ? LevelManage::GetObjKeyByID(lv.obj[end.row][end.col]) : "";
            // The prefix accepts any station key, so the rule does not care which HCZD the track
            // leads to.
            if (last.rfind("HCZD", 0) != 0)
                out.push_back("the train at " + At(r, c) + " reaches no station: its track ends at " + At(end.row, end.col));
        }
        // A cherry is freed by taking its top away; without one it stays.
        if (ObjCell(key, data::GameObjType::i_Function) == "2" && lv.top[r][c] == "N")
            out.push_back(key + " at " + At(r, c) + " has no top to free it");
        const std::string fn = ObjCell(key, data::GameObjType::i_Function);
        // A part stands where its block's first part expects it.
        if (part != 1 && (key == "CM" || key == "HZ" || key == "Lantern" || fn == "13" || fn == "14")) {
            // The cell found must hold the same key and be part 1; a neighbouring block of another
            // kind or another part of the same kind does not count. Together with the list of
            // wanted parts below this checks blocks both ways, for stray parts and for missing
            // ones.
            auto it = b.obj.find(FirstPartCell(fn, part, r, c));
            if (it == b.obj.end() || it->second != std::make_pair(key, 1))
                out.push_back(key + " part " + std::to_string(part) + " at " + At(r, c) + " has no first part");
        }
        // A can opens after the hits it has left: one laid open never does.
        if ((fn == "13" || fn == "14") && part == 1 && ObjCell(key, data::GameObjType::s_NextLevelKey).empty())
            out.push_back(key + " at " + At(r, c) + " is laid open: it never opens");
        // A chipper's body is cut by its head; one without a head stays for good.
        if (!IsChipperHead(key) && key.rfind("WD", 0) == 0) {
            // The walk is repeated from each head on the board, and the body cell must lie on one
            // of the paths. Being next to a head is not enough: the piece has to be in its
            // direction with middle parts between.
            bool onPath = false;
            for (const auto& [other, okp] : b.obj)
                if (IsChipperHead(okp.first)) {
                    const auto path = ChipperPath(b, okp.first, other.first, other.second);
                    onPath = onPath || std::find(path.begin(), path.end(), cell) != path.end();
                }
            if (!onPath) out.push_back(key + " at " + At(r, c) + " belongs to no wood chipper head");
        }
        // Blocks of several cells have every part where part 1 expects it.
        if (part != 1) continue;
        // Pairs of a cell and the part number it must hold. It stays empty for a piece of one
        // cell, and the loop below then has nothing to do.
        std::vector<std::pair<std::pair<int, int>, int>> want;
        // With part 1 of CM at 3,1 the box needs part 2 at 3,2, part 3 at 2,1 and part 4 at 2,2.
        // Part 1 is the upper left cell, so the lower half is at r - 1.
        if (key == "CM" || key == "HZ" || key == "Lantern") want = {{{r, c + 1}, 2}, {{r - 1, c}, 3}, {{r - 1, c + 1}, 4}};
        else if (fn == "13") want = {{{r, c + 1}, 2}};
        else if (fn == "14") want = {{{r - 1, c}, 2}};
        for (const auto& [at, p] : want) {
            auto it = b.obj.find(at);
            if (it == b.obj.end() || it->second != std::make_pair(key, p))
                out.push_back(key + " at " + At(r, c) + " lacks part " + std::to_string(p));
        }
    }
    for (const auto& p : UnreachableObstacles(lv, b)) out.push_back(p);
    // A buried item lies whole on the board.
    for (int r = 0; r < b.height; ++r)
        for (int c = 0; c < b.width; ++c) {
            // The item is anchored at this cell, and its table row supplies the two values from
            // which Footprint works out the cells it covers. A cell of "N" has no item.
            const auto& key = lv.collect[r][c];
            if (key == "N") continue;
            for (const auto& cell : CollectObj::Footprint(IntOf(CollectCell(key, data::GameCollectType::i_Num)),
                                                          IntOf(CollectCell(key, data::GameCollectType::i_Direction)), r, c))
                if (cell.row < 0 || cell.col < 0 || cell.row >= b.height || cell.col >= b.width) {
                    // The break reports an item once, even when several of its cells are off the
                    // board.
                    out.push_back(key + " at " + At(r, c) + " reaches past the edge");
                    break;
                }
        }
    return out;
}

}  // namespace

class LevelValidatorTest : public BoardTest {};

TEST_F(LevelValidatorTest, EveryShippedLevelLoadsAndItsGoalsCanBeMet) {
    // The flag tells ReadLevel which of the two folders to read, so the two values of a pair must
    // stay together.
    for (const auto& [folder, ladder] : {std::pair<std::string, bool>{"Level", false}, {"DifficultLevel", true}}) {
        const auto numbers = LevelNumbers(folder);
        ASSERT_FALSE(numbers.empty()) << folder;
        // The sorted numbers must run from 1 without a gap or a repeat: 1, 2, 4 fails at the third
        // place, which should be 3.
        for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int>(i) + 1) << folder << " numbering";
        for (int n : numbers) {
            const std::string where = folder + "/lv" + std::to_string(n);
            SCOPED_TRACE(where);
            LevelData lv;
            try {
                lv = LevelManage::ReadLevel(n, 0, ladder);
            } catch (const LevelFileError& e) {
                // A file the loader refuses is reported by its message and skipped, as there is no
                // level to check; the files after it are still tested.
                ADD_FAILURE() << e.what();
                continue;
            }
            // The grids are exactly the declared size, nothing beyond it.
            std::ifstream in(kData / folder / ("lv" + std::to_string(n) + ".json"));
            // The file is parsed a second time, past the loader, because rows or cells beyond the
            // declared size need not show in the loaded level.
            const auto raw = nlohmann::json::parse(in);
            for (const char* g : {"floor", "top", "obj", "down", "chuansong", "collect"}) {
                const auto& grid = raw["board"][g];
                EXPECT_EQ(grid.size(), lv.obj.size()) << g;
                for (const auto& row : grid) EXPECT_EQ(row.size(), lv.obj[0].size()) << g;
            }
            // The check on LevelData cannot see this: it walks the goal kinds, so a target too
            // many in the file would go unnoticed there.
            EXPECT_EQ(raw["Objective"]["target"].size(), lv.iLevelType.size()) << "one target per goal kind";
            const auto problems = LevelProblems(lv);
            EXPECT_TRUE(problems.empty()) << StringUtils::Join(problems, "\n");
        }
    }
}

namespace {

// A small sound level: a 6 by 6 board of random candies of five colours, one
// goal of red candies.
LevelData SoundLevel() {
    // The base of both table tests below. It has to satisfy all rules of LevelProblems, so that a
    // problem found after a change comes from that change; a new rule may need a new value here.
    LevelData lv;
    lv.iLevelIndex = 1;
    lv.iMove = 20;
    lv.iLevelType = {static_cast<std::int32_t>(LevelTargetType::CandiesRed)};
    lv.target[0] = {"CANDY_1", 10};
    lv.levelMasteryScore1 = 100;
    lv.levelMasteryScore2 = 200;
    lv.levelMasteryScore3 = 300;
    for (const char* k : {"A", "B", "C", "D", "E"}) lv.gemSpawnChance.push_back({k, 100});
    // Six rows of six equal cells. All six layers are built with it, which keeps them the same
    // size, as Read needs.
    auto grid = [](const char* cell) { return CellGrid(6, std::vector<std::string>(6, cell)); };
    lv.floor = grid("X#0#0");
    // "@" is a random candy, so the cells count as places where a removal can happen and no piece
    // is recorded for them.
    lv.obj = grid("@#1#0");
    lv.top = grid("N");
    lv.down = grid("N");
    lv.chuansong = grid("N#0");
    lv.collect = grid("N");
    return lv;
}

// Replaces the whole list of kinds with one goal and writes slot 0. The other slots keep what they
// had but are not read, since the loop follows the list.
void Goal(LevelData& lv, LevelTargetType kind, const std::string& key, int count) {
    lv.iLevelType = {static_cast<std::int32_t>(kind)};
    lv.target[0] = {key, count};
}

// A train at [2,1] on a track of two cells to its station at [2,4].
void Train(LevelData& lv) {
    // The goal asks for the one train laid here. The track lies in the down layer, while the train
    // and its station are pieces in the obj layer.
    Goal(lv, LevelTargetType::Trains, "HCT", 1);
    lv.obj[2][1] = "HCT#1#0";
    lv.down[2][2] = lv.down[2][3] = "HCGD1";
    lv.obj[2][4] = "HCZD2#1#0";
}

void Cherry(LevelData& lv) {
    Goal(lv, LevelTargetType::Cherries, "J", 1);
    lv.obj[1][1] = "J#1#0";
    // The top is what makes this cherry valid; a case below takes it away again.
    lv.top[1][1] = "A1";
}

void Buried(LevelData& lv, int row, int col) {
    // The goal names I1 although I4 is buried, which shows that the goal's key need not be the
    // item's.
    Goal(lv, LevelTargetType::Collectibles, "I1", 1);
    lv.collect[row][col] = "I4";
    lv.down[row][col] = "ICE1";
}

// A 2 by 2 block of `key` with its first part at [r, c].
void Block(LevelData& lv, const std::string& key, int r, int c) {
    // Writes to row r - 1 and column c + 1, so r must be at least 1 and c must leave a column to
    // its right.
    lv.obj[r][c] = key + "#1#0";
    lv.obj[r][c + 1] = key + "#2#0";
    lv.obj[r - 1][c] = key + "#3#0";
    lv.obj[r - 1][c + 1] = key + "#4#0";
}

void CollectLine(LevelData& lv, int index) {
    Goal(lv, LevelTargetType::BringDown, "H", 5);
    // An index of 1 is the bottom row. The spawn floor goes on row 5, the top row of this board,
    // and completes what BringDown asks for.
    lv.iDownCollectIndex = index;
    lv.floor[5][2] = "X#0#1";
}

}  // namespace

TEST_F(LevelValidatorTest, SoundBoardsOfEveryKindPass) {
    // Each entry changes a fresh sound level and must leave it without a single problem. They
    // guard against rules that are too strict, as the faulty levels guard against rules that are
    // too lax.
    const std::vector<std::pair<const char*, std::function<void(LevelData&)>>> sound = {
        {"plain", [](LevelData&) {}},
        {"two colours", [](LevelData& lv) { lv.gemSpawnChance = {{"A", 100}, {"B", 50}}; }},
        {"a train with its station", Train},
        {"a cherry under its top", Cherry},
        {"an item on the board", [](LevelData& lv) { Buried(lv, 1, 4); }},
        {"a collect line on the bottom row", [](LevelData& lv) { CollectLine(lv, 1); }},
        {"jam on every cell", [](LevelData& lv) {
             // The goal of 36 is the largest this 6 by 6 board allows, with one cell of jam to
             // start from.
             Goal(lv, LevelTargetType::CoverWithJam, "D", 36);
             lv.down[0][0] = "D";
         }},
        {"a lantern beside candies", [](LevelData& lv) {
             // The block is four panes, worth 4 * (4 / 4) = 4 lights, so the goal is met exactly.
             Goal(lv, LevelTargetType::LanternLights, "Lantern", 4);
             Block(lv, "Lantern", 3, 1);
         }},
        {"a wood chipper with its body", [](LevelData& lv) {
             Goal(lv, LevelTargetType::WoodChippers, "WDS1", 1);
             // The head comes first, then a middle part, then the end: the path from 0,0 covers
             // all three cells, and neither body part is left without a head.
             lv.obj[0][0] = "WDS1#1#0";
             lv.obj[0][1] = "WDS2#1#0";
             lv.obj[0][2] = "WDS3#1#0";
         }},
        {"a can laid at a later level", [](LevelData& lv) {
             // Its chain still has levels to go, so this can opens; a GT10 in the same place is
             // refused among the faulty levels.
             lv.obj[4][1] = "GT12#1#0";
             lv.obj[4][2] = "GT12#2#0";
         }},
        {"potted plants reached through their group", [](LevelData& lv) { Block(lv, "SJ1", 1, 0); }},
    };
    for (const auto& [name, make] : sound) {
        LevelData lv = SoundLevel();
        make(lv);
        // Compared with an empty list rather than tested for emptiness, so that a failure prints
        // the problems found.
        EXPECT_EQ(LevelProblems(lv), std::vector<std::string>{}) << name;
    }
}

TEST_F(LevelValidatorTest, FaultyLevelsAreRefused) {
    struct Case {
        const char* name;
        std::function<void(LevelData&)> spoil;
        // Matched as a part of the joined text, because one change may break several rules:
        // without weights no colour drops, and the red goal can then not be met either.
        const char* problem;  // a part of the problem it must report
    };
    const std::vector<Case> cases = {
        {"no colour weights", [](LevelData& lv) { lv.gemSpawnChance.clear(); }, "0 colours drop"},
        {"a board taller than the screen leaves room for",
         [](LevelData& lv) {
             // All six layers grow together. A layer left at 6 rows would be read past its end, as
             // Read goes by the size of obj.
             for (auto* g : {&lv.floor, &lv.obj, &lv.top, &lv.down, &lv.chuansong, &lv.collect})
                 g->resize(11, g->front());
         },
         "11 rows by 6 columns does not fit"},
        {"a board wider than the screen",
         [](LevelData& lv) {
             // Columns are added row by row, again in all six layers; 10 is one more than the
             // limit.
             for (auto* g : {&lv.floor, &lv.obj, &lv.top, &lv.down, &lv.chuansong, &lv.collect})
                 for (auto& row : *g) row.resize(10, row.front());
         },
         "6 rows by 10 columns does not fit"},
        {"one colour", [](LevelData& lv) { lv.gemSpawnChance = {{"A", 100}}; }, "1 colours drop"},
        {"a colour without weight", [](LevelData& lv) { lv.gemSpawnChance = {{"A", 100}, {"B", 0}}; }, "weight 0 of B"},
        {"a weight of a piece that is no colour", [](LevelData& lv) { lv.gemSpawnChance.push_back({"CM", 5}); },
         "non-colour CM"},
        {"a colour goal of a colour that never drops", [](LevelData& lv) { Goal(lv, LevelTargetType::CandiesOrange, "CANDY_6", 5); },
         "CANDY_6 never drops"},
        {"a goal the level scene does not count", [](LevelData& lv) { Goal(lv, LevelTargetType{14}, "A", 5); },
         "goal 14: the level scene counts no such goal"},
        {"a goal kind twice",
         [](LevelData& lv) {
             // The second slot gets a valid key and count, so that the repeated kind is what is
             // wrong here and not an empty target.
             lv.iLevelType = {21, 21};
             lv.target[1] = {"CANDY_1", 3};
         },
         "repeats"},
        {"five goals, one more than the panel has slots",
         [](LevelData& lv) {
             lv.iLevelType = {21, 22, 23, 24, 25};
             // Four slots are filled and the fifth goal is left without one.
             for (int i = 0; i < 4; ++i) lv.target[static_cast<std::size_t>(i)] = {"CANDY_" + std::to_string(i + 1), 3};
         },
         "5 goal kinds"},
        {"a goal past the last colour code", [](LevelData& lv) { Goal(lv, LevelTargetType{27}, "CANDY_1", 5); },
         "goal 27: the level scene counts no such goal"},
        {"a second goal without its count",
         [](LevelData& lv) {
             lv.iLevelType = {21, 22};
             lv.target[1] = {"", 0};
         },
         "no key or count in slot 1"},
        {"jam on more cells than the board has",
         [](LevelData& lv) {
             Goal(lv, LevelTargetType::CoverWithJam, "D", 500);
             // One cell of jam is laid, so the needs of the goal are met apart from its count.
             lv.down[0][0] = "D";
         },
         "500 cells to cover, the board has 36"},
        {"a train whose station is gone",
         [](LevelData& lv) {
             Train(lv);
             // The track is left whole, so the train runs over 2,2 to 2,3 and finds a random candy
             // where the station was.
             lv.obj[2][4] = "@#1#0";
         },
         "the train at 2,1 reaches no station: its track ends at 2,3"},
        {"a train whose track is cut",
         [](LevelData& lv) {
             Train(lv);
             lv.down[2][3] = "N";
         },
         "the train at 2,1 reaches no station: its track ends at 2,2"},
        {"a train on a closed loop of track",
         [](LevelData& lv) {
             Train(lv);
             // The track is bent into a square of the train's own cell, 3,1, 3,2 and 2,2. The path
             // has to end when it comes round, at 2,2 beside its start, instead of circling
             // without end.
             lv.down[2][1] = "HCGD4";
             lv.down[3][1] = "HCGD5";
             lv.down[3][2] = "HCGD3";
             lv.down[2][2] = "HCGD6";
             lv.down[2][3] = "N";
         },
         "the train at 2,1 reaches no station: its track ends at 2,2"},
        {"more trains to deliver than stand on the board",
         [](LevelData& lv) {
             Train(lv);
             lv.target[0].value = 2;
         },
         "too few trains"},
        {"a board of holes only", [](LevelData& lv) { lv.floor = CellGrid(6, std::vector<std::string>(6, "N#0#0")); },
         "holes only"},
        {"a cherry without its top",
         [](LevelData& lv) {
             Cherry(lv);
             lv.top[1][1] = "N";
         },
         "J at 1,1 has no top"},
        {"an item laid past the right edge", [](LevelData& lv) { Buried(lv, 3, 5); }, "I4 at 3,5 reaches past the edge"},
        {"an item laid past the bottom", [](LevelData& lv) { Buried(lv, 0, 2); }, "I4 at 0,2 reaches past the edge"},
        {"more items to collect than are buried",
         [](LevelData& lv) {
             Buried(lv, 1, 4);
             lv.target[0].value = 2;
         },
         "1 items for 2"},
        {"a collect line on the top row", [](LevelData& lv) { CollectLine(lv, 6); }, "collect line lies on the top row"},
        {"pieces to bring down without a spawn floor",
         [](LevelData& lv) {
             CollectLine(lv, 1);
             // CollectLine puts the spawn floor here; taking it away again leaves the key and the
             // line valid.
             lv.floor[5][2] = "X#0#0";
         },
         "spawn floor"},
        {"a strawberry box without its parts",
         [](LevelData& lv) {
             lv.obj[3][1] = "CM#1#0";
             // With the lower half missing, parts 3 and 4 are both reported; the case looks for
             // the first of them.
             lv.obj[3][2] = "CM#2#0";
         },
         "CM at 3,1 lacks part 3"},
        {"an obstacle walled in by holes",
         [](LevelData& lv) {
             lv.obj[3][3] = "Crate11#1#0";
             // Holes on all four sides leave the crate no neighbour where a candy could stand.
             lv.floor[2][3] = lv.floor[4][3] = lv.floor[3][2] = lv.floor[3][4] = "N#0#0";
         },
         "Crate11 at 3,3 has no cell beside it where a removal can happen"},
        {"a can laid open",
         [](LevelData& lv) {
             lv.obj[4][1] = "GT10#1#0";
             // The second part is in its place, so the can is complete and being open is what is
             // reported.
             lv.obj[4][2] = "GT10#2#0";
         },
         "GT10 at 4,1 is laid open: it never opens"},
        {"a chipper body without its head", [](LevelData& lv) { lv.obj[2][2] = "WDS2#1#0"; },
         "WDS2 at 2,2 belongs to no wood chipper head"},
        {"a part without its first part", [](LevelData& lv) { lv.obj[2][2] = "CM#4#0"; }, "CM part 4 at 2,2 has no first part"},
        {"no moves", [](LevelData& lv) { lv.iMove = 0; }, "no moves"},
        {"star scores that fall", [](LevelData& lv) { lv.levelMasteryScore3 = 150; }, "star scores do not rise"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh level for each case, so that changes do not add up from one case to the next.
        LevelData lv = SoundLevel();
        k.spoil(lv);
        const auto problems = LevelProblems(lv);
        const std::string all = StringUtils::Join(problems, "\n");
        EXPECT_NE(all.find(k.problem), std::string::npos) << all;
    }
}

TEST_F(LevelValidatorTest, TheFileCountsMatch) {
    std::ifstream in(std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "StreamingAssets/maxLevel.txt");
    std::string first;
    std::getline(in, first);
    // A first line that is no number gives an empty optional, which equals no count, so the test
    // fails instead of reading 0.
    EXPECT_EQ(StringUtils::ParseInt(first), static_cast<int>(LevelNumbers("Level").size()));
    EXPECT_EQ(static_cast<int>(LevelNumbers("DifficultLevel").size()), UserDataDifficult::c_maxLevel);
    // Champion stages play shipped levels only.
    for (std::size_t k = 0; k < data::DataChampionLevel::kKeyCount; ++k) {
        const auto level = StringUtils::ParseInt(data::DataChampionLevel::Instance().GetContentByKeyAndType(
            static_cast<data::ChampionLevelKey>(k), data::ChampionLevelType::Level));
        ASSERT_TRUE(level.has_value());
        // A range is enough to show that the level exists, as the first test requires the files to
        // be numbered from 1 without gaps.
        EXPECT_GE(*level, 1);
        EXPECT_LE(*level, static_cast<int>(LevelNumbers("Level").size()));
    }
}

TEST_F(LevelValidatorTest, ReservedRefillsBelongToAShippedLevelAndHoldFallingPieces) {
    for (int n : LevelNumbers("CandyList")) {
        SCOPED_TRACE("CandyList/lv" + std::to_string(n));
        auto& lv = LevelManage::Instance();
        // Must come before the size checks: loading the level sets the board size in DataManage
        // that the reserve is compared with. It also fills YuliuObj in the shared instance, which
        // the loop reads.
        ASSERT_NO_THROW(lv.LoadLevelData(n, 0, false));
        std::ifstream in(kData / "CandyList" / ("lv" + std::to_string(n) + ".json"));
        const auto raw = nlohmann::json::parse(in);
        // The raw row count is checked on the file itself, the row widths on the loaded grid.
        ASSERT_EQ(static_cast<int>(raw["candy"].size()), DataManage::GribHeight);
        int reserved = 0;
        for (const auto& row : lv.YuliuObj) {
            EXPECT_EQ(static_cast<int>(row.size()), DataManage::GribWidth);
            for (const auto& k : row) {
                // "@" reserves nothing. The remaining cells name pieces that come in from above,
                // so they have to be of a kind that falls.
                if (k == "@") continue;
                ++reserved;
                EXPECT_EQ(ObjCell(k, data::GameObjType::b_Drop), "1") << k << " does not fall";
            }
        }
        // A file that reserves no piece at all would pass the loop without a check, so it is
        // refused here.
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
            // Sizes are taken from the ordinary levels; those of the ladder do not count towards
            // the variety asked for at the end.
            if (!ladder) sizes.insert({DataManage::GribWidth, DataManage::GribHeight});
            const auto b = Read(lv);
            for (const auto& [k, c] : b.pieces) pieces.insert(k);
            for (const auto* m : {&b.tops, &b.downs, &b.collects})
                for (const auto& [k, c] : *m) layers.insert(k);
            // Most colours are never laid by name but drop by weight, so the weights count as
            // pieces in use.
            for (const auto& w : lv.gemSpawnChance) pieces.insert(w.key);
        }
    }
    // A kind is on some board when a laid piece is it or turns into it when hit.
    std::set<std::string> reached;
    // Adds each laid key and what hits turn it into. The walk stops at a key that is already in
    // the set, because the rest of its chain was added with it.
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
    // The families left out of the loop above are tested as a whole: one laid member of each is
    // enough.
    for (const std::string family : {"NZ", "JAR", "Crate"}) {
        EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(), [&](const std::string& k) { return k.rfind(family, 0) == 0; }))
            << family;
    }
    // The keys of all three layer tables are looked up in one common set, so the test does not
    // tell from which layer a key came.
    for (std::size_t k = 0; k < data::DataGameTop::kKeyCount; ++k)
        EXPECT_TRUE(layers.count(std::string(data::DataGameTop::KeyName(static_cast<data::GameTopKey>(k)))));
    for (std::size_t k = 0; k < data::DataGameDown::kKeyCount; ++k)
        EXPECT_TRUE(layers.count(std::string(data::DataGameDown::KeyName(static_cast<data::GameDownKey>(k)))));
    for (std::size_t k = 0; k < data::DataGameCollect::kKeyCount; ++k)
        EXPECT_TRUE(layers.count(std::string(data::DataGameCollect::KeyName(static_cast<data::GameCollectKey>(k)))));
    EXPECT_TRUE(sizes.count({9, 9}));
    EXPECT_GE(sizes.size(), 2u);
}

namespace {

// The keys of a shipped table (its first column, past the two header rows).
std::vector<std::string> TableKeys(const std::string& table) {
    // Reads the table file itself and not the key list built into the program, so a row is checked
    // as it is shipped. A file that cannot be opened gives an empty list, which the caller
    // refuses.
    std::ifstream in(kData / "GameData" / (table + ".csv"));
    std::vector<std::string> keys;
    std::string line;
    for (int n = 0; std::getline(in, line); ++n)
        if (n >= 2 && !line.empty()) keys.push_back(line.substr(0, line.find(',')));
    return keys;
}

// Keys that differ only by state or strength are one kind: jelly A1 to A4,
// boxes B1 to B5 (the net "B" is a kind of its own), bears S1 to S4, clocks
// NZ..., crates, jars and cans by any colour or level.
std::string Kind(const std::string& table, const std::string& key) {
    // Tested before the digits are cut off, as these families carry colours or several digits:
    // "Crate13" becomes "Crate". The names are piece keys, so other tables skip this step.
    if (table == "GameObj") {
        for (const char* family : {"NZ", "Crate", "JAR", "GT", "HCZD", "YU", "SJ", "MFG", "JZ", "HP"})
            if (key.rfind(family, 0) == 0) return family;
    }
    // Keeps what stands before the first underscore, or the whole key when there is none.
    if (table == "GameCollect") return key.substr(0, key.find('_'));
    // Trailing digits are cut but the first character stays. "A4" becomes "A" and returns "A#",
    // while the bare "B" returns "B"; the added sign keeps the net apart from the boxes, which
    // return "B#".
    std::string k = key;
    while (k.size() > 1 && std::isdigit(static_cast<unsigned char>(k.back()))) k.pop_back();
    return k == key ? key : k + "#";
}

}  // namespace

// Every kind of piece and obstacle the tables know is met in some shipped
// level: the layers' key families, every piece that is not a plain colour
// (the colourless specials as colours carrying a skill), trains, portals and
// clocks.
TEST_F(LevelValidatorTest, EveryKindOfPieceAndObstacleIsInSomeLevel) {
    // Kinds met in the files, by table name. The extra name "portal" holds the first letters of
    // the portal layer, which has no table here.
    std::map<std::string, std::set<std::string>> seen;
    for (const char* folder : {"Level", "DifficultLevel"})
        for (int n : LevelNumbers(folder)) {
            std::ifstream in(kData / folder / ("lv" + std::to_string(n) + ".json"));
            const auto raw = nlohmann::json::parse(in);
            const auto& board = raw["board"];
            // Notes the kind of each cell in one layer. The key is the text before the first "#",
            // or the whole cell in layers without one.
            auto each = [&](const char* grid, const std::string& table) {
                for (const auto& row : board[grid])
                    for (const auto& cell : row) {
                        const std::string text = cell.get<std::string>();
                        seen[table].insert(Kind(table, text.substr(0, text.find('#'))));
                        if (table != "GameObj") continue;
                        // A colour with a skill stands for that special's piece.
                        const auto skill = StringUtils::Split(text, '#');
                        static const std::map<std::string, std::string> special = {
                            {"1", "CandyH"}, {"2", "CandyV"}, {"3", "CandyT"}, {"4", "CandyF"}};
                        // The skill is the third field: "A#1#3" is noted as its colour and as
                        // CandyT as well. A skill of 0 is not in the map and adds nothing.
                        if (skill.size() > 2 && special.count(skill[2])) seen[table].insert(special.at(skill[2]));
                    }
            };
            each("floor", "GameFloor");
            each("top", "GameTop");
            each("obj", "GameObj");
            each("down", "GameDown");
            each("collect", "GameCollect");
            for (const auto& row : board["chuansong"])
                for (const auto& cell : row) seen["portal"].insert(cell.get<std::string>().substr(0, 1));
        }
    for (const char* table : {"GameTop", "GameDown", "GameFloor", "GameCollect", "GameObj"}) {
        const auto keys = TableKeys(table);
        // With no keys read the loop below would check nothing and pass.
        ASSERT_FALSE(keys.empty()) << table;
        for (const auto& key : keys) {
            // Plain colours fill every board anyway.
            if (std::string(table) == "GameObj" && key.size() == 1 && key[0] >= 'A' && key[0] <= 'F') continue;
            // Both sides go through Kind, so jelly A4 counts as met when some level has A1.
            EXPECT_TRUE(seen[table].count(Kind(table, key))) << table << " " << key << " is in no level";
        }
    }
    EXPECT_TRUE(seen["GameObj"].count("HCT")) << "no train";
    EXPECT_TRUE(seen["portal"].count("A") && seen["portal"].count("B")) << "no portal";
    EXPECT_TRUE(seen["GameObj"].count("NZ")) << "no clock";
}
