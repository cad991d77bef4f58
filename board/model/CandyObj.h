#pragma once
// The concrete piece of the board. A piece knows its kind only through its key
// (a GameObj key as the level file writes it); the GameObj row gives it an id
// (candyType), a function code and flags, and fixed rules here turn id,
// function code and key into a look: a still sprite, an animated template,
// child objects (strawberries, colour segments, lantern panes), a rotation and
// a draw order. Special pieces are dressed by SetSkillSprite.
//
// Motion lives in CandyObjMotion.cpp and the train head's drive in
// CandyObjTrain.cpp; what a hit does in CandyObjRemove.cpp, the level steps in
// CandyObjLevel.cpp and the obstacles of several cells in CandyObjMulti.cpp.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/model/Candy.h"
#include "data/DataTables.h"
#include "engine/Tween.h"
#include "framework/SceneObjectManager.h"

class Down;
namespace engine {
class SkeletonAnimation;
class TrackEntry;
}  // namespace engine

// The board counts as busy for that long, so a delayed step of an obstacle
// whose parts wait idle runs before the move (and perhaps the level) ends.
void HoldBoard(float seconds);

// A piece as it was when a delayed step was planned: it reads null once that
// piece has gone back to its pool, or been handed out again for another use.
class PieceHandle {
public:
    PieceHandle() = default;
    explicit PieceHandle(Candy* piece);
    Candy* Get() const;
    explicit operator bool() const { return Get() != nullptr; }

private:
    engine::Ref<Candy> ref_;
    std::uint64_t generation_ = 0;
};

class CandyObj : public Candy {
public:
    // Step times and scales of the merge animation.
    float time1 = 0.05f, time2 = 0.07f, time3 = 0.12f;
    float sacle1 = 1.5f, sacle2 = 1.0f, sacle3 = 0.2f;
    engine::Tween tipSeq;
    data::GameObjKey objKey = data::GameObjKey::A;
    bool isAddMQEnd = true;
    // The potted-plant group being cleared; it outlives the frame.
    CandyList candylist;

    void InitRes(bool isSetCandy, int index) override;
    void InitResByKey(const std::string& key) override;
    void RefreshAnim() override;
    void ChangeToSkill(SkillType type, bool initGameSkill, bool initCandy) override;
    void SetSkillSprite() override;
    void Reset() override;
    bool CanMatch3() override { return candyType < 6; }
    int GetFunction() override;
    bool RemoveBySkill() override;
    bool ByGroundRemove() override;
    bool RemoveByGroundSkill() override;
    void UseSkill(SkillType skilltype, int candyType) override;
    void PlaySwop(int Direction) override;
    // The one operation the concrete piece adds to Candy's: steps the piece to
    // the next key of its chain (its GameObj row's s_NextLevelKey), with the
    // short lock that follows the step. removeBy is the remover as the hit
    // passed it (CandyObjLevel.cpp).
    virtual void ChangeToNextLevel(int removeBy);

    // ---- removal (CandyObjRemove.cpp) ----
    // Every removal, and every hit an obstacle takes, comes in here: callers set
    // the state to WaitRemove first. byCandyType is the remover: a kind id up to
    // 1000, else removeSeq * 1000 + the id of the firing piece.
    void WaitRemove(bool delayRemove, int byCandyType, float delayTime, bool isAffectD) override;
    // What a hit does: a special fires, a level steps, an obstacle reacts, or
    // the piece goes.
    void Remove(int byCandyType, bool isScale) override;
    // The reaction of the piece's kind; a Top object over the cell takes the hit first.
    void CheckRemoveObj(int byCandyType, bool isScale);
    // A Top object on the cell takes the hit (the piece is locked); false without one.
    bool CheckTopRemove();
    // What the removal does to the down object under the piece and to its neighbours.
    void CheckOtherRemove();
    // The matched piece becomes the special it earned instead of going.
    void ChangeToSkill();
    // A hit from a removal next to the piece (buycandytype: the removed piece's id).
    void RemoveByGround(bool removeBySkill, SkillType skilltype, int buycandytype, int removeSeq) override;
    // The argument is not read: a removal always reaches the neighbours.
    void SetCheckGround(bool isRemoveBySkill) override;
    void RemoveEnd(bool isScale, bool isNone) override;
    void RemoveObj(bool isScale) override;
    // Off the board and back to the pool; a second call for the same use does nothing.
    void RemoveFromList() override;
    void PlayRemoveEff(bool isRemove) override;
    void PlayRemoveSound();
    void PlayRemoveLightEff();
    // A last-level potted plant takes its whole same-kind group with it.
    void GetLinePZ(int byCandyType);
    void CheckLine(int row, int col);
    void AddList(Candy* piece);
    // Clears the piece's cell.
    void Remove2();
    // The end of a fall into a portal entry.
    void Remove2End() override;

