// The pet as the lobby's pet house opens it: feeding and levelling, the
// first taps' guides, strokes and their reactions, the closet's order and
// dressing, the name, the day's five tasks and their claims, and the first
// share's gift. Claims and the share's gift are paid once, also across kills.
#include <fstream>
#include <set>

#include "EventsKill.h"
#include "LobbyEventsFixture.h"

#include "engine/Clock.h"
#include "engine/Random.h"
#include "events/EventsSocial.h"
#include "events/PetSystem.h"
#include "events/PetTasks.h"
#include "events/PetWindow.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "level/LevelUI.h"

using namespace eventstest;

namespace {

constexpr const char* kPetHouse = "LevelSceneCanvas/Pages/Content/MainPage/PetHouse";
// The object paths end in a slash, so a test appends just the child's name.
const std::string kUnlock = "PetWindow/Panel/unlockObj/";
const std::string kMain = kUnlock + "mainObj/";
const std::string kCloset = kUnlock + "closetObj/";
constexpr const char* kPet = PetWindow::kTable;

// Adds to the lobby a share link that records each request and leaves the answer to the test. The
// helpers look up the cat and the closet rows at each call instead of keeping pointers, because
// several tests close the window and open it again.
class PetTest : public LobbyEventsTest {
protected:
    // The callback is kept, not called, so a test decides when and how the share is answered. A
    // later request overwrites one that is still waiting. The lambda holds this, so it must not be
    // called once the fixture is gone.
    void Prepare() override {
        LobbyEventsTest::Prepare();
        events::SetShareLink([this](const events::ShareLinkRequest& r, events::ShareLinkDone done) {
            shares.push_back(r);
            pendingShare = std::move(done);
        });
    }
    // The default of 25 is past the level that opens the pet. The click is followed by up to 30
    // frames of waiting for the window, then three more for it to settle. A window that never
    // comes is not reported here; the caller meets it as a missing object. An old window still on
    // the stack would end the wait at once, so close it and step before opening again.
    void OpenPet(std::int32_t levels = 25) {
        U().SetUserLevel(levels);
        engine::Automation::Click(kPetHouse);
        for (int n = 0; n < 30 && !UIManager::GetUI<PetWindow>(); ++n) rt().Step(1);
        rt().Step(3);
    }
    // The first taps of feed, tasks and closet are behind us.
    static void GuidesSeen() {
        // Must run before the first tap of these buttons: without the three records that tap shows
        // its guide and does nothing else, and a test waiting for the action would fail.
        for (const char* k : {"OnClickFeed", "OnClickTask", "OnClickCloset"}) RecordManager::SaveRecord(kPet, k, true);
    }
    // Null while the window or its Pet object is missing, so call it after OpenPet.
    PetSystem* Cat() {
        engine::GameObject* go = Obj(kMain + "Pet");
        return go ? go->GetComponent<PetSystem>() : nullptr;
    }
    PetCloset* Closet() { return PetCloset::Instance(); }
    // Keys in the order in which the closet holds its rows, so a comparison with a list checks the
    // sorting as well as the content. Kind 1 is the hats, kind 2 the clothes.
    std::vector<std::string> RowKeys(std::int32_t kind) {
        std::vector<std::string> keys;
        for (PetClosetRow* r : Closet()->Rows(kind)) keys.push_back(r->key);
        return keys;
    }
    PetClosetRow* Row(std::int32_t kind, const std::string& key) {
        for (PetClosetRow* r : Closet()->Rows(kind))
            if (r->key == key) return r;
        return nullptr;
    }
    // A press on a row of the closet, as the player taps it.
    void PressRow(std::int32_t kind, const std::string& key) {
        // The tap goes to the row's place on the screen, so its tab has to be the open one. The
        // ASSERT leaves only this helper: with a missing key the test goes on after a recorded
        // failure.
        PetClosetRow* r = Row(kind, key);
        ASSERT_NE(r, nullptr) << key;
        engine::Automation::Tap(engine::Automation::ScreenCenterOf(r->gameObject()));
        rt().Step(15);
    }
    std::vector<events::ShareLinkRequest> shares;
    events::ShareLinkDone pendingShare;
};

}  // namespace

