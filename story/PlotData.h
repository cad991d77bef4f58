#pragma once
// The story's progress in the record table "Plot": the pass flag of every
// mission ("MissionIsPass_" + plot + "_" + mission) and, per scene, the
// design text ("MissionPassTyp_" + plot): 31 characters, one per mission id
// (index 0 unused), each code - 54 a two-digit number: the chosen design (1
// to 3) and the unlocked designs as bits (1, 2, 4). A fresh scene reads as
// "@" followed by 30 "A" (design 1 chosen and unlocked).
//
// A stored text of another length or with characters outside "@" to "[" (an
// old save, a cloud copy) is repaired when read: a missing or bad character
// reads as its place's default, and the repair is logged.
#include <cstdint>
#include <map>
#include <string>

namespace engine {
class GameObject;
}

class PlotData {
public:
    static constexpr const char* Table = "Plot";
    static constexpr const char* DefaultText = "@AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    static constexpr std::size_t kTextLength = 31;

    static std::string PassKey(std::int32_t plot, std::int32_t mission);
    static std::string TypeKey(std::int32_t plot);

    // Stores a pass with design `type` (0 to 3), or with `onlyChgunlk` only
    // unlocks `type` and keeps the chosen design.
    static void SaveMissionPass(std::int32_t iPlotID, std::int32_t missionId, std::int32_t type, bool onlyChgunlk);
    static bool MissionIsPass(std::int32_t iPlotID, std::int32_t missionId);
    // The chosen design of a passed mission, 0 when not passed; the unlocked
    // bits in `missionHis` (0 when not passed).
    static std::int32_t MissionPassStatu(std::int32_t iPlotID, std::int32_t missionId);
    static std::int32_t MissionPassStatu(std::int32_t iPlotID, std::int32_t missionId, std::int32_t& missionHis);

    // The scene's design text as stored, repaired (and stored again) when it
    // is empty or damaged.
    static std::string ReadTypeText(std::int32_t iPlotID);
    // The text with every bad or missing character set to its place's
    // default and cut to 31; `changed` tells whether anything was repaired.
    static std::string Repair(const std::string& text, bool& changed);

    // Gives every design-change tip of a scene (mission id -> the tip's
    // object) its frame: all designs open, or some still locked. A design
    // that the table marks free ("a") counts as open; design 1 always is.
    static void SetFreshTipImg(const std::map<std::int32_t, engine::GameObject*>& dicFreshTipObj, std::int32_t plotID);
};
