// Trains: the path from the level's track cells, a step earned per hit, the
// drive over tops, tracks and pieces, the station, and the out-of-moves wait.
#include "LayerFixture.h"

#include "board/model/Down.h"
#include "board/model/DownManage.h"
#include "board/model/LevelManage.h"
#include "board/model/Top.h"
#include "engine/Animator.h"

using namespace boardtest;

namespace {

// Writes a path as "row,col:direction" entries separated by spaces. The first entry is the train's
// own cell with direction -1, since nothing led into it.
std::string Path(const std::vector<Candy::PathStep>& path) {
    std::string out;
    for (const auto& s : path) out += (out.empty() ? "" : " ") + At(s.row, s.col) + ":" + std::to_string(s.direction);
    return out;
}

// A level of `rows` pieces ("." none) and `downs` track codes ("." none,
// "1".."6" HCGD1..6), both top row first.
LevelData Tracks(const std::vector<std::string>& rows, const std::vector<std::string>& downs) {
    LevelData lv;
    const int h = static_cast<int>(rows.size());
    // Walks the text from its last row, because index 0 of the level data is the bottom row. Both
    // lists must have the same number of rows, and each code row at least as many tokens as its
    // piece row; neither is checked.
    for (int i = h - 1; i >= 0; --i) {
        const auto keys = Tokens(rows[static_cast<std::size_t>(i)]);
        const auto codes = Tokens(downs[static_cast<std::size_t>(i)]);
        std::vector<std::string> obj, down;
        for (std::size_t c = 0; c < keys.size(); ++c) {
            // A piece token gets the tail of a level id, so "HCT" becomes "HCT#1#0" and "."
            // becomes "@#1#0". In the track layer "." turns into "N" and "3" into "HCGD3".
            obj.push_back((keys[c] == "." ? "@" : keys[c]) + "#1#0");
            down.push_back(codes[c] == "." ? "N" : "HCGD" + codes[c]);
        }
        lv.obj.push_back(obj);
        lv.down.push_back(down);
    }
    return lv;
}

// The cell of the level's train head.
CellPos HeadOf(const LevelData& lv) {
    // Searches from the bottom row up and from left to right and returns the first head, so a
    // level with several trains yields the lowest one. Without a head the result is a default
    // CellPos.
    for (int r = 0; r < static_cast<int>(lv.obj.size()); ++r)
        for (int c = 0; c < static_cast<int>(lv.obj[static_cast<std::size_t>(r)].size()); ++c)
            if (LevelManage::GetObjKeyByID(lv.obj[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) == "HCT") return {r, c};
    return {};
}

}  // namespace

// Lays small track levels and drives their trains by hand: a test sets or earns steps, calls
// Drive, then looks at the grid, the layers and the logged calls.
class TrainTest : public LayerTest {
protected:
    // The board of a Tracks level, laid with its pieces, tracks and trains.
    GameManage* Laid(const std::vector<std::string>& rows, const std::vector<std::string>& downs,
                     std::vector<int> goals = {10}) {
        const LevelData level = Tracks(rows, downs);
        auto& lv = LevelManage::Instance();
        // The track keys are stored in LevelManage before InitDown lays them on the finished
        // board; without them InitDown would have no tracks from this level to lay.
        lv.down = level.down;
        std::vector<std::string> pieces;
        for (const auto& r : rows) {
            std::string line;
            // A "." becomes a plain A here, whereas Tracks leaves that cell empty, so on a laid
            // board the train has pieces to run over.
            for (const auto& t : Tokens(r)) line += (line.empty() ? "" : " ") + (t == "." ? std::string("A") : t);
            pieces.push_back(line);
        }
        auto* b = TextBoard(pieces);
        DownManage::Instance().InitDown();
        // Goal 10 is the train goal and the default; the wait test passes another number to get a
        // level without it.
        lv.iLevelType = std::move(goals);
        return b;
    }
    CandyObj* Train(GameManage* b) {
        // Gives the first train in the board's list, or null when the list is empty. Trains leave
        // the list on arrival, so a test that needs the pointer later must fetch it before the
        // drive.
        return b->huocheList.empty() ? nullptr : dynamic_cast<CandyObj*>(b->huocheList.front().Get());
    }
    // Drives one earned step to its end.
    void Drive(CandyObj* train) {
        // hcMoveOn sets isHuocheMove only when a step has been earned. Otherwise the wait ends at
        // once and the train stays, so Drive can also be called to show that nothing happens.
        train->hcMoveOn();
        SecondsUntil([&] { return !train->isHuocheMove; });
    }
    std::string Smoke(CandyObj* train) {
        // Joins the names of the active effects under the train. An idle train gives an empty
        // string, and two effects showing at once would give a joined name that matches no
        // expectation.
        std::string on;
        for (int i = 0; i < train->fxParent->childCount(); ++i) {
            auto* fx = train->fxParent->GetChild(i)->gameObject();
            if (fx->activeSelf()) on += fx->name();
        }
        return on;
    }
};

TEST_F(TrainTest, ThePathFollowsTheTrackToItsStation) {
    struct Case {
        const char* name;
        std::vector<std::string> rows, downs;
        const char* path;  // cell:direction into it (0 left, 1 right, 2 up, 3 down)
    };
    // Code 1 lies across and 2 upright; the higher ones used here are curves. In the second case
    // the train leaves (2,0) to the right, code 3 at (2,2) turns it down, code 2 carries it on,
    // and HCZD4 takes it in from above.
    const std::vector<Case> cases = {
        {"a straight track to a station on the right",
         {"HCT . . HCZD2"}, {"1 1 1 ."}, "0,0:-1 0,1:1 0,2:1 0,3:1"},
        {"round a curve and down into a station",
         {"HCT . .", ". . .", ". . HCZD4"}, {". 1 3", ". . 2", ". . ."}, "2,0:-1 2,1:1 2,2:1 1,2:3 0,2:3"},
        {"at a fork it goes down first, then up, left, right",
         {". . .", ". HCT .", ". . ."}, {". 2 .", "1 . 1", ". 2 ."}, "1,1:-1 0,1:3"},
        {"a fork without a way down goes up",
         {". . .", ". HCT .", ". . ."}, {". 2 .", "1 . 1", ". . ."}, "1,1:-1 2,1:2"},
        {"then left before right", {". HCT ."}, {"1 . 1"}, "0,1:-1 0,0:0"},
        {"a station right next to the train", {"HCZD1 HCT"}, {". ."}, "0,1:-1 0,0:0"},
        {"a track piece open the wrong way stops it", {"HCT . . HCZD2"}, {". 1 2 ."}, "0,0:-1 0,1:1"},
        {"a station facing the wrong way is not entered", {"HCT . HCZD1"}, {". 1 ."}, "0,0:-1 0,1:1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // TrainPath reads only the level data, so no board is laid for these cases.
        const LevelData lv = Tracks(k.rows, k.downs);
        const CellPos head = HeadOf(lv);
        EXPECT_EQ(Path(Candy::TrainPath(lv, head.row, head.col)), k.path);
    }
}

TEST_F(TrainTest, ALongTrackIsFollowedWholeAndAClosedLoopIsNot) {
    // A serpentine over 12 rows of 10 columns: 120 cells, head on the top left,
    // station under the last cell.
    std::vector<std::string> rows(13), downs(13);
    for (int i = 0; i < 12; ++i) {
        // Text rows count from the top: even ones run to the right, odd ones back to the left. The
        // last, row 11, therefore ends in column 0, right above the station.
        const bool rightwards = i % 2 == 0;
        for (int c = 0; c < 10; ++c) {
            std::string code = "1";
            if (rightwards && c == 9) code = "3";   // in from the left, down
            if (rightwards && c == 0 && i > 0) code = "4";  // in from above, right
            if (!rightwards && c == 0) code = "5";  // in from the right, down
            if (!rightwards && c == 9) code = "6";  // in from above, left
            downs[static_cast<std::size_t>(i)] += (c ? " " : "") + code;
            rows[static_cast<std::size_t>(i)] += c ? " ." : (i == 0 ? "HCT" : ".");
        }
    }
    rows[12] = "HCZD4 . . . . . . . . .";
    downs[12] = ". . . . . . . . . .";
    auto path = Candy::TrainPath(Tracks(rows, downs), 12, 0);
    // 120 track cells, the head's own included, plus the station.
    EXPECT_EQ(path.size(), 121u);
    EXPECT_EQ(At(path.back().row, path.back().col), "0,0");

    // A ring of four curves with the train on one of them closes on itself.
    const auto ring = Tracks({". . .", "HCT . .", ". . ."}, {"5 3 .", "4 6 .", ". . ."});
    path = Candy::TrainPath(ring, 1, 0);
    // Curves work both ways: code 5 turns right-to-down in the serpentine, but here it is entered
    // from below and left to the right. Code 6 at (1,1) then leads back to the head, and the path
    // ends before listing that cell twice.
    EXPECT_EQ(Path(path), "1,0:-1 2,0:2 2,1:1 1,1:3");
    EXPECT_TRUE(log_->Contains("HC track closes a loop at:1,0"));
}

// Calls hcMoveOn by hand in place of the idle board. The station is three cells away and only two
// steps are earned, so the train must stop short of it.
TEST_F(TrainTest, EachHitEarnsOneStepAndEachIdleBoardDrivesOne) {
    auto* b = Laid({"HCT . . HCZD2"}, {"1 1 1 ."});
    CandyObj* train = Train(b);
    ASSERT_NE(train, nullptr);
    EXPECT_EQ(train->hcDirection, 1);
    EXPECT_EQ(train->candySprite->sprite()->name(), CandyObj::SpritePath("huoche1_r"));
    EXPECT_EQ(Smoke(train), "");
    train->hcMoveOn();  // nothing earned yet
    EXPECT_FALSE(train->isHuocheMove);

    // Puts the train in the state of a piece about to be removed, to show that TriggerTrain takes
    // it back to None as well as counting the step.
    train->state = CandyState::WaitRemove;
    train->TriggerTrain();
    train->TriggerTrain();
    EXPECT_EQ(train->hcTriggStep, 2);
    EXPECT_EQ(train->state, CandyState::None) << "a train is never removed by a hit";
    auto* puff = train->fxParent->Find("fx_huoche4");
    ASSERT_NE(puff, nullptr);
    EXPECT_EQ(puff->GetComponent<engine::Animator>()->currentState(), "huitan") << "the smoke of its drive to the right";

    Calls().clear();
    train->hcMoveOn();
    EXPECT_TRUE(train->isHuocheMove);
    EXPECT_EQ(Smoke(train), "fx_huoche4");
    EXPECT_EQ(Logged("sound"), std::vector<std::string>{"sound hcMove"});
    EXPECT_LASTS(SecondsUntil([&] { return !train->isHuocheMove; }), 0.7);
    // The grid entry and the piece's own row and column have to change together, so both are
    // checked.
    EXPECT_EQ(b->GetCandy(0, 1), train);
    EXPECT_EQ(At(train->row, train->col), "0,1");
    Drive(train);
    EXPECT_EQ(b->GetCandy(0, 2), train);
    // Both earned steps are spent, so this call must leave the train where it is.
    Drive(train);  // no third step earned
    EXPECT_EQ(b->GetCandy(0, 2), train);
    EXPECT_EQ(Smoke(train), "") << "an idle train shows no smoke";

    // A hit on a station only puts it back to None.
    Candy* station = b->GetCandy(0, 3);
    station->state = CandyState::WaitRemove;
    dynamic_cast<CandyObj*>(station)->TriggerTrain();
    EXPECT_EQ(station->state, CandyState::None);
    EXPECT_EQ(station->hcTriggStep, 0);
}

TEST_F(TrainTest, TheDriveClearsTopsExceptCurtainsAndTheTrackItLeaves) {
    // A cookie goes at once under the train, dealing no ground hit to the curtain beside it.
    auto* b = Laid({"HCT Y1 . . HCZD2"}, {"1 1 1 1 ."});
    auto& lv = LevelManage::Instance();
    lv.top[0] = {"N", "B3", "CL1", "N", "N"};
    TopManage::Instance().InitTop();
    CandyObj* train = Train(b);
    // Steps are set directly, without hits, since only the effect of the drive matters here.
    train->hcTriggStep = 3;
    Drive(train);
    EXPECT_EQ(b->GetTop(0, 1), nullptr) << "a crate of three levels goes at once";
    // An ordinary hit takes one level off a crate; the train takes all three in one drive.
    EXPECT_EQ(b->GetDown(0, 0), nullptr) << "the track of the cell left";
    ASSERT_NE(b->GetDown(0, 1), nullptr) << "the cell entered keeps its track";
    Drive(train);
    ASSERT_NE(b->GetTop(0, 2), nullptr) << "a curtain stays";
    EXPECT_EQ(b->GetTop(0, 2)->key, "CL1");
    EXPECT_EQ(b->GetDown(0, 1), nullptr);
}

// Compares the two ways a piece can make room: some are finished by the time the drive ends,
// others are only asked to go and leave by themselves.
TEST_F(TrainTest, WhatATrainRunsInto) {
    struct Case {
        const char* ahead;
        bool goesAtOnce;
    };
    for (const auto& k : {Case{"Z1", true}, Case{"Y2", true}, Case{"A", false}, Case{"S1", false}}) {
        SCOPED_TRACE(k.ahead);
        auto* b = Laid({std::string("HCT ") + k.ahead + " HCZD2"}, {"1 1 ."});
        CandyObj* train = Train(b);
        // Taken before the drive, because afterwards the same cell holds the train.
        Candy* ahead = b->GetCandy(0, 1);
        train->hcTriggStep = 1;
        train->isAffectD = true;
        Drive(train);
        EXPECT_EQ(b->GetCandy(0, 1), train) << "the train takes the cell";
        EXPECT_FALSE(ahead->checkNextLevel);
        if (k.goesAtOnce) {
            EXPECT_EQ(ahead->state, CandyState::RemoveEnd);
        } else {
            // Asked to go by the train's kind; it is still on its way out.
            EXPECT_NE(ahead->state, CandyState::None);
            // The piece may or may not have finished leaving by now. Either is right as long as
            // both signs agree: active and still in Outlist, or inactive and gone from it.
            const bool listed = std::any_of(b->Outlist.begin(), b->Outlist.end(),
                                            [&](const engine::Ref<Candy>& p) { return p.Get() == ahead; });
            EXPECT_EQ(listed, ahead->gameObject()->activeInHierarchy());
        }
        engine::DestroyImmediate(b->gameObject());
    }
}

// Here the station stands right beside the train, so one step without any track cell is enough to
// arrive.
TEST_F(TrainTest, EnteringItsStationRemovesStationAndTrainAndCountsTheGoal) {
    auto* b = Laid({"HCT HCZD2"}, {". ."});
    CandyObj* train = Train(b);
    Candy* station = b->GetCandy(0, 1);
    train->hcTriggStep = 1;
    Calls().clear();
    Drive(train);
    EXPECT_EQ(station->state, CandyState::RemoveEnd);
    EXPECT_EQ(train->state, CandyState::RemoveEnd);
    EXPECT_TRUE(b->huocheList.empty());
    // The effect plays where the train stood in the grid, the cell it left.
    EXPECT_EQ(Logged("PlayHcRemove"), std::vector<std::string>{"PlayHcRemove 0,0"});
    EXPECT_EQ(Logged("CheckRemoveTarget10"), std::vector<std::string>{"CheckRemoveTarget10 0,0"});
}

// The board waits when the train goal is set and at least one train has the steps to reach its
// station. In "HCT . HCZD2" that takes two: with one earned there is no wait, with two there is.
TEST_F(TrainTest, TheOutOfMovesWaitNeverHangsOnATrain) {
    struct Case {
        const char* name;
        std::vector<std::string> rows, downs;
        std::vector<int> goals;
        // Given to each train of the case. In the last one both get 2, but only the train with a
        // station is worth waiting for.
        int earned;
        bool waits;
    };
    const std::vector<Case> cases = {
        {"no train goal", {"HCT . HCZD2"}, {"1 1 ."}, {21}, 2, false},
        {"a train short of steps", {"HCT . HCZD2"}, {"1 1 ."}, {10}, 1, false},
        {"a train with every step earned", {"HCT . HCZD2"}, {"1 1 ."}, {10}, 2, true},
        {"a train whose track has no station", {"HCT . ."}, {"1 1 ."}, {10}, 5, false},
        {"a train with no track at all", {"HCT . ."}, {". . ."}, {10}, 5, false},
        {"one train to wait for beside one without a station",
         {"HCT . HCZD2", "HCT . ."}, {"1 1 .", "1 1 ."}, {10}, 2, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Without this, the message logged by an earlier case could satisfy the check on the log
        // below.
        log_->Clear();
        auto* plain = Laid(k.rows, k.downs, k.goals);
        for (const auto& t : plain->huocheList) t->hcTriggStep = k.earned;
        // The wait's test belongs to the level's board; it reads only its trains.
        auto* game = MakeBoard<CandyGameManage>();
        // Shares the trains of the laid board, which must therefore stay alive until the check is
        // done.
        game->huocheList = plain->huocheList;
        EXPECT_EQ(game->CheckHuocheIsAllEnd(), k.waits);
        // Picks its case by the words "no station" in the name, which only the fourth case
        // contains; renaming it would silently drop this check.
        if (std::string(k.name).find("no station") != std::string::npos) {
            EXPECT_TRUE(log_->Contains("reaches no station, counts as arrived"));
        }
        engine::DestroyImmediate(game->gameObject());
        engine::DestroyImmediate(plain->gameObject());
    }
}
