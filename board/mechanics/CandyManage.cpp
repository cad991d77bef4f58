/*
 * Chooses keys for new pieces, takes the pieces from the pool and reads neighbouring cells for the
 * swap and the matching. At level start the preset pieces go down first, random ones fill the open
 * cells next, and a last pass redraws the random ones that form a match. A refill instead asks
 * GetRandomCandy with the landing cell, so that the neighbours already rule out matching keys. The
 * draw keeps its working values in members, which the next draw overwrites.
 */
#include "board/mechanics/CandyManage.h"

#include <algorithm>
#include <cmath>

#include "board/mechanics/RemoveManage.h"
#include "board/model/BoardServices.h"
#include "board/model/DataManage.h"
#include "board/model/FloorManage.h"
#include "board/model/GameManage.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Physics2D.h"
#include "engine/Random.h"
#include "framework/SceneObjectManager.h"
#include "framework/StringUtils.h"

namespace {

// Bounds the redraws of one cell at level start. Once candykey holds every key the level offers,
// GetRandomCandy hands back the first one again and again, and if that one matches too, this count
// ends the loop.
constexpr int kMaxRedraws = 1001;
// A drag must pass this many pixels on its longer axis to pick a neighbour.
constexpr float kDragPixels = 40;

GameManage* Board() { return GameManage::Instance(); }

Candy* At(int row, int col) {
    auto* b = Board();
    return b ? b->GetCandy(row, col) : nullptr;
}

bool HasGoal(int kind) {
    const auto& kinds = LevelManage::Instance().iLevelType;
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The key all cells share, "" when one has no piece or the keys differ.
std::string Shared(std::initializer_list<CellPos> cells) {
    std::string key;
    bool first = true;
    for (const CellPos& p : cells) {
        Candy* c = At(p.row, p.col);
        if (!c) return {};
        if (first) key = c->key;
        else if (c->key != key) return {};
        first = false;
    }
    return key;
}

// The bounds come from the level's own table and not from the grid, so a row shorter than the
// board reads as "@". The marker is static because a reference to it is returned.
const std::string& ObjCell(int row, int col) {
    static const std::string none = "@";
    const auto& obj = LevelManage::Instance().obj;
    if (row < 0 || col < 0 || row >= static_cast<int>(obj.size()) ||
        col >= static_cast<int>(obj[static_cast<std::size_t>(row)].size()))
        return none;
    return obj[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

}  // namespace

// ---- the fill ----------------------------------------------------------------

void CandyManage::InitCandy() {
    auto* board = Board();
    if (!board) return;
    const int h = DataManage::GribHeight, w = DataManage::GribWidth;
    iCandyNum = 0;
    warnedWeights_ = false;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (FloorManage::isNullGrid(r, c)) continue;
            ++iCandyNum;
            const std::string& cell = ObjCell(r, c);
            const std::string key = LevelManage::GetObjKeyByID(cell);
            if (key == "@") continue;
            Candy* piece = CandyInstantiate(r, c, key, true, true);
            if (!piece) continue;
            const std::string skill = LevelManage::GetObjSkillByID(cell);
            // When the skill field names no skill the piece stays plain, except a preset G with
            // the field "0", which becomes SkillC.
            if (const SkillType s = SkillOfLevelField(skill); s != SkillType::None) piece->ChangeToSkill(s, false, true);
            else if (skill == "0" && key == "G") piece->ChangeToSkill(SkillType::SkillC, false, true);
        }
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (FloorManage::isNullGrid(r, c) || !FloorManage::isCreateCandy(r, c)) continue;
            if (LevelManage::GetObjKeyByID(ObjCell(r, c)) != "@") continue;
            // With -1 for row and column the draw skips reserved keys, goal pieces and the
            // neighbour test: the board is still half empty, so matches are sorted out in the pass
            // below.
            CandyInstantiate(r, c, GetRandomCandy(nullptr, -1, -1), true, true);
        }
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (FloorManage::isNullGrid(r, c) || LevelManage::GetObjKeyByID(ObjCell(r, c)) != "@") continue;
            Candy* piece = board->GetCandy(r, c);
            if (!piece) continue;
            candykey.clear();
            // The current key is noted before the redraw, so a key that matched here is not drawn
            // again: after A and B the list holds both and the third draw chooses among the rest.
            // The test looks in all directions, so a change is also checked against cells already
            // passed.
            for (int n = 0; n < kMaxRedraws && FillRedraw(piece); ++n) {
                if (std::find(candykey.begin(), candykey.end(), piece->key) == candykey.end())
                    candykey.push_back(piece->key);
                piece->ChangeTo(GetRandomCandy(&candykey, -1, -1));
            }
        }
}

