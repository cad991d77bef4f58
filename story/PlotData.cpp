/*
 * Keeps, for each plot, which design each mission has chosen and which designs are unlocked. A
 * plot's missions share one text, with the mission id as the index and one character packing both
 * facts; a separate flag per mission says whether it is passed. Saving and querying both fetch the
 * text through ReadTypeText, which mends it first, so even a query can write a record. The same
 * bits pick the frame of the design-change bubbles.
 */
#include "story/PlotData.h"

#include "engine/GameObject.h"
#include "story/MissionTipBT.h"
#include "story/PlotTables.h"

#include "engine/Log.h"
#include "framework/RecordManager.h"
#include "story/MissionMgr.h"

namespace {

constexpr char kLowest = '@';   // value 10: design 1 chosen, nothing unlocked
constexpr char kHighest = '[';  // value 37: design 3 chosen, all unlocked
constexpr int kCodeBase = 54;

// Designs 1, 2 and 3 give bits 1, 2 and 4; anything else, such as 0 for no design, adds nothing.
std::int32_t Bit(std::int32_t design) { return design >= 1 && design <= 3 ? 1 << (design - 1) : 0; }

// Callers index the text with the id unchecked after this, so kMaxMissionId must stay below
// kTextLength.
bool UsableId(std::int32_t missionId, const char* what) {
    if (missionId >= 1 && missionId <= MissionMgr::kMaxMissionId) return true;
    engine::Log::Error(std::string("PlotData::") + what + "(): mission id " + std::to_string(missionId) +
                       " has no place in the design text");
    return false;
}

}  // namespace

std::string PlotData::PassKey(std::int32_t plot, std::int32_t mission) {
    // The second underscore keeps plot 1, mission 11 apart from plot 11, mission 1. Saved records
    // are found by this exact spelling.
    return "MissionIsPass_" + std::to_string(plot) + "_" + std::to_string(mission);
}

std::string PlotData::TypeKey(std::int32_t plot) { return "MissionPassTyp_" + std::to_string(plot); }

std::string PlotData::Repair(const std::string& text, bool& changed) {
    // Starting from the default fills a short text's missing tail and replaces bad characters one
    // by one, so the good ones keep the player's progress. DefaultText must be at least
    // kTextLength long.
    std::string out = DefaultText;
    changed = text.size() != kTextLength;
    for (std::size_t i = 0; i < kTextLength && i < text.size(); ++i) {
        if (text[i] >= kLowest && text[i] <= kHighest) out[i] = text[i];
        else changed = true;
    }
    return out;
}

std::string PlotData::ReadTypeText(std::int32_t iPlotID) {
    const std::string key = TypeKey(iPlotID);
    const std::string stored = RecordManager::GetStringRecord(Table, key, "");
    if (stored.empty()) {
        RecordManager::SaveRecord(Table, key, std::string(DefaultText));
        return DefaultText;
    }
    bool changed = false;
    std::string text = Repair(stored, changed);
    if (changed) {
        engine::Log::Warning("PlotData: the design text ->" + key + "<- '" + stored + "' was damaged; repaired to '" +
                             text + "'");
        RecordManager::SaveRecord(Table, key, text);
    }
    return text;
}

void PlotData::SaveMissionPass(std::int32_t iPlotID, std::int32_t missionId, std::int32_t type, bool onlyChgunlk) {
    if (!UsableId(missionId, "SaveMissionPass")) return;
    // A design outside 0 to 3 would write a character no reader knows.
    if (type < 0 || type > 3) {
        engine::Log::Error("PlotData::SaveMissionPass(): design " + std::to_string(type) + " does not exist");
        return;
    }
    std::string text = ReadTypeText(iPlotID);
    const std::int32_t v = static_cast<unsigned char>(text[missionId]) - kCodeBase;
    std::int32_t chosen = v / 10;
    std::int32_t unlocked = v % 10;
    // The design chosen so far is unlocked too, so switching never loses it. Example: 'A' is 11,
    // design 1 chosen and unlocked; saving design 3 gives bits 5 and value 35, stored as 'Y'. With
    // onlyChgunlk the choice stays 1 and 15 is stored as 'E'.
    unlocked = unlocked | Bit(type) | Bit(chosen);
    if (!onlyChgunlk) chosen = type;
    text[missionId] = static_cast<char>(chosen * 10 + unlocked + kCodeBase);
    RecordManager::SaveRecord(Table, TypeKey(iPlotID), text);
    // MissionPassStatu reports 0 until this flag is set, so an unlock-only save sets it as well.
    RecordManager::SaveRecord(Table, PassKey(iPlotID, missionId), true);
}

bool PlotData::MissionIsPass(std::int32_t iPlotID, std::int32_t missionId) {
    return RecordManager::GetBoolRecord(Table, PassKey(iPlotID, missionId), false);
}

std::int32_t PlotData::MissionPassStatu(std::int32_t iPlotID, std::int32_t missionId) {
    std::int32_t his = 0;
    return MissionPassStatu(iPlotID, missionId, his);
}

std::int32_t PlotData::MissionPassStatu(std::int32_t iPlotID, std::int32_t missionId, std::int32_t& missionHis) {
    missionHis = 0;
    // The text holds a character for unpassed missions too, so the flag decides first. Both
    // results are then 0.
    if (!MissionIsPass(iPlotID, missionId) || !UsableId(missionId, "MissionPassStatu")) return 0;
    const std::string text = ReadTypeText(iPlotID);
    const std::int32_t v = static_cast<unsigned char>(text[missionId]) - kCodeBase;
    missionHis = v % 10;
    // For 'Y', value 35, this returns design 3 and missionHis is 5, designs 1 and 3.
    return v / 10;
}

void PlotData::SetFreshTipImg(const std::map<std::int32_t, engine::GameObject*>& dicFreshTipObj, std::int32_t plotID) {
    const std::string text = ReadTypeText(plotID);
    for (const auto& [mission, tip] : dicFreshTipObj) {
        auto* fresh = tip ? tip->GetComponent<PlotFresh>() : nullptr;
        if (!fresh) continue;
        // With no table entry "c" stands in, so only the unlocked bits count.
        std::string conf2 = "c", conf3 = "c";
        if (!fresh->tableIndex.empty()) {
            conf2 = plottables::Select(fresh->tableIndex, data::PlotSelectType::conf2);
            conf3 = plottables::Select(fresh->tableIndex, data::PlotSelectType::conf3);
        }
        std::int32_t bits = 0;
        if (mission > 0 && static_cast<std::size_t>(mission) < text.size()) bits = (text[mission] - kCodeBase) % 10;
        // A design counts as open if its bit is set or its table entry is "a"; design 1 isn't
        // tested. Bits 5 lack design 2, so the frame is 0 unless conf2 is "a".
        const bool all = ((bits & 2) != 0 || conf2 == "a") && ((bits & 4) != 0 || conf3 == "a");
        fresh->SetFrame(all);
    }
}
