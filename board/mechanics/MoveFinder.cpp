#include "board/mechanics/MoveFinder.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "board/model/CandyGameManage.h"
#include "board/model/GameManage.h"
#include "board/model/TopManage.h"
#include "engine/Time.h"

namespace {

struct Offset {
    int dr = 0, dc = 0;
};

// One shape template: the neighbour the anchor swaps with, and the cells that
// must hold the anchor's colour once the anchor stands on the neighbour's cell.
struct ShapeTemplate {
    Offset move;
    std::vector<Offset> others;
};

using Templates = std::vector<ShapeTemplate>;

const std::array<Templates, 4>& ShapeTemplates() {
    static const std::array<Templates, 4> t = {{
        // five in a line
        {{{-1, 0}, {{-1, 2}, {-1, 1}, {-1, -1}, {-1, -2}}},
         {{1, 0}, {{1, 2}, {1, 1}, {1, -1}, {1, -2}}},
         {{0, 1}, {{2, 1}, {1, 1}, {-1, 1}, {-2, 1}}},
         {{0, -1}, {{2, -1}, {1, -1}, {-1, -1}, {-2, -1}}}},
        // L and T: the move cell is the corner or the crossing
        {{{-1, 0}, {{-1, -1}, {-1, -2}, {-2, 0}, {-3, 0}}},
         {{0, -1}, {{0, -2}, {0, -3}, {-1, -1}, {-2, -1}}},
         {{-1, 0}, {{-1, -1}, {-1, 1}, {-2, 0}, {-3, 0}}},
         {{1, 0}, {{1, -1}, {1, 1}, {2, 0}, {3, 0}}},
         {{0, 1}, {{0, 2}, {0, 3}, {-1, 1}, {-2, 1}}},
         {{-1, 0}, {{-1, 1}, {-1, 2}, {-2, 0}, {-3, 0}}},
         {{0, -1}, {{0, -2}, {0, -3}, {1, -1}, {2, -1}}},
         {{1, 0}, {{1, -1}, {1, -2}, {2, 0}, {3, 0}}},
         {{0, 1}, {{0, 2}, {0, 3}, {1, 1}, {2, 1}}},
         {{1, 0}, {{1, 1}, {1, 2}, {2, 0}, {3, 0}}},
         {{0, 1}, {{0, 2}, {0, 3}, {1, 1}, {-1, 1}}},
         {{0, -1}, {{0, -2}, {0, -3}, {1, -1}, {-1, -1}}}},
        // four in a line
        {{{1, 0}, {{1, 1}, {1, 2}, {1, -1}}},
         {{-1, 0}, {{-1, 1}, {-1, 2}, {-1, -1}}},
         {{1, 0}, {{1, 1}, {1, -1}, {1, -2}}},
         {{-1, 0}, {{-1, 1}, {-1, -1}, {-1, -2}}},
         {{0, 1}, {{-1, 1}, {-2, 1}, {1, 1}}},
         {{0, -1}, {{-1, -1}, {-2, -1}, {1, -1}}},
         {{0, 1}, {{-1, 1}, {1, 1}, {2, 1}}},
         {{0, -1}, {{-1, -1}, {1, -1}, {2, -1}}}},
        // 2 by 2 square
        {{{-1, 0}, {{-2, 0}, {-1, -1}, {-2, -1}}},
         {{0, -1}, {{-1, -1}, {0, -2}, {-1, -2}}},
         {{1, 0}, {{2, 0}, {1, -1}, {2, -1}}},
         {{0, -1}, {{1, -1}, {1, -2}, {0, -2}}},
         {{-1, 0}, {{-2, 0}, {-1, 1}, {-2, 1}}},
         {{0, 1}, {{0, 2}, {-1, 1}, {-1, 2}}},
         {{1, 0}, {{2, 0}, {1, 1}, {2, 1}}},
         {{0, 1}, {{0, 2}, {1, 1}, {1, 2}}}},
    }};
    return t;
}

// A plain move: the piece on `swapped` gives way to the one on `incoming`,
// which then stands in a line or a square with the anchor and the others.
struct PlainTemplate {
    Offset swapped, incoming;
    std::vector<Offset> others;
};

const std::vector<PlainTemplate>& PlainTemplates() {
    static const std::vector<PlainTemplate> t = {
        {{0, 1}, {1, 1}, {{0, -1}}},   {{0, 1}, {-1, 1}, {{0, -1}}},  {{0, 1}, {0, 2}, {{0, -1}}},
        {{0, -1}, {1, -1}, {{0, 1}}},  {{0, -1}, {-1, -1}, {{0, 1}}}, {{0, -1}, {0, -2}, {{0, 1}}},
        {{-1, 0}, {-1, 1}, {{1, 0}}},  {{-1, 0}, {-1, -1}, {{1, 0}}}, {{-1, 0}, {-2, 0}, {{1, 0}}},
        {{1, 0}, {1, 1}, {{-1, 0}}},   {{1, 0}, {1, -1}, {{-1, 0}}},  {{1, 0}, {2, 0}, {{-1, 0}}},
        {{0, 1}, {1, 1}, {{0, 2}}},    {{0, 1}, {-1, 1}, {{0, 2}}},   {{1, 0}, {1, 1}, {{2, 0}}},
        {{1, 0}, {1, -1}, {{2, 0}}},
        {{-1, 0}, {-2, 0}, {{0, -1}, {-1, -1}}}, {{-1, 0}, {-1, 1}, {{0, -1}, {-1, -1}}},
        {{1, 0}, {2, 0}, {{0, -1}, {1, -1}}},    {{1, 0}, {1, 1}, {{0, -1}, {1, -1}}},
        {{-1, 0}, {-2, 0}, {{0, 1}, {-1, 1}}},   {{-1, 0}, {-1, -1}, {{0, 1}, {-1, 1}}},
        {{1, 0}, {2, 0}, {{0, 1}, {1, 1}}},      {{1, 0}, {1, -1}, {{0, 1}, {1, 1}}},
    };
    return t;
}

constexpr int kShapeLimit = 5;

GameManage* Board() { return GameManage::Instance(); }

// The piece at an offset of the grid, whatever it is doing.
Candy* GridAt(const Candy* from, Offset o) {
    auto* b = Board();
    return b ? b->GetCandy(from->row + o.dr, from->col + o.dc) : nullptr;
}

// Adjacent and diagonal cells count only idle pieces; a cell two steps away
// is read from the grid as it stands.
Candy* Near(const Candy* from, Offset o) {
    Candy* p = GridAt(from, o);
    if (!p) return nullptr;
    if (std::abs(o.dr) <= 1 && std::abs(o.dc) <= 1 && !p->GetIsNone()) return nullptr;
    return p;
}

bool Matchable(const Candy* p) { return TopManage::CheckObjMatch(p->row, p->col); }
bool Movable(Candy* p) { return p && p->IsCanMove(); }
bool MovableAndSwappable(Candy* p) { return p && p->IsCanMove() && p->IsCanChange(); }
bool HasSkill(const Candy* p) { return p->nowSkillType != SkillType::None; }
bool IsColourBall(const Candy* p) { return p->candyType == CandyId::ColourBall; }
bool IsPlayerSpecial(SkillType t) {
    return t == SkillType::SkillH || t == SkillType::SkillV || t == SkillType::SkillT || t == SkillType::SkillF ||
           t == SkillType::SkillC;
}

// Idle neighbours, right, left, up, down.
std::array<Candy*, 4> IdleNeighbours(Candy* c) {
    return {c->GetRightCandy(false, true), c->GetLeftCandy(false, true), c->GetUpCandy(false, true),
            c->GetDownCandy(false, true)};
}

// Movable pieces of a kind below 7: what a board without moves has left to deal.
int CountLoosePieces() {
    int n = 0;
    if (auto* b = Board())
        for (const auto& ref : b->AllCandies())
            if (Candy* p = ref.Get(); p && p->candyType < 7 && p->IsCanMove()) ++n;
    return n;
}

}  // namespace

