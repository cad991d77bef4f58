#pragma once
// The down layer's objects under the pieces: ice, jam, bubbles and train
// tracks. They are made for a level and destroyed, never returned to a pool.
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
    std::string downKey;
    void InitRes() override;
    bool isRemoveByObj() override;
    bool isAffectByObj() override;
    bool NextLevel() override;
};

class DownPool : public PoolObject {};
