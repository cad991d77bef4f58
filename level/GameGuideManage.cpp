/*
 * Runs the level tutorial: it reads a level's JSON script into a list of steps, shows them in
 * order and decides which swaps, double taps and boosters are allowed meanwhile. InitGuidData
 * loads the list; InitGuid then starts it through NextStep, which advances the 1-based iStep and
 * either shows that step or ends the tutorial. Steps are left by the continue button, by a
 * booster, or by a board gesture, which first goes through CheckNextLevel until the board has
 * settled. isGuide marks a running tutorial, and checkNextGuide blocks board input during that
 * settling. The board and the boosters reach all this through two small forwarding services.
 */
#include "level/GameGuideManage.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/CandyGameManage.h"
#include "board/model/DataManage.h"
#include "board/model/GameManage.h"
#include "board/model/GuideManage.h"
#include "board/model/LevelManage.h"
#include "data/DataTables.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "framework/LanguageManager.h"
#include "framework/StringUtils.h"
#include "level/GameGuide.h"
#include "level/GameScene.h"
#include "level/GameSceneProp.h"
#include "level/LevelServices.h"

namespace {

using Json = nlohmann::json;

// Builds the location part of an error message. Source "a", step 2 and member "GuideType" give
// "->a Step2 GuideType<-"; step 0 is used for members of the script itself and leaves the step
// out.
std::string Where(const std::string& source, int step, const std::string& member) {
    std::string w = "->" + source;
    if (step > 0) w += " Step" + std::to_string(step);
    if (!member.empty()) w += " " + member;
    return w + "<-";
}

// Numbers are read through their text form, so a script may write 3 or "3".
std::string TextOf(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    if (v.is_number()) return v.dump();
    // Booleans, null, arrays and objects come out as empty text.
    return {};
}

// Returns a reference into obj, so the parsed script has to outlive its use. A parent that is no
// object is reported the same way as a missing member.
const Json& Member(const Json& obj, const char* name, const std::string& source, int step) {
    if (!obj.is_object() || !obj.contains(name))
        throw GuideScriptError("tutorial script " + Where(source, step, name) + " is missing");
    return obj.at(name);
}

// Throws for a missing member as well as for one that doesn't parse, so callers receive a usable
// number or none at all.
int IntMember(const Json& obj, const char* name, const std::string& source, int step) {
    const auto n = StringUtils::ParseInt(TextOf(Member(obj, name, source, step)));
    if (!n) throw GuideScriptError("tutorial script " + Where(source, step, name) + " is no whole number");
    return *n;
}

// Kept at namespace scope because Mark returns it by reference for cells outside the grid.
const std::string kNoMark = "0";

}  // namespace

// ---- one step --------------------------------------------------------------------------

