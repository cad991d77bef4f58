// Where planes fly. A plain plane ranks every cell that holds something an
// open goal still needs, then obstacles that are no goal, and takes a random
// cell only when no ranked cell can take another plane; a plane carrying a
// rocket or a bomb scores every free cell by what its special would do there
// for the goals. Targets in flight are registered, so several planes spread
// over the board instead of piling onto one cell.
//
// Every draw here decides where a plane lands, so all of them come from the
// game's generator.
#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/Collect.h"
#include "board/model/Down.h"
#include "board/model/FloorManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "board/model/Top.h"
#include "board/skills/SkillManage.h"
#include "data/DataTables.h"
#include "engine/Random.h"
#include "framework/DebugHelper.h"
#include "framework/StringUtils.h"

namespace {

using CandyLv = SkillManage::CandyLv;

GameManage* Board() { return GameManage::Instance(); }

// Goals are plain numbers in the level's iLevelType list, searched from the front on each call.
// Having a goal says nothing about whether it is met; Open adds that test.
bool HasGoal(int code) {
    const auto& kinds = LevelManage::Instance().iLevelType;
    return std::find(kinds.begin(), kinds.end(), code) != kinds.end();
}

// A goal the level has and has not met yet.
bool Open(int code) { return HasGoal(code) && !BoardServices::Scene().GetTargetWin(code); }

// The piece key that a collecting goal asks for, read from the board's own table. A goal without
// an entry gives an empty string instead of adding one, since find, unlike operator[], leaves the
// map as it was.
std::string ElementKey(GameManage* board, int code) {
    auto it = board->sCreateTargetKey.find(code);
    return it == board->sCreateTargetKey.end() ? std::string() : it->second;
}

// The elements goal 8 still needs: what its slot asks for less what came in.
int BreadAllowance() {
    // The position of goal 8 in iLevelType is also its slot in the scene's counters, so the index
    // has to come from that list. With 10 asked for and 7 in, the result is 3. It can reach zero
    // or less once enough came in, which is why RankGoalPiece tests for bread <= 0.
    const auto& kinds = LevelManage::Instance().iLevelType;
    const auto it = std::find(kinds.begin(), kinds.end(), 8);
    if (it == kinds.end()) return 0;
    const int slot = static_cast<int>(it - kinds.begin());
    auto& scene = BoardServices::Scene();
    return scene.iTargetMaxCount(slot) - scene.iTargetNum(slot);
}

// The next three tests accept null and answer false for it, so callers can pass a cell's piece
// straight in. Idle asks the piece's state, Still asks only whether it moves, and Swept also needs
// the piece to be removable by a skill.
bool Idle(Candy* p) { return p && p->GetIsNone(); }
bool Still(Candy* p) { return p && p->moveState == CandyMoveState::None; }
bool Swept(Candy* p) { return p && p->GetIsNone() && p->RemoveBySkill(); }
bool Between(int v, int lo, int hi) { return v >= lo && v <= hi; }

int Sum(const std::array<int, 4>& a) { return a[0] + a[1] + a[2] + a[3]; }

// The list being built, with the firing cells that rank a level lower.
struct Ranking {
    // Level 1 is the best and 6 the last. The isCM of an entry is how many planes beyond the first
    // may head for its cell before GetRandomCanyByPrivoty looks elsewhere.
    std::vector<CandyLv> list;
    CellPos fire1, fire2;
    bool Firing(int r, int c) const { return CellPos{r, c} == fire1 || CellPos{r, c} == fire2; }
    bool Listed(int r, int c) const { return !SkillManage::CandyLvNotContain(list, r, c); }
    // lv at an ordinary cell, firingLv at a firing cell; nothing when listed.
    void Add(int r, int c, int lv, int firingLv, int isCM = 0) {
        // The first listing of a cell wins and later passes can't change its level or count. The
        // order of the passes in GetRandomCanyByPrivotyList is therefore part of the ranking:
        // moving a pass up gives its level to cells that a later pass would otherwise rank.
        if (Listed(r, c)) return;
        list.push_back({Firing(r, c) ? firingLv : lv, r, c, isCM});
    }
    void Add12(int r, int c, int isCM = 0) { Add(r, c, 1, 2, isCM); }
};

// What the first pass over the board learns of its idle, plain pieces.
struct Survey {
    // The starting values lie outside the codes they are compared with: 100 is above any bear, 0
    // below any cookie, 200 above any pot. When no such piece was seen, an equality test against
    // them matches nothing.
    bool jamFree = false;
    int lowestBear = 100;
    bool toppedCherry = false;
    bool has50 = false, has43 = false;
    int highestCookie = 0;
    int lowestPot1 = 200, lowestPot2 = 200;
};

// This has to run before the ranking, because the level of one piece depends on what stands
// elsewhere, such as a lower bear in a far corner. Busy pieces and pieces with a skill are left
// out, so they don't hold back the others of their kind.
Survey TakeSurvey(GameManage* board, bool haveAffectD) {
    Survey s;
    const int h = board->CandyObjArray.height(), w = board->CandyObjArray.width();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            Candy* p = board->GetCandy(r, c);
            if (!p || p->nowSkillType != SkillType::None || !p->GetIsNone()) continue;
            Top* top = board->GetTop(r, c);
            const int k = p->candyType;
            // Some idle plain piece stands on a cell with neither a Down nor a Top. One is enough
            // to make the main scan insist on such open cells for jam.
            if (haveAffectD && !board->GetDown(r, c) && !top) s.jamFree = true;
            if (Between(k, 7, 10)) s.lowestBear = std::min(s.lowestBear, k);
            if (k == 40 && top && top->GetTopType() == 1) s.toppedCherry = true;
            if (k == 50) s.has50 = true;
            if (k == 43) s.has43 = true;
            if (k == 31 || k == 32) s.highestCookie = std::max(s.highestCookie, k);
            if (Between(k, 53, 57)) s.lowestPot1 = std::min(s.lowestPot1, k);
            if (Between(k, 58, 62)) s.lowestPot2 = std::min(s.lowestPot2, k);
        }
    return s;
}

