/*
 * Runs a level from the choice of its number to its end: picks the level, spends a life, then
 * steps the board once a frame. StartLevel builds the board with isInitGame off, and InitEnd turns
 * it on; until then StepBoard only works the removal queue. A frame hands out queued removals
 * first, then lets the mechanics match and drop pieces, and settles the end of a move once the
 * whole board is idle. Waits longer than a frame, such as the game over check, run as routines
 * that look at the state again after waiting. The rest passes calls on to the services of
 * BoardServices.
 */
#include "board/model/CandyGameManage.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "board/model/BoardServices.h"
#include "board/model/CandyObj.h"
#include "board/model/DownManage.h"
#include "board/model/LevelManage.h"
#include "data/DataTables.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "framework/DebugHelper.h"
#include "framework/StringUtils.h"

namespace {

// Keeps a second Awake in the same run from registering the teardown twice. The teardown clears
// it, so the next run registers its own.
bool s_resetRegistered = false;

float Now() { return engine::Time::time(); }

// A level asked for by SetDirectLevel, held until ChooseLevel takes it. An empty level means no
// request, and difficult has no meaning then.
struct DirectLevel {
    explicit DirectLevel(engine::Runtime&) {}
    std::optional<int> level;
    bool difficult = false;
};

DirectLevel& Direct() { return engine::Runtime::Get().Service<DirectLevel>(); }

}  // namespace

void CandyGameManage::Awake() {
    if (!s_resetRegistered) {
        s_resetRegistered = true;
        // These statics outlive the manager object, so without this step a later run would start
        // with the last selected cell and a stale instance.
        engine::RegisterTeardown([] {
            s_instanceManage = nullptr;
            delRow = delCol = -1;
            s_resetRegistered = false;
        });
    }
    GameManage::Awake();
    s_instanceManage = engine::Ref<CandyGameManage>(this);
}

// Only a broken level file is caught here; any other exception passes on to the caller.
void CandyGameManage::Start() {
    try {
        StartLevel();
    } catch (const LevelFileError& e) {
        // The level does not start; the board stays empty.
        engine::Log::Error(e.what());
    }
}

void CandyGameManage::Update() { StepBoard(); }

void CandyGameManage::SetDirectLevel(int level, bool difficult) {
    Direct().level = level;
    Direct().difficult = difficult;
}

// Sources are tried in order: the direct request, the difficult level, the champion table, then
// the level the player selected. The first that applies wins.
LevelChoice CandyGameManage::ChooseLevel() {
    auto& player = BoardServices::Player();
    // The exchange empties the request as it reads it, so a direct level is played once and the
    // next start chooses normally. It carries a lose count of 0.
    if (auto direct = std::exchange(Direct().level, std::nullopt)) return {*direct, 0, Direct().difficult};
    if (player.IsDifficultLevel()) return {player.GetDifficultSelectLevel(), player.GetDifficultLoseNumByLevel(), true};
    LevelChoice choice;
    // The table has rows A1 to A100 and is played round and round: stage 7 reads A7, stage 100
    // gives remainder 0 and reads A100, stage 101 reads A1 again.
    if (player.GetUserLevel() == player.GetMaxLevel()) {
        // Every normal level passed: the champion stage plays the levels of its table.
        const int n = player.GetUserStageLevel() % 100;
        const std::string row = "A" + std::to_string(n == 0 ? 100 : n);
        const auto& cell = data::DataChampionLevel::Instance().GetContentByKeyAndType(row, data::ChampionLevelType::Level);
        // A cell that does not parse as a number falls back to level 1.
        choice.level = StringUtils::ParseInt(cell).value_or(1);
    } else {
        choice.level = player.GetUserSelectLevel();
    }
    choice.loseNum = player.GetLoseNumByLevel();
    choice.isDifficultLevel = false;
    return choice;
}