TEST_F(PetTest, FeedingTurnsAllFoodIntoExperienceAndLevelsOnTheFollowingFrames) {
    GuidesSeen();
    // Seven food are worth 70 experience, ten each, which is exactly the need of levels 1 to 3: 10
    // + 20 + 40. That is why the cat ends at level 4 with nothing left over.
    U().AddPetFoodNum(7);
    OpenPet();
    EXPECT_EQ(Cat()->Playing(), "daiji");
    Press(kMain + "feedBtn", 1);
    // The food is gone at once, while the levels follow on later frames; checking the level here
    // would be too early.
    EXPECT_EQ(U().GetPetFoodNum(), 0);
    EXPECT_EQ(Cat()->Playing(), "weishi");
    rt().Step(3);
    EXPECT_EQ(U().GetPetLevel(), 4);
    EXPECT_EQ(U().GetPetExp(), 0);
    // Frame by frame: 70 experience at level 1 (needs 10) gives one level a
    // frame while it covers the need: level 2 with 60 left (needs 20), 3
    // with 40 (needs 40), 4 with 0.
    RecordManager::SaveRecord(kPet, "PetLevel", 1);
    RecordManager::SaveRecord(kPet, "PetExp", 0);
    U().AddPetFoodNum(7);
    U().AddPetExp();
    std::vector<std::pair<std::int32_t, std::int32_t>> steps;
    // The fourth frame is there to show that levelling stops: with 0 experience left at level 4
    // the pair stays the same.
    for (int f = 0; f < 4; ++f) {
        rt().Step(1);
        steps.emplace_back(U().GetPetLevel(), U().GetPetExp());
    }
    EXPECT_EQ(steps, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 60}, {3, 40}, {4, 0}, {4, 0}}));
    EXPECT_TRUE(Shown(kMain + "petAddLevelFX"));
    EXPECT_EQ(Text(kMain + "petLevelText"), "4");
    // Long enough for both the level effect and the meal to end; both were still running just
    // before.
    Wait(2.5f);
    EXPECT_FALSE(Shown(kMain + "petAddLevelFX"));
    EXPECT_EQ(Cat()->Playing(), "daiji") << "the meal ends in the idle";
    // No food: a feed does nothing.
    Press(kMain + "feedBtn", 1);
    EXPECT_EQ(Cat()->Playing(), "daiji");
}

// The cat comes once level 21 is passed; before, the notice names that level.
TEST_F(PetTest, TheLockedNoticeNamesTheLevelThatOpensThePet) {
    // The two sides of the border: with 20 levels passed the pet is still locked, with 21 it is
    // open. The notice says 21 because that is the level still to be passed.
    for (std::int32_t passed : {20, 21}) {
        SCOPED_TRACE(passed);
        OpenPet(passed);
        auto* w = UIManager::GetUI<PetWindow>();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->lockObj->activeSelf(), passed <= 20);
        EXPECT_EQ(w->unlockObj->activeSelf(), passed > 20);
        if (passed <= 20) {
            EXPECT_EQ(w->lockObj->transform()->Find("Text")->gameObject()->GetComponent<engine::Text>()->text(),
                      "Pass level 21 to meet your cat");
        }
        // The old window has to be gone before the next round, or OpenPet would find it at once
        // and the checks would read the state made for level 20.
        UIManager::CloseAllUI(false);
        rt().Step(30);
    }
}