// Step 2.2: a still piece that an open goal wants.
void RankGoalPiece(GameManage* board, Ranking& rk, const Survey& s, int& bread, Candy* p, int r, int c,
                   const std::vector<CellPos>* unclude) {
    // The caller has checked that the piece is not null and does not move. Idle is a stricter test
    // that some kinds below also ask for, so a still piece in a busy state can count for one kind
    // and not for another.
    const int k = p->candyType;
    const bool barred = SkillManage::CheckUncludeHave(unclude, r, c);
    const bool free = !barred && !rk.Listed(r, c);
    Top* top = board->GetTop(r, c);
    if (Between(k, 0, 5)) {
        // A colour piece counts if its key is the one of goal 11 or of any goal from 21 to 26 that
        // is still open. One match is enough, and a second adds nothing to its level.
        if (!Idle(p) || !free) return;
        bool wanted = Open(11) && p->key == ElementKey(board, 11);
        for (int n = 21; n <= 26 && !wanted; ++n) wanted = Open(n) && p->key == ElementKey(board, n);
        if (wanted) rk.Add12(r, c);
    } else if (Between(k, 7, 10)) {
        if (!Open(5)) return;
        // With bears 8 and 9 on the board, the 8 gets level 1, or 2 at a firing cell, and the 9
        // gets level 2. A bear below the surveyed lowest, say a busy 7 that the survey skipped,
        // matches neither branch and is not listed.
        if (k == s.lowestBear) {
            if (Idle(p) && free) rk.Add12(r, c);
        } else if (k > s.lowestBear) {
            // A bear under a higher one waits its turn, wherever it stands.
            rk.Add(r, c, 2, 2);
        }
    } else if (k == 40) {
        // As long as one idle plain 40 stands under a Top of type 1, those covered pieces go first
        // and the other 40s drop to level 2. Without such a piece, all of them share the first
        // level. The clears a Top still needs become the count of extra planes.
        if (!Open(3) || !free) return;
        const int clears = top ? top->GetTotalClearNum() : 0;
        if (!s.toppedCherry) {
            rk.Add12(r, c, clears);
        } else if (top && top->GetTopType() == 1) {
            if (Idle(p)) rk.Add12(r, c);
        } else {
            rk.Add(r, c, 2, 2, clears);
        }
    } else if (Between(k, 43, 45)) {
        // Once the survey has seen a 43, the pieces 44 and 45 wait at level 2 and a 43 must be
        // idle to be listed. With no 43 about, all three kinds rank alike.
        if (!Open(7) || !free) return;
        if (!s.has43) rk.Add12(r, c);
        else if (k == 43) {
            if (Idle(p)) rk.Add12(r, c);
        } else {
            rk.Add(r, c, 2, 2);
        }
    } else if (k == 49 || k == 50) {
        // A 49 is listed only when the survey saw no 50 and the piece itself is idle. A 50 needs
        // neither condition.
        if (!Open(1) || !free) return;
        if (k == 50 || (!s.has50 && Idle(p))) rk.Add12(r, c);
    } else if (k == 51) {
        // The allowance is shared by the whole scan through the reference, so no more elements are
        // listed than the goal can still use. With 2 left and five pieces of 51 on the board, the
        // first two in scan order are listed and the other three are passed over.
        if (!Open(8) || rk.Listed(r, c) || bread <= 0) return;
        --bread;
        rk.Add12(r, c);
    } else if (k == CandyId::TrainHead) {
        if (Open(10)) rk.Add12(r, c);
    } else if (k == 153 || (k == 154 && Idle(p))) {
        if (Open(13) && free) rk.Add12(r, c);
    } else if (k == 155) {
        if (Open(12) && Idle(p) && free) rk.Add12(r, c);
    } else if (Between(k, 160, 177)) {
        if (Open(16) && free) rk.Add12(r, c);
    } else if (Between(k, 178, 180)) {
        // The code gives the count of extra planes: 178 gives 1, 179 gives 2 and 180 gives 3. A
        // 180 can thus have four planes on the way before the first pass of the choice turns it
        // down.
        if (Open(18) && free) rk.Add12(r, c, k - 177);
    } else if (k == 182 || k == 183 || k == 185 || k == 187 || k == 188 || k == 190) {
        if (!Open(19) || !free) return;
        // The extra planes for a chipper part follow from the length of its head's path, less one:
        // three steps give 2. The size is cast to int before the subtraction, so an empty path
        // gives -1, which the choice reads as no extra, and not a huge unsigned number.
        Candy* head = board->FindKacheHead(r, c);
        rk.Add12(r, c, head ? static_cast<int>(head->hcPath.size()) - 1 : 0);
    }
}

