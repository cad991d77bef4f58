#pragma once
// The skill manager: the one entry through which every special, every pair of
// swapped specials and every exploding obstacle fires (UseSkill), and the
// executors that say what each skill clears, when, and with which sound,
// shake and effects.
//
// An executor marks what it clears: area skills (bombs, colour balls, their
// pairs) hand each piece its removal directly, the line sweeps queue theirs on
// the board's wait-remove queue, which hands each entry over once its piece is
// idle. The firing piece always goes last (state SkilRemove).
//
// Everything an executor does later runs as a routine of the live board, so it
// stops with the board's scene and never runs in the next one; the pieces it
// captures are handles that read null once a piece has gone back to its pool,
// and a step whose piece is gone does nothing.
//
// Rockets and line sweeps live in SkillLines.cpp, bombs and colour balls in
// SkillAreas.cpp.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/model/BoardTypes.h"
#include "data/DataTables.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "framework/Singleton.h"

class Candy;
namespace engine {
class GameObject;
}

class SkillManage : public Singleton<SkillManage> {
public:
    // Seconds between two cells of a sweep.
    float delayTime = 0.05f;
    // The bomb's wait before its pieces go.
    float skillDelayTime_T = 0.2f;
    // The balloon's wait, and its step between chained balloons.
    float skillDelayTime_QiQiu = 0.3f;
    // The plane's wait.
    float skillDelayForWaitRemove = 0.31f;
    // While true, the colour ball's light follows its ball.
    bool bIsFllow = false;
    // Cells already chosen as targets of planes in flight.
    std::map<std::string, std::vector<int>> airSelected;
    // Counter of the nine shakes of colour ball + colour ball.
    int ccCameraShakerIndex = 0;
    // Scratch counter of the plane's target scoring.
    int ppp = 0;

    // Runs the executor of skilltype for the firing piece. candyType matters
    // only to SkillC (the colour to clear; a removal tag above 5 means "the
    // commonest"), exclude to SkillF and Skill_F_F (the carried partner, the
    // second plane), other to Skill_F_F (cells the planes must not aim at).
    // A type outside 1 to 19 does nothing.
    void UseSkill(Candy* candy, SkillType skilltype, int candyType, Candy* exclude,
                  const std::vector<CellPos>* other);

    // ---- line sweeps (SkillLines.cpp) ----
    // Queues the pieces of row `row` outward from column `col` (left side,
    // then right side), sparing noClear; returns the delay of the last piece
    // queued (0.05 when none) plus 0.1.
    float RemoveH(int row, int col, Candy* candy, bool removeMyself, SkillType removeBySkill, Candy* noClear,
                  bool checkRepeat);
    // The same on column `col` (upward, then downward); returns the last
    // delay plus 0.4. With is3HV the cells one row off and one column beside
    // the firing piece are left to the row sweeps of the rocket + bomb pair.
    float RemoveV(int row, int col, Candy* candy, bool removeMyself, SkillType removeBySkill, Candy* noClear,
                  bool checkRepeat, bool is3HV);
    // Where the rocket's halves stop: the first idle blocker on each side.
    std::vector<engine::Vec3> CheckRemoveHStopPos(int row, int col, Candy* candy);
    std::vector<engine::Vec3> CheckRemoveVStopPos(int row, int col, Candy* candy, bool removeMyself,
                                                  SkillType removeBySkill);
    void UseSkillH(Candy* candy);
    void UseSkillV(Candy* candy);
    void UseSkillHV(Candy* candy);
    void UseSkill3HV(Candy* candy);
    void UseSkill3HV2(int row, int col, int candyType, Candy* candy);
    void UseSkill3H(Candy* candy);
    void UseSkill3V(Candy* candy);

    // ---- bombs and colour balls (SkillAreas.cpp) ----
    void UseSkillT(Candy* candy);
    void UseSkillTT(Candy* candy);
    void UseSkillFT(Candy* candy);
    void UseSkillC(Candy* candy, int candyType);
    void UseSkillCF(Candy* candy);
    void UseSkillCC(Candy* candy);
    // One shake now and, while the counter is at most 8, another 0.1 s later.
    void PlayCCScreenShake();
    // Keeps the light on the ball's cell every frame while bIsFllow is set.
    void fllowCandy(Candy* c, engine::GameObject* light);

    // ---- obstacle skills (SkillObstacle.cpp) ----
    // The honey jar: jam into its cell, then its row and column sweeps; busy
    // for the longer of the two.
    void UseSkillMFG(Candy* candy);
    // The honey row sweep: left side, then right, 0.05 s a cell; it takes the
    // idle pieces that accept skills (tag 49, with jam), marks colour pieces
    // for jam, idle or not, and ends a side at a free blocker. Jam also goes
    // into empty cells, and on the left into cells of pieces that refuse
    // skills. Returns the longest delay (at least 0.2) plus 0.1.
    float RemoveMFGH(int row, int col);
    // The same on the column, upward then downward, jam behind refusing
    // pieces on both sides; returns the longest delay plus 0.4.
    float RemoveMFGV(int row, int col);
    // For a colour piece: its cell marked for jam now, jam into the cell
    // after `time`. Any other kind: nothing.
    void PlayAffectD(float time, int row, int col, Candy* candy);
    // The magic ball in state Remove: bolts to every piece of the commonest
    // colour; it stays on the board, and the last stage is free again when
    // the bolts are done.
    void UseSkillMQ(Candy* candy);
    // The balloon: swells, then pops its ring; neighbouring balloons go
    // 0.3 s apart, other pieces 0.3 s after the pop (a colour ball 0.8 s).
    void UseSkillQiQiu(Candy* candy);
    // Rollers: two column sweeps and one row sweep (function 13), or one
    // column sweep and two row sweeps (any other).
    void UseSkill1H2V(Candy* candy);
    void UseSkill2H1V(Candy* candy);