    // ---- levels counted by the piece (CandyObjLevel.cpp) ----
    // One charge of the magic ball; the fourth fires it.
    void PlayMQAddLevel();
    void MQAddLevelEnd(engine::TrackEntry& entry);
    // The magic ball's skill has finished.
    void MoqiuEnd();

    // ---- obstacles of several cells (CandyObjMulti.cpp) ----
    // The cutting animation of a wood chipper's head completed (or its idle one).
    void SuimujiAnimComplete(const std::string& animationName);
    // With n colours left, the index among them that a hit takes: drawn
    // uniformly from all n with the game's generator; -1 when none is left.
    static int DrawRemaining(int n);

    // ---- motion (CandyObjMotion.cpp) ----
    // The swap: to NewPos in one cell's time less 0.01 s; the moved piece
    // (selcet) draws above the other while it travels.
    void Spawn(engine::Vec3 NewPos, bool selcet) override;
    void SpawnEnd() override;
    // A swap that makes no match: there and back with two pulses, then a wiggle.
    void SetBackAnimation(Candy* Obj, bool selcet) override;
    void Exchange(engine::Transform* targetTrans, bool isSelect) override;
    // A matched piece's copy flies into the new special (not from under a Top).
    void MoveTo(engine::Transform* targetTrans) override;
    void MoveTo(engine::Vec3 targetPos) override;
    // The pulse of the piece that becomes a special.
    void ChangeToSkilAnim() override;
    void Shake() override;
    void EndExchange() override;
    // Along the path in sqrt(points) * DropSpeed - 0.1 s, then the landing.
    void FallingAction(const std::vector<CellPos>& getFallingLoad, const std::vector<engine::Vec3>& path) override;
    // The landing and its bounce (deeper for longer falls, up to 5 points).
    void MoveEnd(int iCount) override;
    // Into a portal entry (the piece leaves the board at the end) and out of an exit.
    void fallingActionChuanSong(const std::vector<engine::Vec3>& path) override;
    void fallingActionChuanSong2(const std::vector<engine::Vec3>& path) override;
    // The jitter before the piece goes; it lasts until its removal ends it.
    void CCShake() override;
    void CCShakePingPong() override;
    void ShowTip() override;
    void ShowTipMove(Candy* moveto, int layer) override;
    // Push-away of the neighbours of a piece a line clearer removes.
    void PlayRemoveBySkillAnim();
    void SetUpAnimation();
    void SetDownAnimation();
    void SetLeftAnimation();
    void SetRightAnimation();
    // The bomb's wave: the sprite out by `move` over `time`.
    void SetUpAnimation1(float time, float move);
    void SetDownAnimation1(float time, float move);
    void SetLeftAnimation1(float time, float move);
    void SetRightAnimation1(float time, float move);
    void SetUpLeftAnimation1(float time, float move);
    void SetUpRightAnimation1(float time, float move);
    void SetDownLeftAnimation1(float time, float move);
    void SetDownRightAnimation1(float time, float move);
    // One frame later, the sprite back from the wave over `time`.
    void SetBackAnim(float time);
    // The pulse of a piece a bomb hits.
    void PlaySkillTAnim();

    // ---- trains (CandyObjTrain.cpp) ----
    // A head with an unspent step drives one cell (the board calls it when idle).
    void hcMoveOn() override;
    // What a removal request does to a train head or station instead of
    // removing it: a head earns one step; the smoke shows; the state goes back
    // to None.
    void TriggerTrain();
    void huocheDoTriggered();
    // Shows the smoke of one drive direction and hides the others, or hides all.
    void setHuocheParticle(int direction, bool allhide);
    // A piece run over by a train that goes at once (cakes, cookies): true.
    bool huocheRemove(int byCandyType);
    // The train's path ends in a station of the level.
    static bool TrainReachesStation(const Candy& train);

