#pragma once
// The down layer's objects under the pieces: ice in four strengths, jam that
// spreads, bubbles that grow, and train tracks. Clearing the piece on one
// takes a level off it when its kind allows (the next key of the table
// "GameDown"); one that ends leaves the board, and every buried collect item
// then checks whether it is free. They are made for a level and destroyed,
// never returned to a pool.
#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"
#include "framework/SceneObjectManager.h"

class Down : public engine::Behaviour {
public:
    std::string key;
    int row = 0, col = 0;
    engine::Ref<engine::SpriteRenderer> sprite;

    // Stores the cell, registers in the down grid, takes its renderer, InitRes.
    void Init(const std::string& key, int row, int col);
    // Clears its cell, is destroyed, and lets the buried items check whether
    // they are free now.
    void RemoveEnd();

    virtual void InitRes() {}
    virtual void Remove() {}
    virtual bool isRemoveByObj() { return true; }
    // Pieces cleared over it spread jam.
    virtual bool isAffectByObj() { return true; }
    virtual bool NextLevel() { return true; }
};

class DownObj : public Down {
public:
    // The key as a GameDown key; a key the table lacks stops InitRes (bad
    // level data, failing loudly).
    std::string downKey;
    void InitRes() override;
    // One level off: the removal effect of its kind, the sound, then the next
    // key or the end. Nothing for a kind that clearing pieces does not reach.
    void Remove() override;
    bool isRemoveByObj() override;
    bool isAffectByObj() override;
    bool NextLevel() override;
};

class DownPool : public PoolObject {};
