#pragma once
// Buried collect items (under the down layer, one to nine cells each) and the
// collect line of goal kind 4. An item is freed once none of its cells holds a
// down object any more.
#include <string>
#include <vector>

#include "board/model/BoardTypes.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"
#include "framework/SceneObjectManager.h"

class Collect : public engine::Behaviour {
public:
    std::string key;
    // The item's top-left cell.
    int row = 0, col = 0;
    engine::Ref<engine::SpriteRenderer> sprite;
    bool isRemove = false;

    // Stores the cell; with setCollect registers at the top-left cell; InitRes.
    void Init(const std::string& key, int row, int col, bool setCollect);
    // Clears its cell and goes back to its pool.
    void RemoveEnd();

    virtual void InitRes(bool /*setCollect*/) {}
    virtual void Remove() {}
    virtual void CheckRemove() {}
    virtual const std::vector<CellPos>* GetCheckList() { return nullptr; }
};

class CollectObj : public Collect {
public:
    std::string collectKey;
    // The covered cells.
    std::vector<CellPos> checkList;
    int iNum = 0;
    int iDirection = 0;

    void InitRes(bool setCollect) override;
    void Remove() override;
    void CheckRemove() override;
    const std::vector<CellPos>* GetCheckList() override { return &checkList; }

    // 0 when setCollect; otherwise 1 for "I2_2" and 2 for "I6_2" (each becomes
    // its "_1" key), else 0: whether the flying picture is turned.
    int GetPosType(bool setCollect);
    // Offset from the top-left cell's centre to the block's centre.
    engine::Vec3 GetPos(int type) const;
    void CheckList();
    // The cells an item of `num` cells covers from its top-left cell [row, col]
    // (direction 1: taller than wide), rows from the top-left down.
    static std::vector<CellPos> Footprint(int num, int direction, int row, int col);
};

class CollectPool : public PoolObject {};

// The collect line of goal kind 4.
class DownCollect : public engine::Behaviour {
public:
    int index = 0;
    void Init(int index);
    virtual void InitRes() {}
};
class DownCollectObj : public DownCollect {};