TEST_F(PetTest, TheFirstTapOnFeedTasksAndClosetShowsOnlyItsGuide) {
    // Two food in stock make a feed visible: if the first tap both showed the guide and fed the
    // cat, the count below would drop to 0.
    U().AddPetFoodNum(2);
    OpenPet();
    struct Case {
        const char* button;
        const char* guide;
    };
    const Case cases[] = {{"feedBtn", "Feeding your cat to bond with it"},
                          {"taskBtn", "Complete the daily mission to get cat food"},
                          {"closetBtn", "Bonding with your cat to get rewards"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Press(kMain + c.button);
        EXPECT_TRUE(Shown(kUnlock + "guidObj"));
        EXPECT_EQ(Text(kUnlock + "guidObj/Bubble/guidText"), c.guide);
        // A tap on the guide itself closes it. It covers each button in turn, so it must be closed
        // before the next case.
        Press(kUnlock + "guidObj");
        EXPECT_FALSE(Shown(kUnlock + "guidObj"));
    }
    EXPECT_EQ(U().GetPetFoodNum(), 2) << "the guide's tap feeds nothing";
    EXPECT_FALSE(Shown(kUnlock + "taskPanel"));
    // The second taps act.
    Press(kMain + "feedBtn");
    EXPECT_EQ(U().GetPetFoodNum(), 0);
    Press(kMain + "taskBtn");
    EXPECT_TRUE(Shown(kUnlock + "taskPanel"));
    Press(kUnlock + "taskPanel/closeTaskBtn");
    Press(kMain + "closetBtn");
    // The closet slides in, so its position is read only after half a second, when it should rest
    // at 160.
    Wait(0.5f);
    EXPECT_FLOAT_EQ(Obj(kUnlock + "closetObj")->GetComponent<engine::RectTransform>()->anchoredPosition().y, 160);
}

TEST_F(PetTest, AStrokePlaysOneReactionAndCountsOnceWhileItPlays) {
    OpenPet();
    // Counter 8 is the one that strokes add to. The test compares with its value at the start, so
    // it does not depend on what was counted before.
    const std::int32_t before = U().GetTaskNumByKey(8);
    Press(kMain + "Pet", 1);
    // Which of the three reactions comes is left open; the test only keeps the one that was
    // picked, to see that later strokes do not replace it.
    const std::string reaction = Cat()->Playing();
    EXPECT_TRUE(reaction == "erbu" || reaction == "weibu" || reaction == "xiongbu") << reaction;
    EXPECT_EQ(U().GetTaskNumByKey(8), before + 1);
    Press(kMain + "Pet", 1);
    Press(kMain + "Pet", 1);
    EXPECT_EQ(U().GetTaskNumByKey(8), before + 1) << "strokes during the reaction count nothing";
    EXPECT_EQ(Cat()->Playing(), reaction);
    // Only after the reaction has run out and the idle is back does a stroke count again, as the
    // last press shows with before + 2.
    Wait(1.2f);
    EXPECT_EQ(Cat()->Playing(), "daiji");
    Press(kMain + "Pet", 1);
    EXPECT_EQ(U().GetTaskNumByKey(8), before + 2);
}

TEST_F(PetTest, TheClosetListsAvailableItemsFirstThenLockedOnesAndDressesTheCat) {
    GuidesSeen();
    // Level 2 lies between the hats' needs: A1 needs level 1 and is available, A2 needs level 3
    // and is locked. The level is stored before the window opens, so the first listing already
    // uses it.
    RecordManager::SaveRecord(kPet, "PetLevel", 2);
    U().AddPetClothing(1, "A102");
    OpenPet();
    // A fresh player wears accessory A1 once the window exists.
    EXPECT_EQ(RecordManager::GetStringRecord(kPet, "SelectShipin", ""), "A1");
    EXPECT_EQ(Cat()->Wearing(ClothesType::shipin), "Pet/shipin/shipin_1");
    Press(kMain + "closetBtn");
    // Hats: A1 (level 1) and the owned A102, then A2 (level 3) locked; the
    // unowned A101 is not listed.
    EXPECT_EQ(RowKeys(1), (std::vector<std::string>{"A1", "A102", "A2"}));
    PetClosetRow* locked = Row(1, "A2");
    EXPECT_TRUE(locked->unlock->activeSelf());
    EXPECT_EQ(locked->unlockText->text(), "Level 3");
    EXPECT_EQ(locked->button->btnstate, BtnState::Disabled);
    // A press on a locked row must change nothing: the stored hat is still the empty default, and
    // only the row's text tells why.
    PressRow(1, "A2");
    EXPECT_EQ(RecordManager::GetStringRecord(kPet, "SelectMaozi", ""), "");

    PressRow(1, "A1");
    // One hat sets two parts of the cat, maozi and bizi, so both have to change together when a
    // hat is put on or taken off.
    EXPECT_EQ(Cat()->Wearing(ClothesType::maozi), "Pet/maozi/maozi_1");
    EXPECT_EQ(Cat()->Wearing(ClothesType::bizi), "Pet/maozi/bizi_1");
    EXPECT_TRUE(Row(1, "A1")->select->activeSelf());
    PressRow(1, "A102");
    EXPECT_EQ(Cat()->Wearing(ClothesType::maozi), "Pet/maozi/maozi_102") << "the second hat replaces the first";
    EXPECT_FALSE(Row(1, "A1")->select->activeSelf());
    // The worn one again takes it off: the bare look.
    PressRow(1, "A102");
    // The default "x" tells an empty stored value from a missing one: taking the hat off has to
    // write an empty selection, not just leave the record out.
    EXPECT_EQ(RecordManager::GetStringRecord(kPet, "SelectMaozi", "x"), "");
    EXPECT_EQ(Cat()->Wearing(ClothesType::maozi), "Pet/maozi/maozi_0");
    EXPECT_EQ(Cat()->Wearing(ClothesType::bizi), "Pet/maozi/bizi_0");

    // Clothes: five parts of one picture set.
    Press(kCloset + "yifuTab");
    EXPECT_EQ(RowKeys(2), (std::vector<std::string>{"A1", "A2"}));
    PressRow(2, "A1");
    // A1 has to dress all five parts from the folder yifu_1. With a part left out, the cat would
    // wear a mix of two sets.
    for (ClothesType part : {ClothesType::zuoshou_yixiu, ClothesType::youshou_yixiu, ClothesType::youtui,
                             ClothesType::yifu, ClothesType::yiling})
        EXPECT_EQ(Cat()->Wearing(part), std::string("Pet/yifu/yifu_1/") + ClothesTypeName(part));

    // What is worn is put on again when the window comes back; the repack
    // keeps it in one skin.
    Press(kCloset + "maoziTab");
    PressRow(1, "A1");
    UIManager::CloseAllUI(false);
    rt().Step(2);
    OpenPet();
    EXPECT_EQ(Cat()->Wearing(ClothesType::maozi), "Pet/maozi/maozi_1");
    // Done runs the repack, after which the skeleton uses the single skin named here. The hat and
    // the clothes are read again below, because merging must not lose what was worn.
    Cat()->Done();
    engine::GameObject* pet = Obj(kMain + "Pet");
    EXPECT_EQ(pet->GetComponent<engine::SkeletonGraphic>()->skeleton().skinName(), "Repacked skin");
    EXPECT_EQ(Cat()->Wearing(ClothesType::maozi), "Pet/maozi/maozi_1");
    EXPECT_EQ(Cat()->Wearing(ClothesType::yifu), "Pet/yifu/yifu_1/yifu");
    const auto* atlas = pet->GetComponent<PetVisualsComponent>()->runtimeAtlas.get();
    ASSERT_NE(atlas, nullptr);
    // The repacked picture has to keep within the size limit, with no entry in the atlas's left
    // list.
    EXPECT_LE(atlas->width, PetAtlas::kMaxSize);
    EXPECT_TRUE(atlas->left.empty());
}

TEST_F(PetTest, AStoredSelectionNamingNoItemReadsAsNothingWorn) {
    // Marks the first accessory as already given. Without it the opening would count as a fresh
    // player's and could put A1 over the stored "nonsense", and the test would no longer see how a
    // bad value is read.
    RecordManager::SaveRecord(kPet, "InitShipin", true);
    RecordManager::SaveRecord(kPet, "SelectMaozi", std::string("A77"));
    RecordManager::SaveRecord(kPet, "SelectShipin", std::string("nonsense"));
    OpenPet();
    // Both bad values end in the bare look number 0: a well formed key with no item behind it, and
    // a text that is no key at all.
    EXPECT_EQ(Cat()->Wearing(ClothesType::maozi), "Pet/maozi/maozi_0");
    EXPECT_EQ(Cat()->Wearing(ClothesType::shipin), "Pet/shipin/shipin_0");
}

TEST_F(PetTest, TheNameIsTrimmedShortPlainTextAndNeverBlank) {
    OpenPet();
    struct Case {
        const char* typed;
        const char* stored;
    };
    // In order: a blank name is refused and the old one stays; outer spaces go; 40 letters are cut
    // to 16; angle brackets are dropped before the cut, so color=redRex/color with 18 characters
    // ends at "col"; control characters vanish. The last name has 14 characters but 17 bytes in
    // UTF-8 and stays whole, so the limit counts characters, not bytes.
    const Case cases[] = {
        {"   ", "Kitty"},
        {"  Tom  ", "Tom"},
        {"Abcdefghijklmnopqrstuvwxyz0123456789ABCD", "Abcdefghijklmnop"},
        {"<color=red>Rex</color>", "color=redRex/col"},
        {"Mi\tlo\x01\n", "Milo"},
        {"Ŝnežana Éclair", "Ŝnežana Éclair"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from the same name, so Kitty afterwards can only mean that the typed
        // text was refused.
        U().ChangePetName("Kitty");
        Press(kMain + "changeNameBtn");
        ASSERT_TRUE(Shown(kUnlock + "changeNamePnael"));
        Obj(kUnlock + "changeNamePnael/nameInput")->GetComponent<engine::InputField>()->SetText(c.typed);
        Press(kUnlock + "changeNamePnael/okBtn");
        EXPECT_EQ(U().GetPetName(), c.stored);
        // The panel stays open only for the refused blank name; with an accepted one it closes.
        EXPECT_EQ(Shown(kUnlock + "changeNamePnael"), std::string(c.stored) == "Kitty");
        rt().Step(1);
        EXPECT_EQ(Text(kMain + "petNameText"), c.stored);
        // Closes the panel by hand for the blank case, so each round starts with it hidden.
        levelui::SetActive(Obj(kUnlock + "changeNamePnael"), false);
    }
    // A name stored before (another device, an old version) shows cleaned,
    // and never as markup.
    U().ChangePetName("<b>Bold</b>");
    rt().Step(1);
    EXPECT_EQ(Text(kMain + "petNameText"), "bBold/b");
    EXPECT_FALSE(Obj(kMain + "petNameText")->GetComponent<engine::Text>()->supportRichText());
}

// ---- tasks --------------------------------------------------------------------------------------------

namespace {

// The texts of the visible task rows from top to bottom. The template object sits under the same
// parent as its copies and is skipped, as are rows switched off. The panel must exist.
std::vector<std::string> RowTexts() {
    std::vector<std::string> texts;
    TaskPanel* panel = TaskPanel::Instance();
    engine::Transform* t = panel->taskParent->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        engine::GameObject* go = t->GetChild(i)->gameObject();
        if (go == panel->taskObj.Get() || !go->activeSelf()) continue;
        texts.push_back(go->GetComponent<PetTaskObj>()->taskInfo->text());
    }
    return texts;
}

// Finds the visible row of a task, null if it has none. Tests ask again after Reopen or a claim
// instead of trusting an older pointer, since the rows may have been filled anew.
PetTaskObj* RowOf(data::ConfigPetTaskKey key) {
    TaskPanel* panel = TaskPanel::Instance();
    engine::Transform* t = panel->taskParent->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        engine::GameObject* go = t->GetChild(i)->gameObject();
        if (go == panel->taskObj.Get() || !go->activeSelf()) continue;
        auto* row = go->GetComponent<PetTaskObj>();
        if (row->key == key) return row;
    }
    return nullptr;
}

}  // namespace

