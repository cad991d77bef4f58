#pragma once
// The tutorial's highlight marks on board cells: the tutorial puts one on
// every cell its step shows and takes them all away again.
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "framework/SceneObjectManager.h"
#include "framework/Singleton.h"

class GuideManage : public Singleton<GuideManage> {
public:
    // The last pooled instance taken (scratch).
    engine::Ref<engine::GameObject> ObjTmp;

    // A mark on the cell, kept in the guide grid. A mark the cell already has
    // goes back to its pool first, so none is left on the board unlisted.
    void GuidInstantiate(int row, int col);
    // Returns every mark to its pool and clears the guide grid.
    void DelGuidObj();
};

class GuideMaskPool : public PoolObject {};