// Tests whether the piece belongs to a match in whichever place it holds: the middle of a line
// (two opposite neighbours), its end (a neighbour and the one beyond it) or a corner of a two by
// two square (two sides and the diagonal between them).
bool CandyManage::FillRedraw(Candy* p) {
    Candy* up = p->GetUpCandy(true, true);
    Candy* down = p->GetDownCandy(true, true);
    if (up && down) return true;
    if (p->candyType >= 6) return false;
    Candy* left = p->GetLeftCandy(true, true);
    Candy* right = p->GetRightCandy(true, true);
    if (left && right) return true;
    if ((up && up->GetUpCandy(true, true)) || (down && down->GetDownCandy(true, true)) ||
        (left && left->GetLeftCandy(true, true)) || (right && right->GetRightCandy(true, true)))
        return true;
    return (up && left && p->GetLeftUpCandy(true, true)) || (up && right && p->GetRightUpCandy(true, true)) ||
           (down && left && p->GetLeftDwonCandy(true, true)) || (down && right && p->GetRightDownCandy(true, true));
}

void CandyManage::Refresh() {
    if (auto* board = Board())
        for (const auto& ref : board->AllCandies())
            if (Candy* p = ref.Get()) p->RefreshAnim();
}

// Takes a pooled object and lets Init give it key, cell and part number. Callers that start a
// piece elsewhere, such as a refill above the board, pass setPostion false and set the position
// themselves afterwards.
Candy* CandyManage::CandyInstantiate(int row, int col, const std::string& key, bool setPostion, bool isSetCandy) {
    auto* board = Board();
    const char* path = StringUtils::Contains(key, "NZ") ? "GameScene/GameObj/CandyObjClock" : "GameScene/GameObj/CandyObj";
    auto* go = SceneObjectManager::GetPoolObject(path, board ? board->CandyObjParent.Get() : nullptr);
    ObjTmp = engine::Ref<engine::GameObject>(go);
    if (setPostion) go->transform()->SetLocalPosition(GameManage::GetPositionByRowCol(row, col));
    const int index = StringUtils::ParseInt(LevelManage::GetObjIndexByID(ObjCell(row, col))).value_or(1);
    auto* piece = go->GetComponent<Candy>();
    if (piece) piece->Init(key, row, col, isSetCandy, index);
    return piece;
}

// ---- choosing a key ------------------------------------------------------------

const std::vector<LevelObject>& CandyManage::Weights() {
    const auto& level = LevelManage::Instance().gemSpawnChance;
    std::int64_t total = 0;
    for (const auto& w : level) total += std::max(w.value, 0);
    if (total > 0) return level;
    // The level files are checked for this when they load; a level that still
    // gets here (made in code) plays an even choice rather than no piece.
    evenWeights_.clear();
    // Either branch leaves at least one entry, which GetRandomCandy relies on when it falls back
    // to the front key.
    if (level.empty())
        for (const char* k : {"A", "B", "C", "D", "E", "F"}) evenWeights_.push_back({k, 1});
    else
        for (const auto& w : level) evenWeights_.push_back({w.key, 1});
    if (!warnedWeights_)
        engine::Log::Warning("gemSpawnChance gives no piece a weight: an even choice over " +
                             std::to_string(evenWeights_.size()) + " keys");
    warnedWeights_ = true;
    return evenWeights_;
}

