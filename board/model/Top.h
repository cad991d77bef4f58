#pragma once
// The top layer's objects: jelly, crates, the net and curtains lying over the
// pieces. A piece under a top object cannot fall while it stays and may be
// barred from matches. The hits and the curtain's roll-up come with the top
// layer's rules; here the object is laid, drawn and asked.
#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"
#include "framework/SceneObjectManager.h"

class Top : public engine::Behaviour {
public:
    std::string key;
    int row = 0, col = 0;
    bool isLock = false;
    // About to leave (a rolled-up curtain head): pieces under it may fall already.
    bool willDestroy = false;
    engine::Ref<engine::SpriteRenderer> sprite;

    // Stores the cell, registers in the top grid, takes its renderer, InitRes.
    void Init(const std::string& key, int row, int col);
    // Leaves the board: clears its cell and goes back to its pool.
    void RemoveEnd();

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
    std::string topKey;
    void InitRes() override;
    bool RemoveByGroundSkill() override;
    bool isDownMatch() override;
    bool SelectByC() override;
    bool isRemoveByGround() override;
    bool NextLevel() override;
    int GetTopType() override;
};

class TopPool : public PoolObject {};
