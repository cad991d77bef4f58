// The queue of delayed removals the board step works off.
#include "BoardFixture.h"

#include <functional>

#include "board/model/Down.h"
#include "board/model/DownManage.h"

using namespace boardtest;

namespace {

// A piece that writes down what its removal was asked.
struct ProbeCandy : Candy {
    // Points to the fixture's log, which owns the lines; SetUp sets it before any removal can
    // reach the probe.
    std::vector<std::string>* log = nullptr;
    void SetCheckGround(bool on) override { log->push_back(Name() + " ground " + (on ? "on" : "off")); }
    // Does not call the base method, so no real removal starts and the piece keeps the state the
    // queue gave it. State and skill are read at the moment of the call, which shows that the
    // queue sets them beforehand.
    void WaitRemove(bool delayRemove, int byCandyType, float delayTime, bool isAffectD) override {
        // The delay is written in whole tenths, 0.5 s as 5, to keep float formatting out of the
        // expected text. " locked" is added just when the lock is still on.
        log->push_back(Name() + " WaitRemove delay=" + (delayRemove ? "yes" : "no") + " by=" + std::to_string(byCandyType) +
                       " after=" + std::to_string(static_cast<int>(delayTime * 10)) + " jam=" + (isAffectD ? "yes" : "no") +
                       " state=" + EnumName(state) + " skill=" + EnumName(removeBySkil) + (isLock ? " locked" : ""));
        // Runs after the line is written and while the queue is still being worked, so a test can
        // add entries from inside a removal.
        if (onRemove) onRemove();
    }
    // What the removal does besides writing it down.
    std::function<void()> onRemove;
    // One digit each for row and column here, so the name is three characters long; a later test
    // cuts it out with substr(0, 3).
    std::string Name() const { return std::to_string(row) + "," + std::to_string(col); }
};

}  // namespace

// A board of one row and three cells with a probe on each. The tests add entries and call
// StepBoard themselves, one call standing for one frame.
class RemovalQueueTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        board_ = MakeBoard<CandyGameManage>();
        // Takes the width first, whereas the Create calls below take rows first: both describe one
        // row of three.
        DataManage::SetSize(3, 1);
        LevelManage::Instance().down.assign(1, std::vector<std::string>(3, "N"));
        for (auto* g : {&board_->MaskObjArray, &board_->GuidObjArray}) g->Create(1, 3);
        board_->FloorObjArray.Create(1, 3);
        board_->CandyObjArray.Create(1, 3);
        board_->DownObjArray.Create(1, 3);
        board_->TopObjArray.Create(1, 3);
        board_->CollectObjArray.Create(1, 3);
        board_->affectDInfo.assign(1, std::vector<bool>(3, false));
        for (int c = 0; c < 3; ++c) {
            FloorManage::Instance().FloorInstantiate(0, c, "X", CellType::Dark);
            // The probes are set up by hand, field by field, with row and col matching the cell
            // they are put in; the log names rely on that.
            auto* p = engine::GameObject::Create("probe", board_->CandyObjParent.Get())->AddComponent<ProbeCandy>();
            p->row = 0;
            p->col = c;
            p->key = "A";
            p->log = &probeLog_;
            board_->SetCandy(0, c, p);
            probes_.push_back(p);
        }
    }

    // Fills in telling values, so that the probe's line shows whether each reached the piece. The
    // fall, lock and state of the probe itself are left to the test.
    WaitRemoveQueneInfo Entry(int col, bool jam = false) {
        WaitRemoveQueneInfo e;
        e.candy = engine::Ref<Candy>(probes_[static_cast<std::size_t>(col)]);
        e.state = CandyState::SkilRemove;
        e.removeBySkill = SkillType::SkillH;
        e.isCheckGround = true;
        e.removeByType = 3157;
        e.fDelay = 0.5f;
        e.bIsDelay = true;
        e.isAffectD = jam;
        return e;
    }

    CandyGameManage* board_ = nullptr;
    std::vector<ProbeCandy*> probes_;
    std::vector<std::string> probeLog_;
};

// Column 2 is queued before column 0, so working by position instead of by queue order would fail.
// One step hands out both.
TEST_F(RemovalQueueTest, AnIdlePieceTakesItsRemovalFrontFirst) {
    // The expected line has no " locked": the queue lifts the lock before it asks for the removal,
    // or the piece would turn its own removal down.
    probes_[2]->isLock = true;
    board_->AddWaitRemoveQueue(Entry(2), false);
    board_->AddWaitRemoveQueue(Entry(0), false);
    board_->StepBoard();
    EXPECT_EQ(probeLog_, (std::vector<std::string>{
                             "0,2 ground on", "0,2 WaitRemove delay=yes by=3157 after=5 jam=no state=SkilRemove skill=SkillH",
                             "0,0 ground on", "0,0 WaitRemove delay=yes by=3157 after=5 jam=no state=SkilRemove skill=SkillH"}));
    EXPECT_TRUE(board_->vecWaitRemoveQueneInfos.empty());
}

