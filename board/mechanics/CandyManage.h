#pragma once
// Creates the pieces of a level: the fill at level start (preset pieces from
// the level file, random ones elsewhere, drawn again until the board starts
// without a line of three or a 2 by 2 square), pieces from the pool, and the
// key of every random piece by the level's colour weights, leaving out keys
// that would complete a line or a square where the piece lands. A refill first
// serves the column's reserved keys and drops goal pieces and fish boxes while
// a goal needs them. Also answers the small queries the swap and the matching
// share: the piece under a touch, the neighbour in a direction, one cell's
// move time, whether a piece completes a match.
#include <string>
#include <vector>

#include "board/model/Candy.h"
#include "board/model/LevelManage.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "framework/Singleton.h"

enum class OrientationType : int {
    NONE = 0,
    Up = 1,
    Down = 2,
    Left = 3,
    Right = 4,
    LeftUp = 5,
    LeftDown = 6,
    RightUp = 7,
    RightDown = 8,
};

class CandyManage : public Singleton<CandyManage> {
public:
    // The pooled object taken by the last piece creation.
    engine::Ref<engine::GameObject> ObjTmp;
    // Cells that are not holes, counted by the fill (the jam goal compares with it).
    int iCandyNum = 0;
    // Keys drawn so far for the cell being drawn again.
    std::vector<std::string> candykey;
    // Finger offsets of the last drag test, pixels.
    float xMoveDistance = 0, yMoveDistance = 0;
    // The last weighted draw: running sum, total, the value drawn.
    int _keyValue = 0, _iCount = 0, _index = 0;
    // The weights left for the current draw, and the keys the landing cell's
    // neighbours leave out.
    std::vector<LevelObject> gemSpawnChance;
    std::vector<std::string> outKey;
    // Empty fish boxes issued since the last full one (0 or 1). Lives across
    // levels, as the fish goal's rhythm does.
    int noFishBox = 0;
    engine::Ref<Candy> tmpCandy;

    // The fill at level start, after the floor layer exists.
    void InitCandy();
    // Restarts every piece's idle animation, after all layers are built.
    void Refresh();
    // A pooled piece of key on a cell (the clock template for keys holding
    // "NZ"), under the board's piece parent; placed on the cell when
    // setPostion; in the grid when isSetCandy. Its part number comes from the
    // level's obj cell.
    Candy* CandyInstantiate(int row, int col, const std::string& key, bool setPostion, bool isSetCandy);
    // The key of a new random piece. candyKey: keys left out (may be null).
    // row and col are -1 for the fill, the landing cell for a refill.
    std::string GetRandomCandy(const std::vector<std::string>* candyKey, int row, int col);
    // The key held by most idle pieces that can match and may be taken by
    // skills; "A" when none.
    std::string GetRandomCandy2();
    // The piece under a screen point, or null.
    Candy* CandyTouchChecker(engine::Vec3 mouseposition);
    // The neighbour a drag from start to now points at (over 40 pixels on
    // the longer axis, vertical on ties), or null.
    Candy* GetChangeObj(Candy* candy, engine::Vec2 startFingerPos, engine::Vec2 nowFingerPos);
    Candy* GetObjByOrientation(Candy* candy, OrientationType type);
    Candy* GetObjByRowCol(int row, int col, OrientationType type);
    // The two pieces' cells are at most one apart.
    bool DistanceChecker(Candy* obj1, Candy* obj2);
    // Exchanges the two pieces' cells in the grid; nothing moves on screen.
    void SwapCandyPosition(Candy* candy1, Candy* candy2);
    // The colour piece completes a line of three or a square where it stands.
    bool CheckCanRemvoe(Candy* obj1);
    // Seconds of one cell of movement: 0.76 * 0.18 + 0.02.
    float GetOneTime();
    // l1 reversed, then bonus (when given), then l2.
    static CandyList ListPlus(const CandyList& l1, const CandyList& l2, Candy* bonus);

    // The key every piece of a neighbour pattern of the cell shares, "" when
    // a cell of the pattern has no piece or the keys differ.
    std::string GetLeft(int row, int col);
    std::string GetRight(int row, int col);
    std::string GetUp(int row, int col);
    std::string GetDown(int row, int col);
    std::string GetLeftUP(int row, int col);
    std::string GetRightUP(int row, int col);
    std::string GetLeftDown(int row, int col);
    std::string GetRightDown(int row, int col);
    std::string GetLeftRight(int row, int col);
    std::string GetUpDown(int row, int col);

    // The hit of a removal on its neighbours.
    void CheckRemoveGround(int row, int col, SkillType skillType);
    // The idle neighbours of any kind above, below, left and right.
    CandyList GetCandyRound(Candy* candy);

private:
    // The level's weights, or an even choice over its keys when they give no
    // piece a weight.
    const std::vector<LevelObject>& Weights();
    std::vector<LevelObject> evenWeights_;
    bool warnedWeights_ = false;
    // A goal or fish key for a refill, "" when none is due.
    std::string GoalPieceKey(int col);
    // Whether the piece must be drawn again at the fill.
    static bool FillRedraw(Candy* piece);
};
