/*
 * Turns a level's JSON into a checked LevelData and makes it the live level. ReadLevel works in a
 * local value through Reader, which throws at the first fault, so LoadLevelData changes its own
 * fields only once the whole read has succeeded. The checks go from the outside in: JSON and
 * members, then the board size, then the six grids, then the text of each cell, and last the
 * reserved refills. LoadYuliu replaces just the refills and takes its size from DataManage, so the
 * board size must be set before it runs.
 */
#include "board/model/LevelManage.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "board/model/DataManage.h"
#include "data/DataTables.h"
#include "engine/QuickJson.h"
#include "engine/Resources.h"
#include "framework/StringUtils.h"

namespace {

using Json = nlohmann::ordered_json;

// GetDifficult searches this list, and through it ReadLevel picks built-in weights after a loss.
// An ordinary start of level 67 with loseNum 1 can use them; level 68 keeps the weights of its
// file.
constexpr std::int32_t kHardLevels[] = {67,  111, 174, 225, 253, 364, 408, 442, 533, 568, 595,
                                        624, 649, 690, 735, 754, 756, 803, 898, 925, 975};
// No level is in both lists, so being listed here does not switch the weights in ReadLevel.
constexpr std::int32_t kVeryHardLevels[] = {124, 277, 325, 469, 552, 621, 744, 847, 970};

// A bigger board would not fit the screen; anything this large is a typo.
constexpr int kMaxBoardSide = 20;

// An index past the last field gives "" instead of reading outside the vector: for "k#1#0", index
// 2 gives "0" and index 3 gives "".
std::string Field(const std::string& cell, std::size_t index) {
    auto parts = StringUtils::Split(cell, '#');
    return index < parts.size() ? parts[index] : std::string();
}

// Reads one level or reserved-refill file; every failure names the file.
class Reader {
public:
    explicit Reader(std::string path) : path_(std::move(path)) {}

    // Being noreturn lets Parse and CellText end in a call to Fail without a return value after
    // it.
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw LevelFileError(path_, where, what);
    }

    // The ordered parse keeps members in file order. ReadLevel relies on that when it pairs
    // built-in weights with gemSpawnChance by position.
    Json Parse(const std::string& text) const {
        try {
            return engine::quickjson::ParseOrdered(text);
        } catch (const nlohmann::json::parse_error& e) {
            // The parser counts bytes from 1 and TextPosition gets an offset from 0, hence the
            // minus one. A count of 0 is kept as it is, since subtracting from it would wrap
            // around to a huge offset.
            Fail(engine::TextPosition(text, e.byte == 0 ? 0 : e.byte - 1), "not valid JSON");
        } catch (const nlohmann::json::out_of_range& e) {
            // A number too large for any number type ("1e999"). The parser
            // quotes it but gives no place, so look the number up.
            const std::string message = e.what();
            // Cuts out the text between the first two single quotes: from "parsing '1e999'" it
            // takes the five characters 1e999.
            const auto open = message.find('\'');
            // Without an opening quote the search is skipped, because npos + 1 wraps to 0 and
            // would start again at the beginning.
            const auto close = open == std::string::npos ? open : message.find('\'', open + 1);
            const std::string number =
                close == std::string::npos ? std::string() : message.substr(open + 1, close - open - 1);
            // An empty number must not be searched for: find would match it at offset 0 and the
            // error would point at the start of the file.
            const auto at = number.empty() ? std::string::npos : text.find(number);
            Fail(at == std::string::npos ? "" : engine::TextPosition(text, at),
                 number.empty() ? std::string("a number is out of range") : "the number " + number + " is out of range");
        } catch (const nlohmann::json::exception& e) {
            // This handler has to stay last. The two exception types above derive from this one,
            // so placed first it would catch them and their position would be lost.
            Fail("", std::string("not valid JSON (") + e.what() + ")");
        }
    }