void GuideData::InitGuide(int step, const Json& script, int height, int width, std::string_view lang,
                          const std::string& source) {
    const Json& list = Member(script, "GuideList", source, 0);
    // Steps are keyed by name and counted from 1, so the first one is "Step1".
    const std::string name = "Step" + std::to_string(step);
    const Json& s = Member(list, name.c_str(), source, 0);
    guideType = IntMember(s, "GuideType", source, step);
    // Treats the types from GuideSwap to GuideMessage as one unbroken range; a new type outside
    // these bounds is refused until they are moved.
    if (guideType < GuideSwap || guideType > GuideMessage)
        throw GuideScriptError("tutorial script " + Where(source, step, "GuideType") + " names no step type: " +
                               std::to_string(guideType));
    showPanel = IntMember(s, "ShowPanel", source, step) == 1;
    panelPos = {static_cast<float>(IntMember(s, "PanelPosX", source, step)),
                static_cast<float>(IntMember(s, "PanelPosY", source, step))};
    const std::string code(lang);
    // A language without its own text falls back to "EN"; if that is missing too, Member throws
    // and the script is rejected.
    const char* textKey = s.contains(code) ? code.c_str() : "EN";
    panelText = TextOf(Member(s, textKey, source, step));
    // The script writes '@' where the panel shows a comma: "Well done@ go on" becomes "Well done,
    // go on".
    std::replace(panelText.begin(), panelText.end(), '@', ',');

    candyObj.clear();
    // Types that mark no cells keep an empty grid, for which Mark answers "0" and Cells returns
    // nothing.
    if (!MarksCells(guideType)) return;
    const Json& grid = Member(s, "GuideCandy", source, step);
    // Only too few rows are an error. Rows beyond the board's height are not read, and the same
    // goes for extra columns below.
    if (!grid.is_array() || static_cast<int>(grid.size()) < height)
        throw GuideScriptError("tutorial script " + Where(source, step, "GuideCandy") + " has fewer than " +
                               std::to_string(height) + " rows");
    candyObj.assign(static_cast<std::size_t>(height), std::vector<std::string>(static_cast<std::size_t>(width), kNoMark));
    // The file's first row is the board's top row.
    for (int k = 0; k < height; ++k) {
        const Json& row = grid[static_cast<std::size_t>(k)];
        if (!row.is_array() || static_cast<int>(row.size()) < width)
            throw GuideScriptError("tutorial script " + Where(source, step, "GuideCandy row " + std::to_string(k + 1)) +
                                   " is shorter than the board's " + std::to_string(width) + " columns");
        for (int c = 0; c < width; ++c) {
            std::string mark = TextOf(row[static_cast<std::size_t>(c)]);
            // The comparison is on text: 1 and "1" both pass, while 1.0 is printed as "1.0" and
            // refused.
            if (mark != "0" && mark != "1" && mark != "2")
                throw GuideScriptError("tutorial script " +
                                       Where(source, step, "GuideCandy row " + std::to_string(k + 1)) +
                                       " has the mark '" + mark + "'");
            // Flips the rows, since board row 0 is at the bottom: with height 9, file row 0 lands
            // in board row 8 and file row 8 in board row 0.
            candyObj[static_cast<std::size_t>(height - 1 - k)][static_cast<std::size_t>(c)] = std::move(mark);
        }
    }
    // Refused while loading, because with nothing marked GridCanDbClick would turn down every cell
    // and the step could not be completed.
    if (guideType == GuideDoubleTap && Cells("1").empty() && Cells("2").empty())
        throw GuideScriptError("tutorial script " + Where(source, step, "GuideCandy") +
                               " marks no piece to double-tap");
}

// Any position outside the grid counts as unmarked, so callers need no bounds check. The reference
// is good as long as candyObj is not changed.
const std::string& GuideData::Mark(int row, int col) const {
    if (row < 0 || row >= static_cast<int>(candyObj.size())) return kNoMark;
    const auto& r = candyObj[static_cast<std::size_t>(row)];
    if (col < 0 || col >= static_cast<int>(r.size())) return kNoMark;
    return r[static_cast<std::size_t>(col)];
}

