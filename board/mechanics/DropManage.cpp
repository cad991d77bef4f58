/*
 * Runs one step of falling over the board: pieces drop or slide, columns refill from the top and
 * pieces pass through portals. FallingObject drives it in that order, and a move also lets the
 * pieces above and the refill of its column follow. decideFallingIndex and Slide call each other
 * to build a route in fallingIfmList, a member all movers share, so a caller clears it first and
 * reads it before anything else can move. A step that moves nothing is remembered and skipped
 * while the board looks the same.
 */
#include "board/mechanics/DropManage.h"

#include <cmath>

#include "board/mechanics/CandyChange.h"
#include "board/mechanics/CandyManage.h"
#include "board/model/CandyObj.h"
#include "board/model/DataManage.h"
#include "board/model/Floor.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "engine/Random.h"
#include "framework/StringUtils.h"

namespace {

GameManage* Board() { return GameManage::Instance(); }
int H() { return DataManage::GribHeight; }
int W() { return DataManage::GribWidth; }

Floor* FloorAt(int r, int c) {
    auto* b = Board();
    return b ? b->GetFloor(r, c) : nullptr;
}
Candy* PieceAt(int r, int c) {
    auto* b = Board();
    return b ? b->GetCandy(r, c) : nullptr;
}
bool MoveDown(Floor* f) { return f && f->isCanBeFall(); }
// A floor that stops pieces: it exists, is no hole and is not move-down.
bool Solid(Floor* f) { return f && !f->IsNull() && !f->isCanBeFall(); }
bool Drops(Candy* p) { return p && p->IsCanDrop(); }

std::vector<engine::Vec3> Positions(const std::vector<CellPos>& cells) {
    std::vector<engine::Vec3> out;
    out.reserve(cells.size());
    for (const auto& c : cells) out.push_back(GameManage::GetPositionByRowCol(c.row, c.col));
    return out;
}

// The portal pair of a cell's portal text ("A#3" -> 3), when it starts with key.
std::optional<int> PortalIndex(int r, int c, const char* key) {
    auto* b = Board();
    const std::string* text = b ? b->ChuanSongCell(r, c) : nullptr;
    if (!text || !StringUtils::StartsWith(*text, key)) return std::nullopt;
    auto parts = StringUtils::Split(*text, '#');
    if (parts.size() < 2) return std::nullopt;
    return StringUtils::ParseInt(parts[1]);
}

engine::Routine FloorLightLater(float delay, engine::Ref<Floor> floor) {
    co_await engine::WaitForSeconds{delay};
    if (Floor* f = floor.Get()) f->ShowChuanSongMen();
}

// The piece's sprite comes back once it has come out of the portal; a piece
// gone meanwhile (or handed out again) is left as it is.
engine::Routine PlayShow(float time, PieceHandle piece) {
    co_await engine::WaitForSeconds{time};
    if (Candy* p = piece.Get())
        if (auto* s = p->candySprite.Get()) s->gameObject()->SetActive(true);
}

}  // namespace

void DropManage::ExitGame() {
    fallingIfmList.clear();
    preFillObjects.clear();
    ready_ = false;
    quiet_.valid = false;
}

void DropManage::resetFalling() { std::fill(preFillObjects.begin(), preFillObjects.end(), 0); }

bool DropManage::isCanFall(int row, int col) {
    Candy* p = PieceAt(row, col);
    return p && p->IsCanMove();
}

// Asks whether the cell can take a piece, that is, whether it is empty and no hole. Floor's method
// of the same name is the floor's own move-down flag and is not asked here.
bool DropManage::isCanBeFall(int row, int col) {
    if (GameManage::OutOfBounds(row, col)) return false;
    // The piece first: on a settled board almost every cell has one, and the
    // floor's flags cost a key compare.
    if (PieceAt(row, col)) return false;
    Floor* f = FloorAt(row, col);
    return f && !f->IsNull();
}

// ---- the step -------------------------------------------------------------------------

