// The story hint's due rule, its showing after the lobby entry and its
// hiding at the next touch; the dog's rename window: the name it proposes,
// the name it stores and the talks show, and the limits on a name.
#include "StoryWindowsFixture.h"

#include "data/UserData.h"
#include "engine/Input.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "story/MissionTalk.h"
#include "story/PetDogRenameWindow.h"
#include "story/PlotData.h"
#include "story/PlotSysUseTip.h"

using storywindows::StoryWindowsTest;

namespace {

class StoryHint : public StoryWindowsTest {
protected:
    // One level won: the lobby is entered at level 1.
    void Prepare() override {
        StoryWindowsTest::Prepare();
        U().SetUserLevel(1);
    }
};
class DogRename : public StoryWindowsTest {
protected:
    // Goes through the story's own hook instead of creating the window itself. Two frames later
    // the window is looked up by type, so the result is null if none opened.
    PetDogRenameWindow* Open(std::function<void()> closed = {}) {
        PlotMgr::Hooks().OpenDogRename(std::move(closed));
        rt().Step(2);
        return UIManager::GetUI<PetDogRenameWindow>();
    }
    // Replaces the whole text of the input field, so an empty `name` clears the proposal, then
    // presses Continue and waits five frames.
    void TypeAndContinue(PetDogRenameWindow* w, const std::string& name) {
        w->inputName->SetText(name);
        ClickAndWait(w->gameObject()->Path() + "/Panel/ContinueBtn", 5);
    }
    // Tells an emptied name from one never saved: Name() gives "" for the first and the fallback
    // "?" for the second.
    static bool Stored() { return RecordManager::GetData(PlotData::Table).Contains("DogName"); }
    static std::string Name() { return RecordManager::GetStringRecord(PlotData::Table, "DogName", "?"); }
};

}  // namespace

TEST_F(StoryHint, IsDueAtLevelOneThenWithTenTicketsBelowFiftyThenEveryTwentyLevelsFromSixtyNine) {
    struct Case {
        int level, tickets;
        bool enabled, due;
    };
    UserData& user = U();
    const int top = user.GetMaxLevel();
    // Below fifty the cases turn on the tickets: at level 2, nine are too few and ten enough. From
    // 69 on the level decides: 69 and 89 (69 + 20) are due without tickets, while 70 is not even
    // with ten. EnableCount at 1 silences levels that would otherwise be due, and the top level is
    // never due here.
    for (const Case& c : {Case{0, 0, false, false}, Case{1, 0, false, true}, Case{2, 9, false, false}, Case{2, 10, false, true},
                          Case{49, 10, false, true}, Case{49, 0, false, false}, Case{50, 10, false, false},
                          Case{50, 0, false, false}, Case{69, 0, false, true}, Case{89, 0, false, true},
                          Case{70, 10, false, false}, Case{1, 0, true, false}, Case{69, 10, true, false},
                          Case{top, 10, false, false}}) {
        // All three values are written for each case, because the cases share one user and one
        // record table and would otherwise inherit from the case before.
        user.SetUserLevel(c.level);
        user.SetUserTicket(c.tickets);
        RecordManager::SaveRecord(PlotData::Table, "EnableCount", c.enabled ? 1 : 0);
        EXPECT_EQ(PlotSysUseTip::IsCanShowTip(), c.due) << "level " << c.level << ", " << c.tickets << " tickets"
                                                        << (c.enabled ? ", house page seen" : "");
    }
}