    // The result refers into parent, so the parsed root must stay alive while it is used; the
    // callers keep it in a local variable.
    const Json& Member(const Json& parent, const char* name, const std::string& where) const {
        if (!parent.is_object()) Fail(where, "is not a JSON object");
        auto it = parent.find(name);
        // At the top level where is empty, and the name then stands alone without a leading dot.
        if (it == parent.end()) Fail(where.empty() ? name : where + "." + name, "is missing");
        return *it;
    }

    std::int32_t Int(const Json& v, const std::string& where) const {
        // A number written with a fraction or exponent, such as 5.0, is stored as a float and is
        // refused even when its value is whole.
        if (!v.is_number_integer()) Fail(where, "must be a JSON integer");
        // Read as signed, an unsigned number past INT64_MAX would wrap around.
        if (v.is_number_unsigned()) {
            if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)) Fail(where, "is out of range");
            return static_cast<std::int32_t>(v.get<std::uint64_t>());
        }
        const auto n = v.get<std::int64_t>();
        // Non-negative numbers from the parser are stored as unsigned and were handled above, so
        // for file input this branch deals with negative ones.
        if (n < INT32_MIN || n > INT32_MAX) Fail(where, "is out of range");
        return static_cast<std::int32_t>(n);
    }

    // A grid value as text: a string, or a number as its decimal text.
    std::string CellText(const Json& v, const std::string& where) const {
        if (v.is_string()) return v.get<std::string>();
        // The unsigned test comes first because is_number_integer is true for unsigned numbers
        // too, and reading a very large one as int64 would change its value.
        if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
        if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
        if (v.is_number()) return v.dump();
        // Booleans, null, arrays and objects end here.
        Fail(where, "must be a text or a number");
    }

    // Rows top first in the file, [height - 1 - i][j] in the grid.
    CellGrid Grid(const Json& v, const std::string& name, int width, int height) const {
        if (!v.is_array()) Fail(name, "must be an array of rows");
        // Too few rows is an error, but extra rows are ignored. With height 9 and 11 file rows,
        // file rows 0 to 8 are used, and file row 0 lands in grid row 8.
        if (static_cast<int>(v.size()) < height)
            Fail(name, "has " + std::to_string(v.size()) + " rows, the board has " + std::to_string(height));
        CellGrid g(static_cast<std::size_t>(height), std::vector<std::string>(static_cast<std::size_t>(width)));
        for (int i = 0; i < height; ++i) {
            const Json& row = v[static_cast<std::size_t>(i)];
            // Row errors count from the top as the file does, while cell errors below give the
            // grid position with row 0 at the bottom.
            const std::string rowName = name + " file row " + std::to_string(i);
            if (!row.is_array()) Fail(rowName, "must be an array");
            // Cells beyond width are dropped in the same way, from the right end of the row.
            if (static_cast<int>(row.size()) < width)
                Fail(rowName, "has " + std::to_string(row.size()) + " cells, the board has " + std::to_string(width));
            for (int j = 0; j < width; ++j)
                g[static_cast<std::size_t>(height - 1 - i)][static_cast<std::size_t>(j)] =
                    CellText(row[static_cast<std::size_t>(j)], CellName(name, height - 1 - i, j));
        }
        return g;
    }

    static std::string CellName(const std::string& grid, int row, int col) {
        return grid + " cell [" + std::to_string(row) + "," + std::to_string(col) + "]";
    }

private:
    std::string path_;
};

bool IsInt(const std::string& s) { return StringUtils::ParseInt(s).has_value(); }

