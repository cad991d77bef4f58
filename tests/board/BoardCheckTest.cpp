// The whole-board check of the tests: a board laid clean passes; each kind of
// fault it looks for is named.
#include <functional>

#include "MechanicsFixture.h"
#include "board/mechanics/BoardCheck.h"
#include "framework/SceneObjectManager.h"

using namespace boardtest;

class BoardCheckTest : public MechanicsTest {};

TEST_F(BoardCheckTest, NamesEachKindOfFault) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::function<void(GameManage*)> spoil;
        bool settled;
        std::string fault;  // a part of the report; "" for a clean board
    };
    // Rows are written top first while row 0 is the bottom one. In "A ." over "C D" the gap is
    // therefore [1,1], and GetCandy(0, 1) is the D, which claims to stand on [1,1] once its row is
    // set to 1.
    const std::vector<Case> cases = {
        {"a full board", {"A B", "C D"}, [](GameManage*) {}, true, ""},
        {"a piece in two cells", {"A B", "C D"}, [](GameManage* b) { b->SetCandy(0, 0, b->GetCandy(1, 1)); }, false,
         "also stands on"},
        {"a piece that does not know its cell", {"A B", "C D"}, [](GameManage* b) { b->GetCandy(0, 1)->row = 1; }, false,
         "thinks it stands on [1,1]"},
        {"a pooled piece left in its cell", {"A B", "C D"},
         [](GameManage* b) { SceneObjectManager::DestroyPoolObject(b->GetCandy(0, 0)->gameObject()); }, false, "pool"},
        {"an empty cell the refill reaches, once settled", {"A .", "C D"}, [](GameManage*) {}, true,
         "empty cell [1,1] can still be filled"},
        {"an empty cell under a piece, once settled", {"A@W B@W", "C ."}, [](GameManage*) {}, true,
         "empty cell [0,1] can still be filled"},
        {"while pieces still move an empty cell is no fault", {"A .", "C D"}, [](GameManage*) {}, false, ""},
        {"an empty cell nothing reaches", {"# #", "C ."}, [](GameManage*) {}, true, ""},
    };
    for (const auto& c : cases) {
        auto* b = Lay(c.rows);
        c.spoil(b);
        // The settled flag decides whether a gap counts: the same rows with one gap appear twice
        // in the list, as a fault with true and as clean with false.
        const std::string report = board::CheckBoardText(c.settled);
        // A clean board must give an empty report. A spoilt one need only contain the phrase,
        // since one fault may bring other lines with it.
        if (c.fault.empty()) EXPECT_EQ(report, "") << c.name;
        else EXPECT_NE(report.find(c.fault), std::string::npos) << c.name << ": " << report;
        // The spoilt cells are emptied by hand and the board is destroyed at once, so the next
        // case does not start beside a leftover board.
        for (int r = 0; r < b->CandyObjArray.height(); ++r)
            for (int col = 0; col < b->CandyObjArray.width(); ++col) b->SetCandy(r, col, nullptr);
        engine::DestroyImmediate(b->gameObject());
    }
}
