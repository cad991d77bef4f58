#pragma once
// Finds lines of three or more pieces of one kind and 2 by 2 squares, decides
// which special a shape earns and on which piece it lands, and marks the
// shape's pieces for removal under one removal sequence number. It runs for
// the two pieces of a swap (automatic false) and once per frame over the whole
// board for cascades (CheckRemove). It also releases the pieces waiting for
// removal, fires the second stage of two-stage removals when the board is
// quiet, clears lock flags and returns stray pieces to the pool at the end of
// a move. What a removal does is the piece's own business (Candy::WaitRemove).
#include <vector>

#include "board/model/Candy.h"
#include "framework/Singleton.h"

class Top;

class RemoveManage : public Singleton<RemoveManage> {
public:
    // Scratch of the shape being built: its host (where the special lands).
    engine::Ref<Candy> tempCandy;
    // The group being checked.
    CandyList candyList;
    CandyList candylist1;
    SkillType checkSkill = SkillType::None;
    // The pieces of the shape found so far.
    CandyList checkTempList;
    // The runs through the piece being examined, including it.
    CandyList rowList, colList;
    engine::Ref<Top> tempTop;
    bool isCheck = false;

    // The removal sequence counter: 0 at level start, only grows within a level.
    static void ResetSeq();
    static int GetRemoveSeq();
    static int removeSeq();

    void CheckObj(Candy* mCanady, bool automatic);
    void CheckCreateSkillAndRemove(Candy* candy, bool automatic);
    // One of the four 2 by 2 squares holding the piece is complete.
    bool CheckF(Candy* candy);
    // The per-frame match and release pass.
    void CheckRemove();
    // Releases at once every still piece waiting for removal (the win sequence).
    void WinCheckRemove();
    // The second stage of two-stage removals, on a quiet board.
    void ChckShakeRemove();
    void ShakeRemove();
    // The second stage for the shaking pieces off the grid (Outlist).
    void ShakeRemoveOffGrid();
    void checkStrawberryLock();
    void SetLockFlase();
    // The end of a move: pieces under the piece parent that the grid does not
    // hold go back to the pool.
    void checkGameObj();
    bool AffectD(Candy* candy);
    // The same-kind idle neighbours above, below, left and right.
    CandyList& GetCandyRound(Candy* candy);

    Candy* GetSkillCandy(Candy* x);
    Candy* GetLatestMoveCandy(const CandyList& list, Candy* x);
    Candy* GetSkillFCandy(const CandyList& list, Candy* x);
    CandyList ClearCheckTmpList(const CandyList& list, Candy* host, SkillType skill, int hv);

private:
    void Shape(CandyList pieces, SkillType skill, Candy* host, int hv, int collectIndex);
    CandyList SquarePieces();
    void Mark();
    void Release(Candy* p);
};
