/*
 * Keeps one board piece in step with the grid: it places the piece in a cell, guards its removal
 * state, answers whether it may fall, move or match, and collects the pieces around it. Init
 * starts a new life for a reused piece by running Reset, writing key and cell, entering the grid
 * when asked and building the look last. Match queries walk outward from the piece's cell and
 * gather neighbours of its colour, while removal runs from Remove through RemoveEnd and RemoveObj
 * to RemoveFromList. The grid itself belongs to GameManage, so row and col must change together
 * with it. The train path at the end is worked out from the level data instead of the live grid.
 */
#include "board/model/Candy.h"

#include <algorithm>

#include "board/model/BoardServices.h"
#include "board/model/DataManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "board/model/TopManage.h"
#include "data/DataTables.h"
#include "engine/Ease.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "framework/DebugHelper.h"
#include "framework/StringUtils.h"

namespace {

// May be null when no board exists, so callers test the result before they use it.
GameManage* Board() { return GameManage::Instance(); }

// l1 reversed, then bonus (when given), then l2: the two halves of a run joined
// around the piece.
CandyList ListPlus(const CandyList& l1, const CandyList& l2, Candy* bonus) {
    CandyList out(l1.rbegin(), l1.rend());
    if (bonus) out.emplace_back(bonus);
    out.insert(out.end(), l2.begin(), l2.end());
    return out;
}

// Puts a renderer back to an empty, visible, unscaled state, because the piece's previous life may
// have hidden, scaled or moved it. A null renderer is skipped, so pieces without a skill or shadow
// child need no test at the call.
void ResetRenderer(engine::SpriteRenderer* r) {
    if (!r) return;
    r->gameObject()->SetActive(true);
    r->SetEnabled(true);
    r->SetSprite(engine::SpritePtr());
    r->transform()->SetLocalScale({1, 1, 1});
    r->transform()->SetLocalPosition({0, 0, 0});
}

}  // namespace

void Candy::Awake() { FindRenderers(); }

// Looks the renderers up by child name. SkillRender and Shadow hang under Render, so scaling the
// body scales them too. A child that is not found leaves its reference as it was.
void Candy::FindRenderers() {
    if (auto* body = transform()->Find("Render")) {
        candySprite = engine::Ref<engine::SpriteRenderer>(body->GetComponent<engine::SpriteRenderer>());
        if (auto* s = body->Find("SkillRender"))
            candySkillSprite = engine::Ref<engine::SpriteRenderer>(s->GetComponent<engine::SpriteRenderer>());
        if (auto* s = body->Find("Shadow"))
            candyShadowSprite = engine::Ref<engine::SpriteRenderer>(s->GetComponent<engine::SpriteRenderer>());
    }
}

// ---- state -------------------------------------------------------------------

void Candy::SetState(CandyState candystate, bool execute) {
    // RemoveEnd cannot be left from here, not even with execute; Reset gets out of it by writing
    // the field directly.
    if (state == CandyState::RemoveEnd) return;
    // From None, WaitRemove or Remove (0 to 2) any requested state is taken, a lower one too. From
    // ShakeRemove (3) on, the state only rises unless execute is set: SkilRemove (4) refuses
    // Remove (2) but accepts RemoveEnd (5).
    if (state < candystate || state < CandyState::ShakeRemove || execute) state = candystate;
    // Set even when the line above kept a higher state, for example when a piece in SkilRemove is
    // asked to shake.
    if (candystate == CandyState::ShakeRemove) isLockShake = true;
}

// A resting piece passes in None, ShakeRemove and SkilRemove; the other three states mean an
// ordinary removal is pending, running or over.
bool Candy::CheckShakeRemove() const {
    return moveState == CandyMoveState::None && state != CandyState::WaitRemove && state != CandyState::Remove &&
           state != CandyState::RemoveEnd;
}

bool Candy::IsCanDrop() const {
    if (!isCanDrop) return false;
    auto* board = Board();
    // A top holds the piece in place until it is marked willDestroy, so the piece can fall before
    // the top object is really gone. Without a board only the piece's own flag counts.
    Top* top = board ? board->GetTop(row, col) : nullptr;
    return !top || top->willDestroy;
}