TEST_F(StoryHint, ShowsOnTheMainPageAfterTheLobbyEntryAndTheNextTouchHidesIt) {
    ASSERT_TRUE(rt().RunUntil([] { return LevelScene::Instance() && LevelScene::Instance()->initEnd; }, 600));
    PlotSysUseTip* tip = PlotSysUseTip::Instance();
    ASSERT_NE(tip, nullptr);
    const bool shown = rt().RunUntil([tip] { return tip->objArrow->activeSelf(); }, 60);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(tip->txtTip->gameObject()->activeSelf());
    EXPECT_EQ(tip->txtTip->text().find('^'), std::string::npos);
    // The arrow swings 50 units below its rest and back.
    const float rest = tip->vArrowDefault.y;
    // RunUntil stopped as soon as the arrow was active, so these 30 frames count from its
    // appearance and end at the low point of the swing.
    rt().Step(30);
    EXPECT_NEAR(tip->objArrow->transform()->localPosition().y, rest - 50, 1);
    engine::Automation::Tap({10, 10});
    EXPECT_FALSE(tip->objArrow->activeSelf());
    EXPECT_FALSE(tip->txtTip->gameObject()->activeSelf());
    // Not due after the house page was shown.
    OpenHousePage();
    // The level is still 1, which the table above expects to be due, so the refusal comes from the
    // house page having been opened.
    EXPECT_FALSE(PlotSysUseTip::IsCanShowTip());
}

TEST_F(DogRename, ProposesTheEnglishNameStoresWhatIsTypedAndTheTalksShowIt) {
    // Set before the window opens, so that "Rex" below shows the proposal does not follow the
    // language.
    LanguageManager::SetLanguage("DE");
    // Gets one entry per call, so comparing it with {1} proves the callback ran exactly once.
    std::vector<int> closed;
    PetDogRenameWindow* w = Open([&] { closed.push_back(1); });
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->inputName->text(), "Rex");
    ClickAndWait(w->gameObject()->Path() + "/Panel/ContinueBtn", 5);
    EXPECT_EQ(Name(), "Rex");
    EXPECT_EQ(closed, std::vector<int>{1});
    EXPECT_EQ(UIManager::GetUI<PetDogRenameWindow>(), nullptr);

    w = Open();
    TypeAndContinue(w, "Bello");
    w = Open();
    EXPECT_EQ(w->inputName->text(), "Bello");
    EXPECT_EQ(MissionTalk::DogName(), "Bello");
    // An emptied name stays empty in the talks.
    TypeAndContinue(w, "");
    // The empty name is kept as a record rather than removed, and the talks do not fall back to
    // "Rex".
    EXPECT_TRUE(Stored());
    EXPECT_EQ(Name(), "");
    EXPECT_EQ(MissionTalk::DogName(), "");
}

TEST(DogName, IsTrimmedToSixteenCharactersWithoutControlCharactersOrMarkup) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // The limit counts characters, not bytes: "ü" takes two bytes in UTF-8 and each Chinese
    // character three, yet 18 and 20 typed characters are both cut to 16. Whole tags vanish, so
    // "<b>" leaves nothing, while a lone "<" or ">" is dropped and the text around it stays.
    for (const Case& c : {Case{"  Rex  ", "Rex"}, Case{"Abcdefghijklmnopqrstu", "Abcdefghijklmnop"},
                          Case{"Hündchenhündchenxy", "Hündchenhündchen"}, Case{"小狗小狗小狗小狗小狗小狗小狗小狗小狗", "小狗小狗小狗小狗小狗小狗小狗小狗"},
                          Case{"Re\x01x\n\t", "Rex"}, Case{"<color=red>Rex</color>", "Rex"}, Case{"<b>", ""},
                          Case{"a<b", "ab"}, Case{"Rex>", "Rex"}, Case{"", ""}}) {
        EXPECT_EQ(PetDogRenameWindow::CleanName(c.typed), c.kept) << c.typed;
    }
}

TEST_F(DogRename, ANameFromElsewhereIsCleanedBeforeATalkShowsIt) {
    // Written straight to the record, past the window's Continue button, so the cleaning has to
    // happen on reading.
    RecordManager::SaveRecord(PlotData::Table, "DogName", "<size=90>Max</size>\x07");
    EXPECT_EQ(MissionTalk::DogName(), "Max");
    PetDogRenameWindow* w = Open();
    EXPECT_EQ(w->inputName->text(), "Max");
}
