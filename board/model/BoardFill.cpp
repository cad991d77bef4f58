// The default fill of a level's piece grid: the board must be seen and asked
// before the fill rules of the mechanics exist, so the defaults place pieces the
// plain way the level file asks for.
#include <algorithm>

#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/DataManage.h"
#include "board/model/FloorManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "engine/Random.h"
#include "framework/SceneObjectManager.h"
#include "framework/StringUtils.h"

namespace {

// An upper bound on redraws for one piece. In practice the loop ends sooner, because each redraw
// adds its key to the tried list and DrawKey returns an empty key once no weighted colour is left.
constexpr int kMaxRedraws = 1001;

// A key from the level's colour weights, leaving out those already tried.
std::string DrawKey(const std::vector<std::string>& tried) {
    // Weighted draw in two passes over the same filter: sum the weights still allowed, then walk
    // them, subtracting until the pick falls inside one. With A 3, B 1, C 2 and B already tried,
    // the total is 5; picks 0 to 2 give A, and a pick of 4 becomes 1 after A and gives C. Both
    // filters must stay identical, or the walk could run past the end.
    const auto& weights = LevelManage::Instance().gemSpawnChance;
    int total = 0;
    for (const auto& w : weights)
        if (w.value > 0 && std::find(tried.begin(), tried.end(), w.key) == tried.end()) total += w.value;
    // An empty key means no colour is left to draw; callers leave the cell empty or stop
    // redrawing.
    if (total <= 0) return {};
    int pick = engine::Random::Range(0, total);
    for (const auto& w : weights) {
        if (w.value <= 0 || std::find(tried.begin(), tried.end(), w.key) != tried.end()) continue;
        if (pick < w.value) return w.key;
        pick -= w.value;
    }
    return {};
}

// Compares candyType alone, and a cell without a piece counts as different.
bool Same(GameManage& b, const Candy& p, int r, int c) {
    Candy* q = b.GetCandy(r, c);
    return q && q->candyType == p.candyType;
}

// The piece stands in a line of three or a 2 by 2 square of its colour.
bool InPattern(GameManage& b, const Candy& p) {
    const int r = p.row, c = p.col;
    // Slides a window of three over the row and the column at once, so the piece is tested as
    // last, middle and first member. For column 4 the starts -2, -1 and 0 test columns 2 and 3,
    // then 3 and 5, then 5 and 6. Offset 0 is the piece itself and is skipped.
    for (int start = -2; start <= 0; ++start) {
        bool row = true, col = true;
        for (int i = start; i < start + 3; ++i) {
            if (i == 0) continue;
            row = row && Same(b, p, r, c + i);
            col = col && Same(b, p, r + i, c);
        }
        if (row || col) return true;
    }
    // The four offsets place the piece at each corner of a possible square; the other three cells
    // must all match it.
    for (int dr : {-1, 0})
        for (int dc : {-1, 0}) {
            bool square = true;
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    if (!(dr + i == 0 && dc + j == 0)) square = square && Same(b, p, r + dr + i, c + dc + j);
            if (square) return true;
        }
    return false;
}

}  // namespace

Candy* BoardMechanics::CandyInstantiate(int row, int col, const std::string& key, bool setPostion, bool isSetCandy) {
    auto* board = GameManage::Instance();
    // Keys containing NZ use the clock template, which has its own pool path; other keys share the
    // plain one.
    const char* path = StringUtils::Contains(key, "NZ") ? "GameScene/GameObj/CandyObjClock" : "GameScene/GameObj/CandyObj";
    auto* go = SceneObjectManager::GetPoolObject(path, board ? board->CandyObjParent.Get() : nullptr);
    if (setPostion) go->transform()->SetLocalPosition(GameManage::GetPositionByRowCol(row, col));
    int index = 1;
    const auto& obj = LevelManage::Instance().obj;
    // The index comes from the level's entry for this cell. Cells outside the level's table, and
    // entries whose index does not parse, keep 1.
    if (row >= 0 && row < static_cast<int>(obj.size()) && col >= 0 && col < static_cast<int>(obj[row].size()))
        index = StringUtils::ParseInt(LevelManage::GetObjIndexByID(obj[row][col])).value_or(1);
    auto* piece = go->GetComponent<Candy>();
    // A template without a Candy component yields null, which InitCandy skips.
    if (piece) piece->Init(key, row, col, isSetCandy, index);
    return piece;
}

// Fills in three passes: pieces the level names, then random ones for "@" cells, then redraws. The
// redraws wait until the grid is full, because a pattern can involve neighbours that are placed
// later in scan order.
void BoardMechanics::InitCandy() {
    auto* board = GameManage::Instance();
    if (!board) return;
    const auto& obj = LevelManage::Instance().obj;
    const int h = DataManage::GribHeight, w = DataManage::GribWidth;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (FloorManage::isNullGrid(r, c)) continue;
            const std::string key = LevelManage::GetObjKeyByID(obj[r][c]);
            if (key == "@") continue;
            Candy* piece = CandyInstantiate(r, c, key, true, true);
            if (!piece) continue;
            const std::string skill = LevelManage::GetObjSkillByID(obj[r][c]);
            // A skill named by the level wins; a G piece whose field is "0" becomes SkillC only
            // when that field maps to no skill.
            if (const SkillType s = SkillOfLevelField(skill); s != SkillType::None) piece->ChangeToSkill(s, false, true);
            else if (key == "G" && skill == "0") piece->ChangeToSkill(SkillType::SkillC, false, true);
        }
    // Remembers just the drawn pieces, so the redraw pass cannot change a piece the level placed
    // by name.
    std::vector<engine::Ref<Candy>> random;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (FloorManage::isNullGrid(r, c) || !FloorManage::isCreateCandy(r, c)) continue;
            if (LevelManage::GetObjKeyByID(obj[r][c]) != "@") continue;
            const std::string key = DrawKey({});
            if (key.empty()) continue;
            if (Candy* piece = CandyInstantiate(r, c, key, true, true)) random.emplace_back(piece);
        }
    for (const auto& ref : random) {
        Candy* piece = ref.Get();
        if (!piece) continue;
        // The current colour counts as tried from the start, so a redraw never repeats it.
        std::vector<std::string> tried{piece->key};
        for (int n = 0; n < kMaxRedraws && InPattern(*board, *piece); ++n) {
            const std::string next = DrawKey(tried);
            // With all colours tried, the piece keeps the last one drawn, even if it still stands
            // in a pattern.
            if (next.empty()) break;
            tried.push_back(next);
            piece->ChangeTo(next);
        }
    }
}

float BoardMechanics::GetOneTime() {
    // Time for a step of one cell: the distance between two neighbouring columns times fSpeed,
    // plus 0.02. fSpeed is therefore time per unit of distance, and a larger value means a slower
    // step; a pitch of 0.5 and an fSpeed of 0.2 give 0.12.
    const float pitch = engine::Vec3::Distance(GameManage::GetPositionByRowCol(0, 0), GameManage::GetPositionByRowCol(0, 1));
    return pitch * DataManage::Instance().fSpeed + 0.02f;
}

void BoardMechanics::Refresh() {
    if (auto* board = GameManage::Instance())
        for (const auto& ref : board->AllCandies())
            if (Candy* p = ref.Get()) p->RefreshAnim();
}