// Busy means falling, or already in WaitRemove or ShakeRemove. The entry then waits without any
// call to the piece.
TEST_F(RemovalQueueTest, APieceThatIsBusyKeepsItsEntry) {
    struct Case {
        const char* name;
        CandyMoveState move;
        CandyState state;
    };
    const Case cases[] = {
        {"falling", CandyMoveState::Move, CandyState::None},
        {"waiting", CandyMoveState::None, CandyState::WaitRemove},
        {"shaking", CandyMoveState::None, CandyState::ShakeRemove},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        probeLog_.clear();
        ProbeCandy* p = probes_[1];
        p->moveState = k.move;
        p->state = k.state;
        board_->AddWaitRemoveQueue(Entry(1), false);
        // Three frames, to show that waiting neither drops the entry nor doubles it.
        for (int i = 0; i < 3; ++i) board_->StepBoard();
        EXPECT_TRUE(probeLog_.empty());
        EXPECT_EQ(board_->vecWaitRemoveQueneInfos.size(), 1u);
        // Once it is idle (a fall lands) the removal goes through.
        p->moveState = CandyMoveState::None;
        p->state = CandyState::None;
        board_->StepBoard();
        // Two lines for one removal: the ground switch and WaitRemove.
        EXPECT_EQ(probeLog_.size(), 2u);
        EXPECT_TRUE(board_->vecWaitRemoveQueneInfos.empty());
    }
}

// A piece in RemoveEnd can no longer be removed, so its entry goes without a call. The jam it
// asked for is still laid, provided the cell has nothing beneath the piece.
TEST_F(RemovalQueueTest, AFinishedPieceDropsItsEntrySpreadingJamOnlyOnABareCell) {
    struct Case {
        const char* name;
        bool jam;
        const char* downBefore;  // "" none
        const char* downAfter;
    };
    const Case cases[] = {
        {"jam onto a bare cell", true, "", "D"},
        {"no jam asked", false, "", ""},
        {"the cell already has ice", true, "ICE1", "ICE1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The first case leaves a D behind; without this the second would not start from a bare
        // cell.
        if (Down* d = board_->GetDown(0, 1)) {
            board_->SetDown(0, 1, nullptr);
            engine::DestroyImmediate(d->gameObject());
        }
        board_->affectDInfo[0][1] = false;
        if (*k.downBefore) DownManage::Instance().DownInstantiate(0, 1, k.downBefore);
        Calls().clear();
        probes_[1]->state = CandyState::RemoveEnd;
        board_->AddWaitRemoveQueue(Entry(1, k.jam), false);
        board_->StepBoard();
        EXPECT_TRUE(board_->vecWaitRemoveQueneInfos.empty());
        EXPECT_TRUE(probeLog_.empty());
        Down* d = board_->GetDown(0, 1);
        EXPECT_EQ(d ? d->key : std::string(), k.downAfter);
        // True for the first case alone. With ice the layer, the flag and the goal must all stay
        // as they were.
        const bool jammed = std::string(k.downAfter) == "D" && std::string(k.downBefore).empty();
        EXPECT_EQ(board_->affectDInfo[0][1], jammed);
        // Spreading jam refreshes the cover goal.
        EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "RefreshTarget1"), jammed ? 1 : 0);
    }
}

// No step runs here; the test looks at the queue itself. Both entries of piece 0 carry different
// removers, 1 and 2, to tell which one survives.
TEST_F(RemovalQueueTest, ARepeatDropsTheEarlierEntriesOfThatPiece) {
    auto first = Entry(0);
    first.removeByType = 1;
    // Stays in Move for both calls, so the False and True in the log lines follow the second
    // argument and not the piece's motion.
    probes_[0]->moveState = CandyMoveState::Move;
    board_->AddWaitRemoveQueue(first, false);
    board_->AddWaitRemoveQueue(Entry(1), false);
    EXPECT_TRUE(log_->Contains("CandyGameManage::AddWaitRemoveQueue(): r:0 c:0 is repeat move:False"));
    auto again = Entry(0);
    again.removeByType = 2;
    board_->AddWaitRemoveQueue(again, true);
    EXPECT_TRUE(log_->Contains("CandyGameManage::AddWaitRemoveQueue(): r:0 c:0 is repeat move:True"));
    ASSERT_EQ(board_->vecWaitRemoveQueneInfos.size(), 2u);
    // Dropping the earlier entry moves piece 1 to the front, and the repeat joins at the back
    // instead of taking the old place.
    EXPECT_EQ(board_->vecWaitRemoveQueneInfos[0].candy.Get(), probes_[1]);
    EXPECT_EQ(board_->vecWaitRemoveQueneInfos[1].removeByType, 2);
    // Without the repeat check both stay.
    board_->AddWaitRemoveQueue(Entry(1), false);
    // Piece 1 now stands in the queue twice, around the entry of piece 0.
    EXPECT_EQ(board_->vecWaitRemoveQueneInfos.size(), 3u);
}

