#pragma once
// The one facade over the player's persisted state: level progress and the
// champion stage, boosters, gold and tickets, lives, chests, results and the win
// streak. Persisted values are never held here: every read goes to the record
// store and every change is written there at once. After saving, an operation
// that tells others does so always in this order: the cloud copy's upload, then
// the global event (GoldChange, LifeChange, Ticket, without arguments), then the
// analytics event.
//
// Lives, gold and tickets are never stored negative: an operation that would
// make them negative stores 0 (with a debug line). Main thread only.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "framework/CountDownTimerManager.h"
#include "framework/Singleton.h"

// One extra life kept by name when a reward would lift the lives above 5.
struct BoxLife {
    BoxLife(std::int32_t index, std::string name) : index(index), name(std::move(name)) {}
    std::int32_t index;
    std::string name;
    bool operator==(const BoxLife&) const = default;
};

class UserData : public Singleton<UserData> {
public:
    static constexpr const char* c_table = "UserData";
    static constexpr const char* c_lifeCountDown = "Life_1";
    static constexpr const char* c_infiniteLifeCountDown = "InfiniteLife";
    // Minutes that bring one life back.
    static constexpr std::int32_t iResumeLifeTime = 30;
    static constexpr std::int32_t c_maxLife = 5;
    static constexpr std::int32_t c_maxBoxLife = 20;
    static constexpr std::int32_t c_maxProp = 999;
    static constexpr std::int32_t c_maxGold = 99999;
    static constexpr std::int32_t c_maxTicket = 999;
    static constexpr std::int32_t c_starBoxNeed = 20;
    static constexpr std::int32_t c_magicBoxStep = 10;
    static constexpr std::int32_t c_winningStreakLevel = 50;
    static constexpr std::int32_t c_maxChristmasTask = 30;
    // The maximum level of the editor and of phones.
    static constexpr std::int32_t c_fullMaxLevel = 1200;

    // Registers the per-day keys this facade writes with the day sweep.
    void Init() override;

    // ---- the level being played (memory only) ----
    bool selectProp1 = false, selectProp2 = false, selectProp3 = false;
    bool gameWin = false;
    std::int32_t nowStar = 0;
    std::int32_t toScore = 0, score3Star = 0;
    bool playGameAD = false;
    std::int32_t playGameADIndex = 0;
    std::string city, ip;
    bool initGame = false;
    bool isShowLimitedOfferWindow = false;

    bool GetSelectProp(std::int32_t propid) const;
    void SelectProp(std::int32_t propid);
    void UnSelectProp(std::int32_t propid);
    bool GetGameWin() const { return gameWin; }
    void SetGameWin(bool win) { gameWin = win; }
    std::int32_t GetNowStar() const { return nowStar; }
    void SetNowStar(std::int32_t star) { nowStar = star; }
    void SetScore(std::int32_t score, std::int32_t threeStarScore);
    bool GetWin3Star() const { return toScore >= score3Star; }
    std::int32_t GetWinADStarNum() const;
    void AddWinADStar();

    // ---- first run ----
    // 5 lives, 0 gold, UserLevel 0, once; later calls do nothing.
    void InitUserData();

    // ---- levels and the champion stage ----
    // 1200 in the editor and on phones, else the first line of "maxLevel.txt"
    // (0 read as 1); found once per runtime. A missing or unreadable file
    // throws std::runtime_error naming it (and again at the next call).
    std::int32_t GetMaxLevel();
    std::int32_t GetUserLevel() const;
    // The normal level to play next: UserLevel + 1, at most the maximum.
    std::int32_t GetUserSelectLevel();
    void SetUserLevel(std::int32_t level);
    void AddUserLevel();
    std::int32_t GetCacheUserLevel() const;
    void AddCacheUserLevel(std::int32_t level);
    static std::int32_t GetMapCount();

    std::int32_t GetUserStageLevel() const;
    void SetUserStageLevel(std::int32_t level);
    void AddUserStageLevel();
    std::int32_t GetCacheUserStageLevel() const;
    void AddCacheUserStageLevel(std::int32_t level);

    // ---- counters shared with events ----
    void AddChristmasTaskNum(std::int32_t num);
    // Today's pet-task counter of `type` ("PetTask_<month>_<day>"/"TaskNum_<type>").
    void AddTaskNumByType(std::int32_t type, std::int32_t value);
    static std::string PetTaskTableToday();

