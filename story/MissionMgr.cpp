/*
 * Reads the story's mission tree and tells which plot and missions the player is at. Init parses
 * the text strictly, turns each top-level scene into MissionInfo nodes and refuses faulty data
 * with StoryDataError. GetCurMission then walks the scenes in file order and stops at the first
 * with missions still open; its answer is cached until PassMission or PlotTableReplaced raises
 * bNeedScanMissionState. Passed missions are kept in PlotData, not in the tree, which is why
 * progress needs a rescan and not a reload.
 */
#include "story/MissionMgr.h"

#include <algorithm>
#include <set>

#include "data/DataTables.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "framework/RecordManager.h"
#include "framework/ResourceManager.h"
#include "framework/StringUtils.h"
#include "level/LevelServices.h"
#include "story/PlotData.h"
#include "story/TableSnap.h"

namespace {

// Shared by GetCurMission and GetMissionByPlotId, for a scene name that doesn't split into at
// least three parts at '_' or, in the first, doesn't start with a number.
constexpr const char* kScanError = "MissionMgr::GetCurMission(): 解析剧情ID出错!!!";

// The path is the chain of member names from the scene down, joined with "/" by ParseJson.
std::string Where(const std::string& path) {
    return std::string("mission tree ->") + MissionMgr::TreeResource + "<- member ->" + path + "<-";
}

// The tree's text parsed with its members in file order; a member name twice
// in one object fails here, because an ordinary parse keeps only the last.
nlohmann::ordered_json ParseTree(const std::string& text) {
    using Json = nlohmann::ordered_json;
    // One set of names per object still open, innermost last, so the same name may appear in two
    // different objects but not twice in one.
    std::vector<std::set<std::string>> open;
    std::string twice;
    std::size_t depth = 0;
    // Arrays count towards the depth but open no name set, since they have no member names.
    Json::parser_callback_t cb = [&](int, Json::parse_event_t ev, Json& parsed) {
        // Refused while it is read: the tree is walked by recursion later,
        // and a story never nests anywhere near this deep.
        if (ev == Json::parse_event_t::object_start || ev == Json::parse_event_t::array_start) {
            if (++depth > MissionMgr::kMaxTreeDepth)
                throw StoryDataError(std::string("mission tree ->") + MissionMgr::TreeResource +
                                     "<- nests deeper than " + std::to_string(MissionMgr::kMaxTreeDepth) + " levels");
        } else if (ev == Json::parse_event_t::object_end || ev == Json::parse_event_t::array_end) {
            --depth;
        }
        if (ev == Json::parse_event_t::object_start) open.emplace_back();
        else if (ev == Json::parse_event_t::object_end) open.pop_back();
        else if (ev == Json::parse_event_t::key && !open.empty() && !open.back().insert(parsed.get<std::string>()).second &&
                 twice.empty())
            twice = parsed.get<std::string>();
        // True keeps the value just read; false would drop it from the document.
        return true;
    };
    Json doc;
    try {
        // The more specific parse_error is caught first because it carries the byte offset used to
        // give a position in the text.
        doc = Json::parse(text, cb);
    } catch (const nlohmann::json::parse_error& e) {
        throw StoryDataError(std::string("mission tree ->") + MissionMgr::TreeResource + "<- is not valid JSON at " +
                             engine::TextPosition(text, e.byte) + ": " + e.what());
    } catch (const nlohmann::json::exception& e) {
        throw StoryDataError(std::string("mission tree ->") + MissionMgr::TreeResource + "<- is not valid JSON: " + e.what());
    }
    // Reported after the parse, so a syntax error anywhere in the text takes precedence over a
    // repeated name.
    if (!twice.empty()) throw StoryDataError(Where(twice) + " comes twice in one object");
    // A bare array or number is valid JSON too, but Init needs named scenes.
    if (!doc.is_object()) throw StoryDataError(std::string("mission tree ->") + MissionMgr::TreeResource + "<- must be a JSON object");
    return doc;
}

// The pass count must equal passes exactly: the fourth pass sends nothing, the fifth sends its
// event.
struct Milestone {
    std::int32_t passes;
    data::AdjustEventKey event;
};
constexpr Milestone kMilestones[] = {
    {1, data::AdjustEventKey::EM1_dr_pass1_user},     {2, data::AdjustEventKey::EM1_dr_pass2_user},
    {3, data::AdjustEventKey::EM1_dr_pass3_user},     {5, data::AdjustEventKey::EM1_dr_pass5_user},
    {10, data::AdjustEventKey::EM1_dr_pass10_user},   {20, data::AdjustEventKey::EM1_dr_pass20_user},
    {30, data::AdjustEventKey::EM1_dr_pass30_user},   {50, data::AdjustEventKey::EM1_dr_pass50_user},
    {70, data::AdjustEventKey::EM1_dr_pass70_user},   {90, data::AdjustEventKey::EM1_dr_pass90_user},
    {110, data::AdjustEventKey::EM1_dr_pass110_user}, {150, data::AdjustEventKey::EM1_dr_pass150_user},
};

}  // namespace