void CandyGameManage::StartLevel() {
    checkGameOver = false;
    removeRedCandyNum = removeYellowCandyNum = removeBlueCandyNum = 0;
    removeRedCandyNumPetTask = removeYellowCandyNumPetTask = removeBlueCandyNumPetTask = removeGreenCandyNumPetTask = 0;
    removeSkillNum = 0;
    vecWaitRemoveQueneInfos.clear();
    // Levels always come from the game's own resources, on every platform.
    isEditor = false;
    // Cleared before anything can throw: if reading the level fails, StepBoard keeps returning
    // early and the empty board is not played.
    isInitGame = false;
    const LevelChoice choice = ChooseLevel();
    // A level whose files are broken does not start, and costs no life: check
    // every file of it before anything is spent.
    LevelManage::ReadLevel(choice.level, choice.loseNum, choice.isDifficultLevel);
    auto& player = BoardServices::Player();
    if (!player.GetInfiniteLife()) player.DelUserLife(1);
    InitGame(choice.level, choice.loseNum, choice.isDifficultLevel);
    auto& scene = BoardServices::Scene();
    // Has to follow InitGame, as it takes the move count from the level that is now loaded.
    scene.SetAliyunMoveNum(LevelManage::Instance().iMove);
    scene.InitGameUI();
    SetDelayTime(0.3f);
    stalemateTime = tipTime = Now();
    isGameStalemate = false;
}

void CandyGameManage::InitEnd() {
    isInitGame = true;
    BoardServices::Guide().InitGuid();
    // A music pick is looks: it must not move the game's generator.
    const auto music = engine::LooksRandom::Range(0, 1000) < 500 ? data::AudioKey::bg_music_game1 : data::AudioKey::bg_music_game2;
    BoardServices::Audio().PlayMusic(music, 0, 1.0f, true, 0.5f);
}

// ---- the removal queue -------------------------------------------------------

void CandyGameManage::AddWaitRemoveQueue(const WaitRemoveQueneInfo& info, bool checkRepeat) {
    bool dropped = false;
    // With checkRepeat the new entry replaces earlier ones for the same piece and goes to the back
    // of the queue. Without it, several entries for one piece can wait side by side.
    if (checkRepeat) {
        const auto before = vecWaitRemoveQueneInfos.size();
        std::erase_if(vecWaitRemoveQueneInfos, [&](const WaitRemoveQueneInfo& e) { return e.candy == info.candy; });
        dropped = vecWaitRemoveQueneInfos.size() != before;
    }
    vecWaitRemoveQueneInfos.push_back(info);
    // Ticket 0 is never above the last place handled, so an entry added during a walk is left for
    // the next one. It also wipes a ticket copied along with info.
    vecWaitRemoveQueneInfos.back().walkTicket = 0;
    // Taken at queueing time, so the walk can tell this use of the piece from a later one after
    // pooling.
    vecWaitRemoveQueneInfos.back().queued = PieceHandle(info.candy.Get());
    Candy* c = info.candy.Get();
    engine::Log::Info("CandyGameManage::AddWaitRemoveQueue(): r:" + std::to_string(c ? c->row : -1) +
                      " c:" + std::to_string(c ? c->col : -1) + " is repeat move:" + StringUtils::FormatBool(dropped));
}

void CandyGameManage::WorkRemovalQueue() {
    // The walk covers the entries queued before it starts, front first. A
    // removal handed out may queue entries: they wait for the next frame, so a
    // removal that queues itself again cannot keep the frame from ending. It
    // may also drop entries: each entry carries its place in this walk and the
    // walk goes on after the last place it handled, so none is skipped.
    auto& queue = vecWaitRemoveQueneInfos;
    std::uint32_t place = 0;
    for (auto& e : queue) e.walkTicket = ++place;
    std::uint32_t handled = 0;
    for (;;) {
        auto it = std::find_if(queue.begin(), queue.end(),
                               [handled](const WaitRemoveQueneInfo& e) { return e.walkTicket > handled; });
        if (it == queue.end()) break;
        handled = it->walkTicket;
        // A copy, because the entry is erased below and the calls into the piece may change the
        // queue.
        const WaitRemoveQueneInfo e = *it;
        Candy* c = e.queued.Get();
        if (!c) {
            // A piece that is gone, or was pooled since, can never take its removal.
            queue.erase(it);
        } else if (c->GetIsNone()) {
            // Erased before the piece is called, while the iterator still holds. A piece that is
            // busy but not yet at RemoveEnd matches no branch: its entry stays and is tried again
            // next frame.
            queue.erase(it);
            c->isLock = false;
            c->SetState(e.state, false);
            c->removeBySkil = e.removeBySkill;
            c->SetCheckGround(e.isCheckGround);
            c->WaitRemove(e.bIsDelay, e.removeByType, e.fDelay, e.isAffectD);
        } else if (c->state == CandyState::RemoveEnd) {
            // The piece was already removed in another way, so its queued removal is dropped. What
            // may remain is the effect on its cell, passed on only when GetDown finds nothing
            // there.
            queue.erase(it);
            if (e.isAffectD && !GetDown(c->row, c->col)) DownManage::Instance().AffectD(c->row, c->col);
        }
    }
}