void DropManage::FallingObject() {
    if (!ready_ || static_cast<int>(preFillObjects.size()) != W()) {
        fallingIfmList.clear();
        preFillObjects.assign(static_cast<std::size_t>(W()), 0);
        ready_ = true;
        quiet_.valid = false;
    }
    if (CandyChange::Flags().isDebug) return;
    auto* board = Board();
    // A step that moves nothing leaves the board as it found it: the look of
    // a quiet board is taken after its step, and a board that moves every
    // step (a cascade) is not looked at.
    const bool taken = board && quiet_.valid;
    if (taken) {
        now_.Take(*board);
        if (now_ == quiet_.look) {
            // Slide draws a number even when neither side is open. The skipped step repeats those
            // draws and the changes to the path lists, so the random sequence and these members
            // end as if the step had run.
            for (int i = 0; i < quiet_.draws; ++i) engine::Random::Range(0, 100);
            if (quiet_.pathCleared) fallingIfmList.clear();
            if (quiet_.searched) findPathList = quiet_.search;
            resetFalling();
            return;
        }
    }
    draws_ = 0;
    moved_ = pathCleared_ = searched_ = false;
    // Lower rows go first, so a cell they leave is already open when the piece above is asked.
    for (int r = 0; r < H(); ++r)
        for (int c = 0; c < W(); ++c) ObjectFalling(r, c);
    for (int c = 0; c < W(); ++c) CreatObjectFillEmpty(c);
    for (int r = 1; r < H(); ++r)
        for (int c = 0; c < W(); ++c) ChuansongFalling(r, c);
    quiet_.valid = board && !moved_ && W() > 0;
    if (quiet_.valid) {
        if (taken) std::swap(quiet_.look, now_);
        else quiet_.look.Take(*board);
        quiet_.draws = draws_;
        quiet_.pathCleared = pathCleared_;
        quiet_.searched = searched_;
        if (searched_) quiet_.search = findPathList;
    }
}

void DropManage::ObjectFalling(int row, int col) {
    if (!isCanFall(row, col)) return;
    Candy* p = PieceAt(row, col);
    fallingIfmList.clear();
    pathCleared_ = true;
    const CellPos to = decideFallingIndex(row, col);
    if (fallingIfmList.size() <= 1) {
        fallingIfmList.clear();
        return;
    }
    moved_ = true;
    preFallingToPos = to;
    const std::vector<CellPos> cells = fallingIfmList;
    path = Positions(cells);
    p->FallingAction(cells, path);
    // The piece must have its new cell before the ones above are asked, since they look for empty
    // cells in the grid. When it goes from row 3 to row 1, rows 3 and 2 are free and the piece in
    // row 4 can follow to row 2.
    p->SetRowAndCol(to.row, to.col);
    for (int r = row + 1; r < H(); ++r) ObjectFalling(r, col);
    CreatObjectFillEmpty(col);
}

// Adds its cell to the route and goes on from the next one: straight down when that cell is open,
// else through see-through holes, else sideways by Slide. Returns the cell where the piece comes
// to rest, which is also the last one of the route.
CellPos DropManage::decideFallingIndex(int row, int col) {
    const int collect = LevelManage::Instance().iDownCollectIndex;
    if (row < collect - 1 && !fallingIfmList.empty()) {
        // A piece that must be brought down stops above the collect line. A
        // path that starts on an empty cell (a refill) carries no such piece.
        const CellPos first = fallingIfmList.front();
        Candy* mover = PieceAt(first.row, first.col);
        if (mover && mover->key == "H") return fallingIfmList.back();
    }
    fallingIfmList.push_back({row, col});
    if (row <= 0) return {row, col};
    if (isCanBeFall(row - 1, col)) return decideFallingIndex(row - 1, col);

    // See-through holes: pieces pass them to the next empty cell below.
    std::vector<CellPos> passage;
    // The holes are gathered apart and join the route once an open cell is found under them, so a
    // dead end leaves no trace in it. From row 5, with holes in rows 4 and 3 and row 2 open, the
    // route is 5, 4, 3, 2.
    for (int b = row - 1; b >= 1; --b) {
        Floor* f = FloorAt(b, col);
        if (!f || !f->isCanBeFall() || !f->IsNull() || PieceAt(b - 1, col)) break;
        passage.push_back({b, col});
        if (isCanBeFall(b - 1, col)) {
            fallingIfmList.insert(fallingIfmList.end(), passage.begin(), passage.end());
            const CellPos result = decideFallingIndex(b - 1, col);
            const CellPos last = fallingIfmList.back();
            return Slide(last.row - 1, last.col, result);
        }
    }
    return Slide(row - 1, col, {row, col});
}