void MoveFinder::Add(CandyList entry, int code) {
    canRemoveCandy.push_back(std::move(entry));
    canRemoveCandyTyp.push_back(code);
}

bool MoveFinder::ChekRemoveCandy() {
    auto* b = Board();
    if (b && last_.valid && canRemoveCandy.size() == last_.entries && canRemoveCandyTyp.size() == last_.entries) {
        now_.Take(*b);
        if (now_ == last_.look) return last_.playable;
    }
    last_.valid = false;
    canRemoveCandy.clear();
    canRemoveCandyTyp.clear();
    if (!b) return false;
    const bool playable = Search(*b);
    // The search changes nothing on the board: its look after is its look before.
    last_.look.Take(*b);
    last_.valid = true;
    last_.playable = playable;
    last_.entries = canRemoveCandy.size();
    return playable;
}

bool MoveFinder::Search(GameManage& board) {
    auto* b = &board;
    const int h = b->CandyObjArray.height(), w = b->CandyObjArray.width();
    auto eachCell = [&](auto&& fn) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (Candy* p = b->GetCandy(r, c)) fn(p);
    };
    // At most five shape moves, the five-in-a-line ones first.
    for (int kind = 0; kind < 4 && canRemoveCandy.size() < kShapeLimit; ++kind)
        for (int r = 0; r < h && canRemoveCandy.size() < kShapeLimit; ++r)
            for (int c = 0; c < w && canRemoveCandy.size() < kShapeLimit; ++c) CandyCanToSkill(b->GetCandy(r, c), kind);
    eachCell([&](Candy* p) { CheckSkillC(p); });
    eachCell([&](Candy* p) { CheckSkill1(p); });
    eachCell([&](Candy* p) { CheckSkillC2(p); });
    eachCell([&](Candy* p) { CheckSkill2(p); });
    eachCell([&](Candy* p) { CandyCanRemove(p); });

    for (std::size_t i = 0; i < canRemoveCandy.size(); ++i)
        if (IsRealMove(i)) return true;
    // No swap is left, and no lone rocket, bomb or plane a double tap fires. A
    // board with only a few loose pieces can never be dealt into a move, so it
    // is let be; one that lists only lone pieces (a colour ball, or a special
    // that cannot go off here) is dead once three loose pieces are there, and
    // one without any candidate once eight are.
    const int loose = CountLoosePieces();
    return canRemoveCandy.empty() ? loose <= 7 : loose < 3;
}