// ---- the board step ----------------------------------------------------------

void CandyGameManage::StepBoard() {
    // Comes before the checks below, so queued removals go on while the level is being set up,
    // paused or in stalemate.
    WorkRemovalQueue();
    auto& scene = BoardServices::Scene();
    if (!isInitGame || isGameStalemate || !scene.Exists() || scene.clickWinContinue()) return;
    auto& mech = BoardServices::Mechanics();
    const bool playing = !scene.isWin();
    if (playing) mech.checkStrawberryLock();
    // During the delay matches are still checked, but nothing falls and no move is ended.
    if (Now() < delayTime) {
        if (playing) mech.CheckRemove();
        return;
    }
    if (scene.isShowSetting()) return;
    // A selected prop takes the whole frame: no falling and no end of move until it is done.
    if (scene.selectProp() && !scene.isWin()) {
        scene.UseProp();
        return;
    }
    if (playing) mech.OnUpdata();
    if (mech.candyChange.isDebug) return;
    if (playing) mech.CheckRemove();
    checkStalemate = false;
    // Fall steps are more than 0.02 s apart, whatever the frame rate. With frames at 0, 0.017 and
    // 0.034 s, a step at 0 is followed by the one at 0.034. The idle work below runs only on
    // frames with a fall step.
    if (Now() - delayFallTime > 0.02f) {
        delayFallTime = Now();
        mech.FallingObject();
        checkStalemate = true;
    }
    mech.ChckShakeRemove();
    if (checkStalemate) {
        isNone = CandyObjArray.AllOf([](const Candy* p) { return p->GetIsNone(); });
        if (isNone) {
            if (!BoardServices::Guide().isGuide() && !scene.isWin()) {
                mech.CheckStalemate();
                mech.CheckTip();
            }
            if (playCombo) {
                playCombo = false;
                scene.PlayCombo(removeIndex);
            }
            // The flag is cleared first, so one swap ends one move, however many idle frames
            // follow.
            if (candyswitched) {
                candyswitched = false;
                DebugHelper::Log("end one round");
                EndOfMove();
            }
            // Walks a copy, since hcMoveOn may change huocheList. The copy holds handles, so a
            // train that goes meanwhile reads null and is skipped.
            for (const auto& ref : std::vector<engine::Ref<Candy>>(huocheList)) {
                Candy* train = ref.Get();
                if (!train || train->isHuocheMove) continue;
                // An exception in one train is logged and the others still move.
                try {
                    train->hcMoveOn();
                } catch (const std::exception& e) {
                    DebugHelper::Log(e.what());
                }
            }
        }
    }
    auto& swap = mech.candyChange;
    const bool idle = CheckNone(false) && CheckShake();
    // The end of a swap takes two idle frames: the first turns isSwitch into checkTrigger, a later
    // one drops the two pieces and looks at the moves left. If the board gets busy in between, the
    // second step waits.
    if (swap.isSwitch && !swap.checkRemove && idle) {
        swap.isSwitch = false;
        swap.checkTrigger = true;
    } else if (swap.checkTrigger && idle) {
        swap.SelectCandy = nullptr;
        swap.ChangeCandy = nullptr;
        swap.checkTrigger = false;
        // checkGameOver stays set while the routine waits, so only one such check runs at a time.
        if (LevelManage::Instance().iMove == 0 && !checkGameOver) {
            checkGameOver = true;
            StartRoutine(CheckGameOver());
        }
    }
}

void CandyGameManage::EndOfMove() {
    auto& lv = LevelManage::Instance();
    auto& scene = BoardServices::Scene();
    // A negative slot means the level has no bubble target.
    const int slot = lv.TargetIndex(LevelTargetType::Bubbles);
    if (slot >= 0 && !ppcleard && scene.iTargetNum(slot) < scene.iTargetMaxCount(slot)) {
        int r = -1, c = -1;
        if (DownManage::Instance().putNewPP(r, c)) {
            StartRoutine(SettleBubble(r, c));
            // The new bubble also has to be cleared, so the goal grows with it: 4 of 10 becomes 4
            // of 11.
            scene.SetTargetMaxCount(slot, scene.iTargetMaxCount(slot) + 1);
            scene.RefreshTarget9(false);
        }
    }
    // Reset after the test above, so the flag speaks for one move only.
    ppcleard = false;
    BoardServices::Mechanics().checkGameObj();
    FreshAffecDDic();
}

