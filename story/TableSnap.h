#pragma once
// The index from a story scene and a mission to the key of its row in the
// decoration item table PlotItem ("A1" to "A395"), which is also the key of
// the mission's PlotSelect row. Built once per runtime from the table's rows
// that carry both a PlotID and a MissionID; a cell that is not a number is
// logged and its row left out; a (scene, mission) pair twice fails.
#include <cstdint>
#include <map>
#include <string>

class TableSnap {
public:
    using Index = std::map<std::int32_t, std::map<std::int32_t, std::string>>;

    static void Init();
    // The row key, or "" (logged) when the index has no such pair.
    static std::string GetTableIndex(std::int32_t plotID, std::int32_t missionID);
    static const Index& dicTableIndex();
};