// Every cell string must carry the fields its readers ask for, with keys the
// tables know; the first bad cell stops the load.
void CheckCells(const Reader& r, const LevelData& lv) {
    // Grid gave all six grids the same size, so the size of obj bounds the unchecked indexing into
    // the others as well.
    const int h = static_cast<int>(lv.obj.size());
    const int w = h ? static_cast<int>(lv.obj[0].size()) : 0;
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const auto at = [&](const char* grid) { return Reader::CellName(grid, row, col); };
            const auto& o = lv.obj[row][col];
            const auto of = StringUtils::Split(o, '#');
            // A bare "@" needs no further fields, since GetObjIndexByID and GetObjSkillByID supply
            // "1" and "0" for it. Once it has a "#" it must be complete: "@#1#0" passes, "@#1"
            // fails.
            if (!(of.size() == 1 && of[0] == "@")) {
                if (of.size() < 3) r.Fail(at("obj"), "'" + o + "' needs key#part#skill");
                // "@" stands for a random piece and is not looked up in the piece table.
                if (of[0] != "@" && !data::DataGameObj::FindKey(of[0])) r.Fail(at("obj"), "unknown piece key '" + of[0] + "'");
                const auto part = StringUtils::ParseInt(of[1]);
                if (!part || *part < 1) r.Fail(at("obj"), "'" + o + "' has no part number");
                const auto skill = StringUtils::ParseInt(of[2]);
                // Both ends of the range are allowed, so "@#1#4" passes and "@#1#5" stops the
                // load.
                if (!skill || *skill < 0 || *skill > 4) r.Fail(at("obj"), "'" + o + "' has no skill 0 to 4");
            }
            const auto& f = lv.floor[row][col];
            const auto ff = StringUtils::Split(f, '#');
            // Floor cells have no short form. The third field must exist because
            // GetFloorKeyByFunction reads it; the middle one is not checked.
            if (ff.size() < 3) r.Fail(at("floor"), "'" + f + "' needs key#x#function");
            if (!data::DataGameFloor::FindKey(ff[0])) r.Fail(at("floor"), "unknown floor key '" + ff[0] + "'");
            // The whole cell text must be a table key, not just the part before a "#". "N" passes
            // without being in the table.
            const auto layer = [&](const char* grid, const std::string& cell, bool known) {
                if (cell != "N" && !known) r.Fail(at(grid), "unknown key '" + cell + "'");
            };
            layer("top", lv.top[row][col], data::DataGameTop::FindKey(lv.top[row][col]).has_value());
            layer("down", lv.down[row][col], data::DataGameDown::FindKey(lv.down[row][col]).has_value());
            layer("collect", lv.collect[row][col], data::DataGameCollect::FindKey(lv.collect[row][col]).has_value());
            const auto& p = lv.chuansong[row][col];
            const auto pf = StringUtils::Split(p, '#');
            // Only cells whose first field is A or B need a number after it; other portal cells
            // pass with whatever text they hold.
            if ((pf[0] == "A" || pf[0] == "B") && (pf.size() < 2 || !IsInt(pf[1])))
                r.Fail(at("chuansong"), "'" + p + "' needs a portal number");
        }
    }
}

}  // namespace

// A missing imove in level 5 reads "level file ->Data/Level/lv5<- Objective.imove: is missing".
// With an empty where, the colon goes too.
LevelFileError::LevelFileError(const std::string& file, const std::string& where, const std::string& what)
    : std::runtime_error("level file ->" + file + "<- " + (where.empty() ? "" : where + ": ") + what),
      file_(file),
      where_(where) {}

std::string LevelManage::LevelPath(std::int32_t level, bool isDifficultLevel) {
    return std::string(isDifficultLevel ? "Data/DifficultLevel/" : "Data/Level/") + "lv" + std::to_string(level);
}

std::string LevelManage::YuliuPath(std::int32_t level) { return "Data/CandyList/lv" + std::to_string(level); }