engine::Routine CandyGameManage::CheckGameOver() {
    co_await engine::NextFrame{};
    engine::Log::Info("SIJICHK  run checkgameover before");
    auto& scene = BoardServices::Scene();
    while (CheckHuocheIsAllEnd() || !CheckAirPlaneNoFly() || scene.MovesInFlight()) co_await engine::NextFrame{};
    engine::Log::Info("SIJICHK  run checkgameover check cycle end,will stop game");
    co_await engine::WaitForSeconds{0.4f};
    // Cleared before the early return below; otherwise no later move could start this check again.
    checkGameOver = false;
    // A clock removed by the last move gave moves back: the level goes on,
    // and the next move that spends the last one checks again.
    if (LevelManage::Instance().iMove > 0 || scene.MovesInFlight()) co_return;
    scene.GameOver();
}

engine::Routine CandyGameManage::SettleBubble(int row, int col) {
    co_await engine::WaitForSeconds{0.5f};
    // Looked up again by cell after the wait, because the bubble may have gone or been replaced in
    // that half second.
    Down* d = GetDown(row, col);
    if (!d || d->key != "PP") co_return;
    // Visits the bubble and all its descendants with a stack of its own, setting each one to full
    // scale.
    std::vector<engine::Transform*> todo{d->transform()};
    while (!todo.empty()) {
        auto* t = todo.back();
        todo.pop_back();
        t->SetLocalScale({1, 1, 1});
        for (int i = 0; i < t->childCount(); ++i) todo.push_back(t->GetChild(i));
    }
}

bool CandyGameManage::CheckAirPlaneNoFly() const {
    auto* fx = FXObjParent.Get();
    // Without an effects parent there is nothing in flight, so the answer is true.
    if (!fx) return true;
    for (int i = 0; i < fx->childCount(); ++i) {
        const auto& name = fx->GetChild(i)->gameObject()->name();
        // Compared by prefix, so instances whose names carry a suffix still count.
        if (StringUtils::StartsWith(name, "fx_huixuanbiao_animation2") || StringUtils::StartsWith(name, "fx_swap_with_plane"))
            return false;
    }
    return true;
}

bool CandyGameManage::CheckHuocheIsAllEnd() const {
    if (!LevelManage::Instance().HasTarget(LevelTargetType::Trains) || huocheList.empty()) return false;
    bool willArrive = false;
    for (std::size_t i = 0; i < huocheList.size(); ++i) {
        Candy* t = huocheList[i].Get();
        if (!t) continue;
        // A train that can never enter a station (its track has none, or it has
        // no track at all) counts as arrived: the level must not wait for it.
        if (!CandyObj::TrainReachesStation(*t)) {
            engine::Log::Warning("HC train at:" + std::to_string(t->row) + "," + std::to_string(t->col) +
                                 " reaches no station, counts as arrived");
            continue;
        }
        // hcTriggStep is an index into hcPath: on a path of 5 steps, 3 means still under way and 4
        // means the end. The cast keeps an empty path at -1 instead of a huge unsigned value.
        if (t->hcTriggStep < static_cast<int>(t->hcPath.size()) - 1) {
            engine::Log::Info("SIJICHK  run huoche at:" + std::to_string(i) + " state:" + EnumName(t->state) +
                              " trigg:" + std::to_string(t->hcTriggStep) + " path:" + std::to_string(t->hcPath.size()));
            return false;
        }
        // Stays false when the list holds only trains that are gone or reach no station.
        willArrive = true;
    }
    return willArrive;
}

// ---- hooks -------------------------------------------------------------------

void CandyGameManage::InitGuidData() { BoardServices::Guide().InitGuidData(); }
bool CandyGameManage::GridCanMove(int row, int col) { return BoardServices::Guide().GridCanMove(row, col); }
bool CandyGameManage::GridCanDbClick(int row, int col) { return BoardServices::Guide().GridCanDbClick(row, col); }
void CandyGameManage::GuideCandyClick() { BoardServices::Guide().CandyClick(); }
void CandyGameManage::GuideCandyChange() { BoardServices::Guide().CandyChange(); }
void CandyGameManage::AddScore() { BoardServices::Scene().AddScore(SkillType::None, 0); }
int CandyGameManage::GetTarget7() { return BoardServices::Scene().GetTarget7Num(); }
void CandyGameManage::RefreshMove() { BoardServices::Scene().RefreshMove(true); }
bool CandyGameManage::GetGameWinByChange() { return BoardServices::Scene().GetGameWinByChange(); }
void CandyGameManage::RefreshTarget1() { BoardServices::Scene().RefreshTarget1(false); }