    // ---- boosters ----
    std::int32_t GetUserPropByID(std::int32_t id) const;
    void AddUserPropByID(std::int32_t id, std::int32_t num);
    void DelUsePropByID(std::int32_t id);
    void AddUserAllPropByID(std::int32_t id);
    void DelUseAllPropByID(std::int32_t id);
    void AddUseFrontPropNum();
    std::int32_t GetFrontpropNum() const;

    // ---- gold ----
    std::int32_t GetUserGold() const;
    void SetUserGold(std::int32_t gold);
    void AddUserGold(std::int32_t gold);
    // Takes what is there: asking for more than is stored leaves 0 and logs
    // the shortfall.
    void DelUserGold(std::int32_t gold);

    // ---- tickets (the argument is a number of tickets) ----
    std::int32_t GetUserTicket() const;
    void SetUserTicket(std::int32_t gold);
    void AddUserTicket(std::int32_t gold);
    void DelUserTicket(std::int32_t gold);

    // ---- lives ----
    std::int32_t GetUserLife() const;
    void SetUserLife(std::int32_t life);
    // What does not fit under 5 becomes box lives named `name`.
    void AddUserLife(std::int32_t life, const std::string& name);
    void DelUserLife(std::int32_t life);
    // The regeneration step (once per lobby frame): one life per whole 1800 s
    // since the clock "Life_1" started, up to 5, then the clock starts again
    // from now (the part of a period already run is dropped).
    void UpdataUserLife();
    // The countdown "Life_1", created with 1800 s when absent.
    CountDown* GetLifeCountDown();

    std::vector<BoxLife> GetUserBoxLife() const;
    void AddUserBoxLife(const std::string& name);
    // Removes every box life with that index; -1 removes the first one.
    void DelUserBoxLife(std::int32_t index);

    bool GetInfiniteLife() const;
    // "hh:mm:ss" left, "00:00:00" when none runs.
    std::string GetInfiniteLifeTime() const;
    // Adds to what is left: 10 minutes left and 60 more give 70 from now.
    void AddInfiniteLifeTime(float minute);

    void AddRefillLifeTime();
    std::int32_t GetRefillLifeTime() const;
    bool GetIsFirstLifeAdd() const;

    // ---- star chest and level chest ----
    std::int32_t GetUserStarBox() const;
    void AddUserStarBox();
    bool CanUseStarBox() const;
    std::int32_t GetUserStarBoxNeedNum() const { return c_starBoxNeed; }
    void UseStarBox();
    std::int32_t GetNexMagicBoxLevel() const;
    bool GetCanUseMgicBox();
    void AddNexMagicBoxLevel();
    std::int32_t GetUseMagicBox() const { return c_magicBoxStep; }

    // ---- counts per level (keys by the select level) ----
    std::int32_t GetLoseNumByLevel();
    void AddLoseNumByLevel();
    std::int32_t GetWinNumByLevel();
    void AddWinNumByLevel();
    std::int32_t GetLoseNumByLastLevel();
    std::int32_t GetWinNumByLastLevel();
    std::int32_t GetDifficultLoseNumByLevel();
    void AddDifficultLoseNumByLevel();
    void AddChampionLoseNumByLevel();

    // ---- results ----
    void GameWin(std::int32_t star);
    void GameLose();
    void AddGameLoseNum();

    // ---- win streak ----
    bool OpenWinningStreak() const;
    // Day type of today: Saturday and Sunday 2, Monday and Tuesday 1, else 0.
    static std::int32_t GetWinningType();
    std::int32_t GetNowWinningStreak() const;
    void AddWinningStreak();
    void ResetWinningStreak();
    bool GetIsLianShengState() const;
    void SetLianShengState(bool isLiansheng);

private:
    static std::int32_t Get(const std::string& key, std::int32_t def);
    static void Save(const std::string& key, std::int32_t value);
    static void AddTo(const std::string& key, std::int32_t add);
    static std::string StageKey();
    static std::string StageCacheKey();
    static std::string WinADStarKey();
    static std::string LoseTodayKey();
    std::int32_t ReadMaxLevelFile() const;

    // The maximum normal level once found (the smallest int until then).
    std::int32_t iMaxLevel = std::numeric_limits<std::int32_t>::min();
};
