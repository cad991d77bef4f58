#pragma once
// The piece that stands on a board cell: a colour candy, a special, or an
// object of the piece layer (crates, jars, clocks, trains ...). It carries its
// place in the grid, its kind and colour, its special, its removal and motion
// state and many per-kind flags, and answers the neighbour, run and area
// queries matching and skills are built on.
//
// The concrete piece is CandyObj; what this base class does is what a piece
// kind inherits where it does not override. Pieces are pooled and re-used: each
// use starts with Init, which starts with Reset.
//
// The run queries (GetLeft, GetRight, GetUp, GetDown and so GetRow and GetCol)
// return this piece's own scratch lists: copy a result before asking the same
// piece again. Every list of pieces a query hands out holds handles, as do the
// lists pieces keep: one kept past the frame (by a delayed callback) reads null
// where its piece has gone.
#include <array>
#include <string>
#include <vector>

#include "board/model/BoardTypes.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"

class Candy;
struct LevelData;
// A list of pieces that may outlive some of them.
using CandyList = std::vector<engine::Ref<Candy>>;

class Candy : public engine::Behaviour {
public:
    // One cell of a train's or wood chipper's path: row, col, direction into it.
    struct PathStep {
        int row = 0, col = 0, direction = -1;
        bool operator==(const PathStep&) const = default;
    };

    // ---- fields, in the game's order ----
    int row = 0, col = 0;
    std::string key;
    int candyType = 0;
    engine::Ref<engine::Transform> fxParent;
    engine::Ref<engine::SpriteRenderer> candySprite, candySkillSprite, candyShadowSprite;
    engine::Ref<engine::GameObject> tipFX;
    engine::Ref<engine::GameObject> Anim, Anim2;
    int strawberryNum = 0;
    std::array<int, 4> colorStatus{};
    int mqLevel = 1;
    bool onShaking = false;
    CandyState state = CandyState::None;
    CandyMoveState moveState = CandyMoveState::None;
    SkillType oldSkillType = SkillType::None, nowSkillType = SkillType::None;
    SkillType changeToSkillType = SkillType::None;
    bool isSelect = false;
    bool isCanDrop = true;
    bool isCanChange = true;
    bool isLock = false;
    bool isLockShake = false;
    bool unCollect = false;
    SkillType removeBySkil = SkillType::None, removeCBySkil = SkillType::None;
    bool removeByC = false;
    int removeByCandyType = -1;
    bool skillCompoundMove = false;
    int hcCurrStep = 0, hcTriggStep = 0, hcDirection = 0;
    std::vector<PathStep> hcPath;
    std::vector<int> cleayByTyp;
    bool animOn = false;
    int removeSeq = 0;
    int removeTypeByCC = 1;
    bool isAffectD = false;
    bool isCheckGround = true;
    bool isRemoveScale = true;
    bool isWinRandomCandy = false;
    int iIndex = 1;
    bool bStrawberryLock = false, bFishLock = false;
    int iFuction = 0;
    int breadmakerIndex = 0;
    bool checkNextLevel = true;
    bool huocheParticleOn = false, isHuocheMove = false;
    bool isOutMove = false;
    bool gtLock = false;
    std::vector<engine::Ref<engine::GameObject>> strawberryList;
    engine::Ref<Candy> cachedCandy;
    bool isTakeFly = false;
    float moveStopTime = 0;
    bool isRemoveByProp = false;
    CandyList tmpLeft, tmpRight, tmpUp, tmpDown;
    engine::Ref<Candy> tmpCandy;

    // Colour the piece matches as when it is not a colour itself (clocks).
    int iBaseType() const { return iBaseType_; }
    void SetBaseType(int t) { iBaseType_ = t; }

    // ---- overridable operations, in the game's slot order ----
    virtual void Spawn(engine::Vec3 /*NewPos*/, bool /*isSelcet*/) {}
    virtual void SpawnEnd() {}
    virtual void SetBackAnimation(Candy* /*Obj*/, bool /*isSelcet*/) {}
    virtual void Exchange(engine::Transform* /*targetTrans*/, bool /*isSelect*/) {}
    virtual void MoveTo(engine::Transform* /*targetTrans*/) {}
    virtual void MoveTo(engine::Vec3 /*targetPos*/) {}
    virtual void ChangeToSkilAnim() {}
    virtual void Shake() {}
    virtual void EndExchange() {}
    virtual void FallingAction(const std::vector<CellPos>& /*getFallingLoad*/, const std::vector<engine::Vec3>& /*path*/) {}
    virtual void MoveEnd(int /*iCount*/) {}
    virtual void fallingActionChuanSong(const std::vector<engine::Vec3>& /*path*/) {}
    virtual void fallingActionChuanSong2(const std::vector<engine::Vec3>& /*path*/) {}
    virtual void CCShake() {}
    virtual void CCShakePingPong() {}
    virtual void ShowTip() {}
    virtual void ShowTipMove(Candy* /*moveto*/, int /*layer*/) {}
    virtual void InitRes(bool /*isSetCandy*/, int /*index*/) {}
    virtual void RefreshAnim() {}
    virtual void SetCheckGround(bool /*isRemoveBySkill*/) {}
    virtual void Reset();
    virtual void InitResByKey(const std::string& /*key*/) {}
    virtual bool IsCanChange() { return isCanChange; }
    virtual bool IsCanMove();
    virtual bool IsCanProp(int propIndex);
    virtual bool CanMatch3() { return true; }
    virtual void RemoveByGround(bool /*removeSkill*/, SkillType /*skillType*/, int /*buycandytype*/, int /*removeSeq*/) {}
    virtual bool RemoveBySkill() { return true; }
    virtual bool ByGroundRemove() { return true; }
    virtual int GetFunction() { return 0; }
    virtual bool RemoveByGroundSkill() { return false; }
    virtual void SetSkill(SkillType type) { changeToSkillType = type; }
    virtual void UseSkill(SkillType /*skilltype*/, int /*candyType*/) {}
    virtual void WaitRemove(bool /*delayRemove*/, int /*byCandyType*/, float /*delayTime*/, bool /*isAffectD*/) {}
    virtual void ChangeToSkill(SkillType /*type*/, bool /*initGameSkill*/, bool /*initCandy*/) {}
    virtual void ChangeTo(const std::string& _key);
    virtual void SetSkillSprite() {}
    virtual void RemoveObj(bool isScale);
    // The removal steps the layers and trains call on a piece (a train's own
    // end, the station it enters, a piece it runs over, a piece that falls into
    // a portal). The piece kinds give the full removal chain; the base ends the
    // piece plainly: Remove and RemoveEnd set RemoveEnd and run RemoveObj,
    // Remove2End drops the effects and hands the piece back to the level scene.
    virtual void Remove(int byCandyType, bool isScale);
    virtual void RemoveEnd(bool isScale, bool isNone);
    virtual void Remove2End();
    virtual void RemoveFromList() {}
    virtual void hcMoveOn() {}
    virtual void PlayRemoveEff(bool /*isRemove*/) {}
    virtual void PlaySwop(int /*Direction*/) {}

