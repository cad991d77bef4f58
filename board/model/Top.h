#pragma once
// The top layer's objects: jelly, crates, the net and curtains lying over the
// pieces. A piece under a top object cannot fall while it stays, may be barred
// from matches (isDownMatch) and is shielded: the object takes the hit meant
// for the piece. A hit takes one level off (the object turns into its next
// key of the table "GameTop"); without one it leaves the board.
//
// A curtain is a "CL1" head over unbroken "CL2" cells and at most one closing
// "CL3"; every cell has its own object, but the head carries the one
// animation that draws the strip, and TopManage keeps which cells it still
// covers. Its head has type 12: it stays after its last hit until the
// roll-up has played.
#include <functional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"
#include "framework/SceneObjectManager.h"

namespace engine {
class SkeletonAnimation;
}

class Top : public engine::Behaviour {
public:
    std::string key;
    int row = 0, col = 0;
    // A ground hit is under way: further ground hits wait until the object is
    // dressed again.
    bool isLock = false;
    // About to leave (a rolled-up curtain head): pieces under it may fall already.
    bool willDestroy = false;
    engine::Ref<engine::SpriteRenderer> sprite;
    // Parent of the curtain animation.
    engine::Ref<engine::Transform> objFXParent;

    // Stores the cell, registers in the top grid, takes its renderer, InitRes.
    void Init(const std::string& key, int row, int col);
    // Leaves the board: clears its cell and goes back to its pool.
    void RemoveEnd();
    // Hits the plane's target ranking counts for the object, by its type.
    int GetTotalClearNum();

    virtual void InitRes() {}
    virtual void RemoveAllLevel() {}
    virtual void Remove() {}
    virtual void RemoveByGround(bool /*removeBySkill*/) {}
    virtual bool RemoveByGroundSkill() { return true; }
    virtual bool isDownMatch() { return true; }
    virtual bool SelectByC() { return false; }
    virtual bool isRemoveByGround() { return true; }
    virtual bool NextLevel() { return true; }
    virtual int GetTopType() { return 0; }
};

class TopObj : public Top {
public:
    // The key as a GameTop key; a key the table lacks stops InitRes (bad
    // level data, failing loudly).
    std::string topKey;
    // The curtain animation (on a "CL1" head only).
    engine::Ref<engine::GameObject> objJuanLianEffect;

    void InitRes() override;
    void RemoveAllLevel() override;
    void Remove() override;
    void RemoveByGround(bool removeBySkill) override;
    bool RemoveByGroundSkill() override;
    bool isDownMatch() override;
    bool SelectByC() override;
    bool isRemoveByGround() override;
    bool NextLevel() override;
    int GetTopType() override;

    // One level off: effect, sound, then the next key or the end.
    void Remove2();
    // Plays the roll-up from `index` covered cells once; funOver when it ends.
    void RemoveJuanLian(int index, std::function<void()> funOver);
    // Shows the pose of a curtain that still covers `index` cells.
    void SetJuanLianCurIndex(int index);
    void DestroyJuanLianEffect();

    // The curtain animation's skeleton, or null.
    engine::SkeletonAnimation* JuanLianSkeleton() const;

protected:
    void Awake() override;

private:
    // The match pass, the gravity and the move search ask isDownMatch of
    // every covered cell several times a frame; the top table never changes
    // after its load, so the answer is read once per key.
    std::string downMatchKey_;
    bool downMatchRead_ = false, downMatch_ = false;
    // Sound of a hit by type.
    void PlayRemoveSound(int type);
    // What the end of the last level does to the piece under the object.
    void ReleasePiece();
};

class TopPool : public PoolObject {};
