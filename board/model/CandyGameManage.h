#pragma once
// The level's board: starts the level (a life spent, the level chosen), runs
// the board step once per frame over the board mechanics, works off the queue
// of delayed removals, ends moves, decides when the moves are out, saves the
// level's task counters and answers the board hooks by asking the level scene,
// the tutorial and the player's state.
#include <cstdint>
#include <string>
#include <vector>

#include "board/model/BoardTypes.h"
#include "board/model/CandyObj.h"
#include "board/model/GameManage.h"
#include "engine/Routine.h"

// A queued removal, built by the special effects.
struct WaitRemoveQueneInfo {
    SkillType removeBySkill = SkillType::None;
    bool isCheckGround = false;
    CandyState state = CandyState::None;
    int removeByType = -1;
    bool isAffectD = false;
    engine::Ref<Candy> candy;
    float fDelay = 0;
    bool bIsDelay = false;
    // The board step's bookkeeping: the entry's place in the walk of the queue
    // under way; 0 for an entry queued since that walk began.
    std::uint32_t walkTicket = 0;
    // The piece as it was queued: a piece that went back to its pool (or came
    // out again as another piece) reads as gone, so its entry is dropped
    // instead of waiting for ever on a piece that is no longer on the board.
    PieceHandle queued;
};

// The level a start plays: its number, how often it was lost, whether it is a
// ladder level.
struct LevelChoice {
    int level = 1;
    int loseNum = 0;
    bool isDifficultLevel = false;
    bool operator==(const LevelChoice&) const = default;
};

class CandyGameManage : public GameManage {
public:
    static CandyGameManage* InstanceManage() { return s_instanceManage.Get(); }

    std::vector<WaitRemoveQueneInfo> vecWaitRemoveQueneInfos;
    // Play is open (set when the ready-go window ends).
    bool isInitGame = false;
    int removeRedCandyNum = 0, removeYellowCandyNum = 0, removeBlueCandyNum = 0;
    int removeRedCandyNumPetTask = 0, removeYellowCandyNumPetTask = 0, removeBlueCandyNumPetTask = 0,
        removeGreenCandyNumPetTask = 0;
    int removeSkillNum = 0;
    // The hint's place among the possible moves; every removal starts it again.
    int tipIndex = 0;
    float stalemateTime = 0, tipTime = 0;
    bool isGameStalemate = false;
    float delayFallTime = -3.402823466e38f;
    engine::Ref<Candy> tempCandy;
    bool checkStalemate = false;
    bool isNone = true;
    bool checkGameOver = false;

    // Used by the combinations.
    int removeTypeByCC = 1;
    float skillDelayTime = 2;
    float boomTime2 = 0.12f;
    static inline int delRow = -1;
    static inline int delCol = -1;

    // The level start of the first frame; public for the level scene's tests.
    void StartLevel();
    // Which level a start plays: the ladder's, the champion stage's or the
    // player's next one (or the one asked for by EnterLevelDirect).
    static LevelChoice ChooseLevel();
    // The next start plays this normal level instead (for the development
    // option that enters a level directly). Lasts for one start.
    static void SetDirectLevel(int level, bool difficult = false);

    // Opens play when the ready-go window ends.
    void InitEnd();
    // The board step, once per frame (the tutorial runs it once more itself).
    void StepBoard();
    // With checkRepeat, first drops every queued entry for the same piece.
    void AddWaitRemoveQueue(const WaitRemoveQueneInfo& info, bool checkRepeat);
    // False while a plane is flying (its effect hangs under FXObjParent).
    bool CheckAirPlaneNoFly() const;
    // In a train-delivery level: every train has earned all its steps.
    bool CheckHuocheIsAllEnd() const;

    // ---- hook overrides ----
    void InitGuidData() override;
    bool GridCanMove(int row, int col) override;
    bool GridCanDbClick(int row, int col) override;
    void GuideCandyClick() override;
    void GuideCandyChange() override;
    void AddScore() override;
    int GetTarget7() override;
    std::string GetObjFunctionByKey(const std::string& key) override;
    bool GetSutong() override;
    void CandyChangeComplete(bool skillChange, engine::Vec2 pos) override;
    void ResetTipTime() override;
    void SaveTask() override;
    std::string GetYuliuKey(int col) override;
    void RefreshMove() override;
    bool GetGameWinByChange() override;
    void RefreshTarget1() override;
    void RemoveC(Candy* a, Candy* b, bool delay) override;
    void RemoveCC(Candy* a, Candy* b) override;
    void RemoveHV(Candy* a, Candy* b) override;
    void Remove3HV(Candy* a, Candy* b) override;
    void Remove3H(Candy* a, Candy* b) override;
    void Remove3V(Candy* a, Candy* b) override;
    void RemoveFT(Candy* a, Candy* b) override;
    void RemoveTT(Candy* a, Candy* b) override;
    void RemoveFF(Candy* a, Candy* b) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void WorkRemovalQueue();
    void EndOfMove();
    engine::Routine CheckGameOver();
    engine::Routine SettleBubble(int row, int col);
    static inline engine::Ref<CandyGameManage> s_instanceManage;
};
