#pragma once
// Lays the down layer of the loaded level, routes the hits of cleared pieces
// to the objects under them, spreads jam and grows bubbles.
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
    // The piece on the cell was cleared: its down object loses a level when its
    // kind allows, and the bubble goal is told (it reads the key after the hit,
    // so the object stays readable until the end of the frame even when the hit
    // ended it).
    void CheckRemove(int row, int col);
    // Jam onto a cell: nothing when it already has a down object or is a hole;
    // otherwise the cell is marked, gets a "D" and the cover goal is refreshed.
    void AffectD(int row, int col);
    // Grows one bubble next to an existing one (or anywhere when none can
    // grow), on a cell drawn with the game's generator; false with (-1, -1)
    // when no cell takes one. The new bubble starts at scale 0.
    bool putNewPP(int& rowd, int& cold);
};