class PetTaskTest : public PetTest {
protected:
    // The guides must be marked first, or the tap on the task button would only show its guide. An
    // open window is used as it is.
    void OpenTasks() {
        GuidesSeen();
        if (!UIManager::GetUI<PetWindow>()) OpenPet();
        Press(kMain + "taskBtn");
    }
    // Closing and opening makes the panel read the counters and the day again. Call it after each
    // change a row is expected to show.
    void Reopen() {
        Press(kUnlock + "taskPanel/closeTaskBtn");
        Press(kMain + "taskBtn");
    }
    // Claims as a player would, by a tap where the button is. Tests that want to get past a hidden
    // button call OnClickReward on the row instead.
    void ClaimRow(data::ConfigPetTaskKey key) {
        PetTaskObj* row = RowOf(key);
        ASSERT_NE(row, nullptr);
        engine::Automation::Tap(engine::Automation::ScreenCenterOf(row->getButton.Get()));
        rt().Step(2);
    }
};

TEST_F(PetTaskTest, TheDaysFiveTasksAreDistinctAndTheSameAllDay) {
    engine::Random::Seed(5);
    OpenTasks();
    const auto first = RowTexts();
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 5u);
    // Another seed would very likely give another draw, so equal rows show that the tasks come
    // from the store and are not drawn again on opening.
    engine::Random::Seed(99);
    Reopen();
    EXPECT_EQ(RowTexts(), first);
    // Later the same day, after a restart of the game: still the same five.
    engine::Clock::Advance(6 * 3600);
    UIManager::CloseAllUI(false);
    rt().Step(2);
    OpenPet();
    Reopen();
    EXPECT_EQ(RowTexts(), first);
}