    // ---- planes (SkillPlane.cpp: flights; SkillPlaneTarget.cpp: targets) ----
    // The plane (alone, or carrying the partner in `exclude`) and plane + plane
    // (the second plane in `exclude`, cells to spare in `other`).
    void UseSkillF2(Candy* candy, Candy* exclude);
    void UseSkillFF2(Candy* candy, Candy* exclude, const std::vector<CellPos>* other);
    // One target candidate of a plane: priority level (1 highest, 6 lowest,
    // -1 a failed choice), cell, and how many more planes than a plain
    // candidate allows may aim at it.
    struct CandyLv {
        int lv = -1;
        int row = 0;
        int col = 0;
        int isCM = 0;
        bool operator==(const CandyLv&) const = default;
    };
    // Seconds a plane flies over a distance of world units: 2.5 units a
    // second, never under 0.9 nor over 1.8.
    static float PlaneFlyTime(float distance);
    // The three planes of a plane pair, spread so that they land one by one;
    // sameColumn: the three targets share one column, ends are their rows.
    static std::array<float, 3> SpreadThreeDurations(std::array<float, 3> d, bool sameColumn,
                                                     std::array<int, 3> endRows);
    // One flight from startPos, which stands for the cell (row, col); tag is the
    // removal tag the target receives; flyNum the flights the plane made before;
    // flyGo the plane object to reuse, or null for a new one.
    void AirPlaneFly(int cacheCandyTyp, engine::Vec3 startPos, bool AffectD, const std::vector<CellPos>* uncludeList,
                     int row, int col, int flyNum, engine::GameObject* flyGo);
    // One of the three planes of a plane pair: a hop to tmpPos, then the curve.
    void AirPlaneThreeFly(engine::Vec3 startPos, engine::Vec3 tmpPos, engine::Vec3 destPos, CellPos destIdx,
                          int candyType, bool isAffectD, float durations);
    // Every ranked target cell, sorted by level; the firing cells are
    // (excludeRow, excludeCol) and (excludeRow2, excludeCol2), -1 when unused.
    std::vector<CandyLv> GetRandomCanyByPrivotyList(bool haveAffectD, const std::vector<CellPos>* unclude,
                                                    int excludeRow, int excludeCol, int excludeRow2,
                                                    int excludeCol2);
    // Chooses one target and registers it in airSelected under `key`;
    // isSKillVorH: 0 nothing carried, 1 a column rocket, 2 a row rocket, 3 a
    // bomb. A failure returns lv -1 and an empty key and registers nothing.
    CandyLv GetRandomCanyByPrivoty(std::string& key, bool haveAffectD, const std::vector<CellPos>* uncludeList,
                                   int excludeRow, int excludeCol, int excludeRow2, int excludeCol2,
                                   int isSKillVorH);
    // A random cell for a plane without a ranked target, sparing the plane's
    // own cell, the partner's (when given) and the barred cells.
    void GetRandomCandyPos(Candy* candy, int& row, int& col, Candy* exclude, const std::vector<CellPos>* unclude);
    void GetRandomCandyPos(CellPos from, int& row, int& col, const CellPos* spare, const std::vector<CellPos>* unclude);
    // Adds the cells that the plane's hit on p clears for good.
    void CheckUncludeList(Candy* p, std::vector<CellPos>& uncludeList);
    static bool CheckUncludeHave(const std::vector<CellPos>* list, int row, int col);
    static bool CandyLvNotContain(const std::vector<CandyLv>& list, int row, int col);
    int CheckAirSelectedContain(int row, int col) const;
    // What a carried special would do for the goals fired at (row, col).
    int CheckSkillVRemoveNum(int row, int col, bool haveAffectD);
    int CheckSkillHRemoveNum(int row, int col, bool haveAffectD);
    int CheckSkillTRemoveNum(int row, int col, bool haveAffectD);
    int CheckHVGetTargetNum(Candy* candy, int row, int col, bool haveAffectD);
    Candy* CheckHVCLearMultiCandyNum(Candy* candy, int row, int col);
    static bool haveCollectUnderIce(int rows, int cols);
    // Removes a flight's entry from airSelected (nothing for an empty key).
    void ReleaseAirKey(const std::string& key);

    // ---- shared steps ----
    // Runs fn after the seconds as a routine of the live board (at once when
    // seconds <= 0); nothing without a board.
    static void After(float seconds, std::function<void()> fn);
    // The board's busy-until time, raised to now + seconds.
    static void Busy(float seconds);
    static void Shake();
    static void Sound(data::AudioKey key, bool force = false);
    // A fresh value of the board's removal sequence.
    static int FreshSeq();
    // The cell's down object spreads jam.
    static bool DownSpreads(int row, int col);
    // Hits the down object of an empty cell and, with jam, spreads jam into it.
    static void HitEmptyCell(int row, int col, bool jam);
    // A piece on a cell without a top object whose kind stops line sweeps.
    static bool IsBlocker(Candy* p);

private:
    // The plane register belongs to one board: a new level starts it empty
    // and counts its keys from 1 again, so a key never clashes and a run
    // repeats exactly.
    void BindAirRegister();
    engine::Ref<engine::Behaviour> m_airBoard;
    int m_airKeyCount = 0;
};
