/*
 * Reads string settings from a JSON resource into a map held by the runtime, and serves lookups
 * from that map. A missing or malformed file is logged and leaves the map empty, so lookups still
 * work.
 */
#include "framework/GameSettings.h"

#include <map>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"

namespace {

struct GameSettingsState {
    explicit GameSettingsState(engine::Runtime&) {
        auto asset = engine::Resources::LoadText(GameSettings::Resource);
        if (!asset) {
            engine::Log::Warning("settings file ->" + std::string(GameSettings::Resource) + "<- is missing");
            return;
        }
        try {
            const auto doc = nlohmann::json::parse(asset->text);
            if (!doc.is_object()) throw std::runtime_error("not a JSON object");
            // Only string values are kept: {"a": 1, "b": "x"} stores just b.
            for (const auto& [k, v] : doc.items())
                if (v.is_string()) values[k] = v.get<std::string>();
        } catch (const std::exception& e) {
            engine::Log::Error("settings file ->" + asset->file.string() + "<-: " + e.what());
        }
    }
    std::map<std::string, std::string> values;
};

}  // namespace

// An unknown key gives an empty string, which looks the same as a setting stored as "".
std::string GameSettings::Get(const std::string& key) {
    auto& st = engine::Runtime::Get().Service<GameSettingsState>();
    auto it = st.values.find(key);
    return it == st.values.end() ? std::string() : it->second;
}