// Step 3: the parts of a 2 x 2 goal piece share its hits left.
void RankBlock(Ranking& rk, Candy* p, const std::vector<CellPos>* unclude) {
    const int hits = p->candyType == CandyId::Lantern ? Sum(p->colorStatus) : static_cast<int>(p->strawberryList.size());
    // The list starts with the top-left part, then right, below and below-right. Parts that are
    // not found or that the take-off already deals with are dropped, so the hits are spread over
    // the remaining ones.
    std::vector<Candy*> free;
    for (Candy* part : {p, p->GetRightCandy(true, false), p->GetDownCandy(true, false), p->GetRightDownCandy(true, false)})
        if (part && !SkillManage::CheckUncludeHave(unclude, part->row, part->col)) free.push_back(part);
    const int s = static_cast<int>(free.size());
    if (s == 0) return;
    // With fewer hits left than free parts, only as many parts are listed as there are hits. Two
    // hits and four parts list the first two, and no hits list none, so planes don't head for
    // parts that will be gone.
    if (hits < s) {
        for (int i = 0; i < hits; ++i) rk.Add12(free[static_cast<std::size_t>(i)]->row, free[static_cast<std::size_t>(i)]->col, 1);
        return;
    }
    // The first free part gets the remainder of the division and the others the quotient. Seven
    // hits on four parts give 3 to the first and 1 to each of the other three, as counts of extra
    // planes.
    for (int i = 0; i < s; ++i)
        rk.Add12(free[static_cast<std::size_t>(i)]->row, free[static_cast<std::size_t>(i)]->col, i == 0 ? hits % s : hits / s);
}

// Step 4: what stands in the way of a goal-4 piece on its way down.
void RankWayDown(GameManage* board, Ranking& rk, int row, int col, const std::vector<CellPos>* unclude) {
    std::vector<CellPos> blockers;
    // Rows are counted from the bottom, so this walks down from just under the piece and ends at
    // row 1. Row 0 is not looked at. A null cell ends the column for this piece.
    for (int r = row - 1; r >= 1; --r) {
        if (FloorManage::isNullGrid(r, col)) break;
        Candy* p = board->GetCandy(r, col);
        Top* top = board->GetTop(r, col);
        // Another uncovered 41 ends the walk, since what lies below it is in that piece's way and
        // is handled when the caller reaches it.
        if (p && p->candyType == 41 && !top) break;
        if ((Idle(p) || top) && !SkillManage::CheckUncludeHave(unclude, r, col)) blockers.push_back({r, col});
    }
    if (blockers.empty()) return;
    // This is settled before anything is added, so entries made by the loop below don't count. If
    // the main scan already listed one blocker of four, the other three get level 3, or 4 at a
    // firing cell or on a special piece. If it listed none, all four get level 1 or 2.
    bool seen = false;
    for (auto b : blockers) seen = seen || rk.Listed(b.row, b.col);
    for (auto b : blockers) {
        if (rk.Listed(b.row, b.col)) continue;
        Candy* p = board->GetCandy(b.row, b.col);
        Top* top = board->GetTop(b.row, b.col);
        const bool plain = !rk.Firing(b.row, b.col) && (!p || p->nowSkillType == SkillType::None);
        const int lv = plain ? (seen ? 3 : 1) : (seen ? 4 : 2);
        rk.list.push_back({lv, b.row, b.col, top ? top->GetTotalClearNum() : 1});
    }
}

// Extra planes for thick ice. ICE2 has no line of its own and takes the final 2, as does any other
// key that gets here.
int IceHits(const std::string& key) {
    if (key == "ICE4") return 4;
    if (key == "ICE3") return 3;
    return 2;
}

// Every cell some Collect object covers, in board order of the objects.
template <class Fn>
void ForCoveredCells(GameManage* board, Fn fn) {
    // Repeats are not filtered out, so the callback must cope with the same cell twice. Both
    // callers do, because a listed cell is not listed again. Covered cells beyond the edge are
    // dropped before the call.
    const int h = board->CandyObjArray.height(), w = board->CandyObjArray.width();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (FloorManage::isNullGrid(r, c)) continue;
            Collect* obj = board->GetCollect(r, c);
            const auto* cells = obj ? obj->GetCheckList() : nullptr;
            if (!cells) continue;
            for (auto cell : *cells)
                if (!GameManage::OutOfBounds(cell.row, cell.col)) fn(cell.row, cell.col);
        }
}

// An obstacle that changes through stages counts only at the stage the survey singled out: the
// highest cookie, the lowest pot of each of the two groups. With 53 and 55 on the board, just the
// 53 passes. Some codes must be idle, while for the others standing still is enough.
bool Fixed(const Survey& s, Candy* p) {
    const int k = p->candyType;
    if (k == 31) return k == s.highestCookie && Idle(p);
    if (k == 32) return k == s.highestCookie && Still(p);
    if (Between(k, 53, 56)) return k == s.lowestPot1 && Still(p);
    if (k == 57) return k == s.lowestPot1 && Idle(p);
    if (Between(k, 58, 61)) return k == s.lowestPot2 && Still(p);
    if (k == 62) return k == s.lowestPot2 && Idle(p);
    if (Between(k, 22, 24)) return Still(p);
    if (k == 21) return Idle(p);
    return false;
}

}  // namespace

