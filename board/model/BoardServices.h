#pragma once
// What the board model calls of the code that stands around it: the board
// mechanics (fill, swap input, matching, falling and refill, move finder,
// combinations), the skills and the effect library, the level scene with its
// HUD, the tutorial, the sound player and the player's state.
//
// Each is an interface with defaults. The board calls it through
// BoardServices; the code that owns the real thing registers its
// implementation at start-up (Set...). Until then every call goes to the
// default, which does nothing and answers "no" or 0, or, where the real thing
// already exists below the board (the player's state, the audio player) or the
// board could not be seen without it (the fill), does what its comment says.
// Registrations last for one runtime.
//
// Pieces and layer objects are passed as raw pointers: valid for the call,
// never kept; keep an engine::Ref to hold one longer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/model/BoardTypes.h"
#include "data/DataTables.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"

class Candy;
class Top;
class Down;
class Collect;

// ---- board mechanics --------------------------------------------------------

// The fields of the swap input that the board step reads and writes.
struct CandyChangeFlags {
    bool isSwitch = false;      // a swap is being resolved
    bool checkRemove = false;   // the swap's match check is still pending
    bool checkTrigger = false;  // the end-of-move check is due
    bool isDebug = false;       // developer free-move mode: the step stops after the input
    bool bCheckRemoveClock = false;  // the clock tick is armed
    bool shopOn = false;  // a window over the board is shown: swipes and taps are ignored
    engine::Ref<Candy> SelectCandy, ChangeCandy;  // the two pieces of the last swap
};

class BoardMechanics {
public:
    virtual ~BoardMechanics() = default;

    CandyChangeFlags candyChange;

    // -- CandyManage --
    // Fills the piece grid at level start from the level's obj grid (after the
    // floors, before the downs). Default: every preset piece of a cell that is
    // not a hole (skill field 1 row clearer, 2 column clearer, 3 bomb, 4 plane;
    // "G" the colour ball), then a random candy by the level's colour weights on
    // every "@" cell whose floor takes a piece, drawn again (at most 1001 times,
    // never the same key twice) while it stands in a line of three or a 2 by 2
    // square of its colour.
    virtual void InitCandy();
    // Restarts the idle animation of every piece. Default: RefreshAnim on each.
    virtual void Refresh();
    // A pooled piece for a cell (template "GameScene/GameObj/CandyObjClock" for
    // keys containing "NZ", else "GameScene/GameObj/CandyObj") under
    // CandyObjParent, placed on the cell when setPostion, its part number from
    // the level's obj cell; with isSetCandy false it is not put in the grid.
    virtual Candy* CandyInstantiate(int row, int col, const std::string& key, bool setPostion, bool isSetCandy);
    // Seconds one cell of movement takes: the distance between the centres of
    // two neighbouring cells times DataManage's fSpeed, plus 0.02 (swap moves
    // take 0.01 s less). Default: that.
    virtual float GetOneTime();
    // Ground hits of the piece on a cell to its neighbours. Default: nothing
    // for an empty cell or a piece of function 3 or 10; a piece a booster
    // removed only has isRemoveByProp cleared; otherwise one ground clear is
    // counted and each unlocked, idle neighbour above, below, left and right
    // gets RemoveByGround (skillType is not None, skillType, the piece's id,
    // its removeSeq).
    virtual void CheckRemoveGround(int row, int col, SkillType skillType);

    // -- CandyChange --
    // The swap input of one frame.
    virtual void OnUpdata() {}

    // -- RemoveManage --
    virtual void CheckRemove() {}
    virtual void checkStrawberryLock() {}
    virtual void ChckShakeRemove() {}
    virtual void checkGameObj() {}
    // True when the Down object on the piece's cell spreads jam. Default: that.
    virtual bool AffectD(Candy* piece);
    virtual int GetRemoveSeq() { return 0; }

    // -- DropManage --
    virtual void FallingObject() {}
    virtual void ExitGame() {}

