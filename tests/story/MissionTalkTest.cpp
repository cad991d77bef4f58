// The talk panel: lines parsed from the talk table (speaker marks, slots,
// the dog's name, "@" for a comma), broken lines left out, the portraits of
// each line, a tap for the next line, skip, the opening talk's picture, and
// the callback once the panel has slid out.
#include "HousePageFixture.h"

#include "framework/RecordManager.h"
#include "story/PlotData.h"

using namespace housetest;

namespace {

class MissionTalkPanel : public HousePageTest {
protected:
    MissionTalk& Talk() { return *Page().objTalkBox()->GetComponent<MissionTalk>(); }
    // Opens the panel with these talk ids; counts the callbacks.
    void Open(const std::string& ids) {
        if (!onPage) OpenHousePage();
        onPage = true;
        Page().objTalkBox()->SetActive(true);
        Talk().Init(ids, [this] { ++overs; });
    }
    engine::GameObject* Slot(const std::string& name) {
        return Page().objTalkBox()->transform()->Find(name)->gameObject();
    }
    std::string Plate(const char* side) {
        return Page().objTalkBox()->transform()->Find(std::string("DownParent/BlackDown/") + side + "/Text")
            ->gameObject()->GetComponent<engine::Text>()->text();
    }
    std::string Line() {
        return Page().objTalkBox()->transform()->Find("DownParent/BlackDown/Label/Content")->gameObject()
            ->GetComponent<engine::Text>()->text();
    }
    bool WaitLine(int i) {
        return rt().RunUntil([this, i] { return Talk().CurrentLine() == i; }, 120);
    }
    void Next() { ClickAndWait(Page().objTalkBox()->Path(), 3); }
    // The first game's opening picture, standing on the page.
    void StandPicture() {
        auto* picture = engine::GameObject::Create("bgFirst");
        picture->transform()->SetParent(Page().transform(), false);
        Page().bgFirst = engine::Ref<engine::GameObject>(picture);
    }
    int overs = 0;
    bool onPage = false;
};

}  // namespace

TEST_F(MissionTalkPanel, LinesAreParsedWithTheirSpeakerSlotsAndTextAndBrokenRowsAreLeftOut) {
    Open("A1*A3*A4*Z9*A2*A5");
    const auto& lines = Talk().Lines();
    ASSERT_EQ(lines.size(), 3u);  // A3 wants three slots, A4 has no speaker, Z9 is no row
    EXPECT_TRUE(log_->Contains("设计对话人数不满足对话要求 ->A3<-"));
    EXPECT_TRUE(log_->Contains("no speaker in ->A4<-"));
    EXPECT_TRUE(log_->Contains("no talk row ->Z9<-"));
    // A1|@B2 with C1: B2 speaks on the left, from the second slot.
    EXPECT_EQ(lines[0].strTalkRose, "B2");
    EXPECT_TRUE(lines[0].bTalkDir);
    ASSERT_EQ(lines[0].dicLeftRose.size(), 2u);
    EXPECT_EQ(lines[0].dicLeftRose[1], (std::pair<std::string, std::size_t>{"B2", 1}));
    EXPECT_EQ(lines[0].dicRightRose[0].first, "C1");
    // "@" is a comma, "____" the dog's default name while none is stored.
    EXPECT_EQ(lines[0].strTalk, "Hello, Rex!");
    EXPECT_EQ(lines[2].strTalkRose, "D1");
    EXPECT_FALSE(lines[2].bTalkDir);
}

TEST_F(MissionTalkPanel, PortraitsAndNamePlatesFollowTheSpeakerAndTheStoredDogName) {
    RecordManager::SaveRecord(PlotData::Table, "DogName", "Biscuit");
    Open("A1*A2*A5");
    EXPECT_EQ(Talk().Lines()[0].strTalk, "Hello, Biscuit!");
    ASSERT_TRUE(WaitLine(0));
    EXPECT_EQ(Plate("LeftName"), "Ben");
    EXPECT_TRUE(Page().objTalkBox()->transform()->Find("DownParent/BlackDown/LeftName")->gameObject()->activeSelf());
    EXPECT_EQ(Line(), "Hello, Biscuit!");
    Next();
    ASSERT_TRUE(WaitLine(1));
    rt().Step(20);  // the speaker change
    // A1 speaks now: full size; the dog on the right is grey, smaller, mirrored.
    EXPECT_FLOAT_EQ(Slot("Left0")->transform()->localScale().x, 1);
    const auto right = Slot("Right0")->transform()->localScale();
    EXPECT_FLOAT_EQ(right.x, -0.95f);
    EXPECT_FLOAT_EQ(right.y, 0.95f);
    EXPECT_FLOAT_EQ(Slot("Right0")->GetComponent<engine::Image>()->color().r, 0.5f);
    EXPECT_FALSE(Slot("Left1")->activeSelf());  // B2 is not in this line
    Next();
    ASSERT_TRUE(WaitLine(2));
    // The dog speaks: its plate shows the stored name in place of "Rex".
    EXPECT_EQ(Plate("RightName"), "Biscuit");
    Next();
    rt().RunUntil([this] { return !Talk().Running(); }, 120);
    EXPECT_EQ(overs, 1);
    EXPECT_FALSE(Page().objTalkBox()->activeSelf());
    rt().Step(60);
    EXPECT_EQ(overs, 1);
}

TEST_F(MissionTalkPanel, SkipEndsTheTalkAndTheOpeningTalkRemovesItsPictureOnSkipOrAfterTheEighthLine) {
    // Skipped on its first line.
    OpenHousePage();
    onPage = true;
    StandPicture();
    Open("A2*A2*A2");
    ASSERT_TRUE(WaitLine(0));
    ClickAndWait(Page().objTalkBox()->Path() + "/Top/SkipBT", 3);
    rt().RunUntil([this] { return !Talk().Running(); }, 400);
    EXPECT_EQ(overs, 1);
    EXPECT_FALSE(Page().bgFirst);
    EXPECT_FALSE(Page().bgBlack()->activeSelf());  // the black cover opened and went
    // Read through: the picture goes after line 8 and the talk goes on.
    StandPicture();
    Open("A2*A2*A2*A2*A2*A2*A2*A2*A2*A5");
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(WaitLine(i)) << i;
        EXPECT_TRUE(Page().bgFirst) << i;
        Next();
    }
    ASSERT_TRUE(rt().RunUntil([this] { return Talk().CurrentLine() == 8; }, 400));
    EXPECT_FALSE(Page().bgFirst);
    EXPECT_TRUE(Talk().Running());
    // A talk that does not open with A1 never asks for the picture.
    Next();
    Next();
    rt().RunUntil([this] { return !Talk().Running(); }, 200);
    StandPicture();
    Open("A6");
    ASSERT_TRUE(WaitLine(0));
    ClickAndWait(Page().objTalkBox()->Path() + "/Top/SkipBT", 3);
    rt().RunUntil([this] { return !Talk().Running(); }, 200);
    EXPECT_TRUE(Page().bgFirst);
    EXPECT_FALSE(Page().bgBlack()->activeSelf());
    EXPECT_EQ(overs, 3);
}

TEST_F(MissionTalkPanel, ATalkWithoutOneGoodLineClosesAtOnce) {
    Open("A3*A4");
    rt().RunUntil([this] { return !Talk().Running(); }, 120);
    EXPECT_EQ(overs, 1);
}