// ---- the candidate list ------------------------------------------------------------

std::vector<CandyLv> SkillManage::GetRandomCanyByPrivotyList(bool haveAffectD, const std::vector<CellPos>* unclude,
                                                             int excludeRow, int excludeCol, int excludeRow2,
                                                             int excludeCol2) {
    // The passes below run from most to least wanted and share one Ranking, where the first
    // listing of a cell stands. Both firing cells are set before any pass, because Add reads them
    // to pick the level. Without a board the list is empty.
    Ranking rk;
    rk.fire1 = {excludeRow, excludeCol};
    rk.fire2 = {excludeRow2, excludeCol2};
    auto* board = Board();
    if (!board) return {};
    const int h = board->CandyObjArray.height(), w = board->CandyObjArray.width();
    const Survey s = TakeSurvey(board, haveAffectD);
    int bread = BreadAllowance();

    // The main scan: jam, goal pieces, clouds.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (FloorManage::isNullGrid(r, c)) continue;
            Candy* p = board->GetCandy(r, c);
            Down* down = board->GetDown(r, c);
            Top* top = board->GetTop(r, c);
            const bool jamTakes = !p || (p->candyType != CandyId::StrawberryBox && p->candyType != CandyId::Lantern);
            if (haveAffectD) {
                // With an open cell known, jam goes to cells that have no Down, no Top and no mark
                // in affectDInfo. Without one, a missing Down is enough and a Top no longer
                // matters. A cell that jam takes skips the goal tests, and one that it can't take
                // still goes through them.
                if (s.jamFree) {
                    // The sizes are compared first, as affectDInfo may have fewer rows or columns
                    // than the grid. A cell outside it counts as not flagged.
                    const bool flagged = board->affectDInfo.size() > static_cast<std::size_t>(r) &&
                                         board->affectDInfo[static_cast<std::size_t>(r)].size() > static_cast<std::size_t>(c) &&
                                         board->affectDInfo[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                    if (!down && !top && jamTakes && !flagged) {
                        rk.Add12(r, c);
                        continue;
                    }
                } else if (!down && jamTakes) {
                    rk.Add12(r, c);
                    continue;
                }
            }
            if (Still(p)) RankGoalPiece(board, rk, s, bread, p, r, c, unclude);
            // This looks at the layer under the piece, so it holds for empty cells and moving
            // pieces too. If the piece above already put the cell in the list, Add ignores it.
            if (down && down->key == "PP" && Open(9) && !CheckUncludeHave(unclude, r, c)) rk.Add12(r, c);
        }

    // 2 x 2 goal pieces, by their top-left part.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            Candy* p = board->GetCandy(r, c);
            // Only part 1 starts a block. Without this test each of the four parts would share out
            // the hits again.
            if (!Still(p) || p->iIndex != 1) continue;
            if ((p->candyType == CandyId::Lantern && Open(20)) || (p->candyType == CandyId::StrawberryBox && Open(6)))
                RankBlock(rk, p, unclude);
        }

    if (Open(4))
        for (int r = 2; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                Candy* p = board->GetCandy(r, c);
                // The rows start at 2 because RankWayDown looks at rows from one below the piece
                // down to 1, and a piece in row 1 would leave it nothing to look at.
                if (Still(p) && p->candyType == 41) RankWayDown(board, rk, r, c, unclude);
            }

    // The colour of goal 11 stays wanted once it is met: its pieces still score.
    if (HasGoal(11)) {
        const std::string key = ElementKey(board, 11);
        // The key of the goal is turned into a piece code through the data table, since the scan
        // compares candyType. If the key is unknown or its id is not a number, the whole pass is
        // skipped.
        const auto k = data::DataGameObj::FindKey(key);
        const auto id = k ? StringUtils::ParseInt(data::DataGameObj::Instance().GetContentByKeyAndType(*k, data::GameObjType::id))
                          : std::nullopt;
        if (id)
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) {
                    Candy* p = board->GetCandy(r, c);
                    if (Idle(p) && p->candyType == *id && !CheckUncludeHave(unclude, r, c)) rk.Add12(r, c);
                }
    }

    if (Open(2))
        ForCoveredCells(board, [&](int r, int c) {
            Down* down = board->GetDown(r, c);
            Candy* p = board->GetCandy(r, c);
            // One more hit opens thin ice, so over a collectable it ranks with the goal pieces. A
            // busy piece on the cell rules it out, while an empty cell is fine.
            if (down && down->key == "ICE1" && (!p || Idle(p))) rk.Add12(r, c);
        });

    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            Top* top = board->GetTop(r, c);
            if (top && Between(top->GetTopType(), 5, 11) && Idle(board->GetCandy(r, c))) rk.Add(r, c, 3, 6);
        }

    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            Candy* p = board->GetCandy(r, c);
            if (p && !board->GetTop(r, c) && Fixed(s, p)) rk.Add(r, c, 4, 6);
        }

    if (Open(2)) {
        // Set only when this pass really lists a cell. If all covered thick ice is busy or was
        // listed earlier, it stays false and the fallback takes ice anywhere on the board.
        bool made = false;
        ForCoveredCells(board, [&](int r, int c) {
            Down* down = board->GetDown(r, c);
            Candy* p = board->GetCandy(r, c);
            if (!down || down->key == "ICE1" || (p && !Still(p)) || rk.Listed(r, c)) return;
            rk.Add(r, c, 5, 6, IceHits(down->key));
            made = true;
        });
        if (!made)
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) {
                    if (FloorManage::isNullGrid(r, c)) continue;
                    Down* down = board->GetDown(r, c);
                    if (!down) continue;
                    Candy* p = board->GetCandy(r, c);
                    // In the fallback thin ice still needs an empty cell or an idle piece, while
                    // thicker ice is taken whatever stands on it. These entries carry no extra
                    // planes.
                    const bool thin = down->key == "ICE1" && (!p || Idle(p));
                    const bool thick = down->key == "ICE2" || down->key == "ICE3" || down->key == "ICE4";
                    if (thin || thick) rk.Add(r, c, 5, 6);
                }
    }

    // The sort must be stable and ascending. UseSkillFF2 reads the last entry as the lowest rank
    // on offer and sometimes takes the first three of its pool in order, so within a level the
    // order in which the passes listed the cells has to survive.
    std::stable_sort(rk.list.begin(), rk.list.end(), [](const CandyLv& a, const CandyLv& b) { return a.lv < b.lv; });
    return rk.list;
}