// The rows are for one, two, and three or more losses; the values in a row go to the colours in
// file order. Four colours after two losses give 145, 145, 50, 50.
std::vector<std::int32_t> LevelManage::BuiltInWeights(std::size_t colours, std::int32_t loseNum) {
    static constexpr std::int32_t four[3][4] = {{120, 120, 80, 80}, {145, 145, 50, 50}, {155, 155, 55, 55}};
    static constexpr std::int32_t five[3][5] = {
        {150, 150, 150, 50, 50}, {130, 130, 130, 55, 55}, {160, 160, 100, 40, 40}};
    static constexpr std::int32_t six[3][6] = {
        {115, 115, 115, 80, 80, 80}, {150, 150, 150, 60, 60, 60}, {160, 160, 160, 40, 40, 40}};
    // Zero or negative losses must leave here, or the index below would become negative.
    if (loseNum < 1) return {};
    // Caps the losses at the last row: 5 losses give min(5, 3) - 1 = 2.
    const int column = std::min(loseNum, 3) - 1;
    switch (colours) {
        case 4: return {std::begin(four[column]), std::end(four[column])};
        case 5: return {std::begin(five[column]), std::end(five[column])};
        case 6: return {std::begin(six[column]), std::end(six[column])};
        // An empty result tells ReadLevel to keep the weights of the file.
        default: return {};
    }
}

namespace {

// The reserved refills of a level for a board of that size; all "@" without a
// file.
CellGrid ReadYuliu(std::int32_t level, int width, int height) {
    // Starts as a full board of "@", so the early return below already hands back a grid of the
    // right size.
    CellGrid grid(static_cast<std::size_t>(height), std::vector<std::string>(static_cast<std::size_t>(width), "@"));
    const std::string path = LevelManage::YuliuPath(level);
    auto asset = engine::Resources::LoadText(path);
    // A level without this file is normal. A file that exists but is malformed still throws.
    if (!asset) return grid;
    Reader r(path);
    const Json root = r.Parse(asset->text);
    grid = r.Grid(r.Member(root, "candy", ""), "candy", width, height);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const auto& k = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            // A refill entry is a plain key, so the whole text is looked up, without splitting at
            // "#".
            if (k != "@" && !data::DataGameObj::FindKey(k))
                r.Fail(Reader::CellName("candy", row, col), "unknown piece key '" + k + "'");
        }
    return grid;
}

// Has the same dimensions as the refill grid, so one row and column addresses a refill and its
// flag.
std::vector<std::vector<bool>> NoneHandedOut(int width, int height) {
    return std::vector<std::vector<bool>>(static_cast<std::size_t>(height),
                                          std::vector<bool>(static_cast<std::size_t>(width), false));
}

}  // namespace