    // Potted plants: the level animation and the stick to same-kind neighbours.
    void PlayPZ();
    // Dresses the piece again on its cell as a plain piece of its key.
    void ReStart();
    // Sets an effect's skin to the piece's colour suffix and initialises it again.
    void ChangeArrowColor(engine::GameObject* effect, Candy* piece);

    // The GameObj cell of this piece's key.
    const std::string& Cell(data::GameObjType column) const;
    // Resource path of a still piece sprite.
    static std::string SpritePath(const std::string& name) { return "GameScene/GameObj/Element/Candy/" + name; }

protected:
    void Awake() override;

private:
    engine::Transform* SpriteTransform() const;
    // skillOrder < 0 leaves the special's overlay as it is.
    void SetDrawOrders(int candyOrder, int skillOrder);
    void SetTouchable(bool on);
    // Ends a running hint nudge through its completion step.
    void EndTipMove();
    void SpriteToRest();
    void RunPath(const std::vector<engine::Vec3>& path, float duration, std::function<void()> done);
    void PushAway(engine::Vec3 to);
    void WavePush(float time, float dx, float dy);
    engine::Routine ColourBallGlow(float after);
    engine::Routine BackFromWave(float time);
    engine::GameObject* SmokeChild(int number) const;
    void HuocheArrive(PathStep next, Down* track, Candy* ahead);

    // ---- removal chain helpers ----
    engine::Routine DelayRemove(float delayTime, int byCandyType);
    engine::Routine ShakeRemove();
    engine::Routine SkilWaitRemove(float delayTime);
    engine::Routine AfterRemoveSteps(float delay, std::function<void()> step);
    void CheckKindRule(int byCandyType, bool isScale);
    void CrateRule(int byCandyType, bool isScale);
    void FishRule(bool withFish, bool isScale);
    void HoneyRule(bool isScale);
    void BreadRule();
    void PaintJarRule(int byCandyType, bool isScale);
    void PlainRule(bool isScale);
    void ReportPlainGoals();
    // ---- level helpers ----
    engine::Routine resetBear(float time);
    engine::Routine resetHP();
    engine::Routine resetGTLock();
    engine::Routine FishUnlock(bool isfly);
    void CanRule(int byCandyType, bool isScale);
    void MagicBallRule();
    // ---- several cells ----
    // True when a hit passes the anchor's repeat filter (a remover type up to
    // threshold always passes).
    bool RepeatFilter(int byCandyType, int threshold) const;
    void LockRepeat(int byCandyType);
    engine::Routine ClearRepeat();
    void LanternRule(int byCandyType, bool isScale);
    void FourColourRule(int byCandyType, bool isScale);
    void StrawberryRule(int byCandyType, bool isScale);
    void SuimujiRule(int byCandyType);
    void ListenChipper(engine::GameObject* cutter);
    engine::SkeletonAnimation* ChipperSkeleton() const;
    void PlayChipperCut();

    // A member of a potted-plant group being cleared: its own removal does not
    // walk the group again.
    bool inPotGroup_ = false;
    // RemoveFromList ran for this use of the piece.
    bool leftBoard_ = false;

    engine::GameObject* AddChild(const std::string& path, engine::Vec3 localPos);
    engine::GameObject* FirstFxChild(const std::string& name) const;
    void Hide();
    void ShowStill(const std::string& resName);
    void ClearShadow();
    void DressChipper();
    void DressTrain();
    void DressStrawberryBox(bool firstPart);
    engine::Routine DelaySetCM();
};

// Holds the parts of the piece template; the piece copies them when it is made.
class CandyTransform : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> fxParent;
    engine::Ref<engine::SpriteRenderer> candySprite, candySkillSprite, candyShadowSprite;
    engine::Ref<engine::GameObject> tipFX;
    // Finds them by child name: "fxParent", "Render", "Render/SkillRender",
    // "Render/Shadow", "tipFX".
    void Bind();

protected:
    void Awake() override { Bind(); }
};

// Pool hooks of the piece template.
class CandyPool : public PoolObject {
public:
    void OnFetch() override;
    void OnRecycle() override;
    void OnObjectDestroy() override { OnRecycle(); }
};
