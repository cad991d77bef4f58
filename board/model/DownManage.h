#pragma once
// Lays the down layer of the loaded level, spreads jam and grows bubbles. The
// hits on down objects come with the down layer's own rules.
#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "framework/Singleton.h"

class Down;

class DownManage : public Singleton<DownManage> {
public:
    engine::Ref<engine::GameObject> ObjTmp;

    void InitDown();
    Down* DownInstantiate(int row, int col, const std::string& key);
    // Jam onto a cell: nothing when it already has a down object or is a hole;
    // otherwise the cell is marked, gets a "D" and the cover goal is refreshed.
    void AffectD(int row, int col);
    // Grows one bubble next to an existing one (or anywhere when none can
    // grow); false with (-1, -1) when no cell takes one.
    bool putNewPP(int& rowd, int& cold);
};
