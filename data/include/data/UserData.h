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
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Clock.h"

#include "framework/CountDownTimerManager.h"
#include "framework/Singleton.h"

// One extra life kept by name when a reward would lift the lives above 5.
struct BoxLife {
    BoxLife(std::int32_t index, std::string name) : index(index), name(std::move(name)) {}
    std::int32_t index;
    std::string name;
    bool operator==(const BoxLife&) const = default;
};

// What the garden's gift picture is to show for a weekly win total.
struct GiftBagImage {
    enum class Action { Unchanged, Hide, Show };
    Action action = Action::Unchanged;
    std::int32_t sprite = -1;  // index into the window's picture list when shown
    bool operator==(const GiftBagImage&) const = default;
};

// The ingredients one kitchen draw can give: from `first` to `last`, each alike.
struct KitchenFoodGroup {
    std::int32_t first = 0, last = 0;
    bool operator==(const KitchenFoodGroup&) const = default;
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

    // Sign-in, limited-time chest and piggy bank.
    static constexpr std::int32_t c_signinOpenLevel = 4;  // opens above this many passed levels
    static constexpr std::int32_t c_signinDays = 7;
    static constexpr std::int32_t c_xianshibaoxiangFirst = 25;
    static constexpr std::int32_t c_xianshibaoxiangStep = 25;
    static constexpr std::int32_t c_xianshibaoxiangLastLevel = 160;  // shown below this select level
    static constexpr std::int32_t c_xianshibaoxiangNeedYaoshi = 10;
    static constexpr std::int32_t c_xianshibaoxiangTime = 259200;
    static constexpr std::int32_t c_jinzhuOpenLevel = 34;  // fills above this many passed levels
    static constexpr std::int32_t c_jinzhuGoldPerStar = 15;
    static constexpr std::int32_t c_jinzhuMaxGold = 600;
    static constexpr std::int32_t c_jinzhuLockTime = 172800;
    static constexpr const char* c_jinzhuLockCountDown = "JinzhuLock";

    // Adverts and offers.
    static constexpr std::int32_t c_adsWindowCountDownTime = 120;
    static constexpr std::int32_t c_offerShowsPerDay = 2;
    // The win window's video for the missing stars: at most this many a day.
    static constexpr std::int32_t c_winADStarPerDay = 3;

    // Events and gifts (select levels).
    static constexpr std::int32_t c_miniGardenLevel = 19;
    static constexpr std::int32_t c_paintColorLevel = 30;
    static constexpr std::int32_t c_kitchenLevel = 29;
    static constexpr std::int32_t c_specialGift2Level = 30;
    static constexpr std::int32_t c_noviceGiftLevel = 35;
    static constexpr std::int32_t c_specialGiftLevel = 100;
    static constexpr std::int32_t c_giftTime = 172800;
    static constexpr std::int32_t c_giftSpecialTime = 300;
    static constexpr const char* c_giftSpecialCountDown = "GiftSpecial";
    // The weekly total at which the last garden and paint stage ends.
    static constexpr std::int32_t c_stageWinsEnd = 53;

    // Pet and daily tasks.
    static constexpr std::int32_t c_petExpPerFood = 10;
    static constexpr std::int32_t c_dailyTaskOpenLevel = 17;  // opens above this many passed levels
    static constexpr std::int32_t c_dailyTaskCounters = 7;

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
    // Tickets the last level credited that the lobby has not flown to its
    // counter yet; the lobby takes them when it opens.
    std::int32_t flyTicket = 0;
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
    // 5 lives, 0 gold, UserLevel 0, once; later calls do nothing. A value the
    // player already holds is kept (only the first-run flag was lost).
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
    // Gold earned in play stops at c_maxGold, and never takes away what a
    // purse already holds above it.
    void AddUserGold(std::int32_t gold);
    // Bought gold: paid for, so all of it is given, past c_maxGold too.
    void AddBoughtGold(std::int32_t gold);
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

    // ---- the win window's star video ----
    // Today's star videos are below the daily limit, so the win window may
    // offer one more. ChangeDailyTask3Star, which the win window calls when
    // the video has paid its stars, counts them.
    bool GetWinADStarOpen() const;

