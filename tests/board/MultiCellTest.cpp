// Obstacles of several cells: a hit on any part counts on the anchor, one
// blast over several parts counts once, and the obstacle goes whole.
#include <algorithm>
#include <set>

#include "RemovalFixture.h"

using namespace boardtest;

namespace {

// Rows are written top first while the board counts row 0 at the bottom, so part 1 of this text
// lands at 1,0. That cell is the anchor, and the tests read the state of the whole block from it.
const std::vector<std::string> kLantern = {"Lantern:1 Lantern:2", "Lantern:3 Lantern:4"};
const std::vector<std::string> kBox = {"CM:1 CM:2", "CM:3 CM:4"};
// The cells of the parts 1 to 4 of a block laid at the top left of a board of two rows.
const CellPos kParts[] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};

// Used after a hit that may take one of several segments, where only the number left is checked.
int LitCountOf(const Candy* block) {
    return static_cast<int>(
        std::count_if(block->colorStatus.begin(), block->colorStatus.end(), [](int s) { return s != 0; }));
}

// The result is read by position: red, yellow, blue, green. "1011" therefore means that only
// yellow, index 1, has gone. A nonzero status of whatever value reads as 1.
std::string Lit(const std::array<int, 4>& status) {
    std::string out;
    for (int s : status) out += s ? '1' : '0';
    return out;
}

}  // namespace

class MultiCellTest : public RemovalTest {};

