#pragma once
// The floor layer's objects: the floor of a cell (is it a hole, do pieces fall
// through it, does it take a random piece at level start) and the mask tile
// under it. Both come from pools and register themselves in the board's grids.
#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"
#include "framework/SceneObjectManager.h"

class Floor : public engine::Behaviour {
public:
    std::string key;
    int row = 0, col = 0;
    // When set, isCanyFallTarget4 answers isFallTarget4 without reading the level.
    bool initFallTarget4 = false;
    bool isFallTarget4 = false;

    // Stores the cell, registers in the floor grid, then InitFloorObj.
    void Init(const std::string& key, int row, int col);

    virtual void InitFloorObj() {}
    virtual void ShowChuanSongMen() {}
    virtual bool IsNull() { return false; }
    // Every floor but "K" takes a random piece at level start.
    virtual bool IsInitCreate() { return key != "K"; }
    virtual bool isCanBeFall() { return false; }
    // The level's floor cell marks a cell where goal pieces of kind 4 drop in.
    virtual bool isCanyFallTarget4();
};

class FloorObj : public Floor {
public:
    // The portal effect of the cell, or none.
    engine::Ref<engine::GameObject> chuansongmen;

    void InitFloorObj() override;
    bool IsNull() override;
    bool isCanBeFall() override;
};

class FloorMask : public engine::Behaviour {
public:
    std::string key;
    virtual void Init(const std::string& key, int row, int col);
    virtual bool IsNull() { return false; }
};

class FloorMaskObj : public FloorMask {
public:
    std::string floorKey;
    // Registers the tile in the mask grid; a hole's tile is switched off.
    void Init(const std::string& key, int row, int col) override;
    bool IsNull() override;
};

// Returning a floor drops its portal effects.
class FloorPool : public PoolObject {
public:
    void OnRecycle() override;
};
class MaskPool : public PoolObject {};