// Collects cells by ascending row, then column; the swap finger uses the first two and the
// double-tap finger the first, so this order shows on screen. "*" means any mark but "0": if row 2
// reads 0, 1, 2, then "*" gives (2,1) and (2,2), while "2" gives just (2,2).
std::vector<std::pair<int, int>> GuideData::Cells(std::string_view mark) const {
    std::vector<std::pair<int, int>> out;
    for (int r = 0; r < static_cast<int>(candyObj.size()); ++r)
        for (int c = 0; c < static_cast<int>(candyObj[static_cast<std::size_t>(r)].size()); ++c) {
            const std::string& m = candyObj[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            if (mark == "*" ? m != "0" : m == mark) out.emplace_back(r, c);
        }
    return out;
}

std::vector<GuideData> ParseGuideScript(const std::string& text, int height, int width, std::string_view lang,
                                        const std::string& source) {
    // With exceptions switched off, malformed text yields a discarded value, which the next check
    // turns into a GuideScriptError like the other script errors.
    Json script = Json::parse(text, nullptr, false);
    if (script.is_discarded() || !script.is_object())
        throw GuideScriptError("tutorial script ->" + source + "<- is no JSON object");
    const int count = IntMember(script, "GuideCount", source, 0);
    std::vector<GuideData> steps;
    // A count of zero or less gives an empty list. A count above the steps present throws on the
    // first missing "StepN", and one bad step rejects the whole script.
    for (int k = 1; k <= count; ++k) {
        GuideData step;
        step.InitGuide(k, script, height, width, lang, source);
        steps.push_back(std::move(step));
    }
    return steps;
}

// ---- the board's and the boosters' seams -----------------------------------------------------

namespace {

// Forwards to the controller while the runtime has one; the board's defaults
// otherwise.
class GuideServices final : public LevelGuideServices {
public:
    void InitGuidData() override {
        if (auto* g = Get()) g->InitGuidData();
    }
    void InitGuid() override {
        if (auto* g = Get()) g->InitGuid();
    }
    // With no controller every cell may be moved, so the board plays as it does without a
    // tutorial.
    bool GridCanMove(int row, int col) override { return Get() ? Get()->GridCanMove(row, col) : true; }
    bool GridCanDbClick(int row, int col) override { return Get() ? Get()->GridCanDbClick(row, col) : true; }
    void CandyChange() override {
        if (auto* g = Get()) g->CandyChange();
    }
    void CandyClick() override {
        if (auto* g = Get()) g->CandyClick();
    }
    bool isGuide() override { return Get() && Get()->isGuide; }
    // The same -1 that the controller gives when no step is current.
    int CurrGuideType() override { return Get() ? Get()->CurrGuideType() : -1; }

private:
    // Looked up on every call rather than stored, so the defaults apply as soon as there is no
    // controller.
    static GameGuideManage* Get() { return GameGuideManage::HasInstance() ? &GameGuideManage::Instance() : nullptr; }
};

// The boosters' counterpart of GuideServices. Permission questions are answered with true when
// there is no controller, but Teaches with false, so no booster counts as being taught.
class PropGuide final : public LevelPropGuide {
public:
    bool UseProp(std::int32_t id) override { return Get() ? Get()->UseProp(id) : true; }
    bool UseProp2(int row, int col) override { return Get() ? Get()->UseProp2(row, col) : true; }
    void PropEnd() override {
        if (auto* g = Get()) g->PropEnd();
    }
    void PropEnd2() override {
        if (auto* g = Get()) g->PropEnd2();
    }
    bool UseStting() override { return Get() ? Get()->UseStting() : true; }
    bool Teaches(std::int32_t id) override { return Get() && Get()->Teaches(id); }

private:
    static GameGuideManage* Get() { return GameGuideManage::HasInstance() ? &GameGuideManage::Instance() : nullptr; }
};

void ShowBoardMask(bool on) {
    auto* board = GameManage::Instance();
    if (auto* mask = board ? board->GuideMask.Get() : nullptr) mask->SetActive(on);
}

void SetCanvasOrder(engine::GameObject* go, int order) {
    if (auto* c = go ? go->GetComponent<engine::Canvas>() : nullptr) c->SetSortingOrder(order);
}

GameSceneProp::Button* PropButton(int id) {
    auto* props = GameSceneProp::Instance();
    return props ? props->Find(id) : nullptr;
}

void SetPropOrder(int id, int order) {
    if (auto* b = PropButton(id))
        if (auto* c = b->canvas.Get()) c->SetSortingOrder(order);
}

// Pieces that are not idle (moving, or on their way out).
int BusyPieces() {
    auto* board = GameManage::Instance();
    if (!board) return 0;
    int n = 0;
    for (const auto& p : board->AllCandies())
        if (p && !p->GetIsNone()) ++n;
    return n;
}

}  // namespace

// Installs the two forwarders. They hold no pointer to this object and look it up when asked.
void GameGuideManage::Init() {
    BoardServices::SetGuide(std::make_shared<GuideServices>());
    LevelServices::SetPropGuide(std::make_shared<PropGuide>());
}

// Maps a booster step to the booster's id; 0 means that the step teaches none. Callers have to
// rule out 0 themselves, or an id of 0 would match each step without a booster.
int GameGuideManage::PropOfStep(int guideType) {
    switch (guideType) {
        case GuideHammer: return 4;
        case GuideBrush: return 5;
        case GuideGlove: return 6;
        case GuideWindmill: return 9;
        default: return 0;
    }
}

const GuideData* GameGuideManage::CurrentStep() const {
    // iStep counts from 1, so 0 (before the first step) and size + 1 (after the last) both give
    // null. NextStep recognises the end of the tutorial by this.
    if (iStep < 1 || iStep > static_cast<int>(guideList.size())) return nullptr;
    return &guideList[static_cast<std::size_t>(iStep - 1)];
}

// ---- reading ---------------------------------------------------------------------------------

void GameGuideManage::InitGuidData() {
    guideList.clear();
    InitData(LevelManage::Instance().iLevelIndex);
    // Until InitGuid runs, questions about the current step are answered from the first one;
    // InitGuid then starts over from 0.
    iStep = 1;
}

void GameGuideManage::InitData(int level) {
    // Emptied before the early return below, so a hard-ladder level or one without a script can't
    // keep the steps of the level before it.
    guideList.clear();
    iGuidCount = 0;
    level_ = level;
    // Hard-ladder levels have numbers of their own: a script of the same
    // number belongs to another board.
    if (BoardServices::Player().IsDifficultLevel()) return;
    const std::string path = ScriptPath(level);
    auto asset = engine::Resources::LoadText(path);
    // A missing file is no error: that level just has no tutorial.
    if (asset) LoadScript(asset->text, path);
}

void GameGuideManage::LoadScript(const std::string& text, const std::string& source) {
    try {
        guideList = ParseGuideScript(text, DataManage::GribHeight, DataManage::GribWidth,
                                     LanguageManager::CurrentLanguage(), source);
        iGuidCount = static_cast<int>(guideList.size());
    } catch (const GuideScriptError& e) {
        // A broken script costs the player the tutorial, never the level.
        engine::Log::Error(std::string(e.what()) + "; the level plays without its tutorial");
        // The count is reset together with the list, because InitGuid decides by iGuidCount
        // whether to start.
        guideList.clear();
        iGuidCount = 0;
    }
}

// ---- running -----------------------------------------------------------------------------------

void GameGuideManage::InitGuid() {
    if (iGuidCount <= 0 || BoardServices::Player().IsDifficultLevel()) {
        // With no steps EndGuide is not reached from here, so this branch does the needed part of
        // its work: mask off, booster buttons refreshed and the chosen boosters applied through
        // InitProp.
        isGuide = false;
        ShowBoardMask(false);
        if (auto* props = GameSceneProp::Instance()) props->Refresh();
        if (auto* scene = GameScene::Instance()) scene->InitProp();
        return;
    }
    GameGuide::Ensure();
    // Left set, this would make both grid checks refuse every cell of the first step.
    checkNextGuide = false;
    // Must be set before the refresh below, because Teaches answers false while no tutorial is
    // running.
    isGuide = true;
    // A booster this tutorial teaches shows unlocked while it runs.
    if (auto* props = GameSceneProp::Instance()) props->Refresh();
    // NextStep counts up before it shows anything, so starting at 0 brings up step 1.
    iStep = 0;
    NextStep();
}

// Outside a tutorial every cell is free. During one, only cells marked "2" on a swap step may
// move; cells marked "1" are highlighted but stay fixed. While the board settles, nothing may
// move.
bool GameGuideManage::GridCanMove(int row, int col) {
    if (checkNextGuide) return false;
    if (!isGuide) return true;
    const GuideData* step = CurrentStep();
    return step && step->guideType == GuideSwap && step->Mark(row, col) == "2";
}

// Works like GridCanMove, but it needs a double-tap step and the mark "1".
bool GameGuideManage::GridCanDbClick(int row, int col) {
    if (checkNextGuide) return false;
    if (!isGuide) return true;
    const GuideData* step = CurrentStep();
    return step && step->guideType == GuideDoubleTap && step->Mark(row, col) == "1";
}

int GameGuideManage::CurrGuideType() const {
    const GuideData* step = CurrentStep();
    return step ? step->guideType : -1;
}

// Called when a swap has been made. It locks the board, then on a swap step clears the display and
// leaves the advance to the settling routine.
void GameGuideManage::CandyChange() {
    if (!isGuide) return;
    checkNextGuide = true;
    const GuideData* step = CurrentStep();
    if (!step || step->guideType != GuideSwap) return;
    ShowBoardMask(false);
    // The routine waits 0.1 s before doing anything else, so the HidePanel after it still hits
    // this step and not the next one.
    StartSettle();
    if (auto* g = GameGuide::Instance()) g->HidePanel();
}

// The double-tap counterpart of CandyChange, with the same lock, the same settling and the same
// order.
void GameGuideManage::CandyClick() {
    if (!isGuide) return;
    checkNextGuide = true;
    const GuideData* step = CurrentStep();
    if (!step || step->guideType != GuideDoubleTap) return;
    ShowBoardMask(false);
    StartSettle();
    if (auto* g = GameGuide::Instance()) g->HidePanel();
}

bool GameGuideManage::UseProp(int propIndex) {
    if (!isGuide) return true;
    const GuideData* step = CurrentStep();
    // On a booster step only the booster it teaches is allowed: a hammer step accepts id 4 and
    // refuses 5. Other step types refuse them all, and the test for 0 keeps an id of 0 from
    // matching those.
    if (!step || PropOfStep(step->guideType) != propIndex || propIndex == 0) return false;
    ShowBoardMask(false);
    // Undoes the raise that ShowStep gave this button; HidePanel doesn't touch it.
    SetPropOrder(propIndex, kNormalOrder);
    if (auto* g = GameGuide::Instance()) g->HidePanel();
    // Advances at once without settling, so a GuidePropOnCell step that follows is already current
    // when UseProp2 is asked about a cell.
    NextStep();
    return true;
}

// Searches the whole list and not just the current step, so a booster counts as taught from the
// start of the tutorial to its end.
bool GameGuideManage::Teaches(int propIndex) const {
    if (!isGuide || propIndex == 0) return false;
    return std::any_of(guideList.begin(), guideList.end(),
                       [propIndex](const GuideData& step) { return PropOfStep(step.guideType) == propIndex; });
}

// Limits the booster's target only on a GuidePropOnCell step, where any mark other than "0" will
// do. On other step types the choice of cell is left free.
bool GameGuideManage::UseProp2(int row, int col) {
    if (!isGuide) return true;
    const GuideData* step = CurrentStep();
    if (!step || step->guideType != GuidePropOnCell) return true;
    return step->Mark(row, col) != "0";
}

// Only takes the display down; the step number changes in PropEnd2.
void GameGuideManage::PropEnd() {
    if (auto* g = GameGuide::Instance()) g->HidePanel();
}

void GameGuideManage::PropEnd2() { NextStep(); }

void GameGuideManage::NextStep() {
    const int level = level_;
    auto& shop = LevelServices::Shop();
    if (level == 1) shop.AddEvent(data::AdjustEventKey::New_1_Finish);
    ++iStep;
    // Reports the number just reached, even when it lies past the last step. A level 2 tutorial
    // with a single step therefore still matches the row for step 2, just before it ends.
    SendStepEvents(level, iStep);
    if (const GuideData* step = CurrentStep()) {
        ShowStep(*step);
        return;
    }
    EndGuide();
}

void GameGuideManage::SendStepEvents(int level, int n) {
    using K = data::AdjustEventKey;
    struct Row {
        int level, step;
        K key;
    };
    // Each row names a level and the step whose arrival sends the event: {5, 3} fires when level 5
    // reaches step 3. There are no rows for step 1.
    static const Row kRows[] = {
        {2, 2, K::New_4_Finish},  {3, 2, K::New_13_Finish}, {5, 2, K::New_23_Finish}, {5, 3, K::New_24_Finish},
        {5, 4, K::New_25_Finish}, {5, 5, K::New_26_Finish}, {7, 2, K::New_35_Finish}, {7, 3, K::New_36_Finish},
        {Prop4UnlockLv, 2, K::New_41_Finish}, {Prop4UnlockLv, 3, K::New_42_Finish},
        {Prop5UnlockLv, 2, K::New_68_Finish}, {Prop5UnlockLv, 3, K::New_69_Finish},
        {Prop6UnlockLv, 2, K::New_87_Finish}, {Prop6UnlockLv, 3, K::New_88_Finish},
    };
    for (const auto& r : kRows)
        if (r.level == level && r.step == n) LevelServices::Shop().AddEvent(r.key);
}

void GameGuideManage::EndGuide() {
    // Cleared before the refresh, so Teaches answers false and the boosters shown unlocked for the
    // tutorial return to their usual state.
    isGuide = false;
    ShowBoardMask(false);
    if (auto* props = GameSceneProp::Instance()) props->Refresh();
    // Boosters chosen before the level wait for the tutorial; the scene
    // applies them once per level, however often this runs.
    if (auto* scene = GameScene::Instance()) scene->InitProp();
    using K = data::AdjustEventKey;
    struct Row {
        int level;
        K key;
    };
    // Levels not listed here send no event at the end.
    static const Row kEnds[] = {{1, K::New_2_Finish},   {2, K::New_5_Finish},   {3, K::New_14_Finish},
                                {4, K::New_19_Finish},  {6, K::New_31_Finish},  {9, K::New_49_Finish},
                                {11, K::New_59_Finish}, {16, K::New_79_Finish}, {21, K::New_96_Finish}};
    for (const auto& r : kEnds)
        if (r.level == level_) LevelServices::Shop().AddEvent(r.key);
}

// Puts one step on screen. The guide can be null without a level scene; the mask and the tiles are
// still handled then, and only the panel and the fingers are left out.
void GameGuideManage::ShowStep(const GuideData& step) {
    auto* guide = GameGuide::Ensure();
    auto* board = GameManage::Instance();
    auto& tiles = GuideManage::Instance();
    auto tileAll = [&] {
        for (const auto& [r, c] : step.Cells("*")) tiles.GuidInstantiate(r, c);
    };
    // The flag decides whether the continue button comes in. Steps finished by a gesture or a
    // booster pass false, since that action moves the tutorial on; goals, lit cells and plain
    // messages pass true because the button is their way forward.
    auto panel = [&](bool withButton) {
        if (guide) guide->ShowPanel(step.guideType, step.panelText, step.panelPos.x, step.panelPos.y, withButton);
    };
    switch (step.guideType) {
        case GuideSwap: {
            ShowBoardMask(true);
            tileAll();
            // Lights every marked cell but points only at those marked "2". With "2" at (3,4) and
            // (3,5), the finger slides from column 4 to column 5.
            if (guide) guide->ShowShouZhi(step.Cells("2"));
            panel(false);
            break;
        }
        case GuideGoals: {
            ShowBoardMask(true);
            // Lifts the goal panel so that it stands out during this step; HideTargetGuid puts it
            // back when the panel is hidden.
            if (auto* scene = GameScene::Instance()) SetCanvasOrder(scene->targetParent.Get(), kRaisedOrder);
            panel(true);
            break;
        }
        case GuideHammer:
        case GuideBrush:
        case GuideGlove:
        case GuideWindmill: {
            ShowBoardMask(true);
            const int id = PropOfStep(step.guideType);
            // Raised here and lowered again in UseProp, once the booster is picked.
            SetPropOrder(id, kRaisedOrder);
            panel(false);
            // If the button can't be found, the step still shows its text, just without a finger.
            if (auto* b = PropButton(id); b && b->root && guide) {
                const engine::Vec3 at = b->root->transform()->position();
                guide->ShowShouZhiDianjiUI(at.x, at.y, at.z);
            }
            break;
        }
        case GuidePropOnCell: {
            // Old guide objects are cleared before this step's tiles are laid.
            tiles.DelGuidObj();
            ShowBoardMask(true);
            for (const auto& [r, c] : step.Cells("*")) {
                tiles.GuidInstantiate(r, c);
                const engine::Vec3 p = GameManage::GetPositionByRowCol(r, c);
                if (guide) guide->ShowShouZhiDianji(p.x, p.y, p.z);
            }
            panel(false);
            break;
        }
        case GuideLitCells: {
            ShowBoardMask(true);
            panel(true);
            tileAll();
            break;
        }
        case GuideDoubleTap: {
            ShowBoardMask(true);
            tileAll();
            std::vector<engine::Vec3> at;
            for (const auto& [r, c] : step.Cells("*")) {
                const std::string& m = step.Mark(r, c);
                if (m != "1" && m != "2") continue;
                Candy* piece = board ? board->GetCandy(r, c) : nullptr;
                // Uses the piece's own position where one stands in the cell, and the cell's
                // computed position where none does or there is no board.
                at.push_back(piece ? piece->transform()->localPosition() : GameManage::GetPositionByRowCol(r, c));
            }
            // One finger is enough: it goes to the first marked cell, the one in the lowest row
            // and, within it, the smallest column.
            if (!at.empty() && guide) guide->ShowShouZhiShuangji(at[0].x, at[0].y, at[0].z);
            panel(false);
            break;
        }
        case GuideMessage: {
            ShowBoardMask(true);
            panel(true);
            break;
        }
        default: break;
    }
}

// ---- settling after a gesture --------------------------------------------------------------------

void GameGuideManage::StartSettle() {
    if (auto* scene = GameScene::Instance()) scene->StartRoutine(CheckNextLevel());
}

// Waits in a fixed order: a short pause, the board's delayTime, the goal count from the scene, and
// finally the pieces. Only then does it advance, so the next step is laid over a board at rest.
engine::Routine GameGuideManage::CheckNextLevel() {
    // Runs on the level scene's controller and ends with it; `this` is the
    // runtime's controller, which outlives every scene.
    co_await engine::WaitForSeconds{0.1f};
    while (true) {
        // Fetched anew on each pass, since the board can disappear between waits; without one the
        // loop ends.
        auto* board = CandyGameManage::InstanceManage();
        if (!board || engine::Time::time() >= board->delayTime) break;
        co_await engine::WaitForSeconds{0.05f};
    }
    // Runs once the delay is over and before the two waits below, so that pieces it sets going are
    // waited for as well.
    if (auto* board = CandyGameManage::InstanceManage()) board->StepBoard();
    while (true) {
        auto* scene = GameScene::Instance();
        if (!scene || scene->GetAllITargetMoveNum() <= 0) break;
        co_await engine::WaitForSeconds{0.05f};
    }
    while (true) {
        // Counted before the pause and tested after it, so a board found idle gets another 0.05 s
        // before the tutorial goes on.
        const int busy = BusyPieces();
        co_await engine::WaitForSeconds{0.05f};
        if (busy == 0) break;
    }
    // Unlocks the board before NextStep, so the new step's cells accept input as soon as it is
    // shown. The old guide objects also go first, because NextStep may lay new ones.
    checkNextGuide = false;
    GuideManage::Instance().DelGuidObj();
    NextStep();
}