    // -- CandyGameManage: dead board, hint and the combinations --
    virtual void CheckStalemate() {}
    virtual void CheckTip() {}
    virtual void RemoveC(Candy* /*c1*/, Candy* /*c2*/, bool /*delay*/) {}
    virtual void RemoveCC(Candy*, Candy*) {}
    virtual void RemoveHV(Candy*, Candy*) {}
    virtual void Remove3HV(Candy*, Candy*) {}
    virtual void Remove3H(Candy*, Candy*) {}
    virtual void Remove3V(Candy*, Candy*) {}
    virtual void RemoveFT(Candy*, Candy*) {}
    virtual void RemoveTT(Candy*, Candy*) {}
    virtual void RemoveFF(Candy*, Candy*) {}
};

// ---- skills and effects -----------------------------------------------------

class BoardSkills {
public:
    virtual ~BoardSkills() = default;

    // Skins of the paint-jar animation in colour order.
    static const std::vector<std::string>& yanliaopingcolors();

    // SkillManage.UseSkill: fires the executor of a skill at a piece; candyType
    // is the colour a colour ball clears, the piece's id for obstacle skills.
    // Default: no executor clears anything, but the firing piece still leaves
    // the board (the magic ball, which never leaves, excepted), so a board on
    // which a special fires can settle.
    virtual void UseSkill(Candy* piece, SkillType type, int candyType, Candy* exclude,
                          const std::vector<CellPos>* skip);

    // EffectManage: what every removal, special and obstacle change shows.
    virtual void PlayFloorLight(Candy*) {}
    virtual void PlayCandyRemove(Candy*) {}
    virtual void PlayCandyRemove2(Candy*, bool /*isRemove*/, bool /*quick*/) {}
    virtual void PlayCandyRemoveLight(Candy*) {}
    virtual void PlayCandySwop(Candy*, int /*direction*/) {}
    virtual void PlayCaidengIdle(int /*colour*/, engine::GameObject* /*pane*/) {}
    virtual void PlayCaidengSwing(int /*colour*/, engine::GameObject* /*pane*/) {}
    virtual void PlayCaidengGet(int /*colour*/, engine::GameObject* /*pane*/, engine::GameObject* /*icon*/) {}
    virtual void PlayCaidengRemove1(Candy*) {}
    virtual void PlayCaidengRemove2(Candy*) {}
    virtual void PlayFadeOut(int /*segment*/, engine::GameObject* /*segmentObj*/, int /*row*/, int /*col*/) {}
    virtual void playHzBomb(Candy*) {}
    virtual void PlayGTon(Candy*, bool /*vertical*/) {}
    virtual void PlayGTonClear(Candy*, bool /*vertical*/) {}
    virtual void PlayFishRemove(Candy*, const std::string& /*anim*/, bool /*withFish*/, bool /*end*/) {}
    virtual void PlayCandyRemoveMFG(Candy*, int /*level*/) {}
    virtual void PlayBreadmaker(Candy*, const std::string& /*anim*/) {}
    virtual void PlayYanliaopingLv(Candy*, int /*colour*/, int /*level*/) {}
    virtual void PlayYanliaopingClear(Candy*) {}
    virtual void PlaySuimujiClear(Candy*) {}
    virtual void PlaySuimujiBomb(Candy*) {}
    virtual void PlayCandyCompose(Candy*) {}
    virtual void PlayCaiqiuGenerate(Candy*) {}
    virtual void PlayHcRemove(int /*row*/, int /*col*/) {}
    virtual void PlayCandyRemoveClock(Candy*) {}
    virtual void PlayTopRemove(Top*) {}
    virtual void PlayDownRemove(int /*row*/, int /*col*/, int /*kind*/) {}
    virtual void PlayYunduoPush(int /*row*/, int /*col*/, int /*row2*/, int /*col2*/) {}
    virtual void PlayCandySkillOnTopRemove(Candy*) {}
};

// ---- the level scene --------------------------------------------------------

// GameScene with GameSceneFX, GameSceneProp, GameSceneRole and GameSceneSetting.
class LevelSceneServices {
public:
    virtual ~LevelSceneServices() = default;

