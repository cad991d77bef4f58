#pragma once
// What the lobby does when it is entered: on the first entry of a run only
// the sign-in offer; after a won level the after-win sequence (stars into the
// star chest, the level chest and the piggy bank, the ticket, daily-task and
// kitchen flights, the streak step, the hard level's coins, the play
// button's streak animation and colour) and then at most one window that
// opens by itself. It also keeps the star-chest and level-chest buttons and
// the play button's skins. The lobby's buttons stay locked until its end.
//
// The sequence pays what the win left pending (UserData::PendingWin), each
// part once and as it is shown: the stars (chest and piggy bank) as their
// flight starts, the streak step at its step, the daily-task mark when its
// icon lands; whatever is left is paid at the end, and a game closed on the
// way pays the rest at its next start.
//
// Template properties (paths from the component's object): "StarBox",
// "starProgress", "starText", "StarBoxNomal", "StarBoxFull", "StartBoxF",
// "MagicBox", "MagicBoxNomal", "MagicBoxFull", "MagicBoxF", "MagicBoxText",
// "playBtnAnimation", "imgMainPlayBT" (list), "playBtnText",
// "playBtnShadow", "playTipArrow", "imgPlay", "jinzhuAnimation",
// "jinzhuFullAnimation"; sprites "boxImgNomal", "boxImgFull",
// "spritePlayNormal", "spritePlayChampoin", "spritePlayHard",
// "spritePlaySuperHard". Missing parts are skipped.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Routine.h"
#include "engine/Skeleton.h"
#include "level/LevelUI.h"

class LevelSceneEvent : public engine::Behaviour {
public:
    static LevelSceneEvent* Instance() { return s_instance.Get(); }

    // The popups that may open by themselves, in their order of priority.
    enum class Popup : std::int32_t {
        None,
        Liansheng,
        MiniGardenGift,
        ChampionTip,
        Jinzhu,
        Signin,
        DailyTaskFirst,
        SpecialGift2,
        PaintCarnival,
        MiniGardenNew,
        WeekEndGift,
        GiftNovice,
        PropUnlock,
        RateUs,
        Tutorial,
        Kitchen,
        DailyTaskClaim,
    };
    // Which of them apply now, as read from the player's state.
    struct PopupFacts {
        bool lifeAddGuid = false;  // a lobby tutorial took the return: nothing opens
        bool liansheng = false, flower = false, champion = false, jinzhu = false, signin = false,
             dailyFirst = false, special2 = false, paint = false, gardenNew = false, weekend = false,
             novice = false, propUnlock = false, rateUs = false, kitchen = false, dailyClaim = false;
    };
    // The applicable popups, first the one to try first. The tutorials are
    // always asked (they answer whether one showed); the streak window stands
    // alone: when it applies nothing else is tried.
    static std::vector<Popup> PopupOrder(const PopupFacts& facts);
    static const char* PopupName(Popup popup);

    engine::Ref<engine::Image> StarBox, starProgress, MagicBox, imgPlay;
    engine::Ref<engine::Text> starText, MagicBoxText, playBtnText;
    engine::Ref<engine::GameObject> StarBoxNomal, StarBoxFull, StartBoxF, MagicBoxNomal, MagicBoxFull, MagicBoxF,
        playBtnShadow, playTipArrow;
    std::string boxImgNomal, boxImgFull, spritePlayNormal, spritePlayChampoin, spritePlayHard, spritePlaySuperHard;
    engine::Ref<engine::SkeletonBehaviour> playBtnAnimation, jinzhuAnimation, jinzhuFullAnimation;
    std::vector<engine::Ref<engine::Image>> imgMainPlayBT;

    std::string currSkin, nextSkin;
    // The streak day type the play button last saw. It starts at today's, so
    // that entering the lobby never looks like a change of day and resets a
    // running streak.
    std::int32_t currSkinTyp = 0;
    // The after-win routine is running.
    bool isInitLevelScene = false;
    // The popup the last entry opened (Popup::None when none did).
    Popup lastPopup = Popup::None;

    // The lobby entry: once, from the lobby controller's start.
    void Init();
    // The after-win routine (a second start while one runs ends at once).
    engine::Routine InitLevelScene();
    // Starts it on this component (the gift wait, the developer's wins).
    void StartAfterWin();
    void InitStarBox();
    void InitMagicBox();
    // One flying star reached the star chest (it was credited when it left).
    void StarChestAdd();
    // Stars about to fly: the chest shows them as they land.
    void StarsInFlight(std::int32_t count);
    // The daily task's icon landed: its mark is paid and the bar animates.
    void DailyTaskArrived(std::int32_t index);
    // Boosters reached the play button.
    void PropReward();

    void SetPlayBtnAnimColorChg(std::int32_t status);
    void SetPlayBtnColor();
    std::string GetLevelBtnSkin();
    std::string GetPrevLevelBtnSkin();
    void InitPlayBtnAnim();
    void WinningStreak(std::int32_t streak, bool playAnim);
    void PlayBtnTextAnim();
    void PlayBtnAnimationState_Complete(engine::TrackEntry& entry);
    // A change of day: the streak ends and the button shows no streak.
    void ClearPlayBtnAnimation();
    void StopPlayBtnTip();
    // The still, played and booster-arrival animations of a streak.
    static std::string StillAnimation(std::int32_t streak, std::int32_t dayType);
    static std::string PlayedAnimation(std::int32_t streak, std::int32_t dayType);
    static std::string ArrivalAnimation(std::int32_t streak, std::int32_t dayType);
    // The ticket events of the end step, for these tickets at this reached
    // level.
    static std::vector<std::string> TicketEvents(std::int32_t tickets, std::int32_t reachedLevel);

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    engine::Routine WaitGiftClose();
    engine::Routine CheckPlotTip();
    // The first applicable popup that opens; the booster unlock it kept from
    // opening is held for a later return.
    void OpenAutomaticPopup(bool dailyTaskOpen);
    bool TryOpen(Popup popup);
    PopupFacts ReadFacts(bool dailyTaskOpen);
    void End();
    void PlayPiggy(engine::SkeletonBehaviour* anim, const char* then);
    engine::GameObject* Effect(const char* path, engine::GameObject* parent, engine::Vec3 local, float life);
    std::int32_t starsInFlight_ = 0;
    bool boomHooked_ = false;
    std::string starBoxPath_, starProgressPath_, starTextPath_, starNomalPath_, starFullPath_, starFPath_,
        magicPath_, magicNomalPath_, magicFullPath_, magicFPath_, magicTextPath_, playAnimPath_, playTextPath_,
        shadowPath_, arrowPath_, imgPlayPath_, jinzhuPath_, jinzhuFullPath_;
    std::vector<std::string> imgMainPaths_;
    static inline StaticInstance<LevelSceneEvent> s_instance;
};
