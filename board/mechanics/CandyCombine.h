#pragma once
// Two swapped specials, or a colour ball with any piece. Once the swap has
// animated, the swap resolution hands the pair to one of nine operations:
// each plays a short merge (both pieces swell, back away from each other and
// rush together onto the dragged piece's cell), holds the board busy while it
// plays and ends by writing the combined skill into the dragged piece and
// removing it, so that the skill dispatcher carries the combination out. The
// plane pairs launch the plane carrying its partner instead, two planes the
// double-plane skill; a colour ball with a piece has no merge at all.
//
// In every call candy1 is the piece the player dragged, already standing on
// the cell it was dragged to, and candy2 its partner on the neighbouring cell.
// Every later step runs as a routine of the live board and holds its pieces
// through handles, so leaving the level drops a merge half-way and a piece
// that has gone is left alone. While a merge plays both pieces are moving
// (moveState Move), which keeps the board from counting as idle until its
// last step.
#include <vector>

#include "board/model/BoardTypes.h"
#include "board/model/Candy.h"
#include "engine/Math.h"
#include "framework/Singleton.h"

class CandyCombine : public Singleton<CandyCombine> {
public:
    // The meeting point and the two back-off points of the merge under way,
    // in the board's local units.
    engine::Vec3 pos1, pos2, move1, move2;
    // The plane pairs: which piece is the plane and which its partner.
    engine::Ref<Candy> Fcandy, Tcandy;

    // A colour ball with any piece. delay: the swap also made an ordinary
    // match (already marked), and the ball goes 0.1 s later.
    void RemoveC(Candy* candy1, Candy* candy2, bool delay);
    void RemoveCC(Candy* candy1, Candy* candy2);
    void RemoveHV(Candy* candy1, Candy* candy2);
    void Remove3HV(Candy* candy1, Candy* candy2);
    void Remove3H(Candy* candy1, Candy* candy2);
    void Remove3V(Candy* candy1, Candy* candy2);
    void RemoveFT(Candy* candy1, Candy* candy2);
    void RemoveTT(Candy* candy1, Candy* candy2);
    void RemoveFF(Candy* candy1, Candy* candy2);

    // ---- the steps the operations share ----
    // Lifts the piece, its special's sprite and its special's effect above the
    // board's other pieces; a missing effect part is skipped.
    static void SetSortingOrder(Candy* candy);
    // candy1 carries jam when it did already or its cell's Down object spreads.
    static void CheckTwoCandyAffectD(Candy* candy1, Candy* candy2);
    // Line, bomb and plane pairs: both meet on candy1's cell; candy1 backs off
    // 0.86 and candy2 0.2 first, each away from the other.
    void SetMovePos(Candy* candy1, Candy* candy2);
    // Two colour balls: both meet halfway; notes the side the partner stood on.
    void SetMovePosCenter(Candy* candy1, Candy* candy2);
    // Two planes: both meet halfway after backing off to 1.14 from it.
    void SetMovePosCenter2(Candy* candy1, Candy* candy2);

    // A merge that waits for the two-bomb animation goes on after this long at
    // the latest, even when the animation never reports its end (or never
    // started: no effect library, a template that failed).
    static float TwoBombWaitSeconds();
};
