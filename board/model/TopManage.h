#pragma once
// Lays the top layer of the loaded level and answers whether a cell's piece may
// match. Hits and the curtains' roll-up come with the top layer's own rules.
#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "framework/Singleton.h"

class Top;

class TopManage : public Singleton<TopManage> {
public:
    engine::Ref<engine::GameObject> ObjTmp;

    void InitTop();
    Top* TopInstantiate(int row, int col, const std::string& key);
    // True when the cell has no top object or its object lets matches through.
    static bool CheckObjMatch(int row, int col);
};
