#pragma once
// The concrete piece of the board. A piece knows its kind only through its key
// (a GameObj key as the level file writes it); the GameObj row gives it an id
// (candyType), a function code and flags, and fixed rules here turn id,
// function code and key into a look: a still sprite, an animated template,
// child objects (strawberries, colour segments, lantern panes), a rotation and
// a draw order. Special pieces are dressed by SetSkillSprite.
//
// Motion lives in CandyObjMotion.cpp and the train head's drive in
// CandyObjTrain.cpp. What a hit does and levels come with the piece removal
// and multi-level rules; their operations keep the base class's behaviour here.
#include <functional>
#include <string>
#include <vector>

#include "board/model/Candy.h"
#include "data/DataTables.h"
#include "engine/Tween.h"
#include "framework/SceneObjectManager.h"

class Down;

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
    // the next key of its chain (its GameObj row's s_NextLevelKey). removeBy is
    // the remover as the hit passed it. Nothing steps until the multi-level
    // rules fill it in.
    virtual void ChangeToNextLevel(int /*removeBy*/) {}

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
