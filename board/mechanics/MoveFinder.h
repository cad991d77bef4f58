#pragma once
// Looks for the swaps the player could make on an idle board. The finder lists
// candidate moves, each with a code that says what the move would make, best
// bands first, and answers whether the board still counts as playable; the
// dead-board check and the shuffle stand on that answer. The hint pulses the
// pieces of one candidate after five seconds without a removal or a swap.
//
// Codes, in the order the finder appends them:
//   400 five in a line, 401 L or T, 402 four in a line, 403 2 by 2 square
//       (move, anchor, the others of the shape; at most five of these)
//   316 colour ball with a special    (special neighbour, colour ball)
//   306 two specials                  (special neighbour, special)
//   216 colour ball with a plain piece (neighbour, colour ball)
//   206 colour ball with nothing to swap with (colour ball alone)
//   200 special with plain neighbours (neighbour, special), or alone
//   100 three in a line or a square   (swapped, incoming, anchor, others)
// The anchor moves into its neighbour's cell; "move" is that neighbour.
#include <optional>
#include <span>
#include <vector>

#include "board/mechanics/BoardLook.h"
#include "board/model/BoardTypes.h"
#include "board/model/Candy.h"
#include "framework/Singleton.h"

class GameManage;

// A swap: the piece on `from` is dragged onto `to`.
struct MovePair {
    CellPos from, to;
    int code = 0;
    bool operator==(const MovePair&) const = default;
};

class MoveFinder : public Singleton<MoveFinder> {
public:
    // The candidates of the last search and their codes, index by index. Both
    // lists are emptied and refilled by every search, never recreated.
    std::vector<CandyList> canRemoveCandy;
    std::vector<int> canRemoveCandyTyp;

    // Fills both lists; true when the board counts as playable. A candidate
    // that is no move the rules take (a lone colour ball, a pair one of which
    // cannot be swapped) does not keep a full board alive.
    bool ChekRemoveCandy();
    // The hint, on a frame the board is idle: after 5 s since the last hint,
    // swap or removal, the pieces of one candidate of the best band pulse.
    void CheckTip();

    // Whether the candidate at `index` of the last search is a move the rules
    // take: two neighbouring pieces, both idle, movable and swappable; or a
    // lone rocket, bomb or plane (IsLoneTap).
    bool IsRealMove(std::size_t index) const;
    // Whether the candidate at `index` is a lone row or column rocket, bomb or
    // plane, idle and under no Top: a double tap fires it, so it keeps the
    // board playable. A lone colour ball does not go off by itself.
    bool IsLoneTap(std::size_t index) const;
    // The moves of the last search that the rules take, in list order (the
    // best band first); a double tap on a lone special has from == to.
    std::vector<MovePair> RealMoves() const;

    // Forgets the hint's place (a new level starts).
    void ResetForLevel();

    // The search steps, public for the tests of single templates.
    void CandyCanToSkill(Candy* candy, int toType);
    void CheckSkillC(Candy* candy);
    void CheckSkill1(Candy* candy);
    void CheckSkillC2(Candy* candy);
    void CheckSkill2(Candy* candy);
    void CandyCanRemove(Candy* candy);

private:
    void CheckCanMathSkill(int type, Candy* anchor, Candy* move, std::span<Candy* const> others);
    void CheckNeighbours(Candy* candy, int pairCode, int aloneCode);
    void Add(CandyList entry, int code);
    bool Search(GameManage& board);

    // The search reads nothing but what the board's look holds, so on a board
    // that reads as it did at the last search it would list the same
    // candidates again: their lists stay and the answer is the last one.
    struct LastSearch {
        BoardLook look;
        bool valid = false, playable = false;
        std::size_t entries = 0;
    };
    LastSearch last_;
    BoardLook now_;
};

namespace board {

// The best move the finder sees on the board as it stands, for a player that
// plays by itself: the first candidate of the best band that the rules take
// (from == to: a double tap on a lone special).
// Runs a search. None when the board has no such swap.
std::optional<MovePair> BestMove();

}  // namespace board