// Tries the two cells diagonally below in random order. A cell that can be fed from above is left
// to that supply, so a piece slides where nothing else would come down. The row passed in is
// already the one below the piece; -1 is out of bounds and leaves the piece at current.
CellPos DropManage::Slide(int row, int col, CellPos current) {
    ++draws_;
    const int d = engine::Random::Range(0, 100);
    const int first = d < 50 ? col - 1 : col + 1;
    const int second = d < 50 ? col + 1 : col - 1;
    for (int c2 : {first, second})
        if (c2 >= 0 && c2 < W() && isCanBeFall(row, c2) && !ifHavaObjectCanVerticalfallInto(row, c2))
            return decideFallingIndex(row, c2);
    return current;
}

// ---- can a cell be fed from above -----------------------------------------------------------

bool DropManage::CheckTopDown(int row, int col) {
    Floor* f = FloorAt(row, col);
    if (!f || !f->isCanBeFall() || f->IsNull()) return true;
    Candy* above = PieceAt(row + 1, col);
    return !(above && !above->IsCanDrop());
}

// True when the column from this row to the top has no stuck piece and no floor without the
// move-down flag, so a refill can reach the cell. A cell that has no floor object does not count
// against it.
bool DropManage::FindUp(int row, int col) {
    for (int x = row; x < H(); ++x) {
        Candy* p = PieceAt(x, col);
        if (p && !p->IsCanDrop()) return false;
        Floor* f = FloorAt(x, col);
        if (f && !f->isCanBeFall()) return false;
    }
    return true;
}

// Looks for a portal higher up that could feed the column. A solid floor without a usable portal
// is passed over; a plain hole or, below the top row, a stuck piece ends the search.
bool DropManage::CheckChuansongDrop(int row, int col) {
    for (int x = row; x < H(); ++x) {
        Floor* f = FloorAt(x, col);
        if (Solid(f)) {
            if (CheckChuanSong(x, col)) return true;
            continue;
        }
        if (f && f->IsNull() && !f->isCanBeFall()) return false;
        if (x < H() - 1 && f) {
            Candy* p = PieceAt(x, col);
            if (p && !p->IsCanDrop()) return false;
        }
    }
    return false;
}

bool DropManage::CheckChuanSong(int row, int col) { return CheckChuanSong(row, col, 0); }

bool DropManage::CheckChuanSong(int row, int col, int depth) {
    // Portals that lead into each other in a ring would never end the walk.
    if (depth > W() * H()) return false;
    auto index = PortalIndex(row, col, "A");
    auto* board = Board();
    if (!index || !board) return false;
    const CellPos exit = board->GetChuanSongOut(*index);
    if (exit.row < 0) return false;
    // The first piece met on the way up decides by whether it can drop; a solid floor met earlier
    // passes the question on to its own portal.
    for (int x = exit.row; x < H(); ++x) {
        if (Solid(FloorAt(x, exit.col))) return CheckChuanSong(x, exit.col, depth + 1);
        if (Candy* p = PieceAt(x, exit.col)) return p->IsCanDrop();
    }
    return false;
}

bool DropManage::ifHavaObjectCanVerticalfallInto(int row, int col) {
    if (row == H() - 2 && !CheckTopDown(row, col)) return false;
    if (FindUp(row, col)) return true;
    if (CheckChuansongDrop(row, col)) return true;
    int t = H() - 1;
    for (int x = row; x < H(); ++x) {
        if (Candy* p = PieceAt(x, col)) {
            if (p->IsCanDrop()) return true;
            t = x;
            break;
        }
        // A plain hole lets nothing through: what stands above it never
        // reaches this cell, which only a slide can fill.
        Floor* f = FloorAt(x, col);
        if (Solid(f) || !f || (f->IsNull() && !f->isCanBeFall())) {
            t = x;
            break;
        }
    }
    // A side piece in row a + 2 can slide into row a + 1 and then fall to row a. With row 2 and
    // the obstacle in row 5, a is 2 and 3, so side pieces in rows 4 and 5 are looked at.
    for (int a = row; a <= t - 2; ++a) {
        Floor* next = FloorAt(a + 1, col);
        if (next && next->IsNull()) break;
        if (MoveDown(FloorAt(a, col)) && (Drops(PieceAt(a + 2, col - 1)) || Drops(PieceAt(a + 2, col + 1)))) return true;
    }
    return FindPath(row + 1, col);
}