bool MoveFinder::IsLoneTap(std::size_t index) const {
    if (index >= canRemoveCandy.size() || canRemoveCandy[index].size() != 1 || canRemoveCandyTyp[index] != 200) return false;
    Candy* p = canRemoveCandy[index][0].Get();
    auto* b = Board();
    if (!p || !b || !p->GetIsNone() || b->GetTop(p->row, p->col)) return false;
    const SkillType s = p->nowSkillType;
    return s == SkillType::SkillH || s == SkillType::SkillV || s == SkillType::SkillT || s == SkillType::SkillF;
}

bool MoveFinder::IsRealMove(std::size_t index) const {
    if (index >= canRemoveCandy.size()) return false;
    const auto& e = canRemoveCandy[index];
    if (IsLoneTap(index)) return true;
    if (e.size() < 2) return false;
    Candy* a = e[0].Get();
    Candy* b = e[1].Get();
    auto ok = [](Candy* p) { return p && p->GetIsNone() && p->IsCanMove() && p->IsCanChange(); };
    if (!ok(a) || !ok(b) || std::abs(a->row - b->row) + std::abs(a->col - b->col) != 1) return false;
    const int code = canRemoveCandyTyp[index];
    if (code >= 200 && code < 400) {
        // Only the player's specials go off when swapped; a colour ball takes
        // no coloured obstacle as its partner (the specials' own kinds, 156 to
        // 159, carry no colour).
        for (Candy* p : {a, b})
            if (HasSkill(p) && !IsPlayerSpecial(p->nowSkillType)) return false;
        auto coloured = [](const Candy* p) { return p->candyType > 6 && !(p->candyType >= CandyId::Plane && p->candyType <= 159); };
        if ((IsColourBall(a) && coloured(b)) || (IsColourBall(b) && coloured(a))) return false;
    }
    return true;
}

