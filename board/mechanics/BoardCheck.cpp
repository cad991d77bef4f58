#include "board/mechanics/BoardCheck.h"

#include <map>

#include "board/model/Candy.h"
#include "board/model/DataManage.h"
#include "board/model/Floor.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "framework/SceneObjectManager.h"
#include "framework/StringUtils.h"

namespace board {
namespace {

std::string At(int r, int c) { return "[" + std::to_string(r) + "," + std::to_string(c) + "]"; }

// A cell pieces can stand on: a floor that is no hole.
bool Playable(GameManage* b, int r, int c) {
    if (GameManage::OutOfBounds(r, c)) return false;
    Floor* f = b->GetFloor(r, c);
    return f && !f->IsNull();
}

bool SeeThrough(GameManage* b, int r, int c) {
    Floor* f = GameManage::OutOfBounds(r, c) ? nullptr : b->GetFloor(r, c);
    return f && f->IsNull() && f->isCanBeFall();
}

// The refill's spawn cell of a column, the same scan the gravity makes; -1
// when the column takes no refill.
int SpawnRow(GameManage* b, int c) {
    for (int r = DataManage::GribHeight - 1; r >= 0; --r) {
        Floor* f = b->GetFloor(r, c);
        if (!f) continue;
        if (f->IsNull()) {
            if (!f->isCanBeFall()) return -1;
            continue;
        }
        return f->isCanBeFall() ? r : -1;
    }
    return -1;
}

// The exit cell of the portal whose entrance is (r, c), when it is one the
// gravity works: only an entrance on a floor that is neither move-down nor a
// hole takes pieces from its exit.
std::optional<CellPos> PortalExit(GameManage* b, int r, int c) {
    Floor* f = b->GetFloor(r, c);
    if (!f || f->IsNull() || f->isCanBeFall() || r < 1) return std::nullopt;
    auto text = b->GetChuanSong(r, c);
    if (!text || !StringUtils::StartsWith(*text, "A")) return std::nullopt;
    auto parts = StringUtils::Split(*text, '#');
    if (parts.size() < 2) return std::nullopt;
    auto index = StringUtils::ParseInt(parts[1]);
    if (!index) return std::nullopt;
    const CellPos exit = b->GetChuanSongOut(*index);
    if (exit.row < 0 || GameManage::OutOfBounds(exit.row, exit.col)) return std::nullopt;
    return exit;
}

// Empty playable cells that something can still reach: the spawn cell of a
// column, or a cell below (straight, through see-through holes) or diagonally
// below a piece that can drop or a reachable empty cell, or a portal entrance
// whose exit holds a piece or is reachable itself. Grown until nothing changes.
std::vector<CellPos> ReachableEmpty(GameManage* b) {
    const int H = DataManage::GribHeight, W = DataManage::GribWidth;
    const int collect = LevelManage::Instance().iDownCollectIndex;
    std::vector<std::vector<char>> reach(static_cast<std::size_t>(H), std::vector<char>(static_cast<std::size_t>(W), 0));
    auto empty = [&](int r, int c) { return Playable(b, r, c) && !b->GetCandy(r, c); };
    // A piece at (r, c) or an empty reachable cell there feeds the cell at row `to`.
    auto feeds = [&](int r, int c, int to) {
        if (!Playable(b, r, c)) return false;
        if (Candy* p = b->GetCandy(r, c)) return p->IsCanDrop() && !(p->key == "H" && to < collect - 1);
        return reach[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] != 0;
    };
    for (bool grew = true; grew;) {
        grew = false;
        for (int r = H - 1; r >= 0; --r)
            for (int c = 0; c < W; ++c) {
                if (reach[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] || !empty(r, c)) continue;
                bool yes = SpawnRow(b, c) == r;
                int x = r + 1;
                while (x < H && SeeThrough(b, x, c)) ++x;
                if (!yes && x < H) yes = feeds(x, c, r);
                for (int dc : {-1, 1})
                    if (!yes && r + 1 < H) yes = feeds(r + 1, c + dc, r);
                if (!yes)
                    if (auto exit = PortalExit(b, r, c)) yes = feeds(exit->row, exit->col, r);
                if (yes) {
                    reach[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = 1;
                    grew = true;
                }
            }
    }
    std::vector<CellPos> out;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c)
            if (reach[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) out.push_back({r, c});
    return out;
}

}  // namespace

std::vector<std::string> CheckBoard(bool settled) {
    std::vector<std::string> out;
    auto* b = GameManage::Instance();
    if (!b) return out;
    const int H = b->CandyObjArray.height(), W = b->CandyObjArray.width();
    auto* pool = SceneObjectManager::PoolParent();
    auto* parent = b->CandyObjParent.Get();
    std::map<Candy*, CellPos> seen;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            Candy* p = b->GetCandy(r, c);
            if (!p) continue;
            const std::string who = p->key + " on " + At(r, c);
            if (auto [it, fresh] = seen.insert({p, {r, c}}); !fresh)
                out.push_back(who + " also stands on " + At(it->second.row, it->second.col));
            if (p->row != r || p->col != c) out.push_back(who + " thinks it stands on " + At(p->row, p->col));
            auto* go = p->gameObject();
            if (!go->activeInHierarchy()) out.push_back(who + " is not active");
            if (pool && go->transform()->parent() == pool->transform()) out.push_back(who + " waits in its pool");
            else if (parent && go->transform()->parent() != parent->transform())
                out.push_back(who + " is not under the board's piece parent");
            if (settled && p->GetState() != CandyState::None)
                out.push_back(who + " is in state " + std::to_string(static_cast<int>(p->GetState())));
        }
    if (settled)
        for (const CellPos cell : ReachableEmpty(b)) out.push_back("empty cell " + At(cell.row, cell.col) + " can still be filled");
    return out;
}

std::string CheckBoardText(bool settled) {
    std::string text;
    for (const auto& line : CheckBoard(settled)) text += (text.empty() ? "" : "; ") + line;
    return text;
}

}  // namespace board
