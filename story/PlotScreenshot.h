#pragma once
// The room's screenshot for the album: a third of the room's size, every
// third pixel from its bottom-left corner, in "ShotPlot<plot>.png" of the
// persistent data folder. A screenshot goes to a file of its own first and
// is renamed over the old one, so a game killed while writing leaves the
// old picture whole rather than half a new one.
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/Bitmap.h"

namespace plotshot {

inline constexpr int kStep = 3;

std::filesystem::path FileOf(std::int32_t plot);
// The screenshot of the w x h rectangle at the bottom left of `target`
// (rows from the top, as every engine picture): (w / 3) x (h / 3) pixels,
// upright. A rectangle larger than the target is cut to it.
engine::Bitmap Reduce(const engine::Bitmap& target, int w, int h);
// Writes `shot` to `file` through a file beside it and a rename; false
// with `error` when it failed, and then the old file is untouched.
bool WriteReplacing(const std::filesystem::path& file, const engine::Bitmap& shot, std::string* error);

}  // namespace plotshot