// ---- choosing one ----------------------------------------------------------------------

CandyLv SkillManage::GetRandomCanyByPrivoty(std::string& key, bool haveAffectD, const std::vector<CellPos>* uncludeList,
                                            int excludeRow, int excludeCol, int excludeRow2, int excludeCol2,
                                            int isSKillVorH) {
    // An empty key tells the caller that nothing was registered. Together with the negative level
    // of a failed choice it sends AirPlaneFly and CarryFlight to GetRandomCandyPos. isSKillVorH is
    // 0 for a plain ranking, 1 for a column, 2 for a row and anything higher for the square.
    key.clear();
    BindAirRegister();
    const CandyLv failed{-1, 0, 0, 0};
    auto* board = Board();
    if (!board) return failed;
    std::vector<CandyLv> list;
    std::vector<int> marks;
    if (isSKillVorH < 1) {
        list = GetRandomCanyByPrivotyList(haveAffectD, uncludeList, excludeRow, excludeCol, excludeRow2, excludeCol2);
        marks.assign(list.size(), -1);
        // The first pass takes cells with no more planes on the way than their extra count, and
        // the second allows one more. A cell with isCM 2 is usable with up to two planes under
        // way, then with three. The second pass runs only if the first finds nothing, and if both
        // fail every mark stays -1.
        for (int pass = 1; pass <= 2; ++pass) {
            bool any = false;
            for (std::size_t i = 0; i < list.size(); ++i) {
                const int extra = list[i].isCM >= 1 ? list[i].isCM : 0;
                const bool usable = CheckAirSelectedContain(list[i].row, list[i].col) < pass + extra;
                marks[i] = usable ? 2 : -1;
                any = any || usable;
            }
            if (any) break;
        }
    } else {
        const int h = board->CandyObjArray.height(), w = board->CandyObjArray.width();
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                if (FloorManage::isNullGrid(r, c)) continue;
                // Empty cells are scored as well. A cell with a plane already on its way keeps -1,
                // while one that is merely useless scores 0 and can still be drawn, so the choice
                // fails only when each cell is taken. With every level at 1, the score alone
                // decides.
                list.push_back({1, r, c, 1});
                int mark = -1;
                if (CheckAirSelectedContain(r, c) < 1) {
                    if (isSKillVorH == 1) mark = CheckSkillVRemoveNum(r, c, haveAffectD);
                    else if (isSKillVorH == 2) mark = CheckSkillHRemoveNum(r, c, haveAffectD);
                    else mark = CheckSkillTRemoveNum(r, c, haveAffectD);
                }
                marks.push_back(mark);
            }
    }
    int best = -100;
    for (int m : marks) best = std::max(best, m);
    if (list.empty() || best < 0) return failed;

    std::vector<CandyLv> kept;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (marks[i] == best) kept.push_back(list[i]);
    std::vector<CandyLv> top;
    // Among the cells with the best mark, the lowest level present wins and the later ones are not
    // looked at. In the plain case the usable cells all have mark 2, so this step is what applies
    // the ranking.
    for (int lv = 1; lv <= 6 && top.empty(); ++lv)
        for (const auto& c : kept)
            if (c.lv == lv) top.push_back(c);
    if (top.empty()) return failed;
    const CandyLv chosen = top[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(top.size())))];

    // A counter of the level names the flight: no two entries ever share a key.
    key = std::to_string(++m_airKeyCount) + "_" + std::to_string(chosen.row) + "-" + std::to_string(chosen.col);
    // The cell counts as taken from here until the key is given to ReleaseAirKey. Whoever gets the
    // key has to release it on landing or before flying on, or later choices keep avoiding the
    // cell for as long as this board lives. The third flight, aimed at row 4 and column 2, is
    // called 3_4-2.
    airSelected[key] = {chosen.row, chosen.col};
    DebugHelper::Log("Fly hit lv:" + std::to_string(chosen.lv) +
                     " pos useNum:" + std::to_string(CheckAirSelectedContain(chosen.row, chosen.col)) + " ");
    return chosen;
}