    // GameScene.Instance is there (a level scene is loaded).
    virtual bool Exists() { return false; }
    // Fields the board reads and writes.
    virtual bool clickWinContinue() { return false; }
    virtual bool isWin() { return false; }
    virtual std::int32_t iTargetNum(int /*slot*/) { return 0; }
    virtual std::int32_t iTargetMaxCount(int /*slot*/) { return 0; }
    virtual void SetTargetMaxCount(int /*slot*/, std::int32_t /*count*/) {}
    virtual std::int32_t iMoveNum() { return 0; }
    // The level's score so far (what the HUD climbs towards).
    virtual std::int32_t toScore() { return 0; }
    virtual void SetAliyunMoveNum(std::int32_t /*moves*/) {}
    // How the level stands: 0 while it runs, 1 won (the win is recorded), 2
    // lost (out of moves and no continue taken).
    virtual int LevelResult() { return 0; }
    // Stars earned so far (0 to 3).
    virtual std::int32_t StarNum() { return 0; }
    // What each goal slot still needs, in slot order; empty without goals.
    virtual std::vector<std::int32_t> GoalsLeft() { return {}; }
    // GameScene.GetTargetWin: the goal of that code is met (the planes aim
    // only at open goals). Default: no goal is met yet.
    virtual bool GetTargetWin(int /*code*/) { return false; }

    // GameScene.TargetMoveParent: the parent of what flies to a goal slot
    // (0..3); null without a level scene or slot.
    virtual engine::Transform* TargetMoveParent(int /*slot*/) { return nullptr; }

    virtual void InitGameUI() {}
    virtual void GameOver() {}
    // Moves won on the board (a clock's) are still flying to the moves
    // counter: they count once they land.
    virtual bool MovesInFlight() { return false; }
    virtual void AddScore(SkillType /*skill*/, std::int32_t /*num*/) {}
    virtual std::int32_t GetTarget7Num() { return 0; }
    virtual void RefreshMove(bool /*isShow*/) {}
    virtual bool GetGameWinByChange() { return false; }
    virtual void RefreshTarget1(bool /*isInit*/) {}
    virtual void RefreshTarget9(bool /*isInit*/) {}
    // Returns the piece to its pool, after the delay when it is not 0. Default:
    // that (a return that falls due after the piece was returned, and perhaps
    // handed out again, does nothing); a piece that is no pooled object is
    // destroyed.
    virtual void DestroyCandyObject(Candy* piece, float delay);
    virtual void AddGroundClearNum(std::int32_t /*n*/) {}
    virtual void CheckRemoveTarget4(Candy*) {}
    virtual void CheckRemoveTarget5(Candy*) {}
    // A strawberry taken off its box. Default: the strawberry goes.
    virtual void RemoveTarget6(engine::GameObject* strawberry);
    virtual void CheckRemoveTarget7(Candy*) {}
    virtual void CheckRemoveTarget8(Candy*) {}
    virtual void CheckRemoveTarget9(Down*) {}
    virtual void CheckRemoveTarget10(Candy*) {}
    virtual void CheckRemoveTarget11(Candy*) {}
    virtual void CheckRemoveCandyTarget(std::int32_t /*kind*/, Candy*) {}
    virtual void CheckTargetRemove12And13(Candy*) {}
    virtual void CheckRemoveTarget16(int /*row*/, int /*col*/, engine::Vec3 /*world*/) {}
    virtual void CheckRemoveTarget19(int /*row*/, int /*col*/, engine::Vec3 /*world*/) {}
    virtual void CheckRemoveTarget20() {}
    virtual void RemoveTarget2(int /*row*/, int /*col*/, Collect*) {}
    virtual void RemoveTarget3(int /*row*/, int /*col*/, Candy*) {}
    virtual void FlyMoveToMoveTable(engine::GameObject* /*anim*/, int /*row*/, int /*colourId*/) {}
    virtual void CameraShaker(float /*magnitude*/, float /*roughness*/, float /*fadeOut*/) {}
    // A special made by a match this round: index 3 colour ball, 2 bomb, 1 line
    // clearer, 0 plane; kind -1 for the colour ball, else the host's id.
    virtual void addRoundCollect(int /*index*/, int /*kind*/, SkillType /*skill*/, int /*row*/, int /*col*/) {}
    // Goal pieces the refill may drop while a goal needs more of them: the
    // flag says more are wanted; the GetTarget call clears it once the board
    // and the collected ones reach the goal's count.
    virtual bool InitCDNumLess() { return false; }
    virtual void GetTarget12Win() {}
    virtual bool InitHPNumLess() { return false; }
    virtual void GetTarget13Win() {}
    virtual bool InitRingNumLess() { return false; }
    virtual bool GetTarget18Enough() { return true; }
    virtual void GetTarget18Win() {}

