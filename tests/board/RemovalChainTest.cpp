// The removal chain: what a hit does to each kind of piece, the ground hits a
// removal deals to its neighbours, the entry's guards and delays, the removal
// sounds and the task counters, and delayed steps aimed at a pooled piece.
#include <functional>

#include "RemovalFixture.h"
#include "board/model/CandyGameManage.h"
#include "board/model/Down.h"
#include "board/model/DownManage.h"
#include "framework/SceneObjectManager.h"

using namespace boardtest;

namespace {

// Logged compares prefixes, so "CheckRemoveTarget" takes in the numbered goals 5, 7, 8, 11 and 16,
// and "PlayYanliaoping" both its Lv and Clear lines. "CheckTargetRemove" needs its own entry
// because its words are turned round. Sounds and AddGroundClearNum lines match no prefix and stay
// out of the comparison.
const std::initializer_list<const char*> kReports = {"CheckRemoveTarget", "CheckTargetRemove", "CheckRemoveCandyTarget",
                                                     "UseSkill",          "CheckRemoveGround", "RemoveTarget6",
                                                     "PlayBreadmaker",    "PlayFishRemove",    "PlayYanliaoping"};

// The goal reports of a plain removal at a cell, for a kind of `id`.
std::vector<std::string> PlainGoals(const std::string& at, int id) {
    // The order matters, since the tests compare whole lists. The last line carries the kind
    // shifted by 21: a piece of id 0 reports 21, the obstacle Y1 with id 31 reports 52.
    return {"CheckRemoveTarget5 " + at, "CheckRemoveTarget11 " + at, "CheckTargetRemove12And13 " + at,
            "CheckRemoveCandyTarget " + std::to_string(id + 21) + " " + at};
}

// Lets a case put single lines and PlainGoals groups side by side in the order they are expected;
// an empty part adds nothing.
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

// Adds nothing to RemovalTest; it gives these tests a suite name of their own.
class RemovalChainTest : public RemovalTest {};

// Every case builds a fresh board, deals one hit and lets a second of game time pass, then
// compares the whole board and the whole filtered log. A report too many or out of order fails as
// surely as a missing one.
TEST_F(RemovalChainTest, EachKindReactsToAHitByItsRule) {
    struct Case {
        const char* name;
        std::vector<std::string> board;
        // Row 0 is the bottom row, as board texts are written top row first. The boards of this
        // table have one row, so the row is 0 throughout.
        CellPos hit;
        // Values from 1000 up hold two numbers: 2157 is removeSeq 2 and firing piece 157.
        int by;  // -1: the piece's own kind (a match)
        // Kept apart from `by`, because it goes into the piece's removeBySkil. It is what the
        // CheckRemoveGround line ends with, and it decides whether the matched crate rule can be
        // passed by another way.
        SkillType skill;
        // Runs on the finished board and before the log is cleared, for what the tokens do not say
        // here, such as a special or an earned skill.
        std::function<void(GameManage*)> setup;
        std::vector<std::string> after;
        std::vector<std::string> reports;
        // Cases that leave it out get false. Where it is true the recording skills merely log the
        // call, so the piece is still on the board at the end and is left out of the idle check.
        bool fires = false;  // the piece fired its special: the skill takes it from here
    };
    // A real function that does nothing, since calling an empty std::function throws.
    const auto none = [](GameManage*) {};
    // In a crate's key the first digit is the colour and the second the levels left: A (id 0)
    // takes Crate12 to Crate11, while C (id 2) leaves Crate12 alone. The reports also fix the
    // order of the chain: ground hits come before the piece's own goals, so a crate that breaks at
    // 0,1 logs CheckRemoveTarget16 ahead of the goals of 0,0.
    const std::vector<Case> cases = {
        {"a plain piece goes, reports its goals and hits its neighbours", {"B A C"}, {0, 1}, -1, SkillType::None, none,
         {"B . C"}, Join({{"CheckRemoveGround 0,1 None"}, PlainGoals("0,1", 0)})},
        {"a crate of the matched colour next to it loses a level", {"A Crate12"}, {0, 0}, -1, SkillType::None, none,
         {". Crate11"}, Join({{"CheckRemoveGround 0,0 None"}, PlainGoals("0,0", 0)})},
        {"a crate of another colour takes nothing", {"C Crate12"}, {0, 0}, -1, SkillType::None, none, {". Crate12"},
         Join({{"CheckRemoveGround 0,0 None"}, PlainGoals("0,0", 2)})},
        {"a crate at its last level goes and counts", {"A Crate11"}, {0, 0}, -1, SkillType::None, none, {". ."},
         Join({{"CheckRemoveGround 0,0 None", "CheckRemoveTarget16 0,1"}, PlainGoals("0,0", 0)})},
        {"behind a row clearer the crate is hit too", {"A Crate12"}, {0, 0}, 2157, SkillType::SkillH, none,
         {". Crate11"}, Join({{"CheckRemoveGround 0,0 SkillH"}, PlainGoals("0,0", 0)})},
        {"a colour ball going off reaches a crate of any colour", {"G Crate22"}, {0, 0}, 6, SkillType::None,
         [](GameManage* b) { b->GetCandy(0, 0)->ChangeToSkill(SkillType::SkillC, false, true); }, {"G Crate21"},
         {"CheckRemoveGround 0,0 None", "UseSkill SkillC 6 at 0,0"}, true},
        {"a fish box gives its fish", {"YU1"}, {0, 0}, 157, SkillType::None, none, {"."},
         {"CheckRemoveTarget7 0,0", "PlayFishRemove 0,0 fx_pangxiao_fish01_wuyu fish end"}},
        {"an empty fish box breaks", {"YU4"}, {0, 0}, 157, SkillType::None, none, {"."},
         {"PlayFishRemove 0,0 fx_pangxiao_fish01_wuyu end"}},
        {"a honey jar fires its skill", {"MFG1"}, {0, 0}, 3157, SkillType::None, none, {"."},
         {"UseSkill Skill_MFG -1 at 0,0", "CheckRemoveTarget5 0,0"}},
        {"a bread maker bakes and stays", {"MB"}, {0, 0}, 157, SkillType::None, none, {"MB"},
         {"PlayBreadmaker 0,0 breadmaker_01", "CheckRemoveTarget8 0,0"}},
        {"a paint jar at its last level clears its neighbours", {"B JAR11 C"}, {0, 1}, 157, SkillType::None, none,
         {". . ."},
         Join({{"PlayYanliaopingLv 0,1 0 1", "PlayYanliaopingClear 0,1", "CheckRemoveGround 0,0 None"},
               PlainGoals("0,0", 1), {"CheckRemoveGround 0,2 None"}, PlainGoals("0,2", 2)})},
        {"a single-level obstacle goes as a plain piece", {"A Y1"}, {0, 0}, -1, SkillType::None, none, {". ."},
         Join({{"CheckRemoveGround 0,0 None"}, PlainGoals("0,1", 31), PlainGoals("0,0", 0)})},
        {"a Top object takes the hit and the piece stays", {"A+"}, {0, 0}, -1, SkillType::None, none, {"A"}, {}},
        {"a special fires", {"A"}, {0, 0}, 2157, SkillType::None,
         [](GameManage* b) { b->GetCandy(0, 0)->ChangeToSkill(SkillType::SkillH, false, true); }, {"CandyH"},
         {"UseSkill SkillH 2157 at 0,0"}, true},
        {"a special under a Top waits for its cover to go", {"A+"}, {0, 0}, 2157, SkillType::None,
         [](GameManage* b) { b->GetCandy(0, 0)->ChangeToSkill(SkillType::SkillH, false, true); }, {"CandyH"}, {}},
        {"a matched piece becomes the special it earned", {"A"}, {0, 0}, -1, SkillType::None,
         [](GameManage* b) { b->GetCandy(0, 0)->changeToSkillType = SkillType::SkillT; }, {"CandyT"},
         {"CheckRemoveGround 0,0 None", "CheckRemoveTarget11 0,0", "CheckRemoveCandyTarget 21 0,0"}},
        {"a piece with levels steps one", {"S1"}, {0, 0}, 157, SkillType::None, none, {"S2"}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Board(k.board);
        k.setup(b);
        // Comes after the setup, so that nothing ChangeToSkill may log is taken for a report of
        // the hit.
        Calls().clear();
        // Fetched before the hit, because the cell may be empty afterwards and the idle check
        // below still needs the pointer to tell this piece from the others.
        Candy* p = b->GetCandy(k.hit.row, k.hit.col);
        Hit(b, k.hit.row, k.hit.col, k.by < 0 ? p->candyType : k.by, k.skill);
        // Sixty frames, enough for the slowest step here, the fish box that goes 0.6 s (36 frames)
        // after giving its fish.
        Run(1.0);
        EXPECT_EQ(Keys(b), k.after);
        EXPECT_EQ(Logged(kReports), k.reports);
        // What stays is idle again.
        for (const auto& ref : b->AllCandies()) {
            // Skips that one piece by pointer; its neighbours are still checked, such as the
            // Crate21 beside the colour ball.
            if (k.fires && ref.Get() == p) continue;
            EXPECT_TRUE(ref->GetIsNone()) << ref->key;
        }
        // Takes the board down before the next case builds its own, so no two boards live side by
        // side.
        engine::DestroyImmediate(b->gameObject());
    }
}

// Two hits fall with no frame between them, as when one pass reaches a cell twice. The first is
// spent on the cover and locks the piece; the lock then stands in for the cover against the
// second.
TEST_F(RemovalChainTest, AShieldedPieceIsLockedAndTheTopLosesALevel) {
    auto* b = Board({"A+ B"});
    Match(b, 0, 0);
    EXPECT_EQ(b->GetTop(0, 0), nullptr) << "the jelly's last level goes";
    Candy* a = b->GetCandy(0, 0);
    // Stops here when the piece is gone, as the next lines read through the pointer.
    ASSERT_NE(a, nullptr);
    // With the jelly gone nothing else would shield the piece, and the second hit below would
    // remove it.
    EXPECT_TRUE(a->isLock);
    // The hit had put the piece in WaitRemove; it must be back in None, or it would count as busy
    // with no removal under way.
    EXPECT_EQ(a->state, CandyState::None);
    // Locked, it ignores the next hit of the same pass.
    Match(b, 0, 0);
    // Compares the object rather than the key, so a new piece of the same colour would not pass.
    EXPECT_EQ(b->GetCandy(0, 0), a);
    EXPECT_EQ(a->state, CandyState::None);
}

// The matched piece goes in every case; what varies is which neighbours take the ground hit. The
// setup changes either the neighbour, its cover or the matched piece itself.
TEST_F(RemovalChainTest, GroundHitsReachIdleUnlockedNeighboursOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> board;
        std::function<void(GameManage*)> setup;
        std::vector<std::string> after;
    };
    const auto none = [](GameManage*) {};
    // In the first board the crates left and right of A step from 12 to 11 and from 13 to 12.
    // Crate23 below is of another colour, Crate32 stands on a corner, and the empty cell above is
    // passed over. A "~" marks a moving piece and a "+" jelly. Keys reads pieces and not covers,
    // so the jelly and net cases show that the crate was spared, not what became of the cover.
    const std::vector<Case> cases = {
        {"each side of the matched colour", {"Crate32 . .", "Crate12 A Crate13", ". Crate23 ."}, none,
         {"Crate32 . .", "Crate11 . Crate12", ". Crate23 ."}},
        {"a moving neighbour is left", {"Crate12~ A"}, none, {"Crate12 ."}},
        {"a locked neighbour is left", {"Crate12 A"}, [](GameManage* b) { b->GetCandy(0, 0)->isLock = true; },
         {"Crate12 ."}},
        {"a booster's removal hits none", {"Crate12 A"},
         [](GameManage* b) { b->GetCandy(0, 1)->isRemoveByProp = true; }, {"Crate12 ."}},
        {"jelly over the neighbour takes the hit for it", {"Crate12+ A"}, none, {"Crate12 ."}},
        {"a net over the neighbour stops the hit", {"Crate12 A"},
         [](GameManage*) { TopManage::Instance().TopInstantiate(0, 0, "B"); }, {"Crate12 ."}},
        {"a jar takes its own colour", {"JAR12 A JAR22"}, none, {"JAR11 . JAR22"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Board(k.board);
        k.setup(b);
        // Each board holds a single A, so the search needs no position in the case. With two of
        // them the last one found would be hit.
        Candy* matched = nullptr;
        for (const auto& ref : b->AllCandies())
            if (ref->key == "A") matched = ref.Get();
        // A failed ASSERT leaves the whole test, not just this case.
        ASSERT_NE(matched, nullptr);
        Match(b, matched->row, matched->col);
        // The removal clears the booster flag within the call, before a frame runs. Left set, it
        // would follow the pooled object into its next use and silence that piece's ground hits.
        EXPECT_FALSE(matched->isRemoveByProp);
        Run(0.5);
        EXPECT_EQ(Keys(b), k.after);
        engine::DestroyImmediate(b->gameObject());
    }
}

// Both calls start from a cell next to Crate12 at 1,2: HZ:2 on its left and the empty cell below
// it. A ground hit dealt from either would therefore have a target to reach.
TEST_F(RemovalChainTest, BlocksThatMakeNoGroundHitsDealNone) {
    auto* b = Board({"HZ:1 HZ:2 Crate12", "HZ:3 HZ:4 ."});
    Calls().clear();
    // Called directly and not through a removal, so the block itself need not be taken off the
    // board for this.
    BoardServices::Mechanics().CheckRemoveGround(1, 1, SkillType::None);
    EXPECT_EQ(Count("AddGroundClearNum 1"), 0);
    EXPECT_EQ(Piece(b, 1, 2)->key, "Crate12");
    BoardServices::Mechanics().CheckRemoveGround(0, 2, SkillType::None);  // an empty cell
    // The log was not cleared in between, so this zero covers both calls.
    EXPECT_EQ(Count("AddGroundClearNum 1"), 0);
}

// Three separate rules of WaitRemove: what a lock does to a piece with levels, what a finished
// piece does with a hit, and how delay and fall add up.
TEST_F(RemovalChainTest, TheEntryGuardsAndDelays) {
    // A locked piece that steps levels only goes back to None.
    auto* b = Board({"S1 A"});
    Candy* bear = b->GetCandy(0, 0);
    bear->isLock = true;
    // Hit marks the piece WaitRemove first. The guard has to undo that mark as well as refuse the
    // step, otherwise the bear would wait for a removal that was turned down.
    Hit(b, 0, 0, 157);
    EXPECT_EQ(bear->key, "S1");
    EXPECT_EQ(bear->state, CandyState::None);

    // A finished piece ignores every hit.
    Candy* a = b->GetCandy(0, 1);
    // Set by hand and followed by a direct WaitRemove, since Hit would overwrite RemoveEnd with
    // WaitRemove and the guard would not be reached.
    a->state = CandyState::RemoveEnd;
    a->WaitRemove(false, 0, 0, true);
    EXPECT_FALSE(a->isAffectD) << "not even the jam flag";
    engine::DestroyImmediate(b->gameObject());

    // A delayed removal waits its delay, then as long as its piece falls.
    b = Board({"A B"});
    a = b->GetCandy(0, 0);
    a->SetState(CandyState::WaitRemove, false);
    a->WaitRemove(true, 0, 0.5f, false);
    // The state changes at the call, while the half second is still to run; other code sees the
    // piece as taken from the start.
    EXPECT_EQ(a->state, CandyState::Remove);
    a->moveState = CandyMoveState::Move;
    // 36 frames against a delay of 30: the delay is over, so from here the fall alone holds the
    // piece.
    Run(0.6);
    EXPECT_EQ(b->GetCandy(0, 0), a) << "still falling";
    a->moveState = CandyMoveState::None;
    Run(0.3);
    EXPECT_EQ(b->GetCandy(0, 0), nullptr);
    engine::DestroyImmediate(b->gameObject());
}

// The mark is made during the call and the jam itself appears once the piece has gone, so the two
// are checked on either side of the run.
TEST_F(RemovalChainTest, JamIsMarkedForPiecesWithoutLevelsOrCover) {
    struct Case {
        const char* token;
        bool marked;
    };
    for (const auto& k : {Case{"A", true}, Case{"A+", false}, Case{"S1", false}}) {
        SCOPED_TRACE(k.token);
        auto* b = Board({k.token});
        // Starts the one cell at false, so a true can come from nothing but this removal.
        b->affectDInfo.assign(1, std::vector<bool>(1, false));
        Candy* p = b->GetCandy(0, 0);
        p->SetState(CandyState::WaitRemove, false);
        // Not through Hit, which passes false for the jam argument.
        p->WaitRemove(false, 157, 0, true);
        EXPECT_EQ(b->affectDInfo[0][0], k.marked);
        Run(0.2);
        Down* d = b->GetDown(0, 0);
        // Jam spreads onto the cell of a plain piece that goes.
        EXPECT_EQ(d ? d->key : std::string(), k.marked ? "D" : "");
        engine::DestroyImmediate(b->gameObject());
    }
}

// The state set before WaitRemove picks the routine: ShakeRemove leads to a second firing after
// landing, SkilRemove to a delayed removal without firing.
TEST_F(RemovalChainTest, TwoStageAndSkillRemovalsRunTheirRoutines) {
    auto* b = Board({"A B"});
    Candy* bomb = b->GetCandy(0, 0);
    bomb->ChangeToSkill(SkillType::SkillT, false, true);
    Calls().clear();
    bomb->SetState(CandyState::ShakeRemove, false);
    // Put in motion before the call, so the routine finds the piece falling from its first frame.
    bomb->moveState = CandyMoveState::Move;
    bomb->WaitRemove(false, 0, 0, false);
    Run(0.1);
    EXPECT_TRUE(Logged({"UseSkill"}).empty()) << "the second blast waits for the landing";
    bomb->moveState = CandyMoveState::None;
    Run(0.05);
    // Fires within three frames of landing. The 159 in the line is not the 0 given to WaitRemove,
    // so the second blast does not pass that argument on.
    EXPECT_EQ(Logged({"UseSkill"}), std::vector<std::string>{"UseSkill SkillT 159 at 0,0"});

    // A special taken by a skill goes as a plain piece of its kind after its delay.
    Candy* rocket = b->GetCandy(0, 1);
    rocket->ChangeToSkill(SkillType::SkillH, false, true);
    rocket->removeByCandyType = 3157;
    Calls().clear();
    rocket->SetState(CandyState::SkilRemove, false);
    rocket->WaitRemove(false, 3157, 0.2f, false);
    // Six frames of a twelve-frame delay: the piece must still be there.
    Run(0.1);
    EXPECT_EQ(b->GetCandy(0, 1), rocket);
    // Now 18 frames in all, which covers the 0.2 s delay and leaves 0.1 s for the piece to go.
    Run(0.2);
    EXPECT_EQ(b->GetCandy(0, 1), nullptr);
    EXPECT_TRUE(Logged({"UseSkill"}).empty()) << "it does not fire a second time";
}

TEST_F(RemovalChainTest, WithoutSkillExecutorsAFiredSpecialStillLeavesTheBoard) {
    // The board's own skills clear nothing, but a special that fires must not
    // stay in Remove for ever: the board would never settle.
    BoardServices::SetSkills(std::make_shared<BoardSkills>());
    // B stands in the rocket's row, where a working row clearer would reach it; that it stays
    // shows the rocket left by itself and not through a clearing skill.
    auto* b = Board({"A B"});
    Candy* rocket = b->GetCandy(0, 0);
    rocket->ChangeToSkill(SkillType::SkillH, false, true);
    Hit(b, 0, 0, 0);
    Run(0.5);
    EXPECT_EQ(b->GetCandy(0, 0), nullptr);
    ASSERT_NE(b->GetCandy(0, 1), nullptr);
    EXPECT_EQ(b->GetCandy(0, 1)->GetState(), CandyState::None) << "the neighbour is not cleared";
}

TEST_F(RemovalChainTest, TheRemovalSoundFollowsTheCascadeWithoutChangingIt) {
    auto* b = Board({"A"});
    auto* piece = Piece(b, 0, 0);
    struct Step {
        int removeIndex;
        const char* sound;
    };
    // Twelve sounds, then they start again at 1; a new move starts them at 1.
    const Step steps[] = {{1, "combo_sound1"},  {2, "combo_sound2"},  {12, "combo_sound12"}, {13, "combo_sound12"},
                          {13, "combo_sound1"}, {14, "combo_sound2"}, {1, "combo_sound1"},   {3, "combo_sound3"}};
    // The steps share one piece and one board and depend on their order. The first 13 still plays
    // sound 12, the second 13 plays sound 1 and 14 plays sound 2, so the same count can give
    // different sounds. The 1 after that starts the row afresh, and 3 plays sound 3.
    for (const auto& s : steps) {
        Calls().clear();
        b->removeIndex = s.removeIndex;
        piece->PlayRemoveSound();
        EXPECT_EQ(Logged({"sound"}), std::vector<std::string>{std::string("sound ") + s.sound}) << s.removeIndex;
        EXPECT_EQ(b->removeIndex, s.removeIndex) << "scores and combos read the count";
    }
    struct Kind {
        const char* key;
        const char* sound;  // "" silent
    };
    // S keys count up, S1 stepping to S2, and S4 has a sound where S3 has none. Crate11 is silent
    // here even at its last level.
    const Kind kinds[] = {{"G", "magic_self_blast"},
                          {"S4", "obj_bear"},
                          {"Z1", "cookie_1"},
                          {"Y1", "obstacle_heart_pie"},
                          {"H", "obj_waffle_collect"},
                          {"YU1", "obj_fishbox"},
                          {"YU4", "obj_fishbox"},
                          {"MFG1", "obj_honeypot"},
                          {"S3", ""},
                          {"Crate11", ""}};
    for (const auto& k : kinds) {
        // Gives the same piece a new key in place, so one board serves all kinds. removeIndex
        // still stands at 3 from the last step and has no say in these sounds.
        piece->Init(k.key, 0, 0, true, 1);
        Calls().clear();
        piece->PlayRemoveSound();
        const auto sounds = Logged({"sound"});
        // A silent kind expects no sound line at all, not a line with an empty name; any other
        // kind expects exactly one.
        const std::vector<std::string> want =
            *k.sound ? std::vector<std::string>{std::string("sound ") + k.sound} : std::vector<std::string>{};
        EXPECT_EQ(sounds, want) << k.key;
    }
}

// The seasonal counters depend on the player's task and the pet counters do not: A counts as red
// for both under task 1, but just for the pet under task 2. D counts for the pet alone, and E for
// neither.
TEST_F(RemovalChainTest, RemovedCandiesCountForTheSeasonalAndPetTasks) {
    struct Case {
        const char* key;
        int task;
        std::array<int, 3> seasonal;  // red, yellow, blue
        std::array<int, 4> pet;       // red, yellow, blue, green
    };
    const Case cases[] = {
        {"A", 1, {1, 0, 0}, {1, 0, 0, 0}}, {"A", 2, {0, 0, 0}, {1, 0, 0, 0}},  {"B", 2, {0, 1, 0}, {0, 1, 0, 0}},
        {"C", 3, {0, 0, 1}, {0, 0, 1, 0}}, {"C", -1, {0, 0, 0}, {0, 0, 1, 0}}, {"D", 1, {0, 0, 0}, {0, 0, 0, 1}},
        {"E", 1, {0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.key) + " task " + std::to_string(k.task));
        // Built without the Board helper, because the counters belong to CandyGameManage. A new
        // board per case also means they start from zero.
        auto* b = TextBoard<CandyGameManage>({k.key});
        b->SetEnabled(false);  // no level start: the board is the text one
        doubles_.player->christmasTaskIndex = k.task;
        // No frame runs before the counters are read: the removal counts at the hit and not when
        // the shrink ends.
        Match(b, 0, 0);
        // The outer parentheses keep the macro from splitting its arguments at the commas inside
        // the array.
        EXPECT_EQ((std::array<int, 3>{b->removeRedCandyNum, b->removeYellowCandyNum, b->removeBlueCandyNum}),
                  k.seasonal);
        EXPECT_EQ((std::array<int, 4>{b->removeRedCandyNumPetTask, b->removeYellowCandyNumPetTask,
                                      b->removeBlueCandyNumPetTask, b->removeGreenCandyNumPetTask}),
                  k.pet);
        engine::DestroyImmediate(b->gameObject());
    }
}

// The state reaches RemoveEnd within the hit either way. What differs is when the cell empties: in
// the same call without the shrink, some frames later with it.
TEST_F(RemovalChainTest, APlainPieceShrinksUnlessAskedNotTo) {
    for (bool scale : {true, false}) {
        SCOPED_TRACE(scale ? "shrinks" : "goes at once");
        auto* b = Board({"A"});
        Candy* a = b->GetCandy(0, 0);
        a->isRemoveScale = scale;
        Match(b, 0, 0);
        EXPECT_EQ(a->state, CandyState::RemoveEnd);
        EXPECT_EQ(b->GetCandy(0, 0) != nullptr, scale) << "the shrink ends the removal";
        // Nine frames, enough for the shrink to end.
        Run(0.15);
        EXPECT_EQ(b->GetCandy(0, 0), nullptr);
        // The pointer can still be read because the pool keeps the object and switches it off
        // instead of destroying it.
        EXPECT_FALSE(a->gameObject()->activeSelf()) << "back in its pool";
        engine::DestroyImmediate(b->gameObject());
    }
}

// The same pattern runs three times: start a delayed step, send the piece back to its pool before
// the step is due, take the object out again and wait past the due time. The old step must not
// touch the new piece.
TEST_F(RemovalChainTest, DelayedStepsLeaveAPieceTheirPoolHandedOutAgain) {
    // A fish box gives its fish and would go 0.6 s later; meanwhile the level
    // is left and its piece object is handed out again as a candy elsewhere.
    auto* b = Board({"YU1 . ."});
    Candy* box = b->GetCandy(0, 0);
    Hit(b, 0, 0, 157);
    Run(0.1);
    // The cell is emptied first, or the board would go on pointing at an object that lies in the
    // pool.
    b->SetCandy(0, 0, nullptr);
    SceneObjectManager::DestroyPoolObject(box->gameObject());
    Candy* again = BoardServices::Mechanics().CandyInstantiate(0, 2, "B", true, true);
    // With a different object the checks below would hold without testing anything, hence ASSERT.
    ASSERT_EQ(again, box) << "the pool hands the same object out again";
    // The box had about 0.5 s left to wait, so its step comes due within this run.
    Run(1.0);
    EXPECT_EQ(b->GetCandy(0, 2), again);
    EXPECT_EQ(again->key, "B");
    EXPECT_EQ(again->state, CandyState::None);

    // A crate's lock of its last use is not lifted on its next use either.
    auto* crate = Piece(b, 0, 2);
    // Turns the B that is already on the board into a crate; it is the same object as the fish box
    // before it.
    crate->Init("Crate13", 0, 2, true, 1);
    crate->SetState(CandyState::WaitRemove, false);
    crate->WaitRemove(false, 157, 0, false);
    // Shows the hit was taken, so the step that lifts the lock has been started.
    ASSERT_EQ(crate->key, "Crate12");
    b->SetCandy(0, 2, nullptr);
    SceneObjectManager::DestroyPoolObject(crate->gameObject());
    Candy* next = BoardServices::Mechanics().CandyInstantiate(0, 1, "Crate13", true, true);
    ASSERT_EQ(next, crate);
    // Set by hand for the new use: the old step would turn it false.
    next->bStrawberryLock = true;
    Run(0.5);
    EXPECT_TRUE(next->bStrawberryLock);

    // A candy's shrink that ends after its level was left does not take the
    // piece off the board it stands on in its next use.
    Candy* red = BoardServices::Mechanics().CandyInstantiate(0, 0, "A", true, true);
    Match(b, 0, 0);
    // RemoveEnd with the piece still in its cell means the shrink is running.
    ASSERT_EQ(red->state, CandyState::RemoveEnd);
    b->SetCandy(0, 0, nullptr);
    SceneObjectManager::DestroyPoolObject(red->gameObject());
    // Placed on the very cell the old shrink would empty, the position where a late step would do
    // harm.
    Candy* reused = BoardServices::Mechanics().CandyInstantiate(0, 0, "C", true, true);
    ASSERT_EQ(reused, red);
    Run(0.3);
    EXPECT_EQ(b->GetCandy(0, 0), reused);

    // The handle a delayed step keeps reads null for the new use.
    const PieceHandle handle(next);
    EXPECT_EQ(handle.Get(), next);
    b->SetCandy(0, 1, nullptr);
    SceneObjectManager::DestroyPoolObject(next->gameObject());
    // The object still exists here, so the null comes from its return to the pool and not from its
    // destruction.
    EXPECT_EQ(handle.Get(), nullptr);
    BoardServices::Mechanics().CandyInstantiate(0, 1, "A", true, true);
    // A handle stands for one use of an object. Coming out of the pool again does not bring the
    // old handle back to life.
    EXPECT_EQ(handle.Get(), nullptr);
}
