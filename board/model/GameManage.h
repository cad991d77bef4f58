#pragma once
// The board of a level: a component of the level scene that owns one grid per
// layer, maps cells to positions, builds the board from the loaded level and
// tears it down, keeps the busy-until time and answers idle and neighbourhood
// queries. Its hooks are how the board reaches the level scene, the tutorial
// and the combination rules; the level's board (CandyGameManage) overrides them.
//
// Cells are [row, col], row 0 at the bottom; every grid is GribHeight by
// GribWidth and reads null outside the board. Grids hold checked handles, so a
// destroyed object reads as null.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/model/BoardTypes.h"
#include "board/model/Candy.h"
#include "board/model/Collect.h"
#include "board/model/DataManage.h"
#include "board/model/Down.h"
#include "board/model/Floor.h"
#include "board/model/Top.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"

// One layer grid of handles, [row][col].
template <class T>
class BoardGrid {
public:
    void Create(int height, int width) {
        height_ = height;
        width_ = width;
        cells_.assign(static_cast<std::size_t>(height * width), engine::Ref<T>());
    }
    void Clear() { Create(0, 0); }
    bool Contains(int row, int col) const { return row >= 0 && col >= 0 && row < height_ && col < width_; }
    T* Get(int row, int col) const { return Contains(row, col) ? cells_[Index(row, col)].Get() : nullptr; }
    void Set(int row, int col, T* value) {
        if (Contains(row, col)) cells_[Index(row, col)] = engine::Ref<T>(value);
    }
    int height() const { return height_; }
    int width() const { return width_; }
    // The handles, [row * width + col]: rows from the bottom, columns from the
    // left. For the per-frame walks over the whole board.
    const engine::Ref<T>* cells() const { return cells_.data(); }
    // The object of cell i of that order, read as the grid stands now.
    T* At(std::size_t i) const { return i < cells_.size() ? cells_[i].Get() : nullptr; }
    // Every object on the grid, rows from the bottom and columns from the left.
    std::vector<T*> All() const {
        std::vector<T*> out;
        out.reserve(cells_.size());
        for (const auto& r : cells_)
            if (T* t = r.Get()) out.push_back(t);
        return out;
    }
    // Asks pred of every object in All()'s order, without the list: false at
    // the first it says no to. The board's per-frame checks ask this.
    template <class F>
    bool AllOf(F&& pred) const {
        for (const auto& r : cells_)
            if (T* t = r.Get(); t && !pred(t)) return false;
        return true;
    }

private:
    std::size_t Index(int row, int col) const { return static_cast<std::size_t>(row * width_ + col); }
    int height_ = 0, width_ = 0;
    std::vector<engine::Ref<T>> cells_;
};

class GameManage : public engine::Behaviour {
public:
    static constexpr float kCellSize = 0.76f;

    // The live board.
    static GameManage* Instance() { return s_instance.Get(); }

    // Parents of each kind of board object, found by child name on the board.
    engine::Ref<engine::Transform> MaskObjParent, CornerObjParent, FloorObjParent, TopObjParent, DownObjParent,
        CollectObjParent, CandyObjParent, FXObjParent, UIFXObjParent, GuideObjParent;
    engine::Ref<engine::GameObject> GuideMask;
    // Fall time factor: a fall along n points lasts sqrt(n) * DropSpeed - 0.1 s,
    // so one point takes one cell's move time (0.76 * 0.18 + 0.02 s).
    float DropSpeed = 0.2568f;
    float HuocheSpeed = 0.7f;

    BoardGrid<engine::GameObject> MaskObjArray;
    BoardGrid<Floor> FloorObjArray;
    BoardGrid<Candy> CandyObjArray;
    BoardGrid<Down> DownObjArray;
    BoardGrid<Top> TopObjArray;
    BoardGrid<Collect> CollectObjArray;
    BoardGrid<engine::GameObject> GuidObjArray;
    // Pieces off the grid that the end-of-move sweep must not return to the pool.
    std::vector<engine::Ref<Candy>> Outlist;
    // Busy-until time on the game clock.
    float delayTime = 0;
    // Match passes of the current move that removed pieces.
    int removeIndex = 0;
    int downCollectIndex = 0;
    bool bCheckCreateTarget = false;
    bool bCreateTarget = false;
    int iCreateTarget4Num = 0;
    // Goal kind -> goal key, filled by the level scene.
    std::map<int, std::string> sCreateTargetKey;
    // Never set by this game: levels always come from the game's own resources.
    bool isEditor = false;
    bool playCombo = true;
    bool ppcleard = false;
    bool candyswitched = false;
    std::vector<engine::Ref<Candy>> huocheList, kacheList;
    std::vector<std::vector<bool>> affectDInfo;
    // Scratch list offered to area effects for CheckRepeatRemove.
    CandyList check_repeat;

