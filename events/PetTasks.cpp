/*
 * Draws a day's pet tasks at random, shows them as rows with their progress, pays food for the
 * finished ones, and pays a one-time gift for a share. TaskPanel::InitTask reads the day's record
 * table, draws and stores tasks if that day has none, then builds a row per task and hands it its
 * key. A row works out its look from the user's counter, the task's need and the claim mark, so a
 * claim is written to the records first and the row is then filled from them again. The share
 * follows the same pattern: the paid mark in the records decides both the picture shown and
 * whether the gift is due.
 */
#include "events/PetTasks.h"

#include <algorithm>

#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "events/EventsSocial.h"
#include "events/PetWindow.h"
#include "events/WeeklyGuide.h"
#include "framework/GameSettings.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "lobby/LobbyWindowKit.h"

namespace {

using Key = data::ConfigPetTaskKey;
using Col = data::ConfigPetTaskType;
using Table = data::DataConfigPetTask;

constexpr const char* kTitle = "Merry Christmas!";
constexpr const char* kInvitation = "My cat and I are celebrating in Swapstead. Come and play with us!";

engine::GameObject* Named(engine::GameObject* root, const char* name) { return WeeklyGuide::FindNamed(root, name); }

// Text that is not a number counts as 0. As a need, that is met by a counter of 0; as a reward, it
// adds 0 food.
std::int32_t Cell(Key key, Col col) {
    return StringUtils::ParseInt(Table::Instance().GetContentByKeyAndType(key, col)).value_or(0);
}

// Counts from 0, so the day's entries are Task_0 to Task_4. InitTask writes them and TodaysTasks
// reads them back, so both must use this name.
std::string TaskKeyName(std::int32_t i) { return "Task_" + std::to_string(i); }

template <class W>
void OnButton(W* owner, engine::GameObject* go, void (W::*fn)()) {
    lobbyui::OnClick(owner, go ? go->GetComponent<engine::Button>() : nullptr, fn);
}

}  // namespace

// ---- the day's tasks ----------------------------------------------------------------------------------

std::vector<Key> TaskPanel::TodaysTasks() {
    const std::string table = UserData::PetTaskTableToday();
    std::vector<Key> tasks;
    // An empty list is what tells InitTask to draw, so it must mean "no mark yet" and nothing
    // else.
    if (!RecordManager::GetBoolRecord(table, "isGetTak", false)) return tasks;
    for (std::int32_t i = 0; i < kTasksPerDay; ++i) {
        Key key = Key::A1;
        // The try sits inside the loop, so one unreadable entry costs one slot and the list keeps
        // its full length. The key is preset because a throw skips the assignment.
        try {
            key = RecordManager::GetTRecord<Key>(table, TaskKeyName(i), Key::A1);
        } catch (const std::exception& e) {
            engine::Log::Warning("pet: today's " + TaskKeyName(i) + " names no task (" + e.what() + "); A1 is used");
        }
        tasks.push_back(key);
    }
    return tasks;
}

std::int32_t TaskPanel::Need(Key key) { return Cell(key, Col::TaskNum); }

// The TaskType cell is the number of a counter, not a count. Tasks with the same number share one
// counter and progress together.
std::int32_t TaskPanel::Counter(Key key) { return UserData::Instance().GetTaskNumByKey(Cell(key, Col::TaskType)); }

// Built from the task's key, not its slot in the day's list. The mark goes into the day's table,
// so the same task can be claimed again on another day.
std::string TaskPanel::ClaimKey(Key key) { return "GetTask_" + std::string(Table::KeyName(key)); }

void TaskPanel::Awake() {
    s_instance.Set(this);
    engine::GameObject* root = gameObject();
    taskObj = engine::Ref<engine::GameObject>(Named(root, "taskObj"));
    taskParent = engine::Ref<engine::GameObject>(Named(root, "taskParent"));
    levelui::SetActive(taskObj.Get(), false);
}

