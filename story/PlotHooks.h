#pragma once
// What the house page asks of the story's other parts: the story tutorial,
// the progress bar, the room's screenshot, the three-design panel and the
// windows at the end of a plot. The defaults are the story's own: no
// tutorial runs (the lobby's tutorials override those), the page's
// screenshot, its progress panel (or an end at once without one), the
// three-design panel, and the completion, guide and rename windows. A part
// that overrides some registers a subclass (PlotMgr::SetHooks) and keeps
// the others; registrations last for one runtime.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class PlotMgr;

class PlotHooks {
public:
    virtual ~PlotHooks() = default;

    // ---- the story tutorial ----
    // Default: the lobby's LevelSceneGuid while the lobby scene has one;
    // without it no tutorial runs.
    virtual bool bPlotGuid2();
    virtual bool bPlotGuid3();
    virtual void ClickPlotGuid2();
    virtual void PlotGuid2();
    virtual void PlotGuid3();
    virtual void ClickPlotGuid3();
    virtual bool PlotGuid31();
    virtual void ShowTicketNoEnough();
    virtual void disableTopButtons();
    virtual void enableTopButtons();

    // ---- progress bar (PlotProgress) ----
    // initShow: the panel's start state for a room set-up. Default: the
    // page's PlotProgress panel, when it has one.
    virtual void ProgressInitShow(std::int32_t plot, std::int32_t total, std::int32_t done);
    // ShowProgressOn: raises the bar after a pass; `done` runs once when the
    // panel is parked again (onRewarding false). Default: the page's panel,
    // else at once.
    virtual void ShowProgressOn(std::int32_t plot, std::function<void()> done);

    // ---- screenshot of the room (CapturePlotScene) ----
    // Default: the page's own screenshot (PlotScreenshot.cpp).
    virtual void CapturePlotScene(std::int32_t plot);

    // ---- the three-design panel (PlotSelect.InitAndShow) ----
    // Default: design 1 is confirmed at once.
    virtual void OpenThreeDesign(PlotMgr& page, const std::string& key, std::int32_t plot, std::int32_t mission);

    // The loading of the story pack failed three times. Default: the page's
    // load-error routine.
    virtual void ShowLoadAssetErr(PlotMgr& page);

    // ---- end of a plot and of the story ----
    // PetDogRenameWindow after plot 7. `closed` runs once.
    // Default: the window (PetDogRenameWindow.cpp).
    virtual void OpenDogRename(std::function<void()> closed);
    // PuzzleUnlockUIWindow: `chosen` runs once with 1 (view the room) or 2
    // (go on). Default: the window (PuzzleUnlockUIWindow.cpp).
    virtual void OpenPuzzleUnlock(std::int32_t plot, std::function<void(std::int32_t)> chosen);
    // The whole story is done and its last window was not shown yet.
    // Default: PlotGuideWindow (PlotGuideWindow.cpp).
    virtual void OpenPlotGuide();
};
