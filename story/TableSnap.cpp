/*
 * Finds the table row that belongs to a mission of a scene. Init walks the item table and files
 * each row's key under its scene and mission numbers; the two readers then use the finished map.
 * The map lives in a service of the current runtime, so a new runtime starts with an empty one,
 * and until Init has run each lookup misses and is logged.
 */
#include "story/TableSnap.h"

#include "data/DataTables.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "framework/StringUtils.h"
#include "story/MissionMgr.h"

namespace {

struct TableSnapState {
    explicit TableSnapState(engine::Runtime&) {}
    TableSnap::Index index;
};

TableSnapState& State() { return engine::Runtime::Get().Service<TableSnapState>(); }

}  // namespace

const TableSnap::Index& TableSnap::dicTableIndex() { return State().index; }

void TableSnap::Init() {
    auto& index = State().index;
    // A filled index makes further calls cheap. A table without a usable row leaves it empty, so
    // the next call reads the table again.
    if (!index.empty()) return;
    using data::PlotItemType;
    auto& table = data::DataPlotItem::Instance();
    for (std::size_t k = 0; k < data::DataPlotItem::kKeyCount; ++k) {
        const auto key = static_cast<data::PlotItemKey>(k);
        const std::string& plotCell = table.GetContentByKeyAndType(key, PlotItemType::PlotID);
        const std::string& missionCell = table.GetContentByKeyAndType(key, PlotItemType::MissionID);
        if (plotCell.empty() || missionCell.empty()) continue;
        const auto plot = StringUtils::ParseInt(plotCell);
        if (!plot) {
            engine::Log::Error("PlogMgr::GetTableIndex(): 剧情值解析失败: " + plotCell);
            continue;
        }
        const auto mission = StringUtils::ParseInt(missionCell);
        if (!mission) {
            engine::Log::Error("PlogMgr::GetTableIndex(): 任务值解析失败: " + missionCell);
            continue;
        }
        const std::string& row = table.GetContentByKeyAndType(key, PlotItemType::Index);
        // emplace refuses a key that is already there. If two rows both say scene 3 mission 7, the
        // second one fails here, and its key is the one named in the error.
        if (!index[*plot].emplace(*mission, row).second) {
            index.clear();  // no half index: the next Init reads the table again
            throw StoryDataError("data table ->PlotItem<- row ->" + row + "<-: scene " + std::to_string(*plot) +
                                 " mission " + std::to_string(*mission) + " comes twice");
        }
    }
}

std::string TableSnap::GetTableIndex(std::int32_t plotID, std::int32_t missionID) {
    const auto& index = State().index;
    if (auto p = index.find(plotID); p != index.end())
        if (auto m = p->second.find(missionID); m != p->second.end()) return m->second;
    engine::Log::Error("PlotMgr::GetTAbleIndex(): 不存在剧情信息: " + std::to_string(plotID) + ":" + std::to_string(missionID));
    return "";
}