// Describes a cell of the search with the ways up still untried. Under a floor that is not
// move-down only the two diagonals count, under a move-down floor only the cell straight above. A
// piece that can drop ends the search as found; a stuck one closes all ways.
PathGrid DropManage::Node(int x, int y) {
    PathGrid n;
    n.row = x;
    n.col = y;
    if (FindUp(x, y) || x == H() - 1) {
        n.findEnd = true;
        return n;
    }
    Floor* above = FloorAt(x + 1, y);
    if (above && !above->isCanBeFall()) {
        n.leftup = MoveDown(FloorAt(x + 1, y - 1)) && Drops(PieceAt(x + 1, y - 1));
        n.rightup = MoveDown(FloorAt(x + 1, y + 1)) && Drops(PieceAt(x + 1, y + 1));
    } else if (MoveDown(above)) {
        n.up = Drops(PieceAt(x + 1, y));
    }
    if (Candy* p = PieceAt(x, y)) {
        if (p->IsCanDrop()) n.findEnd = true;
        else n.up = n.leftup = n.rightup = false;
    }
    return n;
}

// Searches upwards depth first, with findPathList as the stack. Each step goes one row up, so the
// search ends without marking cells as visited.
bool DropManage::FindPath(int row, int col) {
    if (GameManage::OutOfBounds(row, col)) return false;
    if (Floor* f = FloorAt(row, col); f && !f->isCanBeFall()) return false;
    searched_ = true;
    findPathList.clear();
    findPathList.push_back(Node(row, col));
    while (!findPathList.empty()) {
        PathGrid& top = findPathList.back();
        if (top.findEnd) return true;
        int r = -1, c = -1;
        if (top.up) {
            // A way is struck out before it is followed, so it is not tried again after a dead
            // end. The next cell is copied into r and c because the push below may move the
            // vector's storage, after which top can no longer be used.
            top.up = false;
            r = top.row + 1, c = top.col;
        } else if (top.leftup) {
            top.leftup = false;
            r = top.row + 1, c = top.col - 1;
        } else if (top.rightup) {
            top.rightup = false;
            r = top.row + 1, c = top.col + 1;
        }
        if (r < 0) {
            findPathList.pop_back();
            continue;
        }
        findPathList.push_back(Node(r, c));
    }
    return false;
}

// ---- refill -------------------------------------------------------------------------------

void DropManage::CreatObjectFillEmpty(int col) {
    // The spawn cell is the topmost floor that is no hole, provided it is move-down. See-through
    // holes and cells without a floor above it are skipped; a plain hole ends the search, and the
    // column gets no refill.
    int spawn = -1;
    for (int x = H() - 1; x >= 0; --x) {
        Floor* f = FloorAt(x, col);
        if (!f) continue;
        if (f->IsNull()) {
            if (!f->isCanBeFall()) break;
            continue;  // a see-through hole
        }
        if (f->isCanBeFall()) spawn = x;
        break;
    }
    if (spawn >= 0 && isCanBeFall(spawn, col)) {
        moved_ = true;
        fallingIfmList.clear();
        decideFallingIndex(spawn, col);
        if (!fallingIfmList.empty()) creatObjectFill(spawn, col);
    }
    resetFalling();
}

void DropManage::creatObjectFill(int row, int col) {
    auto* board = Board();
    if (!board || col < 0 || col >= static_cast<int>(preFillObjects.size())) return;
    auto& cm = CandyManage::Instance();
    // Each round fills one empty cell, so a column takes at most its height.
    for (int guard = 0; guard <= W() * H(); ++guard) {
        // The nth new piece of the column starts n cells above the spawn cell, so they come down
        // one behind the other. With the spawn cell in row 8, the second piece starts in row 10,
        // and a landing in row 7 gives the route 10, 9, 8, 7.
        const int n = ++preFillObjects[static_cast<std::size_t>(col)];
        fallingIfmList.clear();
        const CellPos to = decideFallingIndex(row, col);
        // The landing cell and not the spawn cell is passed, so that keys that would match there
        // are left out.
        std::string key = cm.GetRandomCandy(nullptr, to.row, to.col);
        Floor* target = FloorAt(to.row, to.col);
        if (board->bCreateTarget && board->iCreateTarget4Num > 0 && target && target->isCanyFallTarget4()) {
            auto it = board->sCreateTargetKey.find(static_cast<int>(LevelTargetType::BringDown));
            if (it != board->sCreateTargetKey.end() && !it->second.empty()) key = it->second;
            board->bCreateTarget = false;
            board->iCreateTarget4Num = 0;
        }
        const std::vector<CellPos> cells = fallingIfmList;
        Candy* p = cm.CandyInstantiate(to.row, to.col, key, false, true);
        if (p) {
            p->transform()->SetLocalPosition(GameManage::GetPositionByRowCol(row + n, col));
            std::vector<CellPos> route;
            for (int k = n; k >= 1; --k) route.push_back({row + k, col});
            route.insert(route.end(), cells.begin(), cells.end());
            path = Positions(route);
            p->FallingAction(route, path);
        }
        fallingIfmList.clear();
        decideFallingIndex(row, col);
        if (fallingIfmList.empty() || (fallingIfmList.size() <= 1 && !isCanBeFall(row, col))) break;
    }
}

