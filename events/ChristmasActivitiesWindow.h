#pragma once
// The Christmas activity: up to five gifts a day. Three wrapped gifts; a
// pick opens one at once (750 in 1000) or first asks for a small task (pass
// levels, clear candies of one colour, win stars, share). An opened gift
// pays one type-1 row of ConfigChristmas, and the 7200 s countdown
// "ChristmasGift" must run out before the next pick; a task not claimed
// before it runs out is lost.
//
// A gift is paid where it opens (an immediate pick, or the claim of a
// finished task): its state, today's count, the countdown, the reward row
// and the goods are one write group, so a kill leaves the gift opened and
// paid, or neither. The box's show that follows only shows what was paid.
//
// The lobby's Christmas button opens it (the Click line is written as it
// opens, since nothing else opens it).
//
// Children (template "UI/ChristmasActivitiesWindow/ChristmasActivitiesWindow"):
// Panel/christmasActivitiesTipText, Panel/gift1..3 (SkeletonGraphic),
// Panel/button1..3 (ButtonAnimation), Panel/taskPanel with taskText,
// taskNumText, Bar/taskFill, receiveButton, unReceiveButton;
// Panel/countDownTimeText, Panel/shareButton, Panel/closeBtn, rewardMask
// (Image + Button) and rewardText.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "data/DataTables.h"
#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Skeleton.h"
#include "framework/ButtonAnimation.h"
#include "events/InstantWindow.h"
#include "level/LevelUI.h"

enum class TaskType : std::int32_t {
    ClearLevel = 0,
    ClearRedCandy = 1,
    ClearYellowCandy = 2,
    ClearBlueCandy = 3,
    GetStars = 4,
    ShareFacebook = 5,
};

const char* TaskTypeName(TaskType type);

class TaskObj {
public:
    TaskObj() = default;
    TaskObj(TaskType type, std::int32_t num) : type_(type), num_(num) {}
    TaskType GetTaskType() const { return type_; }
    std::int32_t GetTaskNum() const { return num_; }
    // "" for a type outside 0 to 5.
    std::string GetText() const;

private:
    TaskType type_ = TaskType::ClearLevel;
    std::int32_t num_ = 0;
};

class ChristmasActivitiesWindow : public InstantWindow {
public:
    static constexpr const char* kTable = "Christmas";
    static constexpr const char* kCountDown = "ChristmasGift";
    static constexpr std::int32_t kPeriod = 7200;
    static constexpr std::int32_t kGiftsPerDay = 5;
    // r of 0..999 at or above this asks for a task first.
    static constexpr std::int32_t kTaskFrom = 750;

    static ChristmasActivitiesWindow* Instance() { return s_instance.Get(); }

    engine::Ref<engine::Text> christmasActivitiesTipText, taskText, taskNumText, countDownTimeText, rewardText;
    engine::Ref<engine::SkeletonGraphic> gift1, gift2, gift3;
    engine::Ref<ButtonAnimation> button1, button2, button3;
    engine::Ref<engine::GameObject> receiveButton, unReceiveButton, taskPanel, rewardMask;
    engine::Ref<engine::Image> taskFill;
    bool showReward = false;
    std::int32_t countTime = kPeriod;
    std::optional<TaskObj> nowTask;
    std::map<std::int32_t, TaskObj> taskList;
    std::int32_t oldIndex = -1;

    // The six tasks, keyed 0 to 5.
    static std::map<std::int32_t, TaskObj> BuildTaskList();
    // A reward row of `type`, drawn uniformly from the rows of that type in
    // key order (the game's generator). Throws data::GameDataError when the
    // table has no row of that type.
    static std::string GetRewardID(std::int32_t type);
    // The shipped table's check: every rewardid and reward an integer, and
    // rows of both types. Throws data::GameDataError naming row and column.
    static void CheckTable();
    // The stored values, each read as its default (with a log line) when it
    // names no row or task.
    static std::int32_t StoredTaskIndex();
    static std::string StoredRewardID();

    static bool CheckCountDown();

    void Refresh();
    void OnClickReveive1() { OnClickReveive(1); }
    void OnClickReveive2() { OnClickReveive(2); }
    void OnClickReveive3() { OnClickReveive(3); }
    void OnClickReceive();
    void OnClickContinue();
    void OnClickFacebookShare();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}

protected:
    void Update() override;

private:
    void OnClickReveive(std::int32_t index);
    void InitButton();
    void GetGift(std::int32_t index);
    void SetTask();
    // Opens the gift: pays it in one write group with `stateChange`, then
    // plays the box.
    void Open(std::int32_t openedState, const std::string& missionId);
    void PlayReveive();
    void ShowPaid();
    void CreateProp(std::int32_t id, std::int32_t n);
    static void TakeCountDown();
    engine::SkeletonGraphic* Gift(std::int32_t k) const;
    ButtonAnimation* Button(std::int32_t k) const;

    bool tableOk_ = true;
    bool paidShown_ = false;
    // The row paid by the gift now showing.
    std::int32_t paidId_ = 0, paidNum_ = 0;
    engine::Ref<engine::GameObject> fx_;
    static inline StaticInstance<ChristmasActivitiesWindow> s_instance;
};