TEST_F(PetTaskTest, ATaskIsClaimedOnceAndOnlyAtItsNeed) {
    OpenTasks();
    const data::ConfigPetTaskKey key = TaskPanel::TodaysTasks().front();
    const std::int32_t need = TaskPanel::Need(key);
    // The task's type, not its key, picks the counter that progress is added to, so it is read
    // from the table first.
    const std::int32_t type = StringUtils::ParseInt(
        data::DataConfigPetTask::Instance().GetContentByKeyAndType(key, data::ConfigPetTaskType::TaskType)).value_or(0);
    const std::int32_t food = U().GetPetFoodNum();
    // One short of the need: the button to claim must be hidden and the other one shown.
    U().AddTaskNumByType(type, need - 1);
    Reopen();
    PetTaskObj* row = RowOf(key);
    EXPECT_FALSE(row->getButton->activeSelf());
    EXPECT_TRUE(row->unGetButton->activeSelf());
    // Called past the hidden button, so the refusal has to come from the claim itself and not from
    // the row's looks.
    row->OnClickReward();
    EXPECT_EQ(U().GetPetFoodNum(), food) << "below its need a claim pays nothing";

    // Goes well past the need. With a need of 3 the counter goes from 2 to 8, yet the row shows
    // 3/3 and a full bar, so the shown progress is capped.
    U().AddTaskNumByType(type, need + 3);
    Reopen();
    row = RowOf(key);
    EXPECT_EQ(row->taskProgress->text(), std::to_string(need) + "/" + std::to_string(need));
    EXPECT_FLOAT_EQ(row->taskProgressImage->fillAmount(), 1.0f);
    ClaimRow(key);
    const std::int32_t paid = U().GetPetFoodNum();
    EXPECT_GT(paid, food);
    row = RowOf(key);
    EXPECT_TRUE(row->getEndBuntton->activeSelf());
    EXPECT_FALSE(row->getButton->activeSelf());
    // Called directly again, because the button is hidden by now; the stored claim alone has to
    // stop a second payment.
    row->OnClickReward();
    Reopen();
    EXPECT_EQ(U().GetPetFoodNum(), paid) << "a second claim pays nothing";
}