bool Candy::IsCanMove() {
    if (!IsCanDrop()) return false;
    const bool still = moveState == CandyMoveState::None;
    switch (state) {
        case CandyState::None:
        case CandyState::ShakeRemove:
        case CandyState::SkilRemove: return still;
        // A piece in Remove normally stays put; removeByC is the exception that lets it move.
        // WaitRemove and RemoveEnd fall to the default and refuse.
        case CandyState::Remove: return still && removeByC;
        default: return false;
    }
}

bool Candy::IsCanProp(int /*propIndex*/) { return GetIsNone() && key != "H"; }

// Turns the piece into another kind in its own cell. This goes through a full Init, so removal
// state, locks, counters and effect children of the old kind are dropped as well.
void Candy::ChangeTo(const std::string& _key) { Init(_key, row, col, true, 1); }

// ---- grid placement ----------------------------------------------------------

void Candy::Init(const std::string& newKey, int newRow, int newCol, bool isSetCandy, int index) {
    // Must come before the fields are filled, since Reset sets iIndex back to 1 and clears the old
    // look. It leaves key, row and col alone, and the cell the piece stood on before is not
    // emptied here.
    Reset();
    key = newKey;
    row = newRow;
    col = newCol;
    if (isSetCandy)
        if (auto* board = Board()) board->SetCandy(row, col, this);
    iIndex = index;
    FindRenderers();
    InitRes(isSetCandy, iIndex);
}

void Candy::SetRowAndCol(int newRow, int newCol) {
    if (auto* board = Board()) {
        // The old cell is emptied only while it still holds this piece. Take A on (2,3) and B on
        // (2,4) being swapped: A moves first and overwrites (2,4), then B moves to (2,3) and finds
        // A on its old cell. Without the test B would erase A from the grid.
        if (board->GetCandy(row, col) == this) board->SetCandy(row, col, nullptr);
        row = newRow;
        col = newCol;
        board->SetCandy(row, col, this);
    } else {
        row = newRow;
        col = newCol;
    }
}

// Unlike SetRowAndCol, this leaves the old cell's entry standing, so the caller has to see to that
// cell itself.
void Candy::ChangeRowAndCol(int newRow, int newCol) {
    row = newRow;
    col = newCol;
    if (auto* board = Board()) board->SetCandy(row, col, this);
}

// Brings back the defaults for a piece taken into use again. A new field that describes one life
// of the piece needs its line here, or the next use inherits the old value. Some defaults are not
// zero: mqLevel, removeTypeByCC and iIndex start at 1, removeByCandyType at -1.
void Candy::Reset() {
    iBaseType_ = -1;
    transform()->SetLocalScale({1, 1, 1});
    if (!candySprite) FindRenderers();
    if (auto* body = candySprite.Get()) {
        ResetRenderer(body);
        body->SetSortingOrder(6);
    }
    if (auto* skill = candySkillSprite.Get()) {
        ResetRenderer(skill);
        skill->SetColor({1, 1, 1, 1});
        // One above the body's 6, so the special's picture lies over the candy.
        skill->SetSortingOrder(7);
        // Its material goes back to opaque.
        engine::Tweens::Fade(skill, 1.0f, 0.01f);
    }
    ResetRenderer(candyShadowSprite.Get());
    if (auto* fx = fxParent.Get()) fx->SetLocalScale({1, 1, 1});

    Anim = nullptr;
    Anim2 = nullptr;
    strawberryNum = 0;
    mqLevel = 1;
    onShaking = false;
    // Written directly because SetState would refuse to leave RemoveEnd.
    state = CandyState::None;
    moveState = CandyMoveState::None;
    oldSkillType = nowSkillType = changeToSkillType = SkillType::None;
    isSelect = false;
    isCanDrop = true;
    isCanChange = true;
    isLock = false;
    isLockShake = false;
    unCollect = false;
    removeBySkil = removeCBySkil = SkillType::None;
    removeByC = false;
    removeByCandyType = -1;
    skillCompoundMove = false;
    hcCurrStep = hcTriggStep = 0;
    hcPath.clear();
    cleayByTyp.clear();
    animOn = false;
    removeSeq = 0;
    removeTypeByCC = 1;
    isAffectD = false;
    isCheckGround = true;
    isRemoveScale = true;
    isWinRandomCandy = false;
    iIndex = 1;
    bStrawberryLock = bFishLock = false;
    iFuction = 0;
    breadmakerIndex = 0;
    checkNextLevel = true;
    huocheParticleOn = isHuocheMove = false;
    isOutMove = false;
    gtLock = false;
    strawberryList.clear();
    cachedCandy = nullptr;
    isTakeFly = false;
    isRemoveByProp = false;
    tmpLeft.clear();
    tmpRight.clear();
    tmpUp.clear();
    tmpDown.clear();
    tmpCandy = nullptr;

    // The look is rebuilt from nothing: every effect child goes now, last first.
    if (auto* fx = fxParent.Get()) {
        // Counting down keeps the remaining indexes valid while children vanish at once. Going up
        // over three children, removing index 0 would shift the others and index 1 would then skip
        // one.
        for (int i = fx->childCount() - 1; i >= 0; --i) {
            engine::GameObject* child = fx->GetChild(i)->gameObject();
            DebugHelper::Log("Destory fxParent child:" + child->name());
            engine::DestroyImmediate(child);
        }
    }
    if (auto* tip = tipFX.Get()) tip->SetActive(false);
}

