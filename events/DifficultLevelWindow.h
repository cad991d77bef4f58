#pragma once
// The hard-level ladder: the next hard level, the progress toward the next
// of the five packs (earned at 3, 7, 10, 15 and 20 levels passed), the packs
// that wait, the play button, and the opening of a waiting pack.
//
// A pack is taken only while one waits (more earned than taken). Taking it
// counts it and credits its rewards in one write group, before any
// animation; the opening animation and the continue tap only show what was
// credited, so a game closed in between has lost nothing and pays nothing
// again.
//
// Children (template "UI/DifficultLevelWindow/DifficultLevelWindow"):
// topTrs (the strip of the pack worked toward) with its item template
// difficultRewardObj (a DifficultReward); levelText; NomalImg (with
// nowLevelProgress, a filled image, and nowLevelProgressText) and MaxImg;
// rewardNumObj (with rewardBtn and rewardNumText) and norewardObj; playBtn;
// CloseBtn; rewardMask (the dimmer, parent of the pack's effects, its button
// the continue tap) and rewardText (the continue label).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "framework/UIWindowBase.h"
#include "level/LevelServices.h"

class DifficultLevelWindow : public UIWindowBase {
public:
    static constexpr std::int32_t kPacks = 5;
    static constexpr const char* kPackFx = "FXPre/UI/fx_ui_lihelingqu/fx_ui_lihelingqu";
    static constexpr const char* kBoomFx = "FXPre/UI/fx_ui_lihelingqu/fx_ui_lihelingqu_boom";
    static constexpr const char* kSparkFx = "FXPre/UI/fx_ui_lihelingqu/fx_ui_lihelingqulizi";
    static constexpr const char* kRewardItem = "LevelScene/GivePropsUI2";

    // The ladder's tiers for L hard levels passed: packs earned, and the
    // goal of the progress bar (0 once all are passed).
    struct Tier {
        std::int32_t earned = 0, goal = 0;
        bool operator==(const Tier&) const = default;
    };
    static Tier TierOf(std::int32_t passed);
    // The pack the strip shows: the one worked toward, and the last once the
    // ladder is done.
    static std::int32_t StripPack(std::int32_t passed);
    // The two rewards of pack 1..5 (ConfigDifficulty row "A" + pack); a pack
    // outside the table or a cell that is no reward gives what is left, with
    // a log line.
    static std::vector<RewardObj> Pack(std::int32_t pack);
    // The shipped table's faults: five rows, each of two known reward ids
    // (boosters 1 to 6 and 9, 7 a life, 8 gold) with counts above 0.
    static std::vector<std::string> CheckTable();
    // Packs taken, as stored; a count outside 0..5 names no pack and reads
    // as 0, with a log line.
    static std::int32_t TakenPacks();
    // Packs earned and not taken.
    static std::int32_t WaitingPacks();

    engine::Ref<engine::GameObject> topTrs, difficultRewardObj, NomalImg, MaxImg, rewardNumObj, norewardObj, rewardMask,
        playBtn;
    engine::Ref<engine::Text> levelText, nowLevelProgressText, rewardNumText, rewardText;
    engine::Ref<engine::Image> nowLevelProgress;
    std::vector<engine::Ref<engine::GameObject>> rewardTopList;
    std::vector<RewardObj> showrewardList, rewardList;
    bool isClickReward = false, showReward = false, isReward = false;

    void OnClickReward();
    void OnClickContinue();
    void OnClickPlayGame();
    void Refresh();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override;
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override;
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override;

private:
    void ShowPack();
    void PackAnimationDone();
    engine::Routine ShowContinue();
    engine::Routine CloseMask();
    void SendPackLogs();
    engine::Ref<engine::GameObject> packFx_;
};