// Once the object is destroyed the entry's reference reads null; the step has to drop it before
// reading any state.
TEST_F(RemovalQueueTest, AnEntryWhosePieceIsGoneIsDropped) {
    board_->AddWaitRemoveQueue(Entry(2), false);
    engine::DestroyImmediate(probes_[2]->gameObject());
    board_->StepBoard();
    EXPECT_TRUE(board_->vecWaitRemoveQueneInfos.empty());
    EXPECT_TRUE(probeLog_.empty());
}

TEST_F(RemovalQueueTest, AnEntryWhosePieceWentBackToItsPoolIsDropped) {
    // A pooled piece is never destroyed: once it is back in its pool (or out
    // again as another piece) its old entry must go, or the board never idles.
    probes_[2]->gameObject()->AddComponent<PoolObject>();
    board_->AddWaitRemoveQueue(Entry(2), false);
    // The object lives on in its pool, so a test for a destroyed piece would not catch this entry.
    SceneObjectManager::DestroyPoolObject(probes_[2]->gameObject());
    board_->StepBoard();
    EXPECT_TRUE(board_->vecWaitRemoveQueneInfos.empty());
    EXPECT_TRUE(probeLog_.empty());
}

TEST_F(RemovalQueueTest, EntriesQueuedWhileTheQueueIsWorkedWaitForTheNextFrame) {
    // A removal that leaves its piece idle and queues it again, up to five
    // times: one call a frame, never all in one.
    int requeues = 0;
    probes_[0]->onRemove = [&] {
        probes_[0]->state = CandyState::None;
        // The limit keeps a failure finite: a step that also worked new entries would reach 6 in
        // the first frame instead of looping without end.
        if (++requeues <= 5) board_->AddWaitRemoveQueue(Entry(0), false);
    };
    board_->AddWaitRemoveQueue(Entry(0), false);
    // Three frames stay below the limit of five, so a new entry is waiting after every one of
    // them.
    for (int frame = 1; frame <= 3; ++frame) {
        board_->StepBoard();
        EXPECT_EQ(requeues, frame) << "removals handed out by frame " << frame;
        EXPECT_EQ(board_->vecWaitRemoveQueneInfos.size(), 1u);
    }
}

TEST_F(RemovalQueueTest, AnEntryDroppedWhileTheQueueIsWorkedMakesNoneBehindItWait) {
    // The queue: 0 (falling), 1, 2. The removal of 1 queues 0 again with the
    // repeat check, which drops 0's waiting entry; 2 still goes this frame and
    // the new entry of 0 waits for the next.
    probes_[0]->moveState = CandyMoveState::Move;
    probes_[1]->onRemove = [&] {
        // Makes piece 0 idle as well, so that only the moment of queueing can hold its new entry
        // back, not a fall.
        probes_[0]->moveState = CandyMoveState::None;
        board_->AddWaitRemoveQueue(Entry(0), true);
    };
    board_->AddWaitRemoveQueue(Entry(0), false);
    board_->AddWaitRemoveQueue(Entry(1), false);
    board_->AddWaitRemoveQueue(Entry(2), false);
    // While 1 is worked at index 1, dropping the entry of 0 moves 2 from index 2 to 1 and the new
    // entry of 0 to 2. A plain count would skip 2 and take 0 instead.
    board_->StepBoard();
    std::vector<std::string> removed;
    // Leaves out the ground lines, so each removal is counted once.
    for (const auto& line : probeLog_)
        if (line.find("WaitRemove") != std::string::npos) removed.push_back(line.substr(0, 3));
    EXPECT_EQ(removed, (std::vector<std::string>{"0,1", "0,2"}));
    ASSERT_EQ(board_->vecWaitRemoveQueneInfos.size(), 1u);
    EXPECT_EQ(board_->vecWaitRemoveQueneInfos[0].candy.Get(), probes_[0]);
    probeLog_.clear();
    board_->StepBoard();
    ASSERT_EQ(probeLog_.size(), 2u);
    // Index 1 is the WaitRemove line; index 0 is the ground switch before it.
    EXPECT_EQ(probeLog_[1].substr(0, 3), "0,0");
}