    // ---- win streak ----
    bool OpenWinningStreak() const;
    // Day type of today: Saturday and Sunday 2, Monday and Tuesday 1, else 0.
    static std::int32_t GetWinningType();
    std::int32_t GetNowWinningStreak() const;
    void AddWinningStreak();
    void ResetWinningStreak();
    bool GetIsLianShengState() const;
    void SetLianShengState(bool isLiansheng);

    // ---- a won level's booking ----
    // A won level's records go in two write groups. When the win is decided,
    // the level scene writes the progress cache with its own credits and
    // notes the win as owed (hard ladder or not, the stars reached so far).
    // The win window then books it: the win count, the life, the level
    // advance, the stars owed to the lobby, with the note's clearing, all in
    // one group. A start that finds the note with the cache ahead books it
    // (CommitCachedProgress), so a passed level always has what it pays.
    struct OwedWin {
        bool hard = false;
        std::int32_t stars = 0;
    };
    std::optional<OwedWin> GetOwedWin() const;
    void NoteOwedWin(bool hard, std::int32_t stars);
    void ClearOwedWin();
    // Books a won level in one write group and clears the note.
    void BookWin(bool hard, std::int32_t stars);

    // ---- what won levels earn and the lobby pays later ----
    // Each win the win window books adds to it; the lobby (or the next start,
    // when the game closed before the lobby) pays it all once and clears it,
    // so no win of a session is lost and none is paid twice.
    struct PendingWin {
        std::int32_t stars = 0;        // to the star chest, and 15 coins each to the piggy bank
        std::int32_t streakSteps = 0;  // steps of the win streak, one a win, counted in order
        std::vector<std::int32_t> dailyTaskIndexes;  // the daily tasks whose progress the lobby shows
        bool Empty() const { return stars <= 0 && streakSteps <= 0 && dailyTaskIndexes.empty(); }
    };
    PendingWin GetPendingWin() const;
    void SavePendingWin(const PendingWin& pending);
    // One more win waits: its stars, a streak step and its daily task (-1 none).
    void AddPendingWin(std::int32_t stars, std::int32_t dailyTaskIndex);
    void ClearPendingWin();
    // Pays what is pending without the lobby's flights and clears it, part by
    // part as below.
    void PayPendingWin();
    // The parts one by one, as the lobby's after-win sequence pays them. Each
    // credit is written together with its clearing, so a game closed between
    // two parts pays the rest once at the next start and nothing twice.
    // The stars to the star chest and their coins to the piggy bank; the
    // stars paid.
    std::int32_t PayPendingStars();
    // One step of the win streak; false when none was pending.
    bool PayPendingStreakStep();
    // The daily task's shown-progress mark of that schedule day.
    void PayPendingDailyTask(std::int32_t index);

    // ---- booster unlocks held back ----
    // Passed-level counts whose booster unlock window a higher popup took the
    // place of; it opens on a later return instead.
    std::vector<std::int32_t> GetWaitingPropUnlocks() const;
    void AddWaitingPropUnlock(std::int32_t passedLevels);
    // Credits the unlock's boosters and drops it from the waiting ones, in
    // one write.
    void CreditPropUnlock(std::int32_t passedLevels, std::int32_t propId, std::int32_t num);

    // ======== sign-in, limited-time chest, piggy bank ========
    bool GetTodaySininOpen() const;
    bool GetTodaySinin() const;
    std::int32_t GetSigninNum() const;
    // Marks today signed in, then moves the cycle on.
    void SetTodySignin();
    // 7 goes back to 1, anything else grows by 1.
    void AddSigninNum();
    void ClearTodySignin();
    // Time left until local midnight, "hh:mm:ss".
    std::string GetNextSigninTime() const;
    // True at the first call of each local day (stored as yyyymmdd).
    bool GetTodayFisrtGame();