std::vector<MovePair> MoveFinder::RealMoves() const {
    std::vector<MovePair> out;
    for (std::size_t i = 0; i < canRemoveCandy.size(); ++i) {
        if (!IsRealMove(i)) continue;
        if (IsLoneTap(i)) {
            Candy* p = canRemoveCandy[i][0].Get();
            out.push_back({{p->row, p->col}, {p->row, p->col}, canRemoveCandyTyp[i]});
            continue;
        }
        // The second piece of an entry is the one that moves into the first's cell.
        Candy* to = canRemoveCandy[i][0].Get();
        Candy* from = canRemoveCandy[i][1].Get();
        out.push_back({{from->row, from->col}, {to->row, to->col}, canRemoveCandyTyp[i]});
    }
    return out;
}

void MoveFinder::CandyCanToSkill(Candy* candy, int toType) {
    if (!candy || candy->candyType > 5 || toType < 0 || toType > 3) return;
    for (const auto& t : ShapeTemplates()[static_cast<std::size_t>(toType)]) {
        // No template names more than four other cells; the finder runs over
        // every cell of a settled board, so nothing is allocated, and the
        // cells are read only until the first that breaks the shape (reading
        // a cell changes nothing).
        Candy* move = GridAt(candy, t.move);
        if (!move) continue;
        std::array<Candy*, 4> others{};
        const std::size_t n = std::min(t.others.size(), others.size());
        bool shape = true;
        for (std::size_t i = 0; i < n && shape; ++i) {
            others[i] = GridAt(candy, t.others[i]);
            shape = others[i] && others[i]->IsSameColour(*candy) && Matchable(others[i]);
        }
        if (shape) CheckCanMathSkill(toType, candy, move, std::span<Candy* const>(others.data(), n));
    }
}

void MoveFinder::CheckCanMathSkill(int type, Candy* anchor, Candy* move, std::span<Candy* const> others) {
    if (!anchor || !move) return;
    for (Candy* o : others)
        if (!o || !o->IsSameColour(*anchor) || !Matchable(o)) return;
    if (!MovableAndSwappable(move) || !MovableAndSwappable(anchor) || !Matchable(anchor)) return;
    if (canRemoveCandy.size() >= kShapeLimit) return;
    CandyList entry{engine::Ref<Candy>(move), engine::Ref<Candy>(anchor)};
    for (Candy* o : others) entry.emplace_back(o);
    Add(std::move(entry), 400 + type);
}

void MoveFinder::CheckSkillC(Candy* candy) {
    if (!candy || !IsColourBall(candy) || !Movable(candy)) return;
    for (Candy* n : IdleNeighbours(candy))
        if (Movable(n) && HasSkill(n)) Add({engine::Ref<Candy>(n), engine::Ref<Candy>(candy)}, 316);
}

void MoveFinder::CheckSkill1(Candy* candy) {
    if (!candy || IsColourBall(candy) || !HasSkill(candy) || !Movable(candy)) return;
    for (Candy* n : IdleNeighbours(candy))
        if (Movable(n) && HasSkill(n)) Add({engine::Ref<Candy>(n), engine::Ref<Candy>(candy)}, 306);
}

void MoveFinder::CheckNeighbours(Candy* candy, int pairCode, int aloneCode) {
    std::vector<Candy*> movable;
    for (Candy* n : IdleNeighbours(candy))
        if (Movable(n)) {
            // A special beside it is a better move, listed elsewhere.
            if (HasSkill(n)) return;
            movable.push_back(n);
        }
    bool any = false;
    for (Candy* n : movable)
        if (n->candyType <= 6) {
            Add({engine::Ref<Candy>(n), engine::Ref<Candy>(candy)}, pairCode);
            any = true;
        }
    if (!any) Add({engine::Ref<Candy>(candy)}, aloneCode);
}

void MoveFinder::CheckSkillC2(Candy* candy) {
    if (!candy || !IsColourBall(candy) || !Movable(candy)) return;
    CheckNeighbours(candy, 216, 206);
}

