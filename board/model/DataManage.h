#pragma once
// The board's size and the speed of piece motion. The size is a pair of
// statics that every board loop reads afresh, so one level load resizes them
// all at once; they go back to 9 by 9 when the runtime is torn down.
#include "framework/Singleton.h"

class DataManage : public Singleton<DataManage> {
public:
    static constexpr int kDefaultSize = 9;

    // Board columns and rows; every level load replaces them.
    static inline int GribWidth = kDefaultSize;
    static inline int GribHeight = kDefaultSize;

    // Seconds per world unit of piece motion: one cell (0.76) takes
    // 0.76 * 0.18 + 0.02 s.
    float fSpeed = 0.18f;

    // The data tables always come from the game's own resources.
    static bool GetIsLocalData() { return false; }

    // Sets both sizes (a level load); the first call of a runtime also makes
    // sure the tear-down puts the default back.
    static void SetSize(int width, int height);
};
