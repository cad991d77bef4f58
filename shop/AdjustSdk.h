#pragma once
// The attribution channel. A feature names an event by its AdjustEventKey;
// the channel finds the event's token in the table AdjustEvent, sends
// once-only events at most once per installation, and hands the token to the
// host activity's "trackEvent". Fire and forget: no result, no queue.
//
// A once-only event's flag (record "AdjustEvent", keyed by the token) is
// stored only once the token was handed to the Android side, so an event
// raised while there is no Android side is still sent once there is one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/DataTables.h"
#include "framework/Singleton.h"
#include "platform/AndroidBridge.h"

class AdjustSdk : public Singleton<AdjustSdk> {
public:
    static constexpr const char* strRecordName = "AdjustEvent";
    using Row = std::vector<std::string>;

    // Reads the table; bad rows throw data::GameDataError (see CheckTable),
    // and the channel is then not made: the next use tries again.
    void Init() override;

    void AddEvent(data::AdjustEventKey e);
    // The level and story events of a number; nothing for a number that has none.
    void EnterLevel(std::int32_t l);
    void PassLevel(std::int32_t l);
    void FailLevel(std::int32_t l);
    void Plot1(std::int32_t i) { SendNamed("Plot_" + std::to_string(i) + "_Finish"); }
    void Plot2(std::int32_t i) { SendNamed("Plot_" + std::to_string(i) + "_Finish"); }
    void Plot3(std::int32_t i) { SendNamed("Plot_" + std::to_string(i) + "_Finish"); }

    // The data check of the table's rows (in key order): every Flag is
    // "True" or "False", and no token stands in two rows, since two rows
    // with one token would share one once-only flag. Throws naming the row.
    static void CheckTable(const std::vector<Row>& rows);

    // By key, from the table.
    std::vector<std::string> dicEvent;
    std::vector<bool> dicIsOnly;
    std::shared_ptr<platform::JavaObject> androidActivity;

private:
    // Sends the key of that exact name, if there is one.
    bool SendNamed(const std::string& name);
};
