#pragma once
// The story's model of missions: the mission tree "Plot/Config/plot" (one
// member per story scene, in file order; each a stage of missions, with
// mission groups whose names contain "Mission" and the next stage under
// "Child"), which scene is current and which of its missions are open now.
//
// The tree is read once per runtime when the model is first used. Shipped
// data that is not a proper tree (bad JSON, a member name twice, a mission
// id that is not a number or lies outside 1 to 30, an id twice in a scene)
// fails then with StoryDataError naming the file and the member.
//
// The current missions are worked out on demand and kept until a pass, a
// Reset or a change of the record table "Plot" asks for a new scan.
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/Singleton.h"

class StoryDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MissionMgr : public Singleton<MissionMgr> {
public:
    static constexpr const char* TreeResource = "Plot/Config/plot";
    static constexpr std::int32_t kUnsetId = std::numeric_limits<std::int32_t>::min();
    // Mission ids index the design text (characters 1 to 30).
    static constexpr std::int32_t kMaxMissionId = 30;
    // Scenes, stages and groups of 30 missions at most: deeper is no story.
    static constexpr int kMaxTreeDepth = 64;

    struct MissionState {
        std::string strMissionName;
        std::int32_t iMissionID = kUnsetId;
    };

    // Mission id -> name, in the order the tree lists them.
    using MissionList = std::vector<std::pair<std::int32_t, std::string>>;

    struct MissionInfo {
        std::vector<std::pair<std::string, std::unique_ptr<MissionInfo>>> dicChild;
        std::vector<std::pair<std::string, MissionState>> dicValue;
        MissionInfo* Parent = nullptr;
        const MissionInfo* Child(const std::string& name) const;
    };

    void Init() override;
    // Builds one node from one JSON object; `strPath` names it in errors.
    static std::unique_ptr<MissionInfo> ParseJson(const nlohmann::ordered_json& json, int iDepth,
                                                  const std::string& strPath, MissionInfo* Parent);

    const MissionList& GetCurMission();
    std::int32_t GetCurPoltID();
    bool IsFinish() const { return isFinish_; }
    void PassMission(std::int32_t plotID, std::int32_t missionID, std::int32_t selectIndex);
    void Reset() { bNeedScanMissionState = true; }
    void setNeedScanMissionState(bool flag) { bNeedScanMissionState = flag; }
    MissionList GetMissionByPlotId(std::int32_t id);
    // Missions of the scene in the item index, and in `doneNum` how many are passed.
    std::int32_t GetMissionPlotProgress(std::int32_t id, std::int32_t& doneNum);
    MissionList GetCurMissionList(const MissionInfo& info) const;
    MissionList GetAllMissionList(const MissionInfo& info) const;

    // The table "Plot" was cleared or replaced: scan again and work out
    // IsFinish again. Does nothing while the model is not made.
    static void PlotTableReplaced();

    const MissionInfo& root() const { return *mMissionInfo; }
    bool needScan() const { return bNeedScanMissionState; }

private:
    void Collect(const MissionInfo& info, bool onlyOpen, MissionList& out) const;
    std::unique_ptr<MissionInfo> mMissionInfo;
    MissionList dicCurMission;
    bool bNeedScanMissionState = true;
    std::int32_t iCurPoltID = 0;
    bool isFinish_ = false;
};