    std::int32_t GetNextXinshibaoxiang() const;
    bool ShowXianshibaoxian();
    bool GetXianshibaoxiangOpen() const { return false; }
    void UpXianshibaoxiang() {}
    std::int32_t GetXianshibaoxiangYaoshiNum() const;
    std::int32_t GetXianshibaoxiangNeedYaoshiNum() const { return c_xianshibaoxiangNeedYaoshi; }
    void AddXianshibaoxiangYaoshiNum();
    // The chest was paid: the next one stands 25 levels on; then the upload.
    void SetXinshibaoxiangEnd();
    // Time left in the chest's 72-hour period; the countdown starts at the
    // first query.
    std::string GetXianshibaoxiangTime();
    std::int32_t GetXinshibaoxiangNum() const { return c_xianshibaoxiangStep; }

    bool GetJinzhuLock() const;
    bool GetJinzhuShow() const;
    bool GetJinzhuWindowOpen() const;
    void SetJinzhuWindowOpen();
    std::int32_t GetJinzhuMaxGold() const { return c_jinzhuMaxGold; }
    std::int32_t GetJinzhuGold() const;
    // 15 coins a star, at most 600; nothing while locked or at 34 passed
    // levels or fewer.
    void AddJinzhuGold(std::int32_t star);
    void AddJinzhuGoldCDK(std::int32_t gold);
    void DelJinzhuGold();
    // Locks the bank for 48 hours from now (again from now when locked).
    void SetJinzhuLock();
    // The piggy bank's coins for stars the star chest has already been paid.
    void PayOwedJinzhu();

    // ======== advert, offer, social and analytics counters ========
    std::int32_t GetAliyunFailCount(std::int32_t level) const;
    void AddAliyunFailCount(std::int32_t level);
    std::int32_t GetAliYunEntryCount(std::int32_t level) const;
    void AddAliYunEntryCount(std::int32_t level);

    bool GetNoADS() const;
    void SetNoADS();
    // Today's rewarded videos by the window that offered them.
    std::int32_t GetRePlayADNum() const;
    void AddRePlayADNum();
    std::int32_t GetWinADNum() const;
    void AddWinADNum();
    std::int32_t GetRePlayWinADNum() const;
    void AddRePlayWinADNum();
    std::int32_t GetBuyLivesADNum() const;
    void AddBuyLivesADNum();
    std::int32_t GetPlayADNum() const;
    void AddPlayADNum();
    std::int32_t GetBuyMoveADNum() const;
    void AddBuyMoveADNum();

    std::int32_t GetADSWindowCountDownTime() const { return c_adsWindowCountDownTime; }
    std::int32_t GetPlayVideoCountByADSWindow() const;
    // One more video today; its 120-second cooldown starts now.
    void AddPlayVideoCountByADSWindow();
    // "mm:ss" left of the cooldown after today's last video.
    std::string GetPlayVideoTimeByADSWindow();
    bool GetCanPlayVideo() const;
    bool GetADSWindowRandmoReward() const;
    void SetADSWindowRandmoReward(const std::string& rewards);
    void SetADSWindosRewards(const std::string& rewards);
    std::string GetADSWindosRewards() const;
    void DelADSWindow();

    bool GetFacebookLike() const;
    void SetFacebookLike();
    bool GetFacebookLikeOpen() const;
    void SetFacebookLikeOpen();
    bool GetRateUs() const;
    void SetRateUs(bool haveClikReteUs);

    bool GetSpecialOfferBuyMove() const;
    void SetSpecialOfferBuyMove();
    bool GetSpecialOfferBuyMoveOpen() const;
    void AddSpecialOfferBuyMoveNum();
    bool GetLimitedOffer() const;
    void SetLimitedOffer();
    bool GetLimitedOfferOpen() const;
    void AddLimitedOfferNum();

    void AddGameWinNum();
    std::int32_t GetGameWinNum() const;
    void RestarGameLoseNum();
    std::int32_t GetGameLoseNum() const;

    // The level number of the bought-moves key: the hard select level during a
    // hard level, the champion stage + 20000 at the last level, else the
    // select level.
    static std::int32_t GetLevel();
    bool GetIsBuyMove() const;
    void saveIsBuyMove();
    bool getIsBuyMove() const;
    void saveIsBuyMove(bool isbuyMove);