TEST_F(PetTaskTest, ADayChangeLeavesYesterdaysFinishedTasksUnclaimedAndDrawsAnew) {
    OpenTasks();
    const data::ConfigPetTaskKey key = TaskPanel::TodaysTasks().front();
    const std::int32_t type = StringUtils::ParseInt(
        data::DataConfigPetTask::Instance().GetContentByKeyAndType(key, data::ConfigPetTaskType::TaskType)).value_or(0);
    U().AddTaskNumByType(type, 100);
    Reopen();
    PetTaskObj* row = RowOf(key);
    ASSERT_TRUE(row->getButton->activeSelf());
    const std::int32_t food = U().GetPetFoodNum();
    // The panel stays open across midnight, so the row still shows yesterday's finished task with
    // its button. The claim has to check the day itself, or this tap would pay.
    engine::Clock::Advance(86400);
    rt().Step(1);
    ClaimRow(key);
    EXPECT_EQ(U().GetPetFoodNum(), food);
    // Reading today's tasks does not draw them: the new day has none until the panel is opened
    // again, and then there are five with their counters at 0.
    EXPECT_TRUE(TaskPanel::TodaysTasks().empty());
    Reopen();
    EXPECT_EQ(TaskPanel::TodaysTasks().size(), 5u);
    EXPECT_EQ(TaskPanel::Counter(key), 0);
}

TEST_F(PetTaskTest, AStoredTaskNamingNoRowReadsAsA1) {
    const std::string table = UserData::PetTaskTableToday();
    // Marks the day as drawn, so the five records written by hand are taken as its tasks. They are
    // all A3, and one is then overwritten with a key that has no row; it alone falls back to A1
    // while the list keeps its length.
    RecordManager::SaveRecord(table, "isGetTak", true);
    for (int i = 0; i < 5; ++i) RecordManager::SaveRecord(table, "Task_" + std::to_string(i), data::ConfigPetTaskKey::A3);
    RecordManager::SaveRecord(table, "Task_2", std::string("A42"));
    const auto tasks = TaskPanel::TodaysTasks();
    ASSERT_EQ(tasks.size(), 5u);
    EXPECT_EQ(tasks[1], data::ConfigPetTaskKey::A3);
    EXPECT_EQ(tasks[2], data::ConfigPetTaskKey::A1);
}

// ---- the share ----------------------------------------------------------------------------------------

