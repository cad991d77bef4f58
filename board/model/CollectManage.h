#pragma once
// Lays the buried collect items of the loaded level and re-tests them whenever
// a down object leaves the board.
#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "framework/Singleton.h"

class Collect;

class CollectManage : public Singleton<CollectManage> {
public:
    engine::Ref<engine::GameObject> ObjTmp;

    void InitCollect();
    Collect* CollectInstantiate(int row, int col, const std::string& key, bool setCollect);
    // Every registered item, rows from the bottom, checks whether it is free.
    void CheckRemove();
};