// Walks the goals in a fixed order and gives the key of the first whose draw succeeds; a miss goes
// on to the next goal. For the first three goals the need is asked before the draw and again after
// the scene's target call, and values 0 to 15 of the draw count as success.
std::string CandyManage::GoalPieceKey(int col) {
    auto* board = Board();
    auto& scene = BoardServices::Scene();
    if (HasGoal(static_cast<int>(LevelTargetType::CD)) && scene.InitCDNumLess()) {
        scene.GetTarget12Win();
        const int r = engine::Random::Range(0, 100);
        if (r <= 15 && scene.InitCDNumLess()) return "CD";
    }
    if (HasGoal(static_cast<int>(LevelTargetType::Vases)) && scene.InitHPNumLess()) {
        scene.GetTarget13Win();
        const int r = engine::Random::Range(0, 100);
        if (r <= 15 && scene.InitHPNumLess()) return "HP1";
    }
    if (HasGoal(static_cast<int>(LevelTargetType::Rings)) && scene.InitRingNumLess() && !scene.GetTarget18Enough()) {
        scene.GetTarget18Win();
        const int r = engine::Random::Range(0, 100);
        if (r <= 15 && scene.InitRingNumLess()) return "JZ03";
    }
    if (HasGoal(static_cast<int>(LevelTargetType::Fish)) && board) {
        int f4 = 0, f5 = 0;
        for (const auto& ref : board->AllCandies())
            if (Candy* p = ref.Get()) {
                if (p->iFuction == 4) ++f4;
                if (p->iFuction == 5) ++f5;
            }
        const int a = board->GetTarget7();
        // Pieces already on the board with iFuction 4 or 5 hold the fish keys back. With a = 3,
        // one of the first and two of the second still let another come (3 <= 3), while one and
        // three do not (4 > 3).
        if (f4 != a && f4 + f5 <= a) {
            // After a YU5 or YU6 the next fish key is YU2 or YU3 without a draw between the kinds,
            // so two empty boxes do not follow each other.
            if (noFishBox == 1) {
                noFishBox = 0;
                return engine::Random::Range(0, 100) < 50 ? "YU2" : "YU3";
            }
            if (f4 <= a) {
                if (engine::Random::Range(0, 100) < 50) {
                    noFishBox += 1;
                    return engine::Random::Range(0, 100) < 50 ? "YU6" : "YU5";
                }
                noFishBox = 0;
                return engine::Random::Range(0, 100) < 50 ? "YU3" : "YU2";
            }
        }
    }
    (void)col;
    return {};
}

// Tries the column's reserved key, then a goal key, then a weighted draw over the keys that
// neither candyKey nor the landing cell's neighbours exclude. Column -1 skips the first two. When
// nothing is left to draw from, the first key of the weights is returned, although it may be an
// excluded one.
std::string CandyManage::GetRandomCandy(const std::vector<std::string>* candyKey, int row, int col) {
    if (col != -1) {
        if (auto* board = Board()) {
            std::string reserved = board->GetYuliuKey(col);
            if (reserved != "@") return reserved;
        }
        std::string goal = GoalPieceKey(col);
        if (!goal.empty()) return goal;
    }
    gemSpawnChance.clear();
    outKey.clear();
    if (row != -1 && col != -1) {
        // The ten patterns are the places where one more piece completes something: the end of a
        // line on four sides, a corner of four squares, and the middle of a line both ways.
        for (std::string k : {GetLeft(row, col), GetRight(row, col), GetUp(row, col), GetDown(row, col),
                              GetLeftUP(row, col), GetRightUP(row, col), GetLeftDown(row, col), GetRightDown(row, col),
                              GetLeftRight(row, col), GetUpDown(row, col)})
            if (!k.empty()) outKey.push_back(std::move(k));
    }
    const auto& weights = Weights();
    auto listed = [](const std::vector<std::string>& keys, const std::string& k) {
        return std::find(keys.begin(), keys.end(), k) != keys.end();
    };
    for (const auto& w : weights)
        if (!(candyKey && listed(*candyKey, w.key)) && !listed(outKey, w.key)) gemSpawnChance.push_back(w);
    _iCount = 0;
    for (const auto& w : gemSpawnChance) _iCount += std::max(w.value, 0);
    if (!gemSpawnChance.empty()) {
        _index = engine::Random::Range(0, _iCount);
        _keyValue = 0;
        // Each key owns a stretch as long as its weight. With A 30, B 20 and C 50 the total is
        // 100: a draw of 29 gives A, as 30 > 29, and a draw of 30 gives B, as 50 > 30. A key of
        // weight 0 adds nothing and is never picked here.
        for (const auto& w : gemSpawnChance) {
            _keyValue += std::max(w.value, 0);
            if (_keyValue > _index) return w.key;
        }
    }
    return weights.front().key;
}