LevelData LevelManage::ReadLevel(std::int32_t level, std::int32_t loseNum, bool isDifficultLevel) {
    const std::string path = LevelPath(level, isDifficultLevel);
    Reader r(path);
    auto asset = engine::Resources::LoadText(path);
    // Unlike the reserved refills, the level file itself is required.
    if (!asset) r.Fail("", "not found");
    const Json root = r.Parse(asset->text);
    if (!root.is_object()) r.Fail("", "must hold one JSON object");

    LevelData next;
    next.iLevelIndex = level;
    const Json& objective = r.Member(root, "Objective", "");
    next.iMove = r.Int(r.Member(objective, "imove", "Objective"), "Objective.imove");
    // The member is looked up under exactly this spelling.
    const Json& kinds = r.Member(objective, "levelTpye", "Objective");
    // A single number gives one goal kind and an array gives one per entry. Other JSON types leave
    // the list empty.
    if (kinds.is_number_integer()) {
        next.iLevelType.push_back(r.Int(kinds, "Objective.levelTpye"));
    } else if (kinds.is_array()) {
        for (std::size_t i = 0; i < kinds.size(); ++i)
            next.iLevelType.push_back(r.Int(kinds[i], "Objective.levelTpye[" + std::to_string(i) + "]"));
    }
    // This limit keeps each slot that TargetIndex returns within the fixed target array.
    if (next.iLevelType.size() > kMaxTargets) r.Fail("Objective.levelTpye", "has more than four goal kinds");
    const Json& targets = r.Member(objective, "target", "Objective");
    if (!targets.is_array()) r.Fail("Objective.target", "must be an array");
    // Must come before the loop, which writes to target[i] in an array of four.
    if (targets.size() > kMaxTargets) r.Fail("Objective.target", "has more than four entries");
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::string where = "Objective.target[" + std::to_string(i) + "]";
        // An empty object is accepted and leaves its slot with an empty key and a count of 0.
        if (!targets[i].is_object()) r.Fail(where, "must be an object");
        // With several members the last one wins.
        for (auto it = targets[i].begin(); it != targets[i].end(); ++it)
            next.target[i] = {it.key(), r.Int(it.value(), where + "." + it.key())};
    }
    next.iDownCollectIndex = r.Int(r.Member(root, "iDownCollectIndex", ""), "iDownCollectIndex");
    next.levelMasteryScore1 = r.Int(r.Member(root, "levelMasteryScore1", ""), "levelMasteryScore1");
    next.levelMasteryScore2 = r.Int(r.Member(root, "levelMasteryScore2", ""), "levelMasteryScore2");
    next.levelMasteryScore3 = r.Int(r.Member(root, "levelMasteryScore3", ""), "levelMasteryScore3");

    // The fill and the refill draw every random piece from these weights: a
    // key that names no piece could not be laid, and weights that give no
    // piece a chance would leave the board empty.
    const Json& weights = r.Member(root, "gemSpawnChance", "");
    if (!weights.is_object()) r.Fail("gemSpawnChance", "must be an object");
    // Ladder levels and listed hard levels switch to built-in weights from the first loss on;
    // other levels keep their file's weights whatever loseNum is.
    const bool builtIn = (isDifficultLevel || GetDifficult(level)) && loseNum >= 1;
    // The number of members counts as the number of colours. A file with three has no built-in
    // row, so the table stays empty.
    const auto table = builtIn ? BuiltInWeights(weights.size(), loseNum) : std::vector<std::int32_t>{};
    std::size_t i = 0;
    std::int64_t total = 0;
    for (auto it = weights.begin(); it != weights.end(); ++it, ++i) {
        const std::string where = "gemSpawnChance." + it.key();
        if (!data::DataGameObj::FindKey(it.key())) r.Fail(where, "names no piece");
        // The file's weight is read and checked even when the table replaces it, so a bad value
        // shows up on the first start and not only after a loss.
        const std::int32_t fileWeight = r.Int(it.value(), where);
        if (fileWeight < 0) r.Fail(where, "must not be negative");
        // A table that is not empty has exactly weights.size() entries, so i stays in range as
        // long as it advances together with it.
        next.gemSpawnChance.push_back({it.key(), table.empty() ? fileWeight : table[i]});
        total += next.gemSpawnChance.back().value;
    }
    if (total <= 0) r.Fail("gemSpawnChance", "gives no piece a weight: the board could not be filled");
    // Two weights of 2000000000 each fit an int32, but their sum of 4000000000 does not. Adding up
    // in 64 bits lets this test see that.
    if (total > INT32_MAX) r.Fail("gemSpawnChance", "the weights add up past " + std::to_string(INT32_MAX));

    const Json& board = r.Member(root, "board", "");
    const Json& size = r.Member(board, "visibleSize", "board");
    const int width = r.Int(r.Member(size, "width", "board.visibleSize"), "board.visibleSize.width");
    const int height = r.Int(r.Member(size, "height", "board.visibleSize"), "board.visibleSize.height");
    // Must precede the grids: a negative side cast to size_t would ask for an enormous vector.
    if (width < 1 || height < 1 || width > kMaxBoardSide || height > kMaxBoardSide)
        r.Fail("board.visibleSize", std::to_string(width) + " by " + std::to_string(height) + " is not a board size");
    next.floor = r.Grid(r.Member(board, "floor", "board"), "board.floor", width, height);
    next.top = r.Grid(r.Member(board, "top", "board"), "board.top", width, height);
    next.obj = r.Grid(r.Member(board, "obj", "board"), "board.obj", width, height);
    next.down = r.Grid(r.Member(board, "down", "board"), "board.down", width, height);
    next.chuansong = r.Grid(r.Member(board, "chuansong", "board"), "board.chuansong", width, height);
    next.collect = r.Grid(r.Member(board, "collect", "board"), "board.collect", width, height);
    // Runs after all six grids are filled, because it visits them together cell by cell.
    CheckCells(r, next);

    // A ladder level has no reserved refills; the grids still match the board.
    next.YuliuObj = isDifficultLevel ? CellGrid(static_cast<std::size_t>(height),
                                                std::vector<std::string>(static_cast<std::size_t>(width), "@"))
                                     : ReadYuliu(level, width, height);
    next.YuliuObjBool = NoneHandedOut(width, height);
    next.isSutong = false;
    return next;
}