void SkillManage::ReleaseAirKey(const std::string& key) {
    // Flights to a random cell and those of the three-plane skill have an empty key and nothing to
    // give back. Erasing a key that is no longer there does nothing, so a release after the
    // register was cleared is harmless.
    if (!key.empty()) airSelected.erase(key);
}

void SkillManage::BindAirRegister() {
    auto* board = Board();
    // Called at every take-off and before each choice, so it must cost nothing while the board
    // stays the same. The register is cleared only when the board differs from the one it was
    // bound to.
    if (m_airBoard.Get() == board) return;
    // Planes of an earlier board never land on this one.
    airSelected.clear();
    m_airKeyCount = 0;
    m_airBoard = engine::Ref<engine::Behaviour>(board);
}

int SkillManage::CheckAirSelectedContain(int row, int col) const {
    int n = 0;
    for (const auto& [k, cell] : airSelected)
        if (cell.size() >= 2 && cell[0] == row && cell[1] == col) ++n;
    return n;
}

bool SkillManage::CheckUncludeHave(const std::vector<CellPos>* list, int row, int col) {
    // A null list excludes nothing, which lets a plane that flies on pass none.
    return list && std::find(list->begin(), list->end(), CellPos{row, col}) != list->end();
}

bool SkillManage::CandyLvNotContain(const std::vector<CandyLv>& list, int row, int col) {
    return std::none_of(list.begin(), list.end(), [&](const CandyLv& c) { return c.row == row && c.col == col; });
}

// ---- the random fallback ----------------------------------------------------------------

void SkillManage::GetRandomCandyPos(Candy* candy, int& row, int& col, Candy* exclude,
                                    const std::vector<CellPos>* unclude) {
    // A null piece counts as standing at row 0, column 0, and that cell is then left out of the
    // draw. Without a partner the spare is passed as null, so no second cell is ruled out.
    const CellPos from = candy ? CellPos{candy->row, candy->col} : CellPos{0, 0};
    const CellPos spare = exclude ? CellPos{exclude->row, exclude->col} : CellPos{};
    GetRandomCandyPos(from, row, col, exclude ? &spare : nullptr, unclude);
}

void SkillManage::GetRandomCandyPos(CellPos from, int& row, int& col, const CellPos* spare,
                                    const std::vector<CellPos>* unclude) {
    // The results are set before anything can return, so the caller gets the starting cell back
    // when there is no board.
    row = from.row;
    col = from.col;
    auto* board = Board();
    if (!board) return;
    const int h = board->CandyObjArray.height(), w = board->CandyObjArray.width();
    std::vector<CellPos> cells;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const CellPos at{r, c};
            if (FloorManage::isNullGrid(r, c) || at == from || (spare && at == *spare) || CheckUncludeHave(unclude, r, c))
                continue;
            Candy* p = board->GetCandy(r, c);
            // An empty cell may be drawn, but one with a special piece may not, so a random plane
            // doesn't set off a rocket or a bomb.
            if (!p || p->nowSkillType == SkillType::None) cells.push_back(at);
        }
    if (!cells.empty()) {
        const CellPos pick = cells[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(cells.size())))];
        row = pick.row;
        col = pick.col;
        return;
    }
    // With nothing to draw from, the plane goes one step diagonally, turning back at the edge.
    // From row 8 and column 3 of a 9 by 9 board it goes to row 7 and column 4. This stays on any
    // board with at least two rows and two columns.
    row = from.row + 1 < h ? from.row + 1 : from.row - 1;
    col = from.col + 1 < w ? from.col + 1 : from.col - 1;
}

// ---- what a neighbourhood hit finishes off -----------------------------------------------