std::string CandyManage::GetRandomCandy2() {
    auto* board = Board();
    if (!board) return "A";
    std::vector<std::pair<std::string, int>> counts;
    for (const auto& ref : board->AllCandies()) {
        Candy* p = ref.Get();
        if (!p || !p->isCanMatchRemove() || !p->GetIsNone() || !p->RemoveBySkill()) continue;
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == p->key; });
        if (it == counts.end()) counts.emplace_back(p->key, 1);
        else ++it->second;
    }
    std::string best = "A";
    int most = 0;
    // A strictly larger count is needed, so on a tie the key met first on the board wins; counts
    // keeps that order.
    for (const auto& [k, n] : counts)
        if (n > most) {
            most = n;
            best = k;
        }
    return best;
}

// ---- touches and neighbours -------------------------------------------------------

Candy* CandyManage::CandyTouchChecker(engine::Vec3 mouseposition) {
    auto* cam = engine::Camera::main();
    auto* board = Board();
    if (!cam || !board) return nullptr;
    const engine::Vec3 world = cam->ScreenToWorldPoint(mouseposition);
    // The piece that stands on its cell: copies flying into a special or out
    // of a portal are drawn there too, but they are no piece to take.
    for (engine::Collider2D* hit : engine::Physics2D::OverlapPointAll({world.x, world.y})) {
        auto* piece = hit->GetComponent<Candy>();
        if (piece && board->GetCandy(piece->row, piece->col) == piece) return piece;
    }
    return nullptr;
}

Candy* CandyManage::GetChangeObj(Candy* candy, engine::Vec2 startFingerPos, engine::Vec2 nowFingerPos) {
    const float dx = nowFingerPos.x - startFingerPos.x, dy = nowFingerPos.y - startFingerPos.y;
    xMoveDistance = std::fabs(dx);
    yMoveDistance = std::fabs(dy);
    // The longer axis alone is judged, with no second try on the other one. A drag of dx 50 and dy
    // -60 gives the piece below, since 60 > 50 and -60 < -40; dx 39 and dy 38 gives null, and so
    // does exactly 40.
    if (xMoveDistance > yMoveDistance) {
        if (dx > kDragPixels) return GetObjByOrientation(candy, OrientationType::Right);
        if (dx < -kDragPixels) return GetObjByOrientation(candy, OrientationType::Left);
        return nullptr;
    }
    if (dy > kDragPixels) return GetObjByOrientation(candy, OrientationType::Up);
    if (dy < -kDragPixels) return GetObjByOrientation(candy, OrientationType::Down);
    return nullptr;
}

Candy* CandyManage::GetObjByOrientation(Candy* candy, OrientationType type) {
    return candy ? GetObjByRowCol(candy->row, candy->col, type) : nullptr;
}

Candy* CandyManage::GetObjByRowCol(int row, int col, OrientationType type) {
    int dr = 0, dc = 0;
    switch (type) {
        case OrientationType::Up: dr = 1; break;
        case OrientationType::Down: dr = -1; break;
        case OrientationType::Left: dc = -1; break;
        case OrientationType::Right: dc = 1; break;
        case OrientationType::LeftUp: dr = 1, dc = -1; break;
        case OrientationType::LeftDown: dr = -1, dc = -1; break;
        case OrientationType::RightUp: dr = 1, dc = 1; break;
        case OrientationType::RightDown: dr = -1, dc = 1; break;
        case OrientationType::NONE: break;
    }
    return At(row + dr, col + dc);
}

