// The design characters of the story record: passes and unlocks, reads, and
// texts damaged in an old save or a cloud copy.
#include "StoryFixture.h"

#include "framework/RecordManager.h"
#include "story/PlotData.h"

using namespace storytest;

namespace {

class DesignText : public StoryTest {
protected:
    static std::string Stored(int plot) { return RecordManager::GetStringRecord(PlotData::Table, PlotData::TypeKey(plot), ""); }
    static void Store(int plot, const std::string& text) {
        RecordManager::SaveRecord(PlotData::Table, PlotData::TypeKey(plot), text);
    }
};

}  // namespace

TEST_F(DesignText, PassesAndUnlocksSetTheMissionsCharacter) {
    struct Step {
        int mission, type;
        bool onlyUnlock;
        char after;
        int chosen, unlocked;
    } steps[] = {
        {4, 3, false, 'Y', 3, 5},  // a fresh "A" (11) passed with design 3: 35
        {7, 2, true, 'C', 1, 3},   // an advert unlock of design 2 keeps design 1 chosen: 13
        {7, 2, false, 'M', 2, 3},  // then a pass with design 2: 23
        {7, 3, true, 'Q', 2, 7},   // unlocking design 3 as well: 27
        {9, 1, false, 'A', 1, 1},
    };
    for (const auto& s : steps) {
        PlotData::SaveMissionPass(3, s.mission, s.type, s.onlyUnlock);
        EXPECT_EQ(Stored(3)[s.mission], s.after) << "mission " << s.mission;
        std::int32_t his = -1;
        EXPECT_EQ(PlotData::MissionPassStatu(3, s.mission, his), s.chosen);
        EXPECT_EQ(his, s.unlocked);
        EXPECT_TRUE(PlotData::MissionIsPass(3, s.mission));
    }
    EXPECT_EQ(Stored(3).size(), PlotData::kTextLength);
    EXPECT_EQ(Stored(3).substr(0, 5), "@AAAY");
    // Nothing else changed: another scene still reads its default.
    EXPECT_EQ(Stored(4), "");
}

TEST_F(DesignText, AnUnpassedMissionReadsZeroAndAPassedOnesEmptyTextBecomesTheDefault) {
    std::int32_t his = -1;
    EXPECT_EQ(PlotData::MissionPassStatu(5, 2, his), 0);
    EXPECT_EQ(his, 0);
    EXPECT_EQ(Stored(5), "");  // a query of an unpassed mission stores nothing
    RecordManager::SaveRecord(PlotData::Table, PlotData::PassKey(5, 2), true);
    EXPECT_EQ(PlotData::MissionPassStatu(5, 2, his), 1);
    EXPECT_EQ(his, 1);
    EXPECT_EQ(Stored(5), PlotData::DefaultText);
}

TEST_F(DesignText, ADamagedTextIsRepairedPlaceByPlaceAndNothingReadsOutsideIt) {
    const std::string def = PlotData::DefaultText;
    struct Case {
        const char* what;
        std::string stored;
        std::string repaired;
    } cases[] = {
        {"too short", "@AAY", "@AAY" + def.substr(4)},
        {"too long", def + "YYYY", def},
        {"bad characters", "@A~" + def.substr(3, 27) + "\x01", "@AA" + def.substr(3)},
        {"lower case", std::string(31, 'a'), def},
        {"bad first place", "Y" + def.substr(1), "Y" + def.substr(1)},  // "Y" is a valid character anywhere
        {"one character", "Y", "Y" + def.substr(1)},
    };
    for (const auto& c : cases) {
        Store(6, c.stored);
        RecordManager::SaveRecord(PlotData::Table, PlotData::PassKey(6, 30), true);
        log_->Clear();
        std::int32_t his = 0;
        EXPECT_EQ(PlotData::MissionPassStatu(6, 30, his), (c.repaired[30] - 54) / 10) << c.what;
        EXPECT_EQ(Stored(6), c.repaired) << c.what;
        EXPECT_EQ(log_->Contains("was damaged"), c.stored != c.repaired) << c.what;
    }
    // A pass on a damaged text writes a whole, repaired one.
    Store(6, "@Y");
    PlotData::SaveMissionPass(6, 30, 3, false);
    EXPECT_EQ(Stored(6), "@Y" + def.substr(2, 28) + "Y");
    // Ids without a place in the text are refused, not read past its end.
    PlotData::SaveMissionPass(6, 31, 3, false);
    PlotData::SaveMissionPass(6, 0, 3, false);
    EXPECT_FALSE(PlotData::MissionIsPass(6, 31));
    EXPECT_TRUE(log_->Contains("has no place in the design text"));
    // So is a design that does not exist.
    PlotData::SaveMissionPass(6, 12, 4, false);
    EXPECT_FALSE(PlotData::MissionIsPass(6, 12));
    EXPECT_EQ(Stored(6)[12], 'A');
}