TEST_F(PetTest, AShareThatWentThroughPaysTheFirstShareGiftOnce) {
    struct Case {
        const char* name;
        events::ShareLinkResult result;
        bool pays;
    };
    events::ShareLinkResult cancelled, failed, withPost, plain;
    cancelled.cancelled = true;
    failed.error = "network";
    withPost.postId = "post_17";
    // The order matters: a cancelled and a failed share come first and must leave the gift open,
    // the third takes it, and the fourth goes through as well but finds the mark set.
    const Case cases[] = {
        {"cancelled", cancelled, false},
        {"failed", failed, false},
        {"with a post id", withPost, true},
        {"again, plain", plain, false},
    };
    OpenPet();
    const std::int32_t gold = U().GetUserGold(), food = U().GetPetFoodNum();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Press(kMain + "shareBtn");
        ASSERT_TRUE(Shown(kUnlock + "facebookSharePanel"));
        // The picture of the gift shows only while the gift can still be had.
        EXPECT_EQ(Shown(kUnlock + "facebookSharePanel/image1"), !RecordManager::GetBoolRecord(kPet, "isShare", false));
        Press(kUnlock + "facebookSharePanel/shareFacebookBtn");
        EXPECT_FALSE(Shown(kUnlock + "facebookSharePanel"));
        ASSERT_TRUE(pendingShare);
        // The answer comes after the panel has gone.
        pendingShare(c.result);
        // Cleared so that the check in the next round proves a new request and not the old
        // callback.
        pendingShare = nullptr;
    }
    EXPECT_EQ(shares.back().title, "Merry Christmas!");
    EXPECT_FALSE(shares.back().contentAddress.empty());
    // The totals are compared after all four shares, so a gift paid twice would show as twice the
    // gold and food.
    EXPECT_EQ(U().GetUserGold(), gold + PetShare::kGold);
    EXPECT_EQ(U().GetPetFoodNum(), food + PetShare::kFood);
    EXPECT_TRUE(U().GetHavePetClothing(1, "A101"));
    EXPECT_TRUE(RecordManager::GetBoolRecord(kPet, "isShare", false));
}

TEST_F(PetTest, WithoutASocialLayerAShareFailsAndPaysNothing) {
    // Takes away the link that Prepare has set. The press must then end as a failed share, leaving
    // the mark unset so that the gift can still be earned later.
    events::SetShareLink(nullptr);
    OpenPet();
    const std::int32_t gold = U().GetUserGold();
    Press(kMain + "shareBtn");
    Press(kUnlock + "facebookSharePanel/shareFacebookBtn");
    EXPECT_EQ(U().GetUserGold(), gold);
    EXPECT_FALSE(RecordManager::GetBoolRecord(kPet, "isShare", false));
}

// ---- kills --------------------------------------------------------------------------------------------

namespace {

using PetKill = KillTest<PetTaskTest>;

// The child: finishes the first of today's tasks and claims it, killed after
// the k-th store write from the press on.
TEST_F(PetKill, DISABLED_ChildClaimsAndIsKilled) {
    // Zero means that no kill was asked for, so the test skips itself even if someone runs
    // disabled tests by hand.
    const long after = StartChild();
    if (!after) GTEST_SKIP() << "run by the kill table only";
    OpenTasks();
    const data::ConfigPetTaskKey key = TaskPanel::TodaysTasks().front();
    const std::int32_t type = StringUtils::ParseInt(
        data::DataConfigPetTask::Instance().GetContentByKeyAndType(key, data::ConfigPetTaskType::TaskType)).value_or(0);
    U().AddTaskNumByType(type, 100);
    Reopen();
    // Written before the kill is armed. The temporary stream closes at the end of the statement,
    // so the number is on disk whatever happens next.
    std::ofstream(dataDir_ / "start_food") << U().GetPetFoodNum();
    // Armed only after drawing, counting and reopening, so the counted writes are those of the
    // claim.
    shoptest::KillAfterStoreWrites(after, dataDir_ / "group_end");
    ClaimRow(key);
    // Leaves without destructors, so nothing is saved on the way out that a killed process would
    // not have saved.
    std::_Exit(0);
}

TEST_F(PetKill, AKillAtAnyStoreWriteOfAClaimLeavesItClaimedAndPaidOrNeither) {
    shoptest::RunKillTable("PetKill.DISABLED_ChildClaimsAndIsKilled", testsupport::MakeTempDir("petkill"),
                           [&](const std::filesystem::path& dir) {
        const long start = shoptest::ReadLong(dir / "start_food");
        ASSERT_GE(start, 0);
        StartOn(dir);
        // Task table and claim mark belong to the day, so child and parent have to run on the same
        // one, or the claim would not be found here.
        const data::ConfigPetTaskKey key = TaskPanel::TodaysTasks().front();
        const bool claimed =
            RecordManager::GetBoolRecord(UserData::PetTaskTableToday(), TaskPanel::ClaimKey(key), false);
        const std::int32_t reward = StringUtils::ParseInt(data::DataConfigPetTask::Instance().GetContentByKeyAndType(
                                                              key, data::ConfigPetTaskType::TaskReward)).value_or(0);
        // The mark and the food must agree. With 0 food at the start and a reward of 2, a set mark
        // goes with 2 and a missing one with 0; any other pair means that the kill split the
        // claim.
        EXPECT_EQ(U().GetPetFoodNum(), start + (claimed ? reward : 0));
        // A claim lost to the kill must still be possible, so after it every run ends at the same
        // total.
        if (!claimed) {
            OpenTasks();
            ClaimRow(key);
        }
        EXPECT_EQ(U().GetPetFoodNum(), start + reward);
    });
}

}  // namespace