    // ---- geometry ----
    // A cell's centre in the board's space: columns centred on x = 0, row 0's
    // centre 0.76 above the board's origin.
    static engine::Vec3 GetPositionByRowCol(int row, int col);
    // Inline with the two grid reads below: the gravity and the match pass
    // ask them for every cell several times a frame.
    static bool OutOfBounds(int row, int col) {
        return col < 0 || col >= DataManage::GribWidth || row >= DataManage::GribHeight || row < 0;
    }

    // ---- grid access: null outside the board, setters do nothing there ----
    Candy* GetCandy(int row, int col) const { return OutOfBounds(row, col) ? nullptr : CandyObjArray.Get(row, col); }
    void SetCandy(int row, int col, Candy* candy);
    Floor* GetFloor(int row, int col) const { return OutOfBounds(row, col) ? nullptr : FloorObjArray.Get(row, col); }
    void SetFloor(int row, int col, Floor* floor);
    Down* GetDown(int row, int col) const;
    void SetDown(int row, int col, Down* down);
    // Inline too: every run of the match pass asks it of each cell it walks.
    Top* GetTop(int row, int col) const { return OutOfBounds(row, col) ? nullptr : TopObjArray.Get(row, col); }
    void SetTop(int row, int col, Top* top);
    Collect* GetCollect(int row, int col) const;
    void SetCollect(int row, int col, Collect* collect);
    engine::GameObject* GetMask(int row, int col) const;
    void SetMask(int row, int col, engine::GameObject* mask);
    engine::GameObject* GetGuid(int row, int col) const;
    void SetGuid(int row, int col, engine::GameObject* guide);
    void SetAffectDInfo(int row, int col, bool on);
    // Every piece on the board, rows from the bottom and columns from the left.
    CandyList AllCandies() const;

    // ---- portals ----
    // The level's portal cell string, nullopt outside the board.
    std::optional<std::string> GetChuanSong(int row, int col) const;
    // The same cell without a copy (the gravity reads it for every cell each
    // frame); null outside the board.
    const std::string* ChuanSongCell(int row, int col) const;
    // The exit of portal pair index: the first cell (rows from the bottom,
    // columns from the left) with key "B" and that index; (-1, -1) when none.
    CellPos GetChuanSongOut(int index) const;

    // ---- life cycle ----
    void InitGame(int level, int loseNum, bool isDifficultLevel);
    void InitData(int level, int loseNum, bool isDifficultLevel);
    void InitObj();
    void ExitGame();

    // ---- timing and checks ----
    // Raises the busy-until time to now + time when that is later; never lowers it.
    void SetDelayTime(float time);
    bool CheckNone(bool shake) const;
    bool CheckShake() const;
    Candy* GetNoneCandy() const;
    CandyList GetRound(int row, int col, int index) const;
    // True when the multi-cell owner of candy was hit already in this sweep
    // (check_repeat is the caller's list, changed in place).
    bool CheckRepeatRemove(Candy* candy, CandyList& check_repeat) const;
    void FreshAffecDDic();
    // The wood chipper whose path holds the cell, or null.
    Candy* FindKacheHead(int row, int col) const;

    // ---- hooks (the level's board overrides them) ----
    virtual void InitGuidData() {}
    virtual bool GridCanMove(int /*row*/, int /*col*/) { return true; }
    virtual bool GridCanDbClick(int /*row*/, int /*col*/) { return true; }
    virtual void GuideCandyClick() {}
    virtual void GuideCandyChange() {}
    virtual void AddScore() {}
    virtual int GetTarget7() { return 0; }
    virtual std::string GetObjFunctionByKey(const std::string& /*key*/) { return "0"; }
    virtual bool GetSutong() { return false; }
    virtual void CandyChangeComplete(bool /*skillChange*/, engine::Vec2 /*pos*/) {}
    virtual void CandyChangeFailure();
    virtual void ResetTipTime() {}
    virtual void SaveTask() {}
    virtual std::string GetYuliuKey(int /*col*/) { return "@"; }
    virtual void RefreshMove() {}
    virtual bool GetGameWinByChange() { return false; }
    virtual void RefreshTarget1() {}
    virtual void RemoveC(Candy*, Candy*, bool /*delay*/) {}
    virtual void RemoveCC(Candy*, Candy*) {}
    virtual void RemoveHV(Candy*, Candy*) {}
    virtual void Remove3HV(Candy*, Candy*) {}
    virtual void Remove3H(Candy*, Candy*) {}
    virtual void Remove3V(Candy*, Candy*) {}
    virtual void RemoveFT(Candy*, Candy*) {}
    virtual void RemoveTT(Candy*, Candy*) {}
    virtual void RemoveFF(Candy*, Candy*) {}

    // Finds the parent objects by child name.
    void FindParents();

protected:
    void Awake() override;

private:
    static inline engine::Ref<GameManage> s_instance;
};