// Takes the piece off the board, with a short squeeze first for plain colours. Either path reaches
// RemoveFromList once per call: from the tween's end, or directly when there is nothing to
// animate.
void Candy::RemoveObj(bool isScale) {
    onShaking = false;
    auto* body = candySprite.Get();
    // Types 0 to 5 are the colours. Other kinds, pieces travelling in a combination and pieces
    // without a body renderer leave without the 0.04 second animation.
    if (isScale && !skillCompoundMove && candyType >= 0 && candyType <= 5 && body) {
        transform()->SetLocalScale({1, 1, 1});
        // The callback holds a Ref and tests it, because the piece may be gone by the time the
        // tween ends.
        engine::Ref<Candy> self(this);
        engine::Tweens::Sequence(this)
            .Append(engine::Tweens::Scale(body->transform(), engine::Vec3{0.4f, 0.4f, 1}, 0.02f).SetEase(engine::Ease::OutBack))
            .Append(engine::Tweens::Scale(body->transform(), engine::Vec3{1.2f, 1.2f, 1}, 0.02f).SetEase(engine::Ease::OutBack))
            .OnComplete([self] {
                if (Candy* c = self.Get()) c->RemoveFromList();
            });
        return;
    }
    RemoveFromList();
}

void Candy::Remove(int /*byCandyType*/, bool isScale) { RemoveEnd(isScale, false); }

// The state becomes final before the animation starts, so IsCanMove and CheckShakeRemove already
// refuse the piece while it is still visible.
void Candy::RemoveEnd(bool isScale, bool /*isNone*/) {
    SetState(CandyState::RemoveEnd, true);
    RemoveObj(isScale);
}

// Drops the effect children and hands the piece to the scene without delay, which by default
// returns it to its pool. It changes neither the removal state nor the grid.
void Candy::Remove2End() {
    if (auto* fx = fxParent.Get())
        for (int i = fx->childCount() - 1; i >= 0; --i) engine::Destroy(fx->GetChild(i)->gameObject());
    BoardServices::Scene().DestroyCandyObject(this, 0);
}

// ---- neighbours --------------------------------------------------------------

bool Candy::IsSameColour(const Candy& other) const {
    // A piece also matches through its base type: type 40 with base 2 matches a candy of type 2.
    // Two base types are not compared with each other, so types 40 and 41 that share base 2 do not
    // match.
    return candyType == other.candyType || candyType == other.iBaseType_ || other.candyType == iBaseType_;
}

Candy* Candy::Neighbour(int dRow, int dCol, bool equalType, bool isNone) {
    auto* board = Board();
    Candy* n = board ? board->GetCandy(row + dRow, col + dCol) : nullptr;
    // Remembers the neighbour before the filters run, so tmpCandy can hold a piece although the
    // call returns null. It is null when the cell is empty.
    tmpCandy = engine::Ref<Candy>(n);
    if (!n) return nullptr;
    if (equalType && !IsSameColour(*n)) return nullptr;
    if (isNone && !n->GetIsNone()) return nullptr;
    return n;
}