TEST_F(MultiCellTest, ALanternLosesThePaneOfTheRemoversColourOnAnyPart) {
    struct Case {
        const char* name;
        int part;  // 1..4
        int by;
        const char* lit;  // panes after the hit, red first
    };
    // Removers 0 to 3 name the colour whose pane goes, whichever part is hit, so the part and the
    // colour need not match: green on part 4 gives "1110", and red on the same part gives "0111".
    // The removal code 7000 counts as red too, like plain 0.
    const Case cases[] = {
        {"red on the first part", 1, 0, "0111"},       {"yellow on the second", 2, 1, "1011"},
        {"blue on the third", 3, 2, "1101"},           {"green on the fourth", 4, 3, "1110"},
        {"purple matches no pane", 1, 4, "1111"},      {"orange matches no pane", 3, 5, "1111"},
        {"a colour ball takes no pane", 2, 6, "1111"}, {"red with its area number", 4, 7000, "0111"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Board(kLantern);
        Candy* first = b->GetCandy(1, 0);
        Calls().clear();
        const CellPos at = kParts[k.part - 1];
        Hit(b, at.row, at.col, k.by);
        EXPECT_EQ(Lit(first->colorStatus), k.lit);
        // The expected counts follow from the expected panes: "1111" means nothing was taken, so
        // no target is reported and no pane swings.
        const bool took = std::string(k.lit) != "1111";
        EXPECT_EQ(Count("CheckRemoveTarget20"), took ? 1 : 0);
        // One of four panes has gone, so the three still lit swing once each.
        EXPECT_EQ(static_cast<int>(Logged({"PlayCaidengSwing"}).size()), took ? 3 : 0) << "the lit panes swing";
        EXPECT_TRUE(first->gtLock) << "it locks even when no pane went";
        // The wait has to outlast the lock, which is still on directly after the hit. Once it is
        // over, the four parts must be back at rest as well, not just the anchor.
        Run(0.15);
        EXPECT_FALSE(first->gtLock);
        for (const auto& c : kParts) EXPECT_EQ(b->GetCandy(c.row, c.col)->state, CandyState::None);
        // Each case lights a fresh lantern. The old board is destroyed at once so that two boards
        // never stand side by side.
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(MultiCellTest, OneBlastOverSeveralPartsCountsOnce) {
    // The lantern: the same remover (a match's red with its area number) on
    // every part within 0.1 s is one hit; a plain colour always counts; the
    // same remover type later counts again.
    auto* b = Board(kLantern);
    Candy* lantern = b->GetCandy(1, 0);
    // No time passes between these four hits, so they fall into one window and take only the red
    // pane. Were the filter kept per part instead of on the anchor, this would count four.
    for (const auto& c : kParts) Hit(b, c.row, c.col, 4000);
    EXPECT_EQ(Count("CheckRemoveTarget20"), 1);
    // Blue and then green, still in the same instant: the count goes from 1 to 3. The 4001 that
    // follows takes yellow, which makes 4 and leaves no pane lit.
    Hit(b, 0, 0, 2);
    Hit(b, 0, 1, 3);
    EXPECT_EQ(Count("CheckRemoveTarget20"), 3) << "plain colours pass the filter";
    Hit(b, 1, 1, 4001);
    EXPECT_EQ(Count("CheckRemoveTarget20"), 4) << "another remover type";
    EXPECT_EQ(Lit(lantern->colorStatus), "0000");
    engine::DestroyImmediate(b->gameObject());

    // The strawberry box: one bomb over its four parts takes one strawberry,
    // four matches four.
    b = Board(kBox);
    Candy* box = b->GetCandy(1, 0);
    Calls().clear();
    // A full box holds eight strawberries, so four hits with the same remover must leave seven and
    // not four.
    for (const auto& c : kParts) Hit(b, c.row, c.col, 5159);
    EXPECT_EQ(box->strawberryNum, 7);
    Run(0.15);
    // Four different colours, one on each part, take 7 down to 3. With the bomb's single hit that
    // makes five reports of the target.
    for (int colour = 0; colour < 4; ++colour) Hit(b, kParts[colour].row, kParts[colour].col, colour);
    EXPECT_EQ(box->strawberryNum, 3);
    EXPECT_EQ(Count("RemoveTarget6"), 5);
    // The list of strawberry objects must shrink in step with the number, or the box would show
    // more than it still holds.
    EXPECT_EQ(box->strawberryList.size(), 3u);
    engine::DestroyImmediate(b->gameObject());
}

TEST_F(MultiCellTest, ALanternGoesWholeWithItsLastPane) {
    auto* b = Board(kLantern);
    Candy* lantern = b->GetCandy(1, 0);
    // Only blue is left lit, so a single blue hit finishes the lantern without playing through the
    // other three.
    lantern->colorStatus = {0, 0, 1, 0};
    Calls().clear();
    Hit(b, 0, 1, 2);
    // The hit fell on part 4 at 0,1, yet the effect is logged at 1,0: removal is played by the
    // anchor. The comparison also fixes the order, effect before sound.
    EXPECT_EQ(Logged({"PlayCaidengRemove1", "sound caidengBoxRemove"}),
              (std::vector<std::string>{"PlayCaidengRemove1 1,0", "sound caidengBoxRemove"}));
    EXPECT_EQ(Keys(b), (std::vector<std::string>{"Lantern Lantern", "Lantern Lantern"})) << "it goes 0.1 s later";
    Run(0.15);
    EXPECT_EQ(Logged({"PlayCaidengRemove2"}), std::vector<std::string>{"PlayCaidengRemove2 1,0"});
    EXPECT_EQ(Keys(b), (std::vector<std::string>{". .", ". ."}));
}

TEST_F(MultiCellTest, GroundHitsReachALanternOnlyFromAMatch) {
    // The hit lands on the A at 0,0, next to part 3 of the lantern. With no skill it acts as a red
    // match and takes the red pane; the same hit made by a skill must leave the neighbour alone.
    for (SkillType skill : {SkillType::None, SkillType::SkillH}) {
        SCOPED_TRACE(EnumName(skill));
        auto* b = Board({"B Lantern:1 Lantern:2", "A Lantern:3 Lantern:4"});
        Hit(b, 0, 0, 0, skill);
        const bool match = skill == SkillType::None;
        EXPECT_EQ(Lit(b->GetCandy(1, 1)->colorStatus), match ? "0111" : "1111");
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(MultiCellTest, AFourColourBoxTakesTheSegmentOfItsNeighboursColour) {
    struct Case {
        const char* name;
        const char* matched;  // the colour matched next to the box
        const char* lit;
    };
    // Blue is not in this table; the direct hit with remover 2 further down covers it.
    const Case cases[] = {{"red", "A", "0111"},
                          {"yellow", "B", "1011"},
                          {"green", "D", "1110"},
                          {"purple takes none", "E", "1111"},
                          {"orange takes none", "F", "1111"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Board({std::string(k.matched) + " HZ:1 HZ:2", ". HZ:3 HZ:4"});
        Candy* box = b->GetCandy(1, 1);
        // The matched piece stands at 1,0, directly left of the box's first part at 1,1.
        Match(b, 1, 0);
        EXPECT_EQ(Lit(box->colorStatus), k.lit);
        engine::DestroyImmediate(b->gameObject());
    }
    // A hit on another part reaches the first; the box then rests 0.75 s.
    auto* b = Board({"HZ:1 HZ:2", "HZ:3 HZ:4"});
    Candy* box = b->GetCandy(1, 0);
    // Part 4 takes the hit and the blue segment goes from the anchor, giving "1101". The yellow
    // hit right after it would give "1001" if the box were not resting.
    Hit(b, 0, 1, 2);
    EXPECT_EQ(Lit(box->colorStatus), "1101");
    Hit(b, 0, 0, 1);
    EXPECT_EQ(Lit(box->colorStatus), "1101") << "while it rests";
    Run(0.8);
    // 0.8 s is just past the rest of 0.75 s, so this hit counts again and three lit segments
    // become two. Only the number is checked, not which segment went.
    Hit(b, 1, 1, 7157);
    EXPECT_EQ(LitCountOf(box), 2) << "an area hit takes one of those left";
}

TEST_F(MultiCellTest, AFourColourBoxBlowsUpItsRingWithItsLastSegment) {
    auto* b = Board({"B C D E", "C HZ:1 HZ:2 B", "D HZ:3 HZ:4 C", "E B C D"});
    Candy* box = b->GetCandy(2, 1);
    // With green as the last segment, one green hit sets off the blast. The hit goes to part 4 at
    // 1,2, while the effect is expected at the anchor, 2,1.
    box->colorStatus = {0, 0, 0, 1};
    Calls().clear();
    Hit(b, 1, 2, 3);
    Run(0.5);
    // Half a second after the hit the box must still stand; the second half brings the total to 1
    // s, past the delay.
    EXPECT_EQ(Keys(b)[1], "C HZ HZ B") << "the blast waits 0.75 s";
    EXPECT_FALSE(b->CheckNone(false)) << "and the move does not end before it";
    Run(0.5);
    EXPECT_EQ(Keys(b), (std::vector<std::string>{". . . .", ". . . .", ". . . .", ". . . ."}));
    EXPECT_EQ(Count("playHzBomb 2,1"), 1);
    EXPECT_EQ(Count("sound fourcolorbomb"), 1);
    // Each part reports as a plain removal.
    EXPECT_EQ(static_cast<int>(Logged({"CheckRemoveTarget5 "}).size()), 4 + 12);
}

TEST_F(MultiCellTest, AStrawberryBoxGoesWithItsLastStrawberry) {
    auto* b = Board(kBox);
    Candy* box = b->GetCandy(1, 0);
    // Two rounds over the four parts, each hit in a different colour from the one before and with
    // a pause after it, so that each of the eight takes one strawberry.
    for (int i = 0; i < 8; ++i) {
        Hit(b, kParts[i % 4].row, kParts[i % 4].col, i % 4);
        Run(0.15);
    }
    EXPECT_EQ(box->strawberryNum, 0);
    EXPECT_EQ(Count("RemoveTarget6"), 8);
    EXPECT_EQ(Keys(b), (std::vector<std::string>{". .", ". ."}));
}

TEST_F(MultiCellTest, AWoodChipperCutsWhatItOwesAndExplodesAtItsHead) {
    struct Case {
        const char* name;
        std::vector<std::string> board;
        std::vector<int> removers;  // one hit each, on the parts in turn
        std::vector<std::string> after;
        bool explodes;
    };
    // Cuts start at the end far from the head: one cut turns "WDS1 WDS2 WDS3 A" into "WDS1 WDS2 .
    // A". Three hits by different removers owe three cuts, but two are enough to reach the head,
    // so the third is dropped.
    const std::vector<Case> cases = {
        {"one blast over three parts owes one cut", {"WDS1 WDS2 WDS3 A"}, {4157, 4157, 4157}, {"WDS1 WDS2 . A"}, false},
        {"three removals owe three: it explodes after the second", {"WDS1 WDS2 WDS3 A"}, {1, 2, 3}, {". . . A"}, true},
        {"without a body the first cut is the last", {"WDS1 A"}, {157}, {". A"}, true},
        {"a standing chipper cuts from its far end", {"WDP3", "WDP2", "WDP1"}, {1}, {".", "WDP2", "WDP1"}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Board(k.board);
        Candy* head = b->kacheList.front().Get();
        ASSERT_NE(head, nullptr);
        Calls().clear();
        // A copy, taken before the first hit. In the cases that explode the head has left the
        // board by the time its position, path[0], is needed for the log check.
        const auto path = head->hcPath;
        for (std::size_t i = 0; i < k.removers.size(); ++i) {
            // The index wraps, so a case may list more removers than the chipper has cells.
            const auto& step = path[i % path.size()];
            Hit(b, step.row, step.col, k.removers[i]);
        }
        // Repeated hits by one remover owe a single cut, otherwise each hit owes one: {4157, 4157,
        // 4157} gives 1 and {1, 2, 3} gives 3. The formula holds only while a case lists removers
        // that are all equal or all different; a mix such as {1, 1, 2} would need its own expected
        // value.
        EXPECT_EQ(head->hcTriggStep, std::set<int>(k.removers.begin(), k.removers.end()).size() == 1
                                         ? 1
                                         : static_cast<int>(k.removers.size()));
        Run(2.0);
        EXPECT_EQ(Keys(b), k.after);
        EXPECT_EQ(Count("CheckRemoveTarget19 " + std::to_string(path[0].row) + "," + std::to_string(path[0].col)),
                  k.explodes ? 1 : 0);
        if (k.explodes) {
            EXPECT_EQ(Count("sound woodBreak"), 1);
            EXPECT_LE(static_cast<int>(Logged({"PlaySuimujiClear"}).size()), static_cast<int>(path.size()))
                << "a cut owed past the explosion never plays";
        } else {
            // With its owed cuts played, the chipper must be at rest again.
            EXPECT_FALSE(head->animOn);
        }
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(MultiCellTest, APartDressedAgainUnderItsTopKeepsItsBlock) {
    // A jelly over the second part of a strawberry box takes a hit: the part
    // is dressed again as itself, hidden, and draws no second box.
    auto* b = Board({"CM:1 CM+:2", "CM:3 CM:4"});
    Candy* first = b->GetCandy(1, 0);
    Candy* second = b->GetCandy(1, 1);
    // The jelly absorbs this hit, which is why the box still has all eight strawberries below.
    Hit(b, 1, 1, 157);
    EXPECT_EQ(b->GetTop(1, 1), nullptr);
    EXPECT_EQ(second->fxParent->childCount(), 0);
    EXPECT_FALSE(second->candySprite->enabled());
    EXPECT_EQ(first->strawberryNum, 8);
    engine::DestroyImmediate(b->gameObject());

    // The first part under a jelly keeps what it has left.
    b = Board({"CM+:1 CM:2", "CM:3 CM:4"});
    first = b->GetCandy(1, 0);
    // Number and list are set together, as the box keeps them equal. Five differs from a full box,
    // so dressing the part anew from scratch would show up as eight.
    first->strawberryNum = 5;
    first->strawberryList.resize(5);
    // Counted before the hit: a second box drawn over the first would raise it.
    const int children = first->fxParent->childCount();
    Hit(b, 1, 0, 157);
    EXPECT_EQ(first->strawberryNum, 5);
    EXPECT_EQ(first->fxParent->childCount(), children);
    engine::DestroyImmediate(b->gameObject());

    // So does a lantern.
    b = Board({"Lantern+:1 Lantern:2", "Lantern:3 Lantern:4"});
    first = b->GetCandy(1, 0);
    // A mixed pattern, so that a lantern lit afresh ("1111") cannot pass for the old one.
    first->colorStatus = {0, 1, 0, 1};
    Hit(b, 1, 0, 157);
    EXPECT_EQ(Lit(first->colorStatus), "0101");
    EXPECT_EQ(first->fxParent->childCount(), 1) << "one lantern";
}

// DrawRemaining takes the number of choices and returns an index from 0 to one below it, or -1
// when there is nothing to choose from.
TEST_F(MultiCellTest, ARemainingColourIsDrawnFromAllThatRemain) {
    EXPECT_EQ(CandyObj::DrawRemaining(0), -1);
    EXPECT_EQ(CandyObj::DrawRemaining(1), 0);
    for (int n = 2; n <= 4; ++n) {
        std::set<int> seen;
        // If the draws are even, the chance that 200 of them miss one of four values is about 4 *
        // 0.75^200, less than 1 in 10^24, so a failure here means that a value cannot be drawn.
        for (int i = 0; i < 200; ++i) {
            const int k = CandyObj::DrawRemaining(n);
            ASSERT_GE(k, 0);
            ASSERT_LT(k, n);
            seen.insert(k);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), n) << "the last of " << n << " is drawn too";
    }
    // A lantern with two lit panes loses either to a special.
    std::set<std::string> left;
    // Stops as soon as both outcomes have been seen. With even odds, 40 boards in a row with the
    // same outcome come up about twice in 10^12 runs.
    for (int i = 0; i < 40 && left.size() < 2; ++i) {
        auto* b = Board(kLantern);
        Candy* lantern = b->GetCandy(1, 0);
        // Yellow and blue are lit: losing yellow leaves "0010", losing blue leaves "0100".
        lantern->colorStatus = {0, 1, 1, 0};
        Hit(b, 1, 0, 3157);
        left.insert(Lit(lantern->colorStatus));
        engine::DestroyImmediate(b->gameObject());
    }
    EXPECT_EQ(left, (std::set<std::string>{"0010", "0100"}));
}