bool CandyManage::DistanceChecker(Candy* obj1, Candy* obj2) {
    if (!obj1 || !obj2) return false;
    const float dr = static_cast<float>(obj1->row - obj2->row), dc = static_cast<float>(obj1->col - obj2->col);
    return std::sqrt(dr * dr + dc * dc) <= 1.0f;
}

void CandyManage::SwapCandyPosition(Candy* candy1, Candy* candy2) {
    if (!candy1 || !candy2) return;
    // The first piece's cell is kept before it changes; otherwise candy2 would be sent to the cell
    // it already has.
    const int r = candy1->row, c = candy1->col;
    candy1->ChangeRowAndCol(candy2->row, candy2->col);
    candy2->ChangeRowAndCol(r, c);
    candy1->isSelect = false;
    candy2->isSelect = false;
}

bool CandyManage::CheckCanRemvoe(Candy* obj1) {
    if (!obj1 || obj1->candyType > 5) return false;
    if (obj1->GetCol(nullptr, true).size() > 1 || obj1->GetRow(nullptr, true).size() > 1) return true;
    return RemoveManage::Instance().CheckF(obj1);
}

float CandyManage::GetOneTime() {
    // The pitch is measured between two grid cells, so the time follows the cell spacing. With
    // 0.76 and a speed of 0.18 it is 0.1368 + 0.02 = 0.1568 seconds.
    const float pitch = engine::Vec3::Distance(GameManage::GetPositionByRowCol(0, 0), GameManage::GetPositionByRowCol(0, 1));
    return pitch * DataManage::Instance().fSpeed + 0.02f;
}

CandyList CandyManage::ListPlus(const CandyList& l1, const CandyList& l2, Candy* bonus) {
    // When both lists run outwards from the same piece, reversing l1 gives the line from end to
    // end: l1 {3, 2}, bonus 4 and l2 {5, 6} become 2, 3, 4, 5, 6.
    CandyList out(l1.rbegin(), l1.rend());
    if (bonus) out.emplace_back(bonus);
    out.insert(out.end(), l2.begin(), l2.end());
    return out;
}

// ---- neighbour patterns -----------------------------------------------------------

std::string CandyManage::GetLeft(int r, int c) { return Shared({{r, c - 1}, {r, c - 2}}); }
std::string CandyManage::GetRight(int r, int c) { return Shared({{r, c + 1}, {r, c + 2}}); }
std::string CandyManage::GetUp(int r, int c) { return Shared({{r + 1, c}, {r + 2, c}}); }
std::string CandyManage::GetDown(int r, int c) { return Shared({{r - 1, c}, {r - 2, c}}); }
std::string CandyManage::GetLeftUP(int r, int c) { return Shared({{r, c - 1}, {r + 1, c}, {r + 1, c - 1}}); }
std::string CandyManage::GetRightUP(int r, int c) { return Shared({{r, c + 1}, {r + 1, c}, {r + 1, c + 1}}); }
std::string CandyManage::GetLeftDown(int r, int c) { return Shared({{r, c - 1}, {r - 1, c}, {r - 1, c - 1}}); }
std::string CandyManage::GetRightDown(int r, int c) { return Shared({{r, c + 1}, {r - 1, c}, {r - 1, c + 1}}); }
// The middle of a line needs its own pattern, as the end patterns look two cells to one side: with
// A on both sides GetLeft and GetRight can both be empty.
std::string CandyManage::GetLeftRight(int r, int c) { return Shared({{r, c - 1}, {r, c + 1}}); }
std::string CandyManage::GetUpDown(int r, int c) { return Shared({{r - 1, c}, {r + 1, c}}); }

// ---- hits --------------------------------------------------------------------

void CandyManage::CheckRemoveGround(int row, int col, SkillType skillType) {
    BoardServices::Mechanics().CheckRemoveGround(row, col, skillType);
}

CandyList CandyManage::GetCandyRound(Candy* candy) {
    CandyList out;
    if (!candy) return out;
    for (Candy* n : {candy->GetUpCandy(false, false), candy->GetDownCandy(false, false), candy->GetLeftCandy(false, false),
                     candy->GetRightCandy(false, false)})
        if (n) out.emplace_back(n);
    return out;
}