// ---- portals ---------------------------------------------------------------------------------

void DropManage::ChuansongFalling(int row, int col) {
    auto* board = Board();
    if (!board) return;
    Floor* entrance = FloorAt(row, col);
    if (!Solid(entrance) || PieceAt(row, col)) return;
    auto pair = PortalIndex(row, col, "A");
    if (!pair) return;
    // The pieces are taken from the cell named exit and the rows above it, and they come out at
    // this cell, named entrance, to fall on from here.
    const CellPos exit = board->GetChuanSongOut(*pair);
    if (exit.row < 0 || !isCanFall(exit.row, exit.col)) return;
    moved_ = true;
    index = 0;
    fallingIfmList.clear();
    decideFallingIndex(row, col);
    const int k = static_cast<int>(fallingIfmList.size());
    if (k < 1) return;
    const float drop = board->DropSpeed;
    auto& cm = CandyManage::Instance();
    for (int round = 0; round < k; ++round) {
        Candy* p = PieceAt(exit.row + index, exit.col);
        if (!p || !p->IsCanMove()) break;
        const int i = index;
        index += 1;
        if (!isCanBeFall(row, col)) continue;
        fallingIfmList.clear();
        p->transform()->SetLocalPosition(GameManage::GetPositionByRowCol(row + index, col));
        const CellPos to = decideFallingIndex(row, col);
        // The old cell is emptied before ChangeRowAndCol gives the piece its new row and column,
        // as the old position is read from the piece itself.
        board->SetCandy(p->row, p->col, nullptr);
        p->ChangeRowAndCol(to.row, to.col);
        std::vector<CellPos> route;
        for (int x = row + index; x >= row + 1; --x) route.push_back({x, col});
        route.insert(route.end(), fallingIfmList.begin(), fallingIfmList.end());
        p->fallingActionChuanSong2(Positions(route));
        board->StartRoutine(FloorLightLater(drop * static_cast<float>(index - 1) * 0.8f, engine::Ref<Floor>(entrance)));

        // What leaves through the exit is a pooled piece of the same look that
        // stands in no cell: at the end of its fall it goes back to the pool
        // on its own, and the piece that went through is never touched by it.
        if (Candy* copy = cm.CandyInstantiate(exit.row + i, exit.col, p->key, false, false)) {
            if (p->nowSkillType != SkillType::None) copy->ChangeToSkill(p->nowSkillType, false, true);
            copy->transform()->SetLocalPosition(GameManage::GetPositionByRowCol(exit.row + i, exit.col));
            copy->moveState = CandyMoveState::None;
            if (p->onShaking) copy->CCShake();
            std::vector<CellPos> out;
            // index is i + 1 here, so the copy ends one row below the exit: with the exit in row 3
            // and i = 1 it passes rows 4, 3, 2.
            for (int x = exit.row + i; x >= exit.row + i - index; --x) out.push_back({x, exit.col});
            copy->fallingActionChuanSong(Positions(out));
        }

        CreatObjectFillEmpty(col);
        ObjectFalling(exit.row + index, exit.col + 1);
        ObjectFalling(exit.row + index + 1, exit.col - 1);
        ObjectFalling(exit.row + index + 1, exit.col + 1);
        CreatObjectFillEmpty(exit.col);
        board->StartRoutine(FloorLightLater(drop * static_cast<float>(index) * 0.8f,
                                            engine::Ref<Floor>(FloorAt(exit.row, exit.col))));
        // The wait grows with the square root of index - 1: at a DropSpeed of 0.2 and index 5 the
        // sprite stays hidden for 0.2 * 2 - 0.1 = 0.3 seconds.
        const float v = drop * std::sqrt(static_cast<float>(index - 1)) - 0.1f;
        if (v != 0)
            if (auto* s = p->candySprite.Get()) {
                s->gameObject()->SetActive(false);
                board->StartRoutine(PlayShow(v, PieceHandle(p)));
            }
    }
}
