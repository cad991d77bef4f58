#pragma once
// What the mechanics tell whoever watches a level being played (the headless
// run's event file, tests): every swap the rules judged, every shape whose
// pieces were marked for removal, every skill the skill dispatcher fires and
// every deal of a board without moves (the dispatcher and the shuffle invoke
// those two). Watching changes nothing on the board.
// One set of delegates per runtime; handlers run inside the board step, so
// they must not change the board.
#include <vector>

#include "board/model/BoardTypes.h"
#include "engine/Delegate.h"

struct SwapJudged {
    CellPos from, to;  // the pressed piece's cell and its neighbour's
    bool accepted = false;
};

struct MatchMarked {
    int seq = 0;                         // the removal sequence number of the shape
    SkillType skill = SkillType::None;   // the special it earns
    CellPos host;                        // where the special lands
    std::vector<CellPos> cells;          // every marked piece, host first
};

struct SkillFired {
    SkillType skill = SkillType::None;
    CellPos cell;  // the firing piece's cell
};

class BoardEvents {
public:
    static engine::Delegate<const SwapJudged&>& OnSwap();
    static engine::Delegate<const MatchMarked&>& OnMatch();
    static engine::Delegate<const SkillFired&>& OnFire();
    static engine::Delegate<>& OnShuffle();
};
