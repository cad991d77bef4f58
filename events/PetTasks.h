#pragma once
// The pet's daily tasks and its share, both panels of the pet window.
//
// Each day five of the ten tasks of ConfigPetTask are drawn, on the first
// opening of the panel that day, and kept in the day's table
// ("PetTask_<month>_<day>"). A task is claimed once, and only while today's
// counter has reached its need: the claim mark and the food are one write
// group. A stored task entry that names no row reads as A1, with a log line.
//
// The share goes through the events' share seam; a share that was neither
// cancelled nor failed pays the first-share gift once (500 gold, 3 food and
// hat A101, with the paid mark, in one write group), with or without a post
// id. The answer may come after the panel closed: it acts on the records.
//
// Children: TaskPanel: taskParent (the rows' parent), taskObj (the row
// template, inactive), closeTaskBtn. PetTaskObj: taskInfo, Bar/taskProgressImage,
// taskProgress, getButton, unGetButton, getEndBuntton. PetShare: image1,
// image2, shareBtn, closeShareBtn.
#include <cstdint>
#include <string>
#include <vector>

#include "data/DataTables.h"
#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "level/LevelUI.h"

class PetTaskObj : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> getButton, unGetButton, getEndBuntton;
    engine::Ref<engine::Image> taskProgressImage;
    engine::Ref<engine::Text> taskProgress, taskInfo;
    data::ConfigPetTaskKey key = data::ConfigPetTaskKey::A1;

    void InitTask(data::ConfigPetTaskKey taskKey);
    void OnClickReward();

protected:
    void Awake() override;
};

class TaskPanel : public engine::Behaviour {
public:
    static constexpr std::int32_t kTasksPerDay = 5;
    static TaskPanel* Instance() { return s_instance.Get(); }

    engine::Ref<engine::GameObject> taskObj, taskParent;
    std::vector<data::ConfigPetTaskKey> allTaskList, nowTaskList;

    void InitTask();
    // Today's drawn tasks (empty before the first opening of the day).
    static std::vector<data::ConfigPetTaskKey> TodaysTasks();
    static std::int32_t Need(data::ConfigPetTaskKey key);
    static std::int32_t Counter(data::ConfigPetTaskKey key);
    static std::string ClaimKey(data::ConfigPetTaskKey key);

protected:
    void Awake() override;
    void Start() override;

private:
    static inline StaticInstance<TaskPanel> s_instance;
};

class PetShare : public engine::Behaviour {
public:
    static constexpr std::int32_t kGold = 500;
    static constexpr std::int32_t kFood = 3;
    static constexpr const char* kHat = "A101";

    engine::Ref<engine::GameObject> sharePanel, image1, image2;

    void Show();
    void OnClickClose();
    void OnClickFacebookShare();

protected:
    void Awake() override;
};