namespace {

// The child: shares the cat, and is killed after the k-th store write from
// the share's answer on.
TEST_F(PetKill, DISABLED_ChildSharesAndIsKilled) {
    const long after = StartChild();
    if (!after) GTEST_SKIP() << "run by the kill table only";
    OpenPet();
    std::ofstream(dataDir_ / "start_gold") << U().GetUserGold();
    Press(kMain + "shareBtn");
    Press(kUnlock + "facebookSharePanel/shareFacebookBtn");
    // Its own exit code tells a share that never reached the link from a normal end.
    if (!pendingShare) std::_Exit(3);
    shoptest::KillAfterStoreWrites(after, dataDir_ / "group_end");
    // An empty result is neither cancelled nor failed, so it counts as a share that went through.
    pendingShare(events::ShareLinkResult{});
    std::_Exit(0);
}

TEST_F(PetKill, AKillAtAnyStoreWriteOfTheShareGiftLeavesItPaidWithItsMarkOrNeither) {
    shoptest::RunKillTable("PetKill.DISABLED_ChildSharesAndIsKilled", testsupport::MakeTempDir("petsharekill"),
                           [&](const std::filesystem::path& dir) {
        const long start = shoptest::ReadLong(dir / "start_gold");
        ASSERT_GE(start, 0);
        StartOn(dir);
        const bool paid = RecordManager::GetBoolRecord(kPet, "isShare", false);
        EXPECT_EQ(U().GetUserGold(), start + (paid ? PetShare::kGold : 0));
        // The child starts without food, so the gift's amount is the whole stock.
        EXPECT_EQ(U().GetPetFoodNum(), paid ? PetShare::kFood : 0);
        EXPECT_EQ(U().GetHavePetClothing(1, PetShare::kHat), paid);
    });
}

}  // namespace

// The clock a day on, a week on and back: the first day's five tasks come
// back as they were drawn, the claimed one stays claimed and pays nothing more.
TEST_F(PetTaskTest, AClockRoundTripNeitherDrawsNorPaysTheDaysTasksAgain) {
    OpenTasks();
    const auto drawn = TaskPanel::TodaysTasks();
    const data::ConfigPetTaskKey key = drawn.front();
    const std::int32_t type = StringUtils::ParseInt(
        data::DataConfigPetTask::Instance().GetContentByKeyAndType(key, data::ConfigPetTaskType::TaskType)).value_or(0);
    U().AddTaskNumByType(type, 100);
    Reopen();
    ClaimRow(key);
    const std::int32_t paid = U().GetPetFoodNum(), counted = TaskPanel::Counter(key);
    // The clock is set from the start time each round, not moved on, so 0.0 really returns to the
    // first day. Each later day draws its own five, and these must not replace the first day's
    // stored tasks, claims or counters.
    for (const double days : {1.0, 7.0, 0.0}) {
        SCOPED_TRACE(days);
        engine::Clock::Set(kStartTime + days * 86400);
        rt().Step(1);
        Reopen();
        EXPECT_EQ(TaskPanel::TodaysTasks().size(), 5u);
        if (days == 0.0) {
            EXPECT_EQ(TaskPanel::TodaysTasks(), drawn);
        }
    }
    PetTaskObj* row = RowOf(key);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->getEndBuntton->activeSelf());
    // The direct call shows that the mark stored before the trip still blocks the payment after
    // it.
    row->OnClickReward();
    Reopen();
    EXPECT_EQ(U().GetPetFoodNum(), paid);
    EXPECT_EQ(TaskPanel::Counter(key), counted);
}