void SkillManage::CheckUncludeList(Candy* p, std::vector<CellPos>& uncludeList) {
    // UseSkillF2 calls this for each neighbour it hits, and the collected cells are then kept from
    // being chosen, so the plane doesn't fly to something that its own take-off clears.
    auto* board = Board();
    if (!p || !board) return;
    const int k = p->candyType;
    auto add = [&](int r, int c) {
        if (!GameManage::OutOfBounds(r, c)) uncludeList.push_back({r, c});
    };
    if (k == CandyId::StrawberryBox || k == CandyId::Lantern) {
        // Part 1 is the top-left of the block; the others lie right, below and below-right of it.
        int r1 = p->row, c1 = p->col;
        Candy* first = nullptr;
        switch (p->iIndex) {
            case 1: first = p; break;
            case 2: c1 = p->col - 1; first = p->GetLeftCandy(true, false); break;
            case 3: r1 = p->row + 1; first = p->GetUpCandy(true, false); break;
            case 4: r1 = p->row + 1; c1 = p->col - 1; first = p->GetLeftUpCandy(true, false); break;
            default: add(p->row, p->col); return;
        }
        // The hits of a block are kept on part 1, whichever part was struck. With more than one
        // left the block outlives this hit and stays a possible target. If part 1 is not found,
        // the count is 0 and all four cells are excluded.
        const int hitsLeft = !first ? 0 : (k == CandyId::StrawberryBox ? first->strawberryNum : Sum(first->colorStatus));
        if (hitsLeft > 1) return;
        add(r1, c1);
        add(r1, c1 + 1);
        add(r1 - 1, c1);
        add(r1 - 1, c1 + 1);
        return;
    }
    if (Between(k, CandyId::ChipperFirst, CandyId::ChipperLast)) {
        Candy* head = board->FindKacheHead(p->row, p->col);
        // A chipper with at most two steps left is excluded whole, with its head and every step of
        // its path. A longer one adds nothing and may still be chosen.
        if (head && head->hcPath.size() <= 2) {
            add(head->row, head->col);
            for (const auto& step : head->hcPath) add(step.row, step.col);
        }
        return;
    }
    static constexpr int kLastHit[] = {10, 43, 154, 155, 162, 165, 168, 171, 174, 177, 178};
    if (std::find(std::begin(kLastHit), std::end(kLastHit), k) != std::end(kLastHit) && !board->GetTop(p->row, p->col))
        add(p->row, p->col);
}

// ---- scores of a carried special -----------------------------------------------------------

bool SkillManage::haveCollectUnderIce(int rows, int cols) {
    auto* board = Board();
    if (!board) return false;
    // This only asks whether a collectable covers the cell and does not look for ice.
    // CheckHVGetTargetNum calls it once it has found a Down there.
    for (Collect* obj : board->CollectObjArray.All()) {
        const auto* cells = obj->GetCheckList();
        if (cells && std::find(cells->begin(), cells->end(), CellPos{rows, cols}) != cells->end()) return true;
    }
    return false;
}

int SkillManage::CheckHVGetTargetNum(Candy* candy, int row, int col, bool haveAffectD) {
    auto* board = Board();
    if (!board || !candy) return 0;
    // A Top ends the scoring at once, so nothing under it counts. The one exception is a 40 under
    // the Top A1 while goal 3 is open, which is worth 1.
    if (Top* top = board->GetTop(row, col)) return candy->candyType == 40 && top->key == "A1" && Open(3) ? 1 : 0;
    int v = 0;
    // The points add up. A wanted colour piece with no next level, on a PP cell with goal 9 open,
    // gives 2, and 3 if a collectable lies there and goal 2 is open. The point for jam needs a
    // cell without a Down, so it can't join the other layer points.
    if (Down* down = board->GetDown(row, col)) {
        if (haveCollectUnderIce(row, col) && Open(2)) ++v;
        if (down->key == "PP" && !candy->HasNextLevel() && Open(9)) ++v;
    } else if (haveAffectD && !candy->HasNextLevel()) {
        // Jam would take the cell.
        ++v;
    }
    const int k = candy->candyType;
    if (k <= 5) {
        if (Open(11)) {
            if (candy->key == ElementKey(board, 11)) ++v;
        } else {
            for (int n = 21; n <= 26; ++n)
                if (Open(n) && candy->key == ElementKey(board, n)) {
                    ++v;
                    break;
                }
        }
    }
    struct Range {
        int lo, hi, goal;
    };
    static constexpr Range kGoals[] = {{7, 10, 5},    {43, 45, 7},   {51, 51, 8},   {120, 120, 10},
                                       {153, 154, 13}, {155, 155, 12}, {160, 177, 16}, {178, 180, 18}};
    // The ranges don't overlap, so a piece gets at most one point here.
    for (const auto& g : kGoals)
        if (Between(k, g.lo, g.hi) && Open(g.goal)) ++v;
    return v;
}

Candy* SkillManage::CheckHVCLearMultiCandyNum(Candy* candy, int row, int col) {
    auto* board = Board();
    if (!board || !candy || board->GetTop(row, col)) return nullptr;
    const int k = candy->candyType;
    // All parts of one large piece lead to the same object, the head or part 1, and the tally uses
    // that to count the piece once. Null means that the cell has no such piece with an open goal,
    // or that a Top covers it.
    if (Between(k, CandyId::ChipperFirst, CandyId::ChipperLast) && Open(19)) return board->FindKacheHead(row, col);
    if ((k == CandyId::StrawberryBox && Open(6)) || (k == CandyId::Lantern && Open(20))) {
        switch (candy->iIndex) {
            case 1: return candy;
            case 2: return candy->GetLeftCandy(true, false);
            case 3: return candy->GetUpCandy(true, false);
            case 4: return candy->GetLeftUpCandy(true, false);
            default: return nullptr;
        }
    }
    return nullptr;
}

namespace {

// The goal-4 pieces waiting to come down, each marked once a sweep helps it.
struct Waiting {
    int row, col;
    bool marked = false;
};

std::vector<Waiting> WaitingPieces(GameManage* board) {
    std::vector<Waiting> out;
    if (!Open(4)) return out;
    const int h = board->CandyObjArray.height(), w = board->CandyObjArray.width();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            Candy* p = board->GetCandy(r, c);
            if (Idle(p) && p->candyType == 41) out.push_back({r, c});
        }
    return out;
}

