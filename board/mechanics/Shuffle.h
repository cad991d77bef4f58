#pragma once
// The dead-board check and the shuffle. When the idle board has no move left
// (MoveFinder), its plain pieces are dealt again among their own cells until
// the board has a move and no ready match, then every dealt piece glides to its
// new cell and play resumes 2 s after the passing deal. The windmill booster
// deals the coloured specials too, allows ready matches, whirls the pieces into
// the board's centre first and resumes at 2.8 s. While a shuffle runs the
// board is frozen (CandyGameManage::isGameStalemate).
//
// A deal draws from the game's generator, then exchanges pieces out of the
// lines it made, so the board keeps its pieces and each colour its count. A
// deal and the dead-board check wait while a plane flies (its landing takes a
// piece), and a deal takes only pieces that stand in their own cell. Some
// boards can never be dealt into a move (no colour has three pieces that can
// meet in a line): after kMaxDeals failing deals the board is built instead,
// and that is logged, recolouring plain pieces
// so that one swap makes a line and nothing stands ready; specials, colour
// balls, obstacles and pinned pieces keep their cells and looks. So a shuffle
// always ends.
#include "board/model/Candy.h"
#include "framework/Singleton.h"

class CandyGameManage;

class Shuffle : public Singleton<Shuffle> {
public:
    // Deals tried before the board is built.
    static constexpr int kMaxDeals = 50;

    // On a frame the idle board is checked: at most once a second; a dead
    // board starts a shuffle.
    void CheckStalemate();
    // The windmill booster: a shuffle that deals the coloured specials too and
    // lets ready matches stand. Ignored while a shuffle runs.
    void ResetCandys();
    // Starts a shuffle on the level's board; nothing while one runs.
    void StartShuffle(bool allowmatch3);

    // The piece stands in a line of three as its middle piece (idle
    // neighbours of its colour on both sides), or in a 2 by 2 square.
    static bool IsMatch3(Candy* candy);

    // Deals of the last shuffle, and whether it had to build the board.
    int lastDeals() const { return lastDeals_; }
    bool lastBuilt() const { return lastBuilt_; }

    // Forgets the last shuffle (a new level starts).
    void ResetForLevel();

    // One deal of `pieces` over `cells` (same length): each cell in order takes
    // a piece drawn uniformly from those left. Public for the tests.
    static void Deal(CandyList& pieces, const std::vector<CellPos>& cells);
    // The pieces a deal takes (movable, idle, kind 0 to 5, standing in their
    // own cell) and their cells, in scan order.
    static void Collect(CandyList& pieces, std::vector<CellPos>& cells);
    // After a deal: every piece that stands in a line of three or a square is
    // exchanged with a dealt piece of another colour where both then stand
    // alone, as long as one such exchange exists. The colours' counts stay.
    static void RepairLines(const CandyList& pieces);
    // Whether the dealt board passes: the finder sees a move and, unless
    // allowmatch3, no dealt piece stands ready.
    static bool Passes(const CandyList& pieces, bool allowmatch3);
    // Recolours plain pieces of `pieces` so that the board has a swap that
    // makes a line and no dealt piece stands ready; false when the board has
    // no room for one.
    static bool BuildMove(const CandyList& pieces);

private:
    friend struct ShuffleRun;
    int lastDeals_ = 0;
    bool lastBuilt_ = false;
    // The last shuffle found no way to give the board a move: checking again
    // would only deal it over and over.
    bool stuck_ = false;
};
