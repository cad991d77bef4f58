#pragma once
// The level being played: goals, moves, star scores, colour weights, the board
// size and the six grids of cell strings, read from the level file
// "Data/Level/lv<N>" (a ladder level: "Data/DifficultLevel/lv<N>") of the
// game's own resources, and the reserved refills of "Data/CandyList/lv<N>".
//
// Grids are indexed [row][col] with row 0 at the bottom; the first row in a
// file is the top row of the board.
//
// A malformed level file never half-loads: the load checks the whole file, cell
// strings included, and throws LevelFileError naming the file and the member or
// cell at fault. The level does not start then.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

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
};

class LevelManage : public Singleton<LevelManage>, public LevelData {
public:

    // Loads a level (see the file comment). loseNum: how often the player lost
    // it; isDifficultLevel: a ladder level (other folder, no reserved refills,
    // built-in weights after a loss). Throws LevelFileError.
    void LoadLevelData(std::int32_t level, std::int32_t loseNum, bool isDifficultLevel);
    // Reserved refills of a level; all "@" when the level has no such file.
    void LoadYuliu(std::int32_t iLev);

    static bool GetDifficult(std::int32_t level);
    static bool GetVeryDifficult(std::int32_t level);
    // True when goal kind `kind` is one of the level's goals.
    bool HasTarget(std::int32_t kind) const;
    // Goal slot of a goal kind, or -1.
    int TargetIndex(std::int32_t kind) const;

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
