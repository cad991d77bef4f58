#pragma once
// The level being played: goals, moves, star scores, colour weights, the board
// size and the six grids of cell strings, read from the level file
// "Data/Level/lv<N>" (a ladder level: "Data/DifficultLevel/lv<N>") of the
// game's own resources, and the reserved refills of "Data/CandyList/lv<N>".
//
// Grids are indexed [row][col] with row 0 at the bottom; the first row in a
// file is the top row of the board.
//
// A malformed level never half-loads: the load reads and checks every file of
// the level (cell strings, colour weights and reserved refills included) before
// anything of the live level changes, and throws LevelFileError naming the file
// and the member or cell at fault. The level does not start then.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/model/BoardTypes.h"
#include "framework/Singleton.h"

// One goal (goal key, count) or one colour weight (piece key, weight).
struct LevelObject {
    std::string key;
    std::int32_t value = 0;
    bool operator==(const LevelObject&) const = default;
};

class LevelFileError : public std::runtime_error {
public:
    LevelFileError(const std::string& file, const std::string& where, const std::string& what);
    const std::string& file() const { return file_; }
    const std::string& where() const { return where_; }

private:
    std::string file_, where_;
};

using CellGrid = std::vector<std::vector<std::string>>;

// What one load reads; LevelManage holds the loaded one.
struct LevelData {
    static constexpr int kMaxTargets = 4;

    std::int32_t iLevelIndex = 0;
    // Moves left: set by the load, lowered by each move, raised by bought moves.
    std::int32_t iMove = 0;
    // Goal kinds, one per goal slot, in file order (at most 4).
    std::vector<std::int32_t> iLevelType;
    // Goal slot i: goal key and required count (only the first iLevelType.size()
    // entries belong to the level).
    std::array<LevelObject, kMaxTargets> target{};
    std::int32_t levelMasteryScore1 = 0, levelMasteryScore2 = 0, levelMasteryScore3 = 0;
    // Collect line of goal kind 4; 0 or less means none.
    std::int32_t iDownCollectIndex = 0;
    // Colour weights of random pieces, in file order.
    std::vector<LevelObject> gemSpawnChance;
    CellGrid floor, top, obj, down, chuansong, collect;
    // Reserved refill keys ("@" where none) and which were handed out.
    CellGrid YuliuObj;
    std::vector<std::vector<bool>> YuliuObjBool;
    // Read only by the level analytics line.
    bool isSutong = false;

    // True when goal kind `kind` is one of the level's goals.
    bool HasTarget(LevelTargetType kind) const { return TargetIndex(kind) >= 0; }
    // Goal slot of a goal kind, or -1.
    int TargetIndex(LevelTargetType kind) const;
};

class LevelManage : public Singleton<LevelManage>, public LevelData {
public:
    // Levels made live so far: the board's passes that answer from their last
    // run take a new load as a new board.
    std::uint64_t loadCount = 0;

    // Reads a level without touching the live one or the board size: its level
    // file and, unless it is a ladder level, its reserved refills, with the
    // colour weights a start after loseNum losses plays. The level start checks
    // a level with it before it spends a life; a preview can show one.
    // isDifficultLevel: a ladder level (other folder, no reserved refills,
    // built-in weights after a loss). Throws LevelFileError.
    static LevelData ReadLevel(std::int32_t level, std::int32_t loseNum, bool isDifficultLevel);
    // Makes a level the live one (ReadLevel, then the board size). Throws
    // LevelFileError, leaving the live level as it was.
    void LoadLevelData(std::int32_t level, std::int32_t loseNum, bool isDifficultLevel);
    // Reserved refills of a level for the live board's size; all "@" when the
    // level has no such file. Throws LevelFileError, changing nothing.
    void LoadYuliu(std::int32_t iLev);

    static bool GetDifficult(std::int32_t level);
    static bool GetVeryDifficult(std::int32_t level);

    // Resource paths of the three files of a level.
    static std::string LevelPath(std::int32_t level, bool isDifficultLevel);
    static std::string YuliuPath(std::int32_t level);

    // Cell string fields. A bare "@" piece cell (no "#" fields) reads as a
    // random piece: part "1", skill "0". Other missing fields read as "".
    static std::string GetObjKeyByID(const std::string& cell);
    static std::string GetObjIndexByID(const std::string& cell);
    static std::string GetObjSkillByID(const std::string& cell);
    static std::string GetTopKeyByID(const std::string& cell);
    static std::string GetDownKeyByID(const std::string& cell);
    static std::string GetCollectKeyByID(const std::string& cell);
    static std::string GetFloorKeyByID(const std::string& cell);
    static std::string GetFloorKeyByFunction(const std::string& cell);

    // The built-in weights for a count of colours and losses (empty when there
    // are none for that count).
    static std::vector<std::int32_t> BuiltInWeights(std::size_t colours, std::int32_t loseNum);
};