void LevelManage::LoadLevelData(std::int32_t level, std::int32_t loseNum, bool isDifficultLevel) {
    LevelData next = ReadLevel(level, loseNum, isDifficultLevel);
    // The size has to be taken before next is moved from. Reading obj[0] is valid because
    // ReadLevel refuses a height below 1.
    const int height = static_cast<int>(next.obj.size());
    const int width = static_cast<int>(next.obj[0].size());
    // Assigns only the LevelData part, so loadCount keeps counting across levels.
    static_cast<LevelData&>(*this) = std::move(next);
    ++loadCount;
    DataManage::SetSize(width, height);
}

void LevelManage::LoadYuliu(std::int32_t iLev) {
    const int h = DataManage::GribHeight, w = DataManage::GribWidth;
    // Reads into a local first: if this throws, both the refills and their flags keep their old
    // values.
    CellGrid grid = ReadYuliu(iLev, w, h);
    YuliuObj = std::move(grid);
    // Clears the flags together with the new keys, so each refill counts as not yet handed out.
    YuliuObjBool = NoneHandedOut(w, h);
}

bool LevelManage::GetDifficult(std::int32_t level) {
    return std::find(std::begin(kHardLevels), std::end(kHardLevels), level) != std::end(kHardLevels);
}

bool LevelManage::GetVeryDifficult(std::int32_t level) {
    return std::find(std::begin(kVeryHardLevels), std::end(kVeryHardLevels), level) != std::end(kVeryHardLevels);
}

// Returns the first match, so with kinds {1, 4, 4} asking for the value 4 gives slot 1. The same
// index selects the goal's key and count in target.
int LevelData::TargetIndex(LevelTargetType kind) const {
    for (std::size_t i = 0; i < iLevelType.size(); ++i)
        if (iLevelType[i] == static_cast<std::int32_t>(kind)) return static_cast<int>(i);
    return -1;
}

std::string LevelManage::GetObjKeyByID(const std::string& cell) { return Field(cell, 0); }

std::string LevelManage::GetObjIndexByID(const std::string& cell) {
    auto parts = StringUtils::Split(cell, '#');
    // Only a lone "@" gets the default part; "@#2#0" gives its own "2".
    if (parts.size() == 1 && parts[0] == "@") return "1";
    return parts.size() > 1 ? parts[1] : std::string();
}

std::string LevelManage::GetObjSkillByID(const std::string& cell) {
    auto parts = StringUtils::Split(cell, '#');
    // The default again needs a lone "@": "@#2" has no third field and gives "".
    if (parts.size() == 1 && parts[0] == "@") return "0";
    return parts.size() > 2 ? parts[2] : std::string();
}

// A cell without "#" is its own key, so "N" comes back unchanged.
std::string LevelManage::GetTopKeyByID(const std::string& cell) { return Field(cell, 0); }
std::string LevelManage::GetDownKeyByID(const std::string& cell) { return Field(cell, 0); }
std::string LevelManage::GetCollectKeyByID(const std::string& cell) { return Field(cell, 0); }
std::string LevelManage::GetFloorKeyByID(const std::string& cell) { return Field(cell, 0); }
// Index 2 is the third field, the one CheckCells makes sure a floor cell has.
std::string LevelManage::GetFloorKeyByFunction(const std::string& cell) { return Field(cell, 2); }