// A linear search, as the children are kept as a list in file order. The node stays owned by the
// tree; null means no such child.
const MissionMgr::MissionInfo* MissionMgr::MissionInfo::Child(const std::string& name) const {
    for (const auto& [n, c] : dicChild)
        if (n == name) return c.get();
    return nullptr;
}

// Builds the tree scene by scene and throws at the first fault. A scene is added only after its
// ids were checked, and the scan at the end sets the current plot for later callers.
void MissionMgr::Init() {
    const auto doc = ParseTree(ResourceManager::ReadTextFile(TreeResource));
    // The top level lists the story scenes; a tree without any is a story
    // not shipped yet, not a broken one.
    mMissionInfo = std::make_unique<MissionInfo>();
    for (const auto& [name, value] : doc.items()) {
        if (!value.is_object()) throw StoryDataError(Where(name) + ": a story scene must be a JSON object");
        auto scene = ParseJson(value, 1, name, mMissionInfo.get());
        // Ids index the scene's design text, so one id means one mission:
        // listing them all fails on an id twice.
        GetAllMissionList(*scene);
        mMissionInfo->dicChild.emplace_back(name, std::move(scene));
    }
    GetCurMission();
}

// Object members become child nodes and other members may become missions: "12_Sweep" gives id 12
// and name "Sweep". Nodes live on the heap behind unique_ptr, so the raw Parent pointers stay
// valid while the lists of children grow.
std::unique_ptr<MissionMgr::MissionInfo> MissionMgr::ParseJson(const nlohmann::ordered_json& json, int iDepth,
                                                                const std::string& strPath, MissionInfo* Parent) {
    if (iDepth > kMaxTreeDepth)
        throw StoryDataError(Where(strPath) + " nests deeper than " + std::to_string(kMaxTreeDepth) + " levels");
    auto node = std::make_unique<MissionInfo>();
    node->Parent = Parent;
    // An empty object is logged but accepted as a node without missions; a scene like that has
    // nothing open, so GetCurMission moves past it.
    if (json.empty()) {
        engine::Log::Error(std::string("MissionMgr::ParseJson(): 异常json") + json.dump());
        return node;
    }
    for (const auto& [name, value] : json.items()) {
        const std::string path = strPath + "/" + name;
        if (value.is_object()) {
            node->dicChild.emplace_back(name, ParseJson(value, iDepth + 1, path, node.get()));
            continue;
        }
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        const auto parts = StringUtils::Split(text, '_');
        // Text without a '_' is no mission and is passed over, while text with one must start with
        // a valid id or the load fails.
        if (parts.size() < 2) continue;
        const auto id = StringUtils::ParseInt(parts[0]);
        if (!id) throw StoryDataError(Where(path) + ": mission id '" + parts[0] + "' is not a number");
        if (*id < 1 || *id > kMaxMissionId)
            throw StoryDataError(Where(path) + ": mission id " + std::to_string(*id) + " lies outside 1 to " +
                                 std::to_string(kMaxMissionId));
        node->dicValue.emplace_back(name, MissionState{parts[1], *id});
    }
    return node;
}

// Gathers this node's missions, those under children with "Mission" in their name, and then those
// under "Child". For open missions "Child" is a later stage, entered only when nothing before it
// is open. With missions 1 and 2 here and 3 under "Child", passing 1 leaves {2} and passing 2 as
// well gives {3}; the full list is {1, 2, 3}.
void MissionMgr::Collect(const MissionInfo& info, bool onlyOpen, MissionList& out) const {
    // The list is shared by the whole recursion, so "nothing found here" means no growth since
    // this point, not an empty list.
    const std::size_t before = out.size();
    for (const auto& [name, child] : info.dicChild)
        if (name.find("Mission") != std::string::npos) Collect(*child, onlyOpen, out);
    for (const auto& [key, m] : info.dicValue) {
        // Passes are looked up under iCurPoltID, so that must already name the scene being walked.
        if (onlyOpen && PlotData::MissionIsPass(iCurPoltID, m.iMissionID)) continue;
        for (const auto& [id, n] : out)
            if (id == m.iMissionID)
                throw StoryDataError(std::string("mission tree ->") + TreeResource + "<-: mission id " +
                                     std::to_string(id) + " comes twice in one scene");
        out.emplace_back(m.iMissionID, m.strMissionName);
    }
    if (!onlyOpen || out.size() == before)
        if (const MissionInfo* next = info.Child("Child")) Collect(*next, onlyOpen, out);
}

