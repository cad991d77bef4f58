// Cell positions, the board's bounds, the screen fit and the touch range.
#include "BoardFixture.h"

#include "board/model/ResManage.h"
#include "board/model/Resolution.h"
#include "engine/Camera.h"
#include "engine/Screen.h"

using namespace boardtest;

class GeometryTest : public BoardTest {};

TEST_F(GeometryTest, CellCentres) {
    struct Case {
        int width, row, col;
        float x, y;
    };
    // Cells are 0.76 wide and the columns are centred on x = 0, so x = (col - (width - 1) / 2) *
    // 0.76 and y = (row + 1) * 0.76. For width 8, cell (9,0): -3.5 * 0.76 = -2.66 and 10 * 0.76 =
    // 7.60.
    const Case cases[] = {
        {9, 0, 0, -3.04f, 0.76f}, {9, 0, 8, 3.04f, 0.76f}, {9, 8, 4, 0.0f, 6.84f},
        {8, 9, 0, -2.66f, 7.60f}, {8, 0, 7, 2.66f, 0.76f}, {7, 3, 3, 0.0f, 3.04f},
    };
    for (const auto& k : cases) {
        DataManage::SetSize(k.width, 10);
        const auto p = GameManage::GetPositionByRowCol(k.row, k.col);
        EXPECT_NEAR(p.x, k.x, 1e-5) << k.width << " wide, cell " << k.row << "," << k.col;
        EXPECT_NEAR(p.y, k.y, 1e-5);
        EXPECT_EQ(p.z, 0);
    }
}

TEST_F(GeometryTest, OneCellOfMovementTakesTheSameTimeOnEveryBoard) {
    // 0.76 units at 0.18 s a unit, plus 0.02 s.
    BoardMechanics mechanics;
    for (int width : {9, 8, 7}) {
        DataManage::SetSize(width, 10);
        EXPECT_NEAR(mechanics.GetOneTime(), 0.1568f, 1e-5) << width << " wide";
    }
    // fSpeed is the time for one unit, so a smaller value means faster pieces: 0.76 * 0.1 + 0.02 =
    // 0.096.
    DataManage::Instance().fSpeed = 0.1f;
    EXPECT_NEAR(mechanics.GetOneTime(), 0.096f, 1e-5);
}

TEST_F(GeometryTest, CellsOffTheBoardReadAsNothing) {
    auto* b = TextBoard({"A B C", "D E F"});
    struct Case {
        int row, col;
        bool out;
    };
    // The board has two rows and three columns, so {2, 0} and {0, 3} are the first cells past its
    // top and right edges, and {1, 2} is the last one inside.
    const Case cases[] = {{-1, 0, true}, {0, -1, true}, {2, 0, true}, {0, 3, true}, {0, 0, false}, {1, 2, false}};
    for (const auto& k : cases) {
        EXPECT_EQ(GameManage::OutOfBounds(k.row, k.col), k.out) << k.row << "," << k.col;
        EXPECT_EQ(b->GetCandy(k.row, k.col) == nullptr, k.out);
        EXPECT_EQ(b->GetFloor(k.row, k.col) == nullptr, k.out);
        EXPECT_EQ(FloorManage::isNullGrid(k.row, k.col), k.out);
        EXPECT_EQ(FloorManage::isCreateCandy(k.row, k.col), !k.out);
    }
    // Setting off the board changes nothing, not even the cell the index would wrap to.
    Candy* a = b->GetCandy(1, 0);
    b->SetCandy(0, 3, a);
    b->SetCandy(-1, 0, a);
    EXPECT_EQ(b->GetCandy(1, 0), a);
    EXPECT_EQ(b->GetCandy(0, 0)->key, "D");
    EXPECT_EQ(b->GetCandy(1, 2)->key, "C");
}

TEST_F(GeometryTest, ScreenFit) {
    struct Case {
        const char* name;
        int w, h;
        float size, expected;
        bool logged;
    };
    const Case cases[] = {
        {"portrait phone", 1080, 1920, 5, 6.4f, true},
        {"wide screen", 1920, 1080, 5, 6.48f, false},
        {"square screen, large camera", 1000, 1000, 9, 6.48f, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        engine::Screen::SetResolution(k.w, k.h);
        auto* camGo = engine::GameObject::Create("Main Camera");
        auto* cam = camGo->AddComponent<engine::Camera>();
        cam->SetOrthographicSize(k.size);
        // The size has to be set before InitScale, which works out the fit from it.
        DataManage::SetSize(9, 9);
        auto* board = engine::GameObject::Create("board");
        // Cleared for each case, so the line logged for the portrait phone cannot answer for the
        // later screens.
        log_->Clear();
        board->AddComponent<Resolution>()->InitScale();
        EXPECT_NEAR(cam->orthographicSize(), k.expected, 1e-4);
        // The text searched for is also the beginning of "6.48", so a false here means that
        // neither size was logged in these words.
        EXPECT_EQ(log_->Contains("new orthographicSize = 6.4"), k.logged);
        EXPECT_NEAR(board->transform()->position().y, -3.02f, 1e-5);
        EXPECT_EQ(Resolution::Instance()->GetPosY(), board->transform()->position().y);
        // Both objects go at once, so the next case does not meet the old camera or board.
        engine::DestroyImmediate(camGo);
        engine::DestroyImmediate(board);
    }
}

TEST_F(GeometryTest, TouchRangeFollowsTheBoardSize) {
    struct Case {
        int w, h;
        std::array<float, 4> range;
    };
    // Left, right, bottom, top. The sides are half the width times 0.76: 7 columns give 2.66, 9
    // give 3.42. The height is the number of rows times 0.76, centred on y = 0.13: 10 rows span
    // 7.60, from -3.67 to 3.93.
    const Case cases[] = {{7, 10, {-2.66f, 2.66f, -3.67f, 3.93f}}, {9, 9, {-3.42f, 3.42f, -3.29f, 3.55f}}};
    for (const auto& k : cases) {
        DataManage::SetSize(k.w, k.h);
        engine::GameObject::Create("board")->AddComponent<Resolution>()->InitScale();
        // The range is static, so InitScale on the second board must replace all four values left
        // by the first.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(Resolution::touchRange[i], k.range[i], 1e-5) << k.w << "x" << k.h << " " << i;
    }
}

TEST_F(GeometryTest, ASecondSpriteBankRemovesItselfAndTheFirstKeepsServing) {
    auto* first = engine::GameObject::Create("bank1")->AddComponent<ResManage>();
    EXPECT_EQ(ResManage::Instance(), first);
    // One sprite is needed for each of at least seven indices, in the plain and shadow banks and
    // in the four skill banks alike.
    ASSERT_GE(first->CandySprite.size(), 7u);
    ASSERT_GE(first->Candy_Sprite_Shadow.size(), 7u);
    for (auto* a : {&first->Skill_H, &first->Skill_V, &first->Skill_L, &first->Skill_T}) ASSERT_GE(a->size(), 7u);
    auto* secondGo = engine::GameObject::Create("bank2");
    secondGo->AddComponent<ResManage>();
    // A frame is run before looking, so that a removal put off to the end of the frame has taken
    // place.
    rt().Step(1);
    EXPECT_EQ(ResManage::Instance(), first);
    // The whole object is gone, not just its second component.
    EXPECT_EQ(engine::GameObject::Find("bank2"), nullptr);
    EXPECT_TRUE(first->gameObject()->dontDestroyOnLoad());
}
