#pragma once
// The story check: reads the story as it ships (the mission tree, the six
// story tables, the rooms, the pack and the placeholder art) in the running
// game's assets and lists every fault it finds, one line each, naming the
// table and row (or tree member, room object) at fault.
//
// Every fault listed here would reach a player: a mission without a button,
// a talk the panel cannot show, a design that charges nothing, a room object
// that a design looks for in vain, a first decoration the new player cannot
// pay. Run it inside a runtime on the assets to check.
#include <filesystem>
#include <string>
#include <vector>

namespace storycheck {

// Portrait slots of the talk panel on each side.
inline constexpr int kTalkSlotsPerSide = 2;
// Levels a plot covers on the story map: plots 1 to 5 have 20 each.
int FirstLevelOfPlot(int plot);
int LastLevelOfPlot(int plot);

std::vector<std::string> CheckStory(const std::filesystem::path& assetsDir);

}  // namespace storycheck