// PetWindow::OnClickTask calls InitTask too, so it must bear a second run: that run finds the
// stored tasks and only rebuilds the rows.
void TaskPanel::Start() { InitTask(); }

void TaskPanel::InitTask() {
    allTaskList.clear();
    nowTaskList.clear();
    engine::GameObject* parent = taskParent.Get();
    engine::GameObject* tpl = taskObj.Get();
    if (parent) {
        engine::Transform* t = parent->transform();
        // Runs backwards so that the indexes still to come stay right if a child leaves the list.
        for (int i = t->childCount() - 1; i >= 0; --i) {
            engine::GameObject* row = t->GetChild(i)->gameObject();
            // The template may sit under the same parent and must survive, as the new rows are
            // copied from it.
            if (row == tpl) continue;
            row->SetActive(false);
            engine::Destroy(row);
        }
    }
    nowTaskList = TodaysTasks();
    if (nowTaskList.empty()) {
        for (std::size_t k = 0; k < Table::kKeyCount; ++k) allTaskList.push_back(static_cast<Key>(k));
        const std::string table = UserData::PetTaskTableToday();
        // The five of the day and the mark that they were drawn land together.
        RecordManager::WriteGroup([&] {
            for (std::int32_t i = 0; i < kTasksPerDay && !allTaskList.empty(); ++i) {
                // The result is used as an index at once, so the upper bound has to be exclusive:
                // with ten keys left it may be 0 to 9.
                const int at = engine::Random::Range(0, static_cast<int>(allTaskList.size()));
                const Key key = allTaskList[static_cast<std::size_t>(at)];
                // Taking the key out of the pool keeps a task from being drawn twice in one day.
                allTaskList.erase(allTaskList.begin() + at);
                nowTaskList.push_back(key);
                RecordManager::SaveRecord(table, TaskKeyName(i), key);
            }
            RecordManager::SaveRecord(table, "isGetTak", true);
        });
    }
    // The draw is already stored at this point, so a panel without its parent or template still
    // has tasks for the day, just no rows.
    if (!parent || !tpl) return;
    for (Key key : nowTaskList) {
        engine::GameObject* go = engine::Instantiate(*tpl, parent->transform());
        if (!go) continue;
        // Switched on before it is filled, since the row's Awake finds the texts and images that
        // its InitTask writes to.
        go->SetActive(true);
        if (auto* row = go->GetComponent<PetTaskObj>()) row->InitTask(key);
    }
}

// ---- a row --------------------------------------------------------------------------------------------

void PetTaskObj::Awake() {
    engine::GameObject* root = gameObject();
    const auto obj = [root](const char* n) { return engine::Ref<engine::GameObject>(Named(root, n)); };
    getButton = obj("getButton");
    unGetButton = obj("unGetButton");
    getEndBuntton = obj("getEndBuntton");
    if (engine::GameObject* go = Named(root, "taskProgressImage"))
        taskProgressImage = engine::Ref<engine::Image>(go->GetComponent<engine::Image>());
    if (engine::GameObject* go = Named(root, "taskProgress")) taskProgress = engine::Ref<engine::Text>(go->GetComponent<engine::Text>());
    if (engine::GameObject* go = Named(root, "taskInfo")) taskInfo = engine::Ref<engine::Text>(go->GetComponent<engine::Text>());
    OnButton(this, getButton.Get(), &PetTaskObj::OnClickReward);
}

void PetTaskObj::InitTask(Key taskKey) {
    key = taskKey;
    levelui::SetText(taskInfo.Get(), Table::Instance().GetContentByKeyAndType(key, Col::TaskInfo));
    const std::int32_t n = TaskPanel::Counter(key), need = TaskPanel::Need(key);
    if (engine::Image* bar = taskProgressImage.Get())
        bar->SetFillAmount(n >= need || need <= 0 ? 1.0f : static_cast<float>(n) / static_cast<float>(need));
    levelui::SetText(taskProgress.Get(), std::to_string(std::min(n, need)) + "/" + std::to_string(need));
    const bool claimed = RecordManager::GetBoolRecord(UserData::PetTaskTableToday(), TaskPanel::ClaimKey(key), false);
    // Exactly one of the three objects is on: a claimed task shows the first whatever its counter,
    // and otherwise the counter picks between the other two.
    levelui::SetActive(getEndBuntton.Get(), claimed);
    levelui::SetActive(getButton.Get(), !claimed && n >= need);
    levelui::SetActive(unGetButton.Get(), !claimed && n < need);
}