    bool ShowPropTip();
    bool isNewUser();
    static std::string GetPlatformPath();
    std::int32_t GetWinADCoinNum() const;
    void AddWinADCoinNum(std::int32_t num);
    std::int32_t GetGameSceneAdNum() const;
    void AddGameSceneAdNum(std::int32_t num);
    static std::string getUserRegion() { return "HK"; }

    void AddUserLoginDaysTotal();
    std::int32_t getUserLoginDaysTotal() const;
    void SaveRecoredCurrentDay(const std::string& dataName);
    bool isSaveRecoredCurrentDay(const std::string& dataName) const;
    void Addpurchase_totaltimes();
    std::int32_t getpurchase_totaltimes() const;
    void AddODUserData(const std::string& key);
    std::int32_t GetODUserData(const std::string& key) const;

    // Unix time from the clock, in seconds (true) or milliseconds.
    static std::int64_t getTimestamp(bool isSeconed);
    double GetAdRevenueOneDay() const;
    void SetAdRevenueOneDay(double d);

    // ======== seasonal events and weekly gifts ========
    static bool IsWeekEnd();
    static bool IsWeek123();
    static bool IsWeek345();
    // The ISO week-year followed by the ISO week: 20265 for the week of
    // 26 January 2026.
    static std::int32_t GetCurrentWeek();
    // Week of dt's year, weeks from Monday, week 1 on 1 January.
    static std::int32_t GetWeekIndexByYear(const engine::LocalDateTime& dt);

    std::int32_t GetMiniGardenWinNum() const;
    void AddMiniGardenWinNum(std::int32_t num);
    bool GetMiniGardenNewOpenForLevelAct();
    // A garden gift is owed (on a weekend, for a player who may play it).
    bool GetFlowerOpen();
    // This week's garden stage ends owed, in order, as for the carnival.
    std::vector<std::int32_t> GetMiniGardenGiftsOwed() const;
    void SaveMiniGardenGiftsPaid(std::int32_t upTo);
    bool GetMiniGardenNewOpen();
    std::string GetMiniGardenTime() const;
    // The count inside the current stage for a weekly total.
    static std::int32_t getCurrentNum(std::int32_t num);
    // The stage counter text for winNum (nullopt: leave the text as it is).
    // Page 0 shows a just-finished stage as full, page 1 as the next one's start.
    static std::optional<std::string> CreateFlower(std::int32_t winNum, std::int32_t page);
    // The flower picture's resource path for this week's wins (nullopt: keep
    // the picture); the caller then sizes the image to its picture.
    std::optional<std::string> CreatFlowrPic(std::int32_t page) const;
    static std::optional<std::string> CreatFlowrPic(std::int32_t wins, std::int32_t page);
    GiftBagImage SelectBagImg() const;
    static GiftBagImage SelectBagImg(std::int32_t wins);
    // The lobby's stage counter (nullopt for a negative total).
    std::optional<std::string> ShowTextColor() const;
    static std::optional<std::string> ShowTextColor(std::int32_t wins);

    std::int32_t GetPaintColorWinNum() const;
    void AddPaintColorWinNum(std::int32_t num);
    bool GetPaintCarnivalForLevelAct();
    // On a carnival day for a player who may play it: the guide is still to
    // come, or a gift is owed.
    bool GetPaintColorIsOpen();
    // This week's stage ends owed, in order: those above the highest end
    // paid, up to the armed total.
    std::vector<std::int32_t> GetPaintColorGiftsOwed() const;
    // Every stage end up to `upTo` counts as paid, and none is armed.
    void SavePaintColorGiftsPaid(std::int32_t upTo);
    bool ShowPaintColorGuidnForFirstTime();
    std::string GetPaintTime() const;
    // The index of the picture to show (and size) for this week's paint wins;
    // nullopt: only size the image.
    std::optional<std::int32_t> SelectBagImgForPaint() const;
    static std::optional<std::int32_t> SelectBagImgForPaint(std::int32_t wins);

