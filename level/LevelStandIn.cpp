/*
 * Opens the ready-go window for a level once its board exists, and sends the player back to the
 * level scene's start through a button. Place creates the template, Start wires the button and
 * starts the routine, and the routine waits for the board before it reads the goals from
 * LevelManage.
 */
#include "level/LevelStandIn.h"

#include "board/model/BoardTypes.h"
#include "board/model/CandyGameManage.h"
#include "board/model/LevelManage.h"
#include "board/model/ResManage.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Selectable.h"
#include "framework/ApplicationManager.h"
#include "framework/FrameworkServices.h"
#include "level/LevelUI.h"
#include "level/ReadyGoWindow.h"

namespace {

constexpr std::int32_t kFirstColourGoal = static_cast<std::int32_t>(LevelTargetType::CandiesRed);
constexpr std::int32_t kLastColourGoal = static_cast<std::int32_t>(LevelTargetType::CandiesOrange);

// A board manage object can exist before its grid is filled, so the grid's height is tested too.
bool BoardBuilt() {
    CandyGameManage* board = CandyGameManage::InstanceManage();
    return board && board->CandyObjArray.height() > 0;
}

}  // namespace

std::string LevelStandIn::GoalIcon(std::int32_t kind, const std::string& key) {
    // Colour goals use the candy pictures: CandiesRed gives index 0, the next kind index 1. Other
    // kinds, and colours beyond the path list, use a target picture, so key "ice" gives
    // "GameScene/Target/target_ice" and an empty key uses the kind's number.
    if (kind >= kFirstColourGoal && kind <= kLastColourGoal) {
        const auto paths = ResManage::DefaultPaths("CandySprite");
        const auto colour = static_cast<std::size_t>(kind - kFirstColourGoal);
        if (colour < paths.size()) return paths[colour];
    }
    return "GameScene/Target/target_" + (key.empty() ? std::to_string(kind) : key);
}

LevelStandIn::Goals LevelStandIn::LoadedLevelGoals() {
    const auto& level = LevelManage::Instance();
    Goals goals;
    // The smaller of the two limits keeps the index below within both the type list and the target
    // slots.
    goals.count = static_cast<std::int32_t>(std::min<std::size_t>(level.iLevelType.size(), LevelData::kMaxTargets));
    for (std::int32_t i = 0; i < goals.count; ++i) {
        const auto& target = level.target[static_cast<std::size_t>(i)];
        goals.icons.push_back(engine::Sprite::Load(GoalIcon(level.iLevelType[static_cast<std::size_t>(i)], target.key)));
        goals.nums.push_back(target.value);
    }
    return goals;
}

void LevelStandIn::Place() {
    if (!engine::Instantiate(Template, nullptr)) engine::Log::Error("the level scene has no ->" + std::string(Template) + "<-");
}

void LevelStandIn::Start() {
    if (auto* back = levelui::Find<engine::Button>(gameObject(), "Back"))
        back->onClick.Add([] { FrameworkServices::Entry().ChangeScene(ApplicationManager::LevelScene); });
    StartRoutine(OpenReadyGo());
}

engine::Routine LevelStandIn::OpenReadyGo() {
    co_await engine::WaitUntil{BoardBuilt};
    if (auto* title = levelui::Find<engine::Text>(gameObject(), "Title"))
        title->SetText(levelui::TextWith("Play_title", std::to_string(LevelManage::Instance().iLevelIndex)));
    co_await engine::WaitForSeconds{kReadyGoDelay};
    // Read after the wait, since the goals belong to the loaded level; icons and nums stay in
    // step, one entry each per goal.
    const Goals goals = LoadedLevelGoals();
    ReadyGoWindow::Open(goals.count, goals.icons, goals.nums);
}