// A score's running sum: goal values plus one for each multi-cell piece met.
struct Tally {
    SkillManage& skills;
    bool jam;
    std::vector<Candy*> reps;
    int sum = 0;
    void Cell(Candy* p, int r, int c) {
        sum += skills.CheckHVGetTargetNum(p, r, c, jam);
        // A row that crosses two parts of the same lantern adds 1 for it, not 2. The list of
        // pieces met lasts for one score, so a Tally must be made anew for each cell that is
        // scored.
        if (Candy* rep = skills.CheckHVCLearMultiCandyNum(p, r, c))
            if (std::find(reps.begin(), reps.end(), rep) == reps.end()) {
                reps.push_back(rep);
                ++sum;
            }
    }
};

}  // namespace

int SkillManage::CheckSkillVRemoveNum(int row, int col, bool haveAffectD) {
    auto* board = Board();
    if (!board) return 0;
    auto waiting = WaitingPieces(board);
    Tally t{*this, haveAffectD, {}, 0};
    auto sweep = [&](int r) {
        Candy* p = board->GetCandy(r, col);
        // A cell that the special can't clear scores nothing but doesn't end the sweep: the loops
        // below stop only after a blocker that was itself swept, and that blocker is still
        // counted.
        if (!Swept(p)) return false;
        t.Cell(p, r, col);
        // A sweep up a column may clear several cells under one waiting piece. Marking the piece
        // instead of adding at once makes it worth 1 in total: three cleared cells below it still
        // give 1.
        for (auto& e : waiting)
            if (e.col == col && e.row > r) e.marked = true;
        return true;
    };
    // The landing cell is swept first and its result is ignored, so a blocker there doesn't keep
    // the rocket from going both ways.
    sweep(row);
    const int h = board->CandyObjArray.height();
    for (int r = row + 1; r < h; ++r)
        if (sweep(r) && IsBlocker(board->GetCandy(r, col))) break;
    for (int r = row - 1; r >= 0; --r)
        if (sweep(r) && IsBlocker(board->GetCandy(r, col))) break;
    for (const auto& e : waiting) t.sum += e.marked ? 1 : 0;
    return t.sum;
}

int SkillManage::CheckSkillHRemoveNum(int row, int col, bool haveAffectD) {
    auto* board = Board();
    if (!board) return 0;
    // No marks are needed here. A row meets each column once, so a waiting piece can be helped by
    // one cell at most and its points are added directly.
    const auto waiting = WaitingPieces(board);
    Tally t{*this, haveAffectD, {}, 0};
    auto sweep = [&](int c) {
        Candy* p = board->GetCandy(row, c);
        if (!Swept(p)) return false;
        t.Cell(p, row, c);
        // A piece that cannot fall holds the goal piece above it up: clearing it counts double.
        for (const auto& e : waiting)
            if (e.col == c && e.row > row) t.sum += p->IsCanDrop() ? 1 : 2;
        return true;
    };
    sweep(col);
    const int w = board->CandyObjArray.width();
    for (int c = col - 1; c >= 0; --c)
        if (sweep(c) && IsBlocker(board->GetCandy(row, c))) break;
    for (int c = col + 1; c < w; ++c)
        if (sweep(c) && IsBlocker(board->GetCandy(row, c))) break;
    return t.sum;
}

int SkillManage::CheckSkillTRemoveNum(int row, int col, bool haveAffectD) {
    auto* board = Board();
    if (!board) return 0;
    Tally t{*this, haveAffectD, {}, 0};
    for (int r = row - 2; r <= row + 2; ++r)
        for (int c = col - 2; c <= col + 2; ++c) {
            if (GameManage::OutOfBounds(r, c)) continue;
            Candy* p = board->GetCandy(r, c);
            if (Swept(p)) t.Cell(p, r, c);
        }
    for (const auto& e : WaitingPieces(board)) {
        if (!Between(e.col, col - 2, col + 2)) continue;
        // A waiting piece in row 7 or higher counts only if the bomb lands at least three rows
        // below it: row 8 with a landing in row 5 does, in row 6 it doesn't. From row 6 down, the
        // landing must be in row 3 or lower.
        if (!((e.row >= 7 && e.row - row >= 3) || (e.row <= 6 && row <= 3))) continue;
        // The whole square lies level with the piece or above it, as with a landing in row 3 and a
        // piece in row 1. No cell below it is cleared, so it gets the single point without a look
        // at its column.
        if (row - 2 >= e.row) {
            t.sum += 1;
            continue;
        }
        bool holds = false;
        // Only the part of the square under the piece matters. With a landing in row 3 and a piece
        // in row 4, rows 1 to 3 are checked. One removable piece that can't fall raises the worth
        // from 1 to 2, and further ones add nothing.
        for (int r = row - 2; r <= std::min(row + 2, e.row - 1); ++r) {
            if (GameManage::OutOfBounds(r, e.col)) continue;
            Candy* p = board->GetCandy(r, e.col);
            if (p && p->RemoveBySkill() && !p->IsCanDrop()) holds = true;
        }
        t.sum += holds ? 2 : 1;
    }
    return t.sum;
}