Candy* Candy::GetLeftCandy(bool e, bool n) { return Neighbour(0, -1, e, n); }
Candy* Candy::GetRightCandy(bool e, bool n) { return Neighbour(0, 1, e, n); }
Candy* Candy::GetUpCandy(bool e, bool n) { return Neighbour(1, 0, e, n); }
Candy* Candy::GetDownCandy(bool e, bool n) { return Neighbour(-1, 0, e, n); }
Candy* Candy::GetLeftUpCandy(bool e, bool n) { return Neighbour(1, -1, e, n); }
Candy* Candy::GetRightUpCandy(bool e, bool n) { return Neighbour(1, 1, e, n); }
Candy* Candy::GetLeftDwonCandy(bool e, bool n) { return Neighbour(-1, -1, e, n); }
Candy* Candy::GetRightDownCandy(bool e, bool n) { return Neighbour(-1, 1, e, n); }

// ---- runs --------------------------------------------------------------------

bool Candy::isCanMatchRemove() { return TopManage::CheckObjMatch(row, col) && CanMatch3(); }

// Collects the pieces in one direction, nearest first and without this piece. The result is the
// member list passed in, so the next call for the same direction overwrites it; copy it to keep
// it.
CandyList& Candy::Walk(CandyList& out, int dRow, int dCol, bool isAll) {
    out.clear();
    // A piece that cannot match gives an empty list, with isAll as well.
    if (!isCanMatchRemove()) return out;
    auto* board = Board();
    if (!board) return out;
    for (int r = row + dRow, c = col + dCol; !GameManage::OutOfBounds(r, c); r += dRow, c += dCol) {
        Candy* p = board->GetCandy(r, c);
        if (isAll) {
            // Empty cells go in as null, so entry i is always i + 1 steps away, and users of an
            // isAll list must test its entries.
            out.emplace_back(p);
            continue;
        }
        // The first cell that does not fit ends the run. From a red at column 3 with reds at 4, 5
        // and 7 and a blue at 6, the walk to the right returns 4 and 5.
        if (!p || !IsSameColour(*p) || !board->GetFloor(r, c) || !p->GetIsNone() || !p->isCanMatchRemove()) break;
        out.emplace_back(p);
    }
    return out;
}

CandyList& Candy::GetLeft(bool isAll) { return Walk(tmpLeft, 0, -1, isAll); }
CandyList& Candy::GetRight(bool isAll) { return Walk(tmpRight, 0, 1, isAll); }
CandyList& Candy::GetUp(bool isAll) { return Walk(tmpUp, 1, 0, isAll); }
CandyList& Candy::GetDown(bool isAll) { return Walk(tmpDown, -1, 0, isAll); }

// Gives the run from left to right. The piece itself is in it only when passed as bonus: at column
// 3 with matches at 1, 2 and 4, that gives 1, 2, 3, 4, and without bonus 1, 2, 4. With checkNum a
// piece without matching neighbours gives an empty list instead of one holding just bonus.
CandyList Candy::GetRow(Candy* bonus, bool checkNum) {
    const auto& l1 = GetLeft(false);
    const auto& l2 = GetRight(false);
    if (checkNum && l1.empty() && l2.empty()) return {};
    return ListPlus(l1, l2, bonus);
}

// Works like GetRow but from top to bottom, since the upper half is the reversed one: at row 3
// with matches at 4, 5 and 2 the order is 5, 4, 3, 2.
CandyList Candy::GetCol(Candy* bonus, bool checkNum) {
    const auto& l1 = GetUp(false);
    const auto& l2 = GetDown(false);
    if (checkNum && l1.empty() && l2.empty()) return {};
    return ListPlus(l1, l2, bonus);
}

// ---- areas -------------------------------------------------------------------

CandyList Candy::Area(int rowFrom, int rowTo, int colFrom, int colTo, bool equalType) {
    // Rows come bottom first, each from left to right, and this piece is included if it lies
    // inside. equalType compares candyType alone, so base types that IsSameColour accepts do not
    // count here.
    CandyList out;
    auto* board = Board();
    if (!board) return out;
    for (int r = rowFrom; r <= rowTo; ++r)
        for (int c = colFrom; c <= colTo; ++c)
            if (Candy* p = board->GetCandy(r, c); p && (!equalType || p->candyType == candyType)) out.emplace_back(p);
    return out;
}

