/*
 * Turns named game moments into attribution events. The table is checked as a whole first, then
 * copied into two lists indexed by key value, and AddEvent looks tokens and once-only marks up
 * there. The level and story calls build a key name from a number and go through SendNamed, so a
 * number without a table key sends nothing.
 */
#include "shop/AdjustSdk.h"

#include <map>

#include "framework/DebugHelper.h"
#include "framework/RecordManager.h"

using data::AdjustEventKey;
using data::AdjustEventType;
using data::DataAdjustEvent;

void AdjustSdk::CheckTable(const std::vector<Row>& rows) {
    std::map<std::string, std::size_t> seen;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::string where = "data table ->AdjustEvent<- row ->" +
                                  std::string(DataAdjustEvent::KeyName(static_cast<AdjustEventKey>(k))) + "<-";
        const Row& row = rows[k];
        const std::string& flag = row[static_cast<std::size_t>(AdjustEventType::Flag)];
        if (flag != "True" && flag != "False")
            throw data::GameDataError(where + " column ->Flag<-: '" + flag + "' is neither True nor False");
        const std::string& token = row[static_cast<std::size_t>(AdjustEventType::eventGP)];
        if (token.empty()) throw data::GameDataError(where + " has no event token");
        // `seen` maps a token to the first row that had it. If rows 2 and 5 share one, the emplace
        // at k = 5 fails and `it->second` is 2, so the message names both.
        auto [it, fresh] = seen.emplace(token, k);
        if (!fresh)
            throw data::GameDataError(where + " has the token of row ->" +
                                      std::string(DataAdjustEvent::KeyName(static_cast<AdjustEventKey>(it->second))) +
                                      "<-; they would share one once-only flag");
    }
}

void AdjustSdk::Init() {
    const auto& rows = DataAdjustEvent::Instance().dDataObj;
    CheckTable(rows);
    for (const auto& row : rows) {
        dicEvent.push_back(row[static_cast<std::size_t>(AdjustEventType::eventGP)]);
        dicIsOnly.push_back(row[static_cast<std::size_t>(AdjustEventType::Flag)] == "True");
    }
    if (auto* side = platform::AndroidBridge::Side()) androidActivity = side->CurrentActivity();
}

void AdjustSdk::AddEvent(AdjustEventKey e) {
    const auto k = static_cast<std::size_t>(e);
    if (k >= dicEvent.size()) return;
    const std::string& token = dicEvent[k];
    const bool once = dicIsOnly[k];
    // The record reads true while the event is unsent, which is also the default; false means it
    // has gone out.
    if (once && !RecordManager::GetBoolRecord(strRecordName, token, true)) return;
    DebugHelper::Log("AdjustSdk::AddEvent(): " + std::string(DataAdjustEvent::KeyName(e)));
    if (!androidActivity) return;
    androidActivity->Call("trackEvent", {token});
    // Saved after the call, so an early return above leaves the event unsent and still due.
    if (once) RecordManager::SaveRecord(strRecordName, token, false);
}

// True means the name is a key, even when AddEvent held back a once-only event. FailLevel relies
// on this.
bool AdjustSdk::SendNamed(const std::string& name) {
    auto key = DataAdjustEvent::FindKey(name);
    if (!key) return false;
    AddEvent(*key);
    return true;
}

void AdjustSdk::EnterLevel(std::int32_t l) { SendNamed("EM1_lv" + std::to_string(l) + "_start_user"); }

void AdjustSdk::PassLevel(std::int32_t l) { SendNamed("EM1_lv" + std::to_string(l) + "_pass_user"); }

void AdjustSdk::FailLevel(std::int32_t l) {
    const std::string n = std::to_string(l);
    if (!SendNamed("EM1_lv" + n + "_fail_user")) return;
    if (!SendNamed("EM2_lv" + n + "_fail_times")) SendNamed("EM1_lv" + n + "_fail_times");
}