void PetTaskObj::OnClickReward() {
    // Only one of today's tasks, not yet claimed today, at its need: a row
    // drawn yesterday and still on screen claims nothing.
    const std::string table = UserData::PetTaskTableToday();
    // Empty on a new day before its draw, which makes ours false.
    const auto today = TaskPanel::TodaysTasks();
    const bool ours = std::find(today.begin(), today.end(), key) != today.end();
    const bool claimed = RecordManager::GetBoolRecord(table, TaskPanel::ClaimKey(key), false);
    if (ours && !claimed && TaskPanel::Counter(key) >= TaskPanel::Need(key)) {
        const std::int32_t food = Cell(key, Col::TaskReward);
        // The mark alone would lose the reward, and the food alone would let the task be claimed
        // again.
        RecordManager::WriteGroup([&] {
            RecordManager::SaveRecord(table, TaskPanel::ClaimKey(key), true);
            UserData::Instance().AddPetFoodNum(food);
        });
    }
    // Runs after a refused click as well, which brings an outdated row up to date.
    InitTask(key);
}

// ---- the share ----------------------------------------------------------------------------------------

void PetShare::Awake() {
    engine::GameObject* root = gameObject();
    sharePanel = engine::Ref<engine::GameObject>(root);
    image1 = engine::Ref<engine::GameObject>(Named(root, "image1"));
    image2 = engine::Ref<engine::GameObject>(Named(root, "image2"));
    OnButton(this, Named(root, "shareFacebookBtn"), &PetShare::OnClickFacebookShare);
    OnButton(this, Named(root, "closeShareBtn"), &PetShare::OnClickClose);
}

void PetShare::Show() {
    const bool paid = RecordManager::GetBoolRecord(PetWindow::kTable, "isShare", false);
    levelui::SetActive(image1.Get(), !paid);
    levelui::SetActive(image2.Get(), paid);
}

void PetShare::OnClickClose() { levelui::SetActive(sharePanel.Get(), false); }

void PetShare::OnClickFacebookShare() {
    events::ChristmasLog(events::ChristmasLogType::Gift, "");
    events::ShareLinkRequest request;
    request.contentAddress = GameSettings::Get("petShareContentAddress");
    request.pictureAddress = GameSettings::Get("petSharePictureAddress");
    request.title = kTitle;
    request.description = kInvitation;
    levelui::SetActive(sharePanel.Get(), false);
    // The answer may come after the window closed: it only touches the records.
    events::ShareLink(request, [](const events::ShareLinkResult& r) {
        if (!r.Succeeded()) {
            engine::Log::Warning("ShareLink Error: " + (r.cancelled ? std::string("cancelled") : r.error));
            return;
        }
        if (!r.postId.empty()) engine::Log::Info("ShareLink post " + r.postId);
        // Tested when the answer arrives, not at the click: of two shares under way at once, only
        // the first to succeed pays.
        if (RecordManager::GetBoolRecord(PetWindow::kTable, "isShare", false)) return;
        auto& user = UserData::Instance();
        RecordManager::WriteGroup([&] {
            user.AddUserGold(kGold);
            user.AddPetFoodNum(kFood);
            // The 1 is the kind number used by ClosetTab, so kHat is looked up among the items of
            // the first tab.
            user.AddPetClothing(1, kHat);
            RecordManager::SaveRecord(PetWindow::kTable, "isShare", true);
        });
    });
}
