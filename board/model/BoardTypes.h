#pragma once
// Small types every part of the board shares: piece states, special kinds,
// the kinds of swapped pairs, and the fixed colour and kind numbers.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/Json.h"

// Removal state of a piece. The order matters: a piece only moves up unless
// forced (Candy::SetState), and RemoveEnd is final.
enum class CandyState : std::int32_t { None = 0, WaitRemove = 1, Remove = 2, ShakeRemove = 3, SkilRemove = 4, RemoveEnd = 5 };

enum class CandyMoveState : std::int32_t { None = 0, Move = 1 };

// The specials a piece can carry or fire.
enum class SkillType : std::int32_t {
    None = 0,
    SkillF = 1,  // plane
    SkillH = 2,  // row clearer
    SkillV = 3,  // column clearer
    SkillT = 4,  // bomb
    SkillC = 5,  // colour ball
    Skill_HV = 6,
    Skill_3_HV = 7,
    Skill_3_H = 8,
    Skill_3_V = 9,
    Skill_F_T = 10,
    Skill_T_T = 11,
    Skill_F_F = 12,
    Skill_C_F = 13,
    Skill_C_C = 14,
    Skill_MFG = 15,
    Skill_MQ = 16,
    Skill_QQ = 17,
    Skill_GT1 = 18,
    Skill_GT2 = 19,
};

// The special a level file's skill field gives a preset piece ("1" row
// clearer, "2" column clearer, "3" bomb, "4" plane), None for any other text.
inline SkillType SkillOfLevelField(std::string_view field) {
    if (field == "1") return SkillType::SkillH;
    if (field == "2") return SkillType::SkillV;
    if (field == "3") return SkillType::SkillT;
    if (field == "4") return SkillType::SkillF;
    return SkillType::None;
}
// The other way: the field of those four specials, 0 for any other.
inline int LevelFieldOfSkill(SkillType skill) {
    switch (skill) {
        case SkillType::SkillH: return 1;
        case SkillType::SkillV: return 2;
        case SkillType::SkillT: return 3;
        case SkillType::SkillF: return 4;
        default: return 0;
    }
}

// The kind of a swapped pair of specials; it picks the combination hook.
enum class ExchangeType : std::int32_t {
    None = 0,
    EX_C = 1,
    EX_C_C = 2,
    EX_H_V = 3,
    EX_3_HV = 4,
    EX_3_H = 5,
    EX_3_V = 6,
    EX_F_T = 7,
    EX_F_F = 8,
    EX_T_T = 9,
};

template <>
struct EnumInfo<CandyState> {
    static constexpr std::string_view name = "CandyState";
    static constexpr std::pair<CandyState, std::string_view> entries[] = {
        {CandyState::None, "None"},           {CandyState::WaitRemove, "WaitRemove"},
        {CandyState::Remove, "Remove"},       {CandyState::ShakeRemove, "ShakeRemove"},
        {CandyState::SkilRemove, "SkilRemove"}, {CandyState::RemoveEnd, "RemoveEnd"},
    };
};

template <>
struct EnumInfo<SkillType> {
    static constexpr std::string_view name = "SkillType";
    static constexpr std::pair<SkillType, std::string_view> entries[] = {
        {SkillType::None, "None"},           {SkillType::SkillF, "SkillF"},       {SkillType::SkillH, "SkillH"},
        {SkillType::SkillV, "SkillV"},       {SkillType::SkillT, "SkillT"},       {SkillType::SkillC, "SkillC"},
        {SkillType::Skill_HV, "Skill_HV"},   {SkillType::Skill_3_HV, "Skill_3_HV"}, {SkillType::Skill_3_H, "Skill_3_H"},
        {SkillType::Skill_3_V, "Skill_3_V"}, {SkillType::Skill_F_T, "Skill_F_T"}, {SkillType::Skill_T_T, "Skill_T_T"},
        {SkillType::Skill_F_F, "Skill_F_F"}, {SkillType::Skill_C_F, "Skill_C_F"}, {SkillType::Skill_C_C, "Skill_C_C"},
        {SkillType::Skill_MFG, "Skill_MFG"}, {SkillType::Skill_MQ, "Skill_MQ"},   {SkillType::Skill_QQ, "Skill_QQ"},
        {SkillType::Skill_GT1, "Skill_GT1"}, {SkillType::Skill_GT2, "Skill_GT2"},
    };
};