std::string CandyGameManage::GetObjFunctionByKey(const std::string& key) {
    // A key missing from the table gives "0", so callers get a number as text either way.
    auto k = data::DataGameObj::FindKey(key);
    return k ? data::DataGameObj::Instance().GetContentByKeyAndType(*k, data::GameObjType::i_Function) : "0";
}

bool CandyGameManage::GetSutong() {
    auto& player = BoardServices::Player();
    return player.GetGameWinNum() >= 20 && player.GetGameLoseNum() < 2;
}

void CandyGameManage::CandyChangeComplete(bool skillChange, engine::Vec2 pos) {
    auto& scene = BoardServices::Scene();
    const int moves = scene.iMoveNum();
    // Exactly 3 moves left takes precedence over the skill animation; with fewer than 3 neither
    // plays.
    if (moves == 3) scene.PlayAnim("static_3bu", "static");
    else if (moves > 3 && skillChange) scene.PlayAnim("skill_compose", "static");
    if (!skillChange) scene.PlayADSLibao(pos.x, pos.y);
    BoardServices::Audio().PlaySFX2D(data::AudioKey::switch_sound_1);
}

void CandyGameManage::ResetTipTime() { tipTime = Now(); }

// Adds the counts of this level to the player's tasks without clearing them. StartLevel clears
// them, so a second call in the same level would add them again.
void CandyGameManage::SaveTask() {
    auto& player = BoardServices::Player();
    player.AddChristmasTaskNum(removeRedCandyNum);
    player.AddChristmasTaskNum(removeYellowCandyNum);
    player.AddChristmasTaskNum(removeBlueCandyNum);
    player.AddTaskNumByType(1, removeRedCandyNumPetTask);
    player.AddTaskNumByType(2, removeYellowCandyNumPetTask);
    player.AddTaskNumByType(3, removeBlueCandyNumPetTask);
    player.AddTaskNumByType(4, removeGreenCandyNumPetTask);
    player.AddTaskNumByType(5, removeSkillNum);
}

// Hands out the reserved keys of a column from row 0 on, each once, and "@" when none is left.
// With two rows, column 2 gives YuliuObj[0][2], then YuliuObj[1][2], then "@".
std::string CandyGameManage::GetYuliuKey(int col) {
    if (BoardServices::Player().IsDifficultLevel()) return "@";
    auto& lv = LevelManage::Instance();
    for (std::size_t r = 0; r < lv.YuliuObjBool.size(); ++r) {
        // Checked for each row, as rows may differ in length; the first row too short for the
        // column ends the search.
        if (col < 0 || col >= static_cast<int>(lv.YuliuObjBool[r].size())) return "@";
        if (!lv.YuliuObjBool[r][static_cast<std::size_t>(col)]) {
            // YuliuObjBool marks what has been handed out and shares its indices with YuliuObj, so
            // both must keep the same shape.
            lv.YuliuObjBool[r][static_cast<std::size_t>(col)] = true;
            return lv.YuliuObj[r][static_cast<std::size_t>(col)];
        }
    }
    return "@";
}

// The pair removals are passed to the mechanics with a and b in the order given.
void CandyGameManage::RemoveC(Candy* a, Candy* b, bool delay) { BoardServices::Mechanics().RemoveC(a, b, delay); }
void CandyGameManage::RemoveCC(Candy* a, Candy* b) { BoardServices::Mechanics().RemoveCC(a, b); }
void CandyGameManage::RemoveHV(Candy* a, Candy* b) { BoardServices::Mechanics().RemoveHV(a, b); }
void CandyGameManage::Remove3HV(Candy* a, Candy* b) { BoardServices::Mechanics().Remove3HV(a, b); }
void CandyGameManage::Remove3H(Candy* a, Candy* b) { BoardServices::Mechanics().Remove3H(a, b); }
void CandyGameManage::Remove3V(Candy* a, Candy* b) { BoardServices::Mechanics().Remove3V(a, b); }
void CandyGameManage::RemoveFT(Candy* a, Candy* b) { BoardServices::Mechanics().RemoveFT(a, b); }
void CandyGameManage::RemoveTT(Candy* a, Candy* b) { BoardServices::Mechanics().RemoveTT(a, b); }
void CandyGameManage::RemoveFF(Candy* a, Candy* b) { BoardServices::Mechanics().RemoveFF(a, b); }