MissionMgr::MissionList MissionMgr::GetCurMissionList(const MissionInfo& info) const {
    MissionList out;
    Collect(info, true, out);
    return out;
}

MissionMgr::MissionList MissionMgr::GetAllMissionList(const MissionInfo& info) const {
    MissionList out;
    Collect(info, false, out);
    return out;
}

// Returns the cached list unless a rescan is due. When every scene is passed, the loop runs out
// with an empty list and iCurPoltID left at the last scene, which GetCurPoltID takes as the end of
// the story. The reference is to the cache itself, so the next rescan changes what a caller holds.
const MissionMgr::MissionList& MissionMgr::GetCurMission() {
    if (!bNeedScanMissionState) return dicCurMission;
    dicCurMission.clear();
    for (const auto& [name, scene] : mMissionInfo->dicChild) {
        const auto parts = StringUtils::Split(name, '_');
        if (parts.size() < 3) {
            engine::Log::Error(kScanError);
            break;
        }
        if (auto id = StringUtils::ParseInt(parts[0])) {
            // Set before the list is made, because Collect checks passes against this plot.
            iCurPoltID = *id;
        } else {
            engine::Log::Error(kScanError);
            iCurPoltID = 0;
        }
        dicCurMission = GetCurMissionList(*scene);
        if (!dicCurMission.empty()) break;
    }
    bNeedScanMissionState = false;
    return dicCurMission;
}

// This only ever raises isFinish_; PlotTableReplaced is where it is lowered again.
std::int32_t MissionMgr::GetCurPoltID() {
    if (GetCurMission().empty()) isFinish_ = true;
    return iCurPoltID;
}

// Saves the pass, counts it in a stored total and sends the event of a milestone just reached. An
// unset mission id is logged and changes nothing.
void MissionMgr::PassMission(std::int32_t plotID, std::int32_t missionID, std::int32_t selectIndex) {
    if (missionID == kUnsetId) {
        engine::Log::Error("MissionMgr::PassMission(): 关卡ID有问题! " + std::to_string(plotID) + "_" +
                           std::to_string(missionID));
        return;
    }
    PlotData::SaveMissionPass(plotID, missionID, selectIndex, false);
    const std::int32_t passes = RecordManager::GetIntRecord("AdjustEvent", "PassMission", 0) + 1;
    RecordManager::SaveRecord("AdjustEvent", "PassMission", passes);
    for (const auto& m : kMilestones)
        if (m.passes == passes) LevelServices::Shop().AddEvent(m.event);
    // Without this the cached list would go on offering the mission just passed. The scan itself
    // waits for the next GetCurMission.
    bNeedScanMissionState = true;
}

// Lists passed and open missions alike and leaves the current plot untouched. The result is empty
// when no scene has the id.
MissionMgr::MissionList MissionMgr::GetMissionByPlotId(std::int32_t id) {
    MissionList result;
    for (const auto& [name, scene] : mMissionInfo->dicChild) {
        const auto parts = StringUtils::Split(name, '_');
        if (parts.size() < 3) {
            engine::Log::Error(kScanError);
            break;
        }
        const auto plot = StringUtils::ParseInt(parts[0]);
        // A first part that is no number counts as plot 0, matching the id GetCurMission gives
        // such a scene.
        if (plot.value_or(0) == id) result = GetAllMissionList(*scene);
    }
    return result;
}

// Returns the total and puts the passed ones in doneNum: five entries with two passed give 5 and
// 2. The total comes from the table index, not the mission tree. An id without an entry gives 0
// for both, so check before dividing.
std::int32_t MissionMgr::GetMissionPlotProgress(std::int32_t id, std::int32_t& doneNum) {
    doneNum = 0;
    const auto& index = TableSnap::dicTableIndex();
    auto it = index.find(id);
    if (it == index.end()) return 0;
    for (const auto& [mission, key] : it->second)
        if (PlotData::MissionIsPass(id, mission)) ++doneNum;
    return static_cast<std::int32_t>(it->second.size());
}

// Does nothing when no instance exists yet. Otherwise isFinish_ must be lowered before
// GetCurPoltID runs, since that call can only raise it; a story that had ended can then go on if
// the rescan finds open missions.
void MissionMgr::PlotTableReplaced() {
    if (!HasInstance()) return;
    MissionMgr& m = Instance();
    m.bNeedScanMissionState = true;
    m.isFinish_ = false;
    m.GetCurPoltID();
}