// A square centred on the piece: index 1 gives 3 by 3 cells, index 2 gives 5 by 5.
CandyList Candy::GetRound(bool equalType, int index) {
    return Area(row - index, row + index, col - index, col + index, equalType);
}

// The square of GetRound grown by one line on one side: 1 left, 2 right, 3 down, 4 up. Type 1 with
// index 1 covers columns col - 2 to col + 1, so 3 rows by 4 columns. Other types give an empty
// list.
CandyList Candy::GetRound2(int type, bool equalType, int index) {
    switch (type) {
        case 1: return Area(row - index, row + index, col - index - 1, col + index, equalType);
        case 2: return Area(row - index, row + index, col - index, col + index + 1, equalType);
        case 3: return Area(row - index - 1, row + index, col - index, col + index, equalType);
        case 4: return Area(row - index, row + index + 1, col - index, col + index, equalType);
        default: return {};
    }
}

// Treats the piece as the upper left cell of a 2 by 2 block and returns what stands within two
// cells around it. For (5,3) the block is rows 4 to 5 and columns 3 to 4, and the scan covers rows
// 2 to 7 and columns 1 to 6: 36 cells less the block's 4, so at most 32 entries.
CandyList Candy::GetSurround() {
    CandyList out;
    auto* board = Board();
    if (!board) return out;
    const std::string by = " by:" + std::to_string(row) + "," + std::to_string(col);
    for (int r = row - 3; r <= row + 2; ++r)
        for (int c = col - 2; c <= col + 3; ++c) {
            const bool inBlock = (r == row - 1 || r == row) && (c == col || c == col + 1);
            if (inBlock) continue;
            if (Candy* p = board->GetCandy(r, c)) {
                engine::Log::Info("run fourcolor ,find suround:" + std::to_string(r) + "," + std::to_string(c) + by);
                out.emplace_back(p);
            }
        }
    engine::Log::Info("run fourcolor ,find suround len:" + std::to_string(out.size()) + by);
    return out;
}

// ---- kind tests --------------------------------------------------------------

bool Candy::HasNextLevel() const {
    // A key missing from the table counts as having no next level.
    auto k = data::DataGameObj::FindKey(key);
    return k && !data::DataGameObj::Instance().GetContentByKeyAndType(*k, data::GameObjType::s_NextLevelKey).empty();
}

bool Candy::GetIsHczd() const { return key == "HCZD1" || key == "HCZD2" || key == "HCZD3" || key == "HCZD4"; }

// Reads the track shape from a down key: "HCGD3" gives 3. Keys of other kinds, and keys whose rest
// is no number, give -1, which the path walk takes as no track.
int Candy::parseHCGDKey(const std::string& downKey) {
    if (!StringUtils::Contains(downKey, "HCGD")) return -1;
    const std::string rest = StringUtils::Replace(downKey, "HCGD", "");
    if (auto n = StringUtils::ParseInt(rest)) return *n;
    engine::Log::Info("HC exception:" + downKey + " has no track number");
    return -1;
}

namespace {

// The four tests describe which sides a track piece opens to: 1 left and right, 2 up and down, 3
// down and left, 4 up and right, 5 down and right, 6 up and left.
bool OpenUp(int code) { return code == 2 || code == 4 || code == 6; }
bool OpenDown(int code) { return code == 2 || code == 3 || code == 5; }
bool OpenLeft(int code) { return code == 1 || code == 3 || code == 6; }
bool OpenRight(int code) { return code == 1 || code == 4 || code == 5; }

}  // namespace

void Candy::initHcPath() {
    hcPath = TrainPath(LevelManage::Instance(), row, col);
    std::string road = "HC get road:";
    for (const auto& s : hcPath)
        road += " (" + std::to_string(s.row) + "," + std::to_string(s.col) + "," + std::to_string(s.direction) + ")";
    engine::Log::Info(road);
}

