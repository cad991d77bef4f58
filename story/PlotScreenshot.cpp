/*
 * Saves the room's current picture as a small PNG, one file per plot. PlotHooks::CapturePlotScene
 * forwards to the page if there is one; the page takes the room's size, lets Reduce pick the
 * pixels and lets WriteReplacing store them. A failure is logged and ends the capture, with
 * nothing thrown from the file clean-up or the rename.
 */
#include "story/PlotScreenshot.h"

#include <algorithm>
#include <system_error>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Png.h"
#include "engine/RectTransform.h"
#include "engine/RenderTexture.h"
#include "story/PlotMgr.h"

namespace plotshot {

std::filesystem::path FileOf(std::int32_t plot) {
    return engine::Paths::PersistentDataPath() / ("ShotPlot" + std::to_string(plot) + ".png");
}

engine::Bitmap Reduce(const engine::Bitmap& target, int w, int h) {
    if (w > target.width() || h > target.height()) {
        engine::Log::Warning("PlotMgr.CapturePlotScene: the room (" + std::to_string(w) + " x " + std::to_string(h) +
                             ") is larger than its picture; the picture's part is taken");
        w = std::min(w, target.width());
        h = std::min(h, target.height());
    }
    // Whole division drops the remainder: a room of 1000 x 700 gives 333 x 233, and the last
    // column read is 3 * 332 = 996, still inside the source. A negative size counts as 0.
    const int sw = std::max(w, 0) / kStep, sh = std::max(h, 0) / kStep;
    engine::Bitmap shot(sw, sh);
    // Row r counted from the bottom is bitmap row (height - 1 - r) on both sides.
    for (int r = 0; r < sh; ++r) {
        // With a source 700 rows high, r = 0 reads row 699 and r = 232 reads row 3, so the rows
        // left over are at the top.
        const std::uint32_t* from = target.Row(target.height() - 1 - kStep * r);
        std::uint32_t* to = shot.Row(sh - 1 - r);
        for (int c = 0; c < sw; ++c) to[c] = from[kStep * c];
    }
    return shot;
}

bool WriteReplacing(const std::filesystem::path& file, const engine::Bitmap& shot, std::string* error) {
    std::filesystem::path fresh = file;
    // The suffix follows the whole name, as in "ShotPlot3.png.new", so both files share a folder
    // and the rename need not cross file systems.
    fresh += ".new";
    if (!engine::Png::Write(fresh, shot, error)) {
        std::error_code ec;
        std::filesystem::remove(fresh, ec);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(fresh, file, ec);
    if (ec) {
        // The message has to be built before the next line, since remove overwrites `ec`.
        if (error) *error = "cannot put " + fresh.string() + " in place of " + file.string() + ": " + ec.message();
        std::filesystem::remove(fresh, ec);
        return false;
    }
    return true;
}

}  // namespace plotshot

void PlotHooks::CapturePlotScene(std::int32_t plot) {
    if (PlotMgr* page = PlotMgr::Instance()) page->CapturePlotScene(plot);
}

void PlotMgr::CapturePlotScene(std::int32_t plotId) {
    // A negative plot id stands for the page's current plot.
    const std::int32_t id = plotId < 0 ? iCurPlotID : plotId;
    auto* room = objScene_ ? dynamic_cast<engine::RectTransform*>(objScene_->transform()) : nullptr;
    if (!room || !plotTex_) {
        engine::Log::Warning("PlotMgr.CapturePlotScene: no room shown; no screenshot of plot " + std::to_string(id));
        return;
    }
    const engine::Rect size = room->rect();
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    // Before its first drawing the picture is blank, as the camera leaves it.
    const engine::Bitmap blank(plotTex_->width(), plotTex_->height());
    const auto& drawn = plotTex_->texture();
    const engine::Bitmap shot = plotshot::Reduce(drawn ? drawn->bitmap() : blank, w, h);
    const std::filesystem::path file = plotshot::FileOf(id);
    std::string error;
    if (!plotshot::WriteReplacing(file, shot, &error)) {
        engine::Log::Error("PlotMgr.CapturePlotScene: " + error);
        return;
    }
    engine::Log::Info("截屏了一张照片: " + file.string());
}
