#include "GoalMoves.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/Down.h"
#include "board/model/FloorManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "board/model/Top.h"
#include "board/skills/SkillManage.h"

namespace app {
namespace {

using Cells = std::set<std::pair<int, int>>;

bool HasGoal(int code) {
    const auto& kinds = LevelManage::Instance().iLevelType;
    return std::find(kinds.begin(), kinds.end(), code) != kinds.end();
}
bool Open(int code) { return HasGoal(code) && !BoardServices::Scene().GetTargetWin(code); }

bool OnBoard(GameManage* b, int r, int c) {
    return r >= 0 && c >= 0 && r < b->CandyObjArray.height() && c < b->CandyObjArray.width() &&
           !FloorManage::isNullGrid(r, c);
}

// What the goals want on the board as it stands, cell by cell with a weight:
// the cells the planes aim at for an open goal (a plain colour piece 1, since
// a match takes three; an obstacle or goal piece 3), and the cells under a
// piece that must be brought down (clearing one lets it fall a row closer to
// the collect line; 9 when that fall collects it).
struct GoalMap {
    std::map<std::pair<int, int>, int> wanted;
    bool jam = false;  // jam still has to cover the board
    int Weight(std::pair<int, int> cell) const {
        auto it = wanted.find(cell);
        return it == wanted.end() ? 0 : it->second;
    }
    void Want(int r, int c, int weight) {
        int& w = wanted[{r, c}];
        w = std::max(w, weight);
    }
};

constexpr int kColourWeight = 1, kPieceWeight = 3, kCollectWeight = 9;

GoalMap MapGoals(GameManage* b) {
    GoalMap g;
    for (const auto& c : SkillManage::Instance().GetRandomCanyByPrivotyList(false, nullptr, -1, -1, -1, -1)) {
        if (c.lv < 1 || c.lv > 2) continue;
        Candy* p = b->GetCandy(c.row, c.col);
        const bool colour = p && p->candyType <= 5 && p->nowSkillType == SkillType::None && !b->GetTop(c.row, c.col);
        g.Want(c.row, c.col, colour ? kColourWeight : kPieceWeight);
    }
    // Animals under thick ice: every layer of ice over them brings them nearer.
    if (Open(2)) {
        const int h = b->CandyObjArray.height(), w = b->CandyObjArray.width();
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (b->GetCollect(r, c) && OnBoard(b, r, c)) g.Want(r, c, kPieceWeight);
    }
    if (Open(4)) {
        auto it = b->sCreateTargetKey.find(4);
        const std::string key = it == b->sCreateTargetKey.end() ? std::string() : it->second;
        const int h = b->CandyObjArray.height(), w = b->CandyObjArray.width();
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                Candy* p = b->GetCandy(r, c);
                if (!p || key.empty() || p->key != key) continue;
                const int collectRow = LevelManage::Instance().iDownCollectIndex;
                for (int below = r - 1; below >= 0 && OnBoard(b, below, c); --below)
                    g.Want(below, c, r - 1 < collectRow ? kCollectWeight : kPieceWeight);
            }
    }
    g.jam = Open(1);
    return g;
}

// A plain colour piece is taken only by a match on it; anything else that
// stands beside a match (obstacles, goal pieces, a Top) takes a hit.
bool HitByNeighbour(GameManage* b, int r, int c) {
    Candy* p = b->GetCandy(r, c);
    if (b->GetTop(r, c)) return true;
    return p && p->candyType > CandyId::ColourBall;
}

void Area(GameManage* b, SkillType s, int r, int c, Cells& out) {
    const int h = b->CandyObjArray.height(), w = b->CandyObjArray.width();
    switch (s) {
        case SkillType::SkillH:
            for (int x = 0; x < w; ++x) out.insert({r, x});
            break;
        case SkillType::SkillV:
            for (int y = 0; y < h; ++y) out.insert({y, c});
            break;
        case SkillType::SkillT:
            for (int y = r - 2; y <= r + 2; ++y)
                for (int x = c - 2; x <= c + 2; ++x) out.insert({y, x});
            break;
        default:
            break;
    }
}

// The weighed goal cells the move at `index` of the finder's last search
// removes, hits or frees (0: it only scores).
int GoalCellsOfMove(GameManage* b, const GoalMap& goals, const MoveFinder& finder, std::size_t index) {
    const auto& e = finder.canRemoveCandy[index];
    const int code = finder.canRemoveCandyTyp[index];
    Cells shape, area;
    bool plane = false, everything = false;
    if (finder.IsLoneTap(index)) {
        Candy* p = e[0].Get();
        shape.insert({p->row, p->col});
        Area(b, p->nowSkillType, p->row, p->col, area);
        plane = p->nowSkillType == SkillType::SkillF;
    } else if (e.size() >= 2) {
        Candy* to = e[0].Get();
        Candy* from = e[1].Get();
        if (!to || !from) return 0;
        shape.insert({to->row, to->col});
        if (code >= 200 && code < 400) {
            // A special swapped goes off where it lands; a pair of specials or
            // a colour ball with a special sweeps far wider.
            shape.insert({from->row, from->col});
            if (code == 316) everything = true;
            for (Candy* p : {from, to}) {
                Area(b, p->nowSkillType, to->row, to->col, area);
                plane = plane || p->nowSkillType == SkillType::SkillF;
            }
            if (code == 306) {
                Area(b, SkillType::SkillH, to->row, to->col, area);
                Area(b, SkillType::SkillV, to->row, to->col, area);
            }
            if (code == 216 || code == 206) {
                // A colour ball takes every piece of its partner's colour.
                const int h = b->CandyObjArray.height(), w = b->CandyObjArray.width();
                for (int r = 0; r < h; ++r)
                    for (int c = 0; c < w; ++c)
                        if (Candy* p = b->GetCandy(r, c); p && p != to && to->candyType <= 5 && p->candyType == to->candyType)
                            area.insert({r, c});
            }
        } else {
            for (std::size_t i = 2; i < e.size(); ++i)
                if (Candy* p = e[i].Get()) shape.insert({p->row, p->col});
        }
    }
    if (everything) {
        int all = 1;
        for (const auto& [cell, w] : goals.wanted) all += w;
        return all;
    }

    Cells hit;
    for (auto [r, c] : shape) {
        if (goals.Weight({r, c})) hit.insert({r, c});
        for (auto [dr, dc] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}}) {
            const int nr = r + dr, nc = c + dc;
            if (!shape.count({nr, nc}) && goals.Weight({nr, nc}) && HitByNeighbour(b, nr, nc)) hit.insert({nr, nc});
        }
    }
    for (auto cell : area)
        if (goals.Weight(cell)) hit.insert(cell);
    int n = 0;
    for (auto cell : hit) n += goals.Weight(cell);
    if (plane && !goals.wanted.empty()) n += kPieceWeight;
    // Jam spreads from a jam cell of a match over the rest of it.
    if (goals.jam) {
        bool from = false, to = false;
        for (auto [r, c] : shape) {
            Down* d = b->GetDown(r, c);
            (d && d->key == "D" ? from : to) = true;
        }
        if (from && to) n += kPieceWeight;
    }
    return n;
}

}  // namespace

std::vector<MovePair> GoalOrderedMoves(const MoveFinder& finder) {
    std::vector<std::pair<int, MovePair>> scored;
    const auto moves = finder.RealMoves();
    auto* b = GameManage::Instance();
    if (!b) return moves;
    const GoalMap goals = MapGoals(b);
    // RealMoves keeps the finder's order over the entries the rules take.
    std::size_t next = 0;
    for (std::size_t i = 0; i < finder.canRemoveCandy.size() && next < moves.size(); ++i) {
        if (!finder.IsRealMove(i)) continue;
        scored.push_back({GoalCellsOfMove(b, goals, finder, i), moves[next++]});
    }
    // The most goal work first; equal moves (those that do none too) keep the finder's order.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<MovePair> out;
    for (const auto& [score, m] : scored) out.push_back(m);
    return out;
}

}  // namespace app
