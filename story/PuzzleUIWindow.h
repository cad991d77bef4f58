#pragma once
// The story map: a vertical list of episode cards, one per shipped plot and
// an end card after them, opened by the house page's map button at the
// current plot. A finished episode is unlocked, the current one open
// without a padlock, later ones greyed and padlocked.
//
// Window children: "scrollView" (a ScrollRect with the engine's
// LoopVerticalList, whose cell template carries PuzzleScrollViewItem) and
// "CloseBtn". The list's card count follows the shipped plots.
// Card properties: "unlocked", "locked", "unlockedend", "background1",
// "background2", "EpisodeText1", "EpisodeText2", "Title1", "Title2",
// "Title3", "LevelInfo1", "LevelInfo2", "imgLock".
#include <cstdint>
#include <string>
#include <utility>

#include "engine/Graphic.h"
#include "engine/Routine.h"
#include "engine/ui/LoopVerticalList.h"
#include "framework/UIWindowBase.h"

class PuzzleScrollViewItem : public engine::Behaviour {
public:
    static constexpr engine::Color disableColor{0.396f, 0.396f, 0.396f, 1};

    engine::Ref<engine::GameObject> unlocked, locked, unlockedend;
    engine::Ref<engine::Image> background1, background2, imgLock;
    engine::Ref<engine::Text> EpisodeText1, EpisodeText2, Title1, Title2, Title3, LevelInfo1, LevelInfo2;
    std::int32_t index = 0;
    std::int32_t maxNum = 0;

    // The first and last level of the card at `index` (plot index + 1).
    static std::pair<std::int32_t, std::int32_t> LevelRange(std::int32_t index);

    void onUpdateItem(std::int32_t index, bool isInitScrollView);
    void onUpdateItem() { onUpdateItem(index, true); }
    void SetMaxNum(std::int32_t num) { maxNum = num; }
    // The picture path both images show, or are being given.
    const std::string& Picture() const { return picture_; }

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    void SetPicture(const std::string& path, bool isInit);
    engine::Routine LoadPicture(std::string path, std::uint64_t load);

    std::string paths_[13];
    std::string picture_;
    std::uint64_t loads_ = 0;
};

class PuzzleUIWindow : public UIWindowBase {
public:
    engine::Ref<engine::ui::LoopVerticalList> scrollView;

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    // Finish at once: the map neither slides nor swells.
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
};

// The window-base animations that report their end at once and then wait
// for the end of the frame (the map and the completion window).
engine::Routine ImmediateWindowAnim(UIWindowBase* window, UIAnimCallBack c, UICallBack cb, ObjectArray objs);