// Follows the track from the start cell to its station and returns the cells in travel order. Each
// step's direction is the move that enters the cell: 0 left, 1 right, 2 up, 3 down, and -1 for the
// start.
std::vector<Candy::PathStep> Candy::TrainPath(const LevelData& lv, int row, int col) {
    std::vector<PathStep> path{{row, col, -1}};
    // Runs parallel to path and holds each cell's track code. The start's own track is not read;
    // its -1 lets the first step leave to any side.
    std::vector<int> codes{-1};
    const int h = static_cast<int>(lv.down.size());
    // The first row's length stands for all rows, so the down grid has to be rectangular.
    const int w = h ? static_cast<int>(lv.down[0].size()) : 0;
    auto inside = [&](int r, int c) { return r >= 0 && c >= 0 && r < h && c < w; };
    auto trackAt = [&](int r, int c) {
        return inside(r, c) ? parseHCGDKey(LevelManage::GetDownKeyByID(lv.down[r][c])) : -1;
    };
    auto objAt = [&](int r, int c) {
        const bool on = r >= 0 && c >= 0 && r < static_cast<int>(lv.obj.size()) &&
                        c < static_cast<int>(lv.obj[static_cast<std::size_t>(r)].size());
        return on ? LevelManage::GetObjKeyByID(lv.obj[r][c]) : std::string();
    };
    // A track may be as long as the board allows. The walk only refuses to step
    // back onto the cell it came from, so a closed loop of track would bring it
    // round again: it stops where the loop closes (the level validator refuses
    // such tracks; a train on one has no station).
    auto onPath = [&](int r, int c) {
        return std::any_of(path.begin(), path.end(), [&](const PathStep& s) { return s.row == r && s.col == c; });
    };
    while (true) {
        const PathStep cur = path.back();
        // Points into path, so it is no longer valid after a push_back; the search breaks off
        // right after one.
        const PathStep* prev = path.size() > 1 ? &path[path.size() - 2] : nullptr;
        const int c = codes.back();
        auto notPrev = [&](int r, int cc) { return !prev || prev->row != r || prev->col != cc; };
        struct Try {
            int dr, dc, direction;
            bool (*fits)(int);  // the next track must open back towards us
            bool (*leaves)(int);  // ours must open towards it
        };
        // Down, up, left, right; the first fit wins. The order matters at the start cell, since a
        // later track has two open sides and one of them leads back. Entering code 4 from above,
        // for example, leaves only the right side, where the next track must open to the left.
        const Try tries[] = {{-1, 0, 3, OpenUp, OpenDown},
                             {1, 0, 2, OpenDown, OpenUp},
                             {0, -1, 0, OpenRight, OpenLeft},
                             {0, 1, 1, OpenLeft, OpenRight}};
        bool moved = false;
        for (const auto& t : tries) {
            const int r = cur.row + t.dr, cc = cur.col + t.dc;
            if (!inside(r, cc) || !notPrev(r, cc)) continue;
            const int g = trackAt(r, cc);
            if (g > 0 && t.fits(g) && (c == -1 || t.leaves(c))) {
                if (onPath(r, cc)) {
                    engine::Log::Warning("HC track closes a loop at:" + std::to_string(r) + "," + std::to_string(cc));
                    return path;
                }
                path.push_back({r, cc, t.direction});
                codes.push_back(g);
                moved = true;
                break;
            }
        }
        if (moved) continue;
        struct Station {
            int dr, dc, direction;
            const char* key;
            bool (*leaves)(int);
        };
        // Looked at once no track leads on. The station's key must suit the side it is reached
        // from: moving down needs "HCZD4", moving right "HCZD2". If none fits, the path ends on
        // the last track.
        const Station stations[] = {{-1, 0, 3, "HCZD4", OpenDown},
                                    {1, 0, 2, "HCZD3", OpenUp},
                                    {0, -1, 0, "HCZD1", OpenLeft},
                                    {0, 1, 1, "HCZD2", OpenRight}};
        for (const auto& st : stations) {
            const int r = cur.row + st.dr, cc = cur.col + st.dc;
            if (objAt(r, cc) == st.key && (c == -1 || st.leaves(c))) {
                path.push_back({r, cc, st.direction});
                break;
            }
        }
        break;
    }
    return path;
}
