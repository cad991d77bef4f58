#pragma once
// The house page's progress panel: a bar filled with the share of the plot's
// missions that are done, and two reward bags, due at 60 % and at 100 %.
// The panel sits parked left of its shown place; after a pass it slides in,
// the bar rises 0.002 a frame, a bag that has just become due opens and the
// reward window pays it, then the panel parks again. A due, unpaid bag also
// opens when pressed; any other press shows the bag's preview bubble.
//
// Children (fixed names): "Bar" (filled Image), "Bag1", "Bag2" (Image with a
// ButtonAnimation; child 0 of each is its preview bubble, an Image whose
// child "Props" holds the nine slots, each with a child "Text"), "Bag1Anim",
// "Bag2Anim" (SkeletonGraphic). Template properties: "bagFrame" (4 sprites:
// bag 1 closed, opened, bag 2 closed, opened), "tipFrame" (sprites),
// "uimovelen", "uimoveduration".
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "engine/Routine.h"
#include "engine/Skeleton.h"
#include "framework/ButtonAnimation.h"
#include "level/LevelUI.h"


// One reward of a bag's row: id 0 gold, 1 to 6 and 9 boosters, 7 minutes of
// unlimited lives.
struct PlotBagReward {
    std::int32_t id = 0;
    std::int32_t count = 0;
};

class PlotProgress : public engine::Behaviour {
public:
    static constexpr int kSlots = 9;
    static constexpr float kBag1Due = 0.6f;
    static constexpr float kBag2Due = 0.999999f;
    static constexpr float kStep = 0.002f;
    static constexpr float kNoPosition = std::numeric_limits<float>::lowest();
    static constexpr const char* kMaskWindow = "UIMaskWindow";

    static PlotProgress* Instance() { return s_instance.Get(); }

    // The row of bag `bag` (0: the 60 % bag "A", 1: the 100 % bag "B") of the
    // plot, its places in order; an empty reward cell is no place, an empty
    // count reads 0. Plots 1 to 16 read their own rows; later plots those of
    // plot 16.
    static constexpr std::int32_t kLastRewardPlot = 16;
    static std::vector<PlotBagReward> BagRewards(std::int32_t plotId, std::int32_t bag);
    // The slot that shows a reward id (-1: none), and its label.
    static int SlotOf(std::int32_t rewardId);
    static std::string SlotLabel(std::int32_t rewardId, std::int32_t count, const char* minutes);
    // "MissionBag1_" / "MissionBag2_" + plot in the story's record.
    static std::string ClaimKey(std::int32_t plotId, std::int32_t bag);
    static bool Claimed(std::int32_t plotId, std::int32_t bag);

    void initShow(std::int32_t plotId, std::int32_t processTotal, std::int32_t processNow, float fLeftDefaultX,
                  float fUIMoveLenght, float fduration);
    // `parked` runs once when the show has ended and the panel is parked.
    void ShowProgressOn(std::int32_t plotId, std::function<void()> parked = {});
    void StopProgress();
    void HideBags();
    void ShowBags();
    void OnBag1Click();
    void OnBag2Click();

    float fill() const;
    engine::Image* bar() const { return bar_.Get(); }
    engine::Image* bag(int i) const { return bags_[i].Get(); }
    engine::GameObject* bubble(int i) const { return bubbles_[i].Get(); }
    engine::GameObject* slot(int bagIndex, int s) const { return slots_[bagIndex][s].Get(); }
    engine::SkeletonGraphic* bagAnim(int i) const { return anims_[i].Get(); }
    ButtonAnimation* bagButton(int i) const { return buttons_[i].Get(); }

    std::int32_t currSceneId = -1;
    float defaultX = 0;
    float uimovelen = 200;
    float uimoveduration = 0.2f;
    bool onRewarding = false;

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void setRewards(std::int32_t plotId);
    void freshBags(std::int32_t plotId);
    void OnBagClick(int i);
    engine::Routine ScrollProgress(std::int32_t plotId, float now, float prev, bool reward);
    engine::Routine ShowRewards(std::int32_t plotId, int t);
    engine::RectTransform* rect() const;
    void SetBagSprite(int i, bool opened);

    engine::Ref<engine::Image> bar_;
    std::array<engine::Ref<engine::Image>, 2> bags_, tips_;
    std::array<engine::Ref<engine::GameObject>, 2> bubbles_;
    std::array<std::array<engine::Ref<engine::GameObject>, kSlots>, 2> slots_;
    std::array<engine::Ref<engine::SkeletonGraphic>, 2> anims_;
    std::array<engine::Ref<ButtonAnimation>, 2> buttons_;
    std::vector<std::string> bagFrame_, tipFrame_;
    std::function<void()> parked_;
    static inline StaticInstance<PlotProgress> s_instance;
};
