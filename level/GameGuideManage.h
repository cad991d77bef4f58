#pragma once
// The level tutorial's controller: reads a level's tutorial script when the
// board is set up, starts its first step when the ready-go window closes,
// advances step by step, and answers the board's and the boosters' questions
// (may this cell be swapped or double-tapped, may this booster be pressed).
// The panel, fingers and button are drawn by GameGuide; the darkened board is
// the board's GuideMask and the lit cells are the board's highlight tiles.
//
// One controller per runtime. Install() makes it and registers it as the
// board's tutorial seam (BoardServices::Guide); until something installs it the
// board plays without tutorials.
//
// Scripts: JSON text resources "Data/Guide/Guid_<level>", read only from the
// game's own resources. A script that does not parse, names a step it lacks,
// has a step type out of range, a cell grid smaller than the board, or a
// double-tap step without a marked cell is refused as a whole: it is logged and
// the level plays without a tutorial. Nothing ever reads past a list.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Math.h"
#include "engine/Routine.h"
#include "framework/Singleton.h"


// A script that cannot be used; the text says which script, step and member.
class GuideScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Step types of a script.
enum GuideType : int {
    GuideSwap = 1,        // swap the two pieces marked "2"
    GuideGoals = 2,       // read the goal panel, press continue
    GuideHammer = 3,      // press in-level booster 4
    GuideBrush = 4,       // press booster 5
    GuideGlove = 5,       // press booster 6
    GuidePropOnCell = 6,  // apply the selected booster to a marked cell
    GuideLitCells = 7,    // look at the lit cells, press continue
    GuideWindmill = 8,    // press booster 9
    GuideDoubleTap = 9,   // double-tap the piece marked "1"
    GuideMessage = 10,    // press continue
};

// One step of a script.
class GuideData {
public:
    int guideType = GuideSwap;
    bool showPanel = true;
    std::string panelText;
    engine::Vec2 panelPos{0, 0};
    // Cell marks [row][col], row 0 at the bottom: "0" nothing, "1" lit, "2"
    // lit and the target of the step's gesture. Board-sized for the step types
    // that mark cells (1, 6, 7, 9), empty for the others.
    std::vector<std::vector<std::string>> candyObj;

    // Fills the step from member "Step<step>" of a parsed script for a board of
    // height x width, with the text of language `lang` ("EN" when the script
    // has none in it). Throws GuideScriptError.
    void InitGuide(int step, const nlohmann::json& script, int height, int width, std::string_view lang,
                   const std::string& source);

    // The mark of a cell; "0" off the grid.
    const std::string& Mark(int row, int col) const;
    // Cells marked `mark` (or, with "*", anything but "0"): rows from the
    // bottom, columns from the left.
    std::vector<std::pair<int, int>> Cells(std::string_view mark) const;
    static bool MarksCells(int type) {
        return type == GuideSwap || type == GuidePropOnCell || type == GuideLitCells || type == GuideDoubleTap;
    }
};

// A whole script read and checked: the steps in order. `source` names it in
// errors. Throws GuideScriptError; a count of 0 or less gives no steps.
std::vector<GuideData> ParseGuideScript(const std::string& text, int height, int width, std::string_view lang,
                                        const std::string& source);

class GameGuideManage : public Singleton<GameGuideManage> {
public:
    static std::string ScriptPath(int level) { return "Data/Guide/Guid_" + std::to_string(level); }
    // Booster ids of the booster-button steps (3, 4, 5, 8); 0 for other types.
    static int PropOfStep(int guideType);
    // The levels that introduce the in-level boosters.
    static constexpr int Prop4UnlockLv = 8, Prop5UnlockLv = 13, Prop6UnlockLv = 18, Prop9UnlockLv = 24;
    // Drawing orders of a raised and a normal HUD part.
    static constexpr int kRaisedOrder = 46, kNormalOrder = 21;

    // Makes the controller, which registers as the board's tutorial seam.
    static GameGuideManage& Install() { return Instance(); }

    bool isGuide = true;
    std::vector<GuideData> guideList;
    int iGuidCount = 0;
    int iStep = 1;
    // The step's gesture was made; waiting for the board to settle. While set
    // no swap and no double tap is taken anywhere.
    bool checkNextGuide = false;

    // ---- the board's seam ----
    // Board set-up, once the board size is known: reads the level's script.
    void InitGuidData();
    // The ready-go window closed: starts the tutorial, or ends it at once.
    void InitGuid();
    bool GridCanMove(int row, int col);
    bool GridCanDbClick(int row, int col);
    // Type of the current step; -1 past the last step or without steps.
    int CurrGuideType() const;
    void CandyChange();
    void CandyClick();

    // ---- the boosters ----
    // Booster button `propIndex` (4, 5, 6, 9) pressed; false: ignore the press.
    bool UseProp(int propIndex);
    // A step of the running tutorial is booster `propIndex`'s button.
    bool Teaches(int propIndex) const;
    // The selected booster applied to a cell; false: ignore the touch.
    bool UseProp2(int row, int col);
    // A booster's effect begins / has finished.
    void PropEnd();
    void PropEnd2();
    // The level's settings button may open its menu.
    bool UseStting() const { return !isGuide; }
    // The lobby's after-win sequence.
    void ResetGuidFlag() { checkNextGuide = false; }

    // Reads a level's script (none on a hard-ladder level or without one).
    void InitData(int level);
    // Takes a script's text for the current board; a script that cannot be
    // used is logged and leaves no steps.
    void LoadScript(const std::string& text, const std::string& source);
    // Advances to the next step and shows it, or ends the tutorial.
    void NextStep();

    // The current step, or null when iStep names none.
    const GuideData* CurrentStep() const;

    // Registers the controller as the board's and the boosters' tutorial.
    void Init() override;

private:
    void ShowStep(const GuideData& step);
    void EndGuide();
    void SendStepEvents(int level, int step);
    void StartSettle();
    engine::Routine CheckNextLevel();
    bool Running() const { return isGuide && iGuidCount > 0; }
    int level_ = 0;
};