void MoveFinder::CheckSkill2(Candy* candy) {
    if (!candy || IsColourBall(candy) || !HasSkill(candy) || !Movable(candy)) return;
    CheckNeighbours(candy, 200, 200);
}

void MoveFinder::CandyCanRemove(Candy* candy) {
    if (!candy || candy->candyType < 0 || candy->candyType > 5 || !Matchable(candy)) return;
    for (const auto& t : PlainTemplates()) {
        // The colour first: it rules out most templates, and no test here
        // changes anything, so their order is free.
        Candy* incoming = Near(candy, t.incoming);
        if (!incoming || !incoming->IsSameColour(*candy)) continue;
        // The swap is judged from the pieces that move: an obstacle of the
        // colour (a clock) completes a line where it stands, but moved into
        // one it makes no match, and the board swaps it back.
        if (incoming->candyType < 0 || incoming->candyType > 5) continue;
        Candy* swapped = Near(candy, t.swapped);
        if (!swapped || !MovableAndSwappable(swapped) || !MovableAndSwappable(incoming)) continue;
        // The shape is checked before its entry is made: most templates fail,
        // and the search runs over every cell of an idle board.
        std::array<Candy*, 2> others{};
        const std::size_t n = std::min(t.others.size(), others.size());
        bool ok = true;
        for (std::size_t i = 0; i < n && ok; ++i) {
            Candy* other = Near(candy, t.others[i]);
            ok = other && other->IsSameColour(*candy) && Matchable(other);
            others[i] = other;
        }
        if (!ok) continue;
        CandyList entry{engine::Ref<Candy>(swapped), engine::Ref<Candy>(incoming), engine::Ref<Candy>(candy)};
        for (std::size_t i = 0; i < n; ++i) entry.emplace_back(others[i]);
        Add(std::move(entry), 100);
    }
}

void MoveFinder::ResetForLevel() {
    canRemoveCandy.clear();
    canRemoveCandyTyp.clear();
    last_.valid = false;
}

void MoveFinder::CheckTip() {
    auto* board = CandyGameManage::InstanceManage();
    if (!board) return;
    const float now = engine::Time::time();
    if (now - board->tipTime < 5.0f) return;
    board->tipTime = now;
    if (!ChekRemoveCandy()) return;
    int top = 0, special = 0, plain = 0, single = 0;
    for (int code : canRemoveCandyTyp) {
        if (code >= 400) ++top;
        else if (code >= 300) ++special;
        else if (code >= 200) ++single;
        else if (code >= 100) ++plain;
    }
    std::size_t index = 0;
    int& tip = board->tipIndex;
    if (top + special > 0) {
        // Shape moves and special pairs lead the list and share one cycle.
        if (tip >= top + special || tip >= 5) tip = 0;
        index = static_cast<std::size_t>(tip);
    } else {
        // Lone specials and specials beside plain pieces are never hinted.
        if (plain == 0) return;
        if (tip >= plain || tip >= 5) tip = 0;
        index = static_cast<std::size_t>(single + tip);
    }
    ++tip;
    if (index >= canRemoveCandy.size()) return;
    const auto& entry = canRemoveCandy[index];
    Candy* first = entry.empty() ? nullptr : entry[0].Get();
    Candy* second = entry.size() > 1 ? entry[1].Get() : nullptr;
    if (entry.size() >= 4 && entry.size() <= 6) {
        // The shape the move makes pulses; the piece that moves nudges towards its cell.
        for (std::size_t i = 1; i < entry.size(); ++i)
            if (Candy* p = entry[i].Get()) p->ShowTip();
        if (second) second->ShowTipMove(first, 10);
        return;
    }
    if (first) first->ShowTip();
    if (second) {
        second->ShowTip();
        second->ShowTipMove(first, 15);
    }
}

namespace board {

std::optional<MovePair> BestMove() {
    auto& finder = MoveFinder::Instance();
    finder.ChekRemoveCandy();
    auto moves = finder.RealMoves();
    if (moves.empty()) return std::nullopt;
    return moves.front();
}

}  // namespace board
