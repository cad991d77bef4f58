#pragma once
// The floor layer's objects: the floor of a cell (is it a hole, do pieces fall
// through it, does it take a random piece at level start, may goal pieces drop
// in there) with the portal effects of the cell, and the mask tile under it.
// Both come from pools and register themselves in the board's grids.
#include <cstdint>
#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/SpriteRenderer.h"
#include "framework/SceneObjectManager.h"

class Floor : public engine::Behaviour {
public:
    // Changed through Init only: the board's passes that answer from their
    // last run know a floor by its handle and its number of Inits.
    std::string key;
    int row = 0, col = 0;
    // When set, isCanyFallTarget4 answers isFallTarget4 without reading the level.
    bool initFallTarget4 = false;
    bool isFallTarget4 = false;

    // Stores the cell, registers in the floor grid, then InitFloorObj.
    void Init(const std::string& key, int row, int col);

    virtual void InitFloorObj() {}
    // The portal flash of the cell; the gravity calls it on both ends of a passage.
    virtual void ShowChuanSongMen() {}
    virtual bool IsNull() { return false; }
    // Every floor but "K" takes a random piece at level start.
    virtual bool IsInitCreate() { return key != "K"; }
    virtual bool isCanBeFall() { return false; }
    // The level's floor cell marks a cell where goal pieces of kind 4 drop in.
    virtual bool isCanyFallTarget4();

    // How often Init ran on this floor (a pooled floor is handed out again).
    std::uint32_t InitCount() const { return inits_; }

private:
    std::uint32_t inits_ = 0;
};

class FloorObj : public Floor {
public:
    // The portal effect of the cell, or none.
    engine::Ref<engine::GameObject> chuansongmen;

    // Puts the entrance ("A") or exit ("B") effect of the cell's portal on it.
    void InitFloorObj() override;
    // The same cell's flash ("_in_light" / "_out_light"), gone after 0.8 s.
    void ShowChuanSongMen() override;
    bool IsNull() override;
    bool isCanBeFall() override;

    // The portal key of the cell ("A", "B", or anything else for none).
    std::string PortalKey() const;

private:
    // The gravity asks both flags of every cell several times a frame; the
    // floor table never changes after its load, so they are read once per key.
    void ReadFlags();
    std::string flagsKey_;
    bool flagsRead_ = false, isNull_ = false, moveDown_ = false;
};

class FloorMask : public engine::Behaviour {
public:
    std::string key;
    // Registers the tile in the mask grid; a hole's tile is switched off.
    virtual void Init(const std::string& key, int row, int col);
    virtual bool IsNull() { return false; }
};

class FloorMaskObj : public FloorMask {
public:
    // The key as a GameFloor key; a key the table lacks stops the Init (bad
    // level data, failing loudly).
    std::string floorKey;
    void Init(const std::string& key, int row, int col) override;
    bool IsNull() override;
};

// Returning a floor drops its portal effects.
class FloorPool : public PoolObject {
public:
    void OnRecycle() override;
};
class MaskPool : public PoolObject {};

// The component of a portal effect template: its `light` flashes on Show.
class ChuanSongMen : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> light;

    void Load(const nlohmann::json& props) override;  // "light": child name
    // Switches the light on and, 0.1 s later, off again.
    void Show();

protected:
    void Awake() override;

private:
    engine::Routine LightOff();
    std::string lightName_ = "light";
};
