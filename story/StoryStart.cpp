#include "story/StoryStart.h"

#include <memory>

#include "engine/Log.h"
#include "lobby/LobbyServices.h"
#include "story/MissionMgr.h"

namespace {

// The lobby's view of the story.
class StoryForLobby : public LobbyStory {
public:
    std::vector<std::int32_t> MissionsOfPlot(std::int32_t plotId) override {
        std::vector<std::int32_t> ids;
        try {
            for (const auto& [id, name] : MissionMgr::Instance().GetMissionByPlotId(plotId)) ids.push_back(id);
        } catch (const std::exception& e) {
            // Broken shipped story data must not keep the player out of the
            // lobby: it reads as a story without missions, loudly.
            engine::Log::Error(std::string("the story's data is broken: ") + e.what());
        }
        return ids;
    }
    void PlotTableReplaced() override { MissionMgr::PlotTableReplaced(); }
    // The house page is not built yet: no opening to start (the lobby then
    // keeps its steps open), no key of its own, nothing to follow.
    bool SetShowPlotMgrOnFirstGame() override { return false; }
    bool TakesBackKey() override { return false; }
    void OnLobbyPageChanged(std::int32_t /*page*/) override {}
};

}  // namespace

namespace story {

void RegisterStory() { LobbyServices::SetStory(std::make_shared<StoryForLobby>()); }

}  // namespace story