    // GameSceneSetting.isShowSetting: the settings menu is open.
    virtual bool isShowSetting() { return false; }
    // GameSceneProp: a booster is selected; UseProp applies it on a touch.
    virtual bool selectProp() { return false; }
    virtual void UseProp() {}
    // GameSceneFX.
    virtual void PlayCombo(std::int32_t /*count*/) {}
    virtual void PlayADSLibao(float /*x*/, float /*y*/) {}
    virtual bool isUsingMQ() { return false; }
    virtual void SetUsingMQ(bool /*on*/) {}
    // GameSceneRole.PlayAnim.
    virtual void PlayAnim(const std::string& /*name*/, const std::string& /*oldName*/) {}
};

// ---- the tutorial -----------------------------------------------------------

class LevelGuideServices {
public:
    virtual ~LevelGuideServices() = default;
    virtual void InitGuidData() {}
    virtual void InitGuid() {}
    virtual bool GridCanMove(int /*row*/, int /*col*/) { return true; }
    virtual bool GridCanDbClick(int /*row*/, int /*col*/) { return true; }
    virtual void CandyChange() {}
    virtual void CandyClick() {}
    virtual bool isGuide() { return false; }
    // The current step's type (1 a swap step, 9 a tap step), -1 past the last.
    virtual int CurrGuideType() { return -1; }
};

// ---- sound ------------------------------------------------------------------

// Sounds and music by their audio table key. The default plays the key's clip
// name through the game's audio player (AudioPlayManager).
class BoardAudio {
public:
    virtual ~BoardAudio() = default;
    virtual void PlaySFX2D(data::AudioKey key, bool nowPlay = false, float volumeScale = 1);
    virtual void PlayMusic(data::AudioKey key, int channel, float volume, bool loop, float fadeIn);
};

// ---- the player's state -----------------------------------------------------

// What the level start and end read and write of the player's state. The
// default reads and writes UserData and UserDataDifficult.
class BoardPlayer {
public:
    virtual ~BoardPlayer() = default;
    virtual bool GetInfiniteLife();
    virtual void DelUserLife(std::int32_t life);
    // The level being played comes from the hard-level ladder.
    virtual bool IsDifficultLevel();
    virtual std::int32_t GetDifficultSelectLevel();
    virtual std::int32_t GetDifficultLoseNumByLevel();
    virtual std::int32_t GetUserLevel();
    virtual std::int32_t GetMaxLevel();
    virtual std::int32_t GetUserStageLevel();
    virtual std::int32_t GetUserSelectLevel();
    virtual std::int32_t GetLoseNumByLevel();
    virtual void AddChristmasTaskNum(std::int32_t num);
    // The Christmas activity's task in progress (record "Christmas"/"nowTaskIndex", -1 when none).
    virtual std::int32_t GetChristmasTaskIndex();
    virtual void AddTaskNumByType(std::int32_t type, std::int32_t value);
    // Today's wins, and today's losses since the last win.
    virtual std::int32_t GetGameWinNum();
    virtual std::int32_t GetGameLoseNum();
};

// ---- registry ---------------------------------------------------------------

class BoardServices {
public:
    static BoardMechanics& Mechanics();
    static BoardSkills& Skills();
    static LevelSceneServices& Scene();
    static LevelGuideServices& Guide();
    static BoardAudio& Audio();
    static BoardPlayer& Player();
    // Null puts the default back.
    static void SetMechanics(std::shared_ptr<BoardMechanics> s);
    static void SetSkills(std::shared_ptr<BoardSkills> s);
    static void SetScene(std::shared_ptr<LevelSceneServices> s);
    static void SetGuide(std::shared_ptr<LevelGuideServices> s);
    static void SetAudio(std::shared_ptr<BoardAudio> s);
    static void SetPlayer(std::shared_ptr<BoardPlayer> s);
};