    bool GetKitchenForLevelAct();
    bool GetKitchenIsOpen();
    bool ShowKitchenGuidnForFirstTime();
    std::string GetKitchenTime() const;
    // The ingredients a draw of r (1 to 100) gives.
    static KitchenFoodGroup GetKitchenFoodGroup(std::int32_t r);
    static std::int32_t GetMyKitchenFoodIndex();
    void AddMyKitchenFoodInWin(std::int32_t num, std::int32_t index);
    bool MyKitchenIsCanComposed() const;

    static bool GetChristmasShow();
    static bool GetChristmasGiftShow();
    static bool GetNewYearGiftShow();
    std::int32_t GetChristmasNum() const;
    void AddChristmasNum();

    bool GetSpecialGiftOpen() const { return false; }
    bool GetSpecialGiftOpen2();
    bool GetNoviceGiftOpen();
    bool GetWeekEndFirstWin() const;
    void SaveWeekEndFirstWin();
    bool GetWeekendGiftOpen();
    bool GetLiveGiftOpen();
    // Time left in the gift's 48-hour period, started at its first query.
    std::string GetGiftTime(const std::string& giftName);
    CountDown* GetSpecialCountDown();
    std::string GetCountDownTimeForSpeciaGift() const;

    // ======== pet ========
    // "_" + month + "_" + day of today.
    static std::string GetTimeStr();
    std::int32_t GetTaskNumByKey(std::int32_t type) const;
    std::int32_t GetPetFoodNum() const;
    void AddPetFoodNum(std::int32_t value);
    void RestarFoodNum();
    std::int32_t GetPetExp() const;
    void DelPetExp(std::int32_t exp);
    // Feeds all stored food.
    void AddPetExp();
    std::int32_t GetPetLevel() const;
    std::int32_t GetAddPetLevelExp() const;
    // At most one level per call.
    void AddPetLevel();
    bool GetHavePetClothing(std::int32_t type, const std::string& key) const;
    void AddPetClothing(std::int32_t type, const std::string& key);
    void ChangePetName(const std::string& name);
    std::string GetPetName() const;

    // ======== daily tasks ========
    bool GetDailyTaskOpen() const;
    // Fixes the schedule's start on this week's Monday, once.
    void SetDailyTaskOpenDay();
    // Today's schedule day (0 the start Monday), -1 before the start is fixed.
    std::int32_t GetDailyTaskIndex() const;
    // A won level of day `index`: num holds small bombs, rockets, big bombs,
    // colour balls made, moves left and the stars (1 to 3).
    void AddDailyTaskNum(std::int32_t index, std::span<const std::int32_t> num, std::int32_t loseNum);
    void ChangeDailyTask3Star(std::int32_t index);
    std::array<std::int32_t, c_dailyTaskCounters> GetDailyTaskNum(std::int32_t index) const;
    // The counter day `index` counts, and in num what it needs; -1 and 0 for a
    // day without a task.
    std::int32_t GetDailyTaskDataIndex(std::int32_t index, std::int32_t& num) const;
    // Progress and need.
    std::array<std::int32_t, 2> CheckDailyProgress(std::int32_t index) const;
    std::int32_t GetLastDailyTaskAdd(std::int32_t index) const;
    void SaveDailyTaskPrevProgress(std::int32_t index, std::int32_t prev, std::int32_t pg);
    std::int32_t GetDailyTaskPrevProgress(std::int32_t index, std::int32_t pg) const;
    // 0 none, 1 claimed, 2 claimed with the video, 3 both.
    std::int32_t GetDailyTaskFetched(std::int32_t index) const;
    // Adds the claim `fetchTyp` (1 or 2) to the day's state; a repeated claim
    // of the same kind changes nothing.
    void SetDailyTaskFetched(std::int32_t index, std::int32_t fetchTyp);
    std::int32_t GetDailyTaskRewardNum(std::int32_t index, std::int32_t& type) const;
    std::string GetDailyTaskTime() const;

private:
    static void RegisterSigninKeys();
    static void RegisterCounterKeys();
    static void RegisterEventKeys();
    static void RegisterPetKeys();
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