// The goal kinds a level file names in "levelTpye" (LevelManage::iLevelType
// keeps them as plain ints, as the file does). 14, 15 and 17 are no goal.
enum class LevelTargetType : std::int32_t {
    CoverWithJam = 1,    // every playable cell under jam ("D")
    Collectibles = 2,    // buried collect items
    Cherries = 3,        // "J" pieces freed from their top
    BringDown = 4,       // pieces brought down to the collect line
    PiecesByKey = 5,     // removed pieces of one key
    Strawberries = 6,    // strawberries taken off strawberry boxes
    Fish = 7,            // fish out of fish boxes
    Bread = 8,           // bread from bread makers
    Bubbles = 9,         // bubbles ("PP") of the down layer
    Trains = 10,         // trains that reach their station
    CandiesOfAColour = 11,
    CD = 12,             // "CD" pieces
    Vases = 13,          // "HP2" pieces
    Crates = 16,
    Rings = 18,          // "JZ01" pieces
    WoodChippers = 19,
    LanternLights = 20,
    // Candies of one colour, one code per colour: colour index + 21.
    CandiesRed = 21,
    CandiesYellow = 22,
    CandiesBlue = 23,
    CandiesGreen = 24,
    CandiesPurple = 25,
    CandiesOrange = 26,
};

template <>
struct EnumInfo<LevelTargetType> {
    static constexpr std::string_view name = "LevelTargetType";
    static constexpr std::pair<LevelTargetType, std::string_view> entries[] = {
        {LevelTargetType::CoverWithJam, "CoverWithJam"},   {LevelTargetType::Collectibles, "Collectibles"},
        {LevelTargetType::Cherries, "Cherries"},           {LevelTargetType::BringDown, "BringDown"},
        {LevelTargetType::PiecesByKey, "PiecesByKey"},     {LevelTargetType::Strawberries, "Strawberries"},
        {LevelTargetType::Fish, "Fish"},                   {LevelTargetType::Bread, "Bread"},
        {LevelTargetType::Bubbles, "Bubbles"},             {LevelTargetType::Trains, "Trains"},
        {LevelTargetType::CandiesOfAColour, "CandiesOfAColour"}, {LevelTargetType::CD, "CD"},
        {LevelTargetType::Vases, "Vases"},                 {LevelTargetType::Crates, "Crates"},
        {LevelTargetType::Rings, "Rings"},                 {LevelTargetType::WoodChippers, "WoodChippers"},
        {LevelTargetType::LanternLights, "LanternLights"}, {LevelTargetType::CandiesRed, "CandiesRed"},
        {LevelTargetType::CandiesYellow, "CandiesYellow"}, {LevelTargetType::CandiesBlue, "CandiesBlue"},
        {LevelTargetType::CandiesGreen, "CandiesGreen"},   {LevelTargetType::CandiesPurple, "CandiesPurple"},
        {LevelTargetType::CandiesOrange, "CandiesOrange"},
    };
};

// The goal kind of a level file's number, when the level scene knows it.
inline std::optional<LevelTargetType> ToLevelTargetType(std::int32_t code) {
    for (const auto& [v, n] : EnumInfo<LevelTargetType>::entries)
        if (static_cast<std::int32_t>(v) == code) return v;
    return std::nullopt;
}

// Piece kind ids (the GameObj table's id column) that rules rely on.
namespace CandyId {
inline constexpr int ColourBall = 6;
inline constexpr int StrawberryBox = 42;
inline constexpr int Balloon = 118;
inline constexpr int FourColourBox = 119;
inline constexpr int TrainHead = 120;
inline constexpr int PaintJarFirst = 135;
inline constexpr int PaintJarLast = 152;
inline constexpr int Plane = 156;
inline constexpr int CrateLast = 177;
inline constexpr int RingBoxClosed = 180;
inline constexpr int ChipperFirst = 181;
inline constexpr int ChipperLast = 190;
inline constexpr int Lantern = 191;
}  // namespace CandyId

// Function codes of the GameObj table with rules of their own.
namespace CandyFunction {
inline constexpr int LineStopper = 1;
inline constexpr int TopDependent = 2;
inline constexpr int StrawberryBox = 3;
inline constexpr int PottedPlant1 = 8;
inline constexpr int PottedPlant2 = 9;
inline constexpr int HorizontalCan = 13;
inline constexpr int VerticalCan = 14;
inline constexpr int Crate = 16;
inline constexpr int Lantern = 18;
}  // namespace CandyFunction

// A board cell, row 0 at the bottom.
struct CellPos {
    int row = -1;
    int col = -1;
    bool operator==(const CellPos&) const = default;
};