    // ---- state ----
    // RemoveEnd never changes; a piece in ShakeRemove or SkilRemove only moves
    // up unless execute; asking for ShakeRemove always sets isLockShake.
    void SetState(CandyState candystate, bool execute);
    CandyState GetState() const { return state; }
    bool GetIsNone() const { return state == CandyState::None && moveState == CandyMoveState::None; }
    bool GetIsWaitRemove() const { return state == CandyState::WaitRemove && moveState == CandyMoveState::None; }
    bool CheckShakeRemove() const;
    void SetIsAffectD(bool on) { isAffectD = on; }
    bool GetIsAffectD() const { return isAffectD; }
    int GetFuction() const { return iFuction; }
    // The kind falls and no Top object holds it.
    bool IsCanDrop() const;

    // ---- grid placement ----
    void Init(const std::string& key, int row, int col, bool isSetCandy, int index);
    // Clears the old cell, then takes the new one.
    void SetRowAndCol(int row, int col);
    // Takes the new cell without clearing the old (swaps and shuffles: each old
    // cell is overwritten by its new owner).
    void ChangeRowAndCol(int row, int col);

    // ---- neighbours: equalType keeps only the same colour, isNone only idle ----
    Candy* GetLeftCandy(bool equalType, bool isNone);
    Candy* GetRightCandy(bool equalType, bool isNone);
    Candy* GetUpCandy(bool equalType, bool isNone);
    Candy* GetDownCandy(bool equalType, bool isNone);
    Candy* GetLeftUpCandy(bool equalType, bool isNone);
    Candy* GetRightUpCandy(bool equalType, bool isNone);
    Candy* GetLeftDwonCandy(bool equalType, bool isNone);
    Candy* GetRightDownCandy(bool equalType, bool isNone);
    // Same colour: equal candyType, or either's candyType equals the other's
    // base type.
    bool IsSameColour(const Candy& other) const;

    // ---- runs: nearest piece first; isAll lists every cell to the edge ----
    CandyList& GetLeft(bool isAll);
    CandyList& GetRight(bool isAll);
    CandyList& GetUp(bool isAll);
    CandyList& GetDown(bool isAll);
    // The horizontal run left to right with bonus at this piece's place; with
    // checkNum an empty list when neither side matches.
    CandyList GetRow(Candy* bonus, bool checkNum);
    // The vertical run top to bottom, the same way.
    CandyList GetCol(Candy* bonus, bool checkNum);
    bool isCanMatchRemove();

    // ---- areas: rows from the bottom, columns from the left ----
    CandyList GetRound(bool equalType, int index);
    // As GetRound, one cell larger on one side: 1 left, 2 right, 3 below, 4 above.
    CandyList GetRound2(int type, bool equalType, int index);
    // The ring two cells wide around the 2 by 2 block whose top-left is this piece.
    CandyList GetSurround();

    // ---- kind tests ----
    bool HasNextLevel() const;
    bool GetIsSuimuji() const { return candyType >= CandyId::ChipperFirst && candyType <= CandyId::ChipperLast; }
    bool GetIsCaideng() const { return candyType == CandyId::Lantern; }
    bool GetIsHct() const { return key == "HCT"; }
    bool GetIsHczd() const;
    // The track code of a down key "HCGD<n>", -1 when it is none.
    static int parseHCGDKey(const std::string& downKey);
    // Builds hcPath for a train head from the live level's down and obj grids.
    void initHcPath();
    // The path of a train head at [row, col] of a level: its own cell, then
    // every track cell the train follows, then the station it reaches, if
    // any (a path that ends on a track ends short of a station).
    static std::vector<PathStep> TrainPath(const LevelData& level, int row, int col);

    // Finds the template parts (Render, Render/SkillRender, Render/Shadow).
    void FindRenderers();

protected:
    void Awake() override;

private:
    Candy* Neighbour(int dRow, int dCol, bool equalType, bool isNone);
    CandyList& Walk(CandyList& out, int dRow, int dCol, bool isAll);
    CandyList Area(int rowFrom, int rowTo, int colFrom, int colTo, bool equalType);
    int iBaseType_ = -1;
};
