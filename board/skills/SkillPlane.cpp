// The plane: it hits its four neighbours, leaves its cell, and flies along a
// curve to a target chosen by the level's goals (SkillPlaneTarget.cpp), where
// it clears what it finds. A plane that arrives at an empty cell flies on, at
// most twice. A plane swapped with a rocket or a bomb carries it to the cell
// where it does the most and drops it there; two planes send out three.
//
// Planes in flight do not hold the board busy: only the take-off does. While
// one flies, its object stands under the board's effect parent under its
// template's name, and the end-of-level check waits for it. Everything later
// runs as a routine of the live board or a tween of the plane object, and
// holds its pieces through handles, so a scene change or a piece gone back to
// its pool leaves nothing to call back into.
//
// The curve's control point only shows, so it is drawn from the looks'
// generator; where a plane lands comes from the game's.
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/CandyObj.h"
#include "board/model/Down.h"
#include "board/model/DownManage.h"
#include "board/model/FloorManage.h"
#include "board/model/GameManage.h"
#include "board/model/ResManage.h"
#include "board/model/Top.h"
#include "board/model/TopManage.h"
#include "board/skills/EffectManage.h"
#include "board/skills/SkillManage.h"
#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SpriteRenderer.h"
#include "engine/Tween.h"
#include "framework/Common.h"
#include "framework/SceneObjectManager.h"

namespace {

constexpr const char* kPlane = "FXPre/fx_huixuanbiao/fx_huixuanbiao_animation2";
constexpr const char* kCarryingPlane = "FXPre/fx_huixuanbiao/fx_swap_with_plane";
constexpr float kFlySpeed = 2.5f;
// A carried special is drawn above everything on the board while it rides.
constexpr int kCarriedOrder = 88;

GameManage* Board() { return GameManage::Instance(); }

// The world position of a cell centre.
engine::Vec3 CellWorld(GameManage* board, int row, int col) {
    const engine::Vec3 local = GameManage::GetPositionByRowCol(row, col);
    auto* parent = board ? board->CandyObjParent.Get() : nullptr;
    return parent ? parent->TransformPoint(local) : local;
}

// From a point that stands for one cell to the same spot of another cell.
engine::Vec3 Across(GameManage* board, engine::Vec3 from, CellPos fromCell, CellPos toCell) {
    return from + (CellWorld(board, toCell.row, toCell.col) - CellWorld(board, fromCell.row, fromCell.col));
}

float PlaneDistance(engine::Vec3 a, engine::Vec3 b) { return std::hypot(b.x - a.x, b.y - a.y); }

void ScaleAll(engine::Transform* t, float s) {
    if (!t) return;
    t->SetLocalScale({s, s, s});
    for (int i = 0; i < t->childCount(); ++i) ScaleAll(t->GetChild(i), s);
}

bool IsCurtain(const Top* top) { return top && (top->key == "CL1" || top->key == "CL2" || top->key == "CL3"); }

// Where a plane flies on: without jam nothing at all stands there; with jam
// the cell is already under jam and holds nothing else.
bool EmptyOnArrival(GameManage* board, CellPos cell, bool jam) {
    if (!board || board->GetCandy(cell.row, cell.col) || board->GetTop(cell.row, cell.col)) return false;
    Down* down = board->GetDown(cell.row, cell.col);
    return jam ? down && down->key == "D" : !down;
}

// Takes the target piece when it is free to go; a curtain over it gives up a
// segment even if one of the same curtain went this round.
bool TakeTarget(GameManage* board, Candy* p, bool jam) {
    if (!p || !p->GetIsNone() || !p->RemoveBySkill()) return false;
    if (IsCurtain(board->GetTop(p->row, p->col))) TopManage::Instance().vecCurRoundClearJuanLian.clear();
    if (jam) p->isAffectD = true;
    return true;
}

void HitLayers(GameManage* board, CellPos cell, bool jam) {
    auto& downs = DownManage::Instance();
    if (jam) downs.AffectD(cell.row, cell.col);
    if (!board->GetTop(cell.row, cell.col)) downs.CheckRemove(cell.row, cell.col);
}

// The landing of a plane that carries nothing.
void Hit(CellPos target, int tag, bool jam, const std::string& key) {
    auto* board = Board();
    if (board) {
        Candy* p = board->GetCandy(target.row, target.col);
        if (TakeTarget(board, p, jam)) {
            p->SetState(CandyState::WaitRemove, false);
            p->WaitRemove(false, tag, 0.01f, false);
        } else {
            HitLayers(board, target, jam);
        }
        EffectSkills::Guard("PlayAirPlaneClear", [&](EffectManage& m) { m.PlayAirPlaneClear(target.row, target.col); });
    }
    SkillManage::Instance().ReleaseAirKey(key);
}

engine::GameObject* TakePlane(GameManage* board) {
    auto* parent = board ? board->FXObjParent.Get() : nullptr;
    if (!parent) return nullptr;
    try {
        return SceneObjectManager::GetPoolObject(kPlane, parent);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("SkillManage: ") + e.what());
        return nullptr;
    }
}

void ReturnPlane(engine::GameObject* go) {
    if (!go) return;
    try {
        SceneObjectManager::DestroyPoolObject(go);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("SkillManage: ") + e.what());
        engine::Destroy(go);
    }
}

// The arrival of a plane without partner: on an empty cell it may fly on,
// otherwise it shrinks and hits. limitFlights: a third flight always hits.
void Arrive(engine::Ref<engine::GameObject> plane, engine::Vec3 at, CellPos target, int tag, bool jam, int flyNum,
            const std::string& key, bool limitFlights) {
    auto& skills = SkillManage::Instance();
    auto* board = Board();
    if ((!limitFlights || flyNum <= 2) && EmptyOnArrival(board, target, jam)) {
        skills.ReleaseAirKey(key);
        skills.AirPlaneFly(tag, at, jam, nullptr, target.row, target.col, flyNum, plane.Get());
        return;
    }
    SkillManage::Sound(data::AudioKey::AirHit);
    if (auto* go = plane.Get()) engine::Tweens::Scale(go->transform(), 0.5f, 0.1f);
    SkillManage::After(0.1f, [plane, target, tag, jam, key] {
        ReturnPlane(plane.Get());
        Hit(target, tag, jam, key);
    });
}

// Runs `each` with the curve point for t from 0 to 1 over the seconds, eased
// in, then `done`; without an object to move only the wait remains.
void FlyCurve(engine::GameObject* go, engine::Vec3 from, engine::Vec3 control, engine::Vec3 to, float seconds,
              std::function<void(engine::Vec3)> each, std::function<void()> done) {
    if (!go) {
        SkillManage::After(seconds, std::move(done));
        return;
    }
    const engine::Ref<engine::GameObject> plane(go);
    engine::Tweens::Float(
        0, 1, seconds,
        [plane, from, control, to, each](float t) {
            auto* g = plane.Get();
            if (!g) return;
            const engine::Vec3 p = Common::Bezier2(from, control, to, t);
            g->transform()->SetPosition(p);
            if (each) each(p);
        },
        go)
        .SetEase(engine::Ease::InQuint)
        .OnComplete(std::move(done));
}

// What a take-off leaves to the flight.
struct TakeOff {
    bool jam = false;
    int tag = 0;
    int row = 0, col = 0;
    engine::Vec3 world{};
    std::vector<CellPos> unclude;
};

// What a carried special shows on the carrying plane, by its kind.
engine::SpritePtr CarriedSprite(SkillType skill) {
    auto* res = ResManage::Instance();
    if (!res) return nullptr;
    switch (skill) {
        case SkillType::SkillH: return ResManage::At(res->Skill_H, 6);
        case SkillType::SkillV: return ResManage::At(res->Skill_V, 6);
        case SkillType::SkillT: return ResManage::At(res->Skill_T, 6);
        default: return nullptr;
    }
}

// A row rocket lands across the chipper parts that lie along its row, a
// column rocket across those along its column; a lantern is never taken.
bool RocketTakesLanding(const Candy* p, SkillType partner) {
    if (p->candyType == CandyId::Lantern) return false;
    if (p->candyType >= 181 && p->candyType <= 190)
        return partner == SkillType::SkillH ? p->candyType <= 185 : p->candyType >= 186;
    return true;
}

void CarryFlight(Candy* plane, Candy* partner, TakeOff off);

}  // namespace

float SkillManage::PlaneFlyTime(float distance) { return std::clamp(distance / kFlySpeed, 0.9f, 1.8f); }

// ---- take-off ------------------------------------------------------------------------

void SkillManage::UseSkillF2(Candy* candy, Candy* exclude) {
    auto* board = Board();
    if (!board || !candy) return;
    BindAirRegister();
    Candy* partner = exclude && exclude->GetState() == CandyState::None ? exclude : nullptr;
    if (partner && board->GetCandy(partner->row, partner->col) == partner)
        board->SetCandy(partner->row, partner->col, nullptr);

    Candy* centre = candy;
    if (partner) {
        const engine::Vec3 d =
            partner->transform()->localPosition() - GameManage::GetPositionByRowCol(partner->row, partner->col);
        if (std::hypot(d.x, d.y) <= 0.2f) centre = partner;
    }
    const int postRow = centre->row, postCol = centre->col;
    const bool jam = DownSpreads(postRow, postCol);
    candy->isAffectD = jam;
    if (partner) partner->isAffectD = jam;
    Busy(skillDelayForWaitRemove + 0.3f);

    Candy* swapped = candy->cachedCandy.Get();
    candy->cachedCandy = nullptr;

    TakeOff off;
    off.jam = jam;
    std::array<bool, 4> checkRemove{};
    // Up, left, down, right.
    const std::array<CellPos, 4> list2{CellPos{postRow + 1, postCol}, CellPos{postRow, postCol - 1},
                                       CellPos{postRow - 1, postCol}, CellPos{postRow, postCol + 1}};
    const std::array<Candy*, 4> around{centre->GetUpCandy(false, true), centre->GetLeftCandy(false, true),
                                       centre->GetDownCandy(false, true), centre->GetRightCandy(false, true)};
    auto markCell = [&](std::size_t i) {
        checkRemove[i] = true;
        if (jam) board->SetAffectDInfo(list2[i].row, list2[i].col, true);
    };
    if (candy->isCheckGround)
        for (std::size_t i = 0; i < 4; ++i) {
            const CellPos cell = list2[i];
            if (GameManage::OutOfBounds(cell.row, cell.col)) continue;
            Candy* n = around[i];
            if (!n) {
                Candy* there = board->GetCandy(cell.row, cell.col);
                if (!there || (there->key != "CM" && !there->HasNextLevel())) markCell(i);
                continue;
            }
            if (swapped && cell == CellPos{swapped->row, swapped->col}) continue;
            // The plane itself stands next to a partner it merged with: only its cell's layers are hit.
            if (n == candy || (partner && cell == CellPos{partner->row, partner->col})) {
                markCell(i);
                continue;
            }
            if (!n->RemoveBySkill()) continue;
            n->SetState(CandyState::WaitRemove, false);
            n->removeBySkil = SkillType::SkillF;
            n->SetCheckGround(true);
            n->WaitRemove(true, candy->candyType, skillDelayForWaitRemove, jam);
            if (jam && !board->GetTop(cell.row, cell.col) && !n->HasNextLevel())
                board->SetAffectDInfo(cell.row, cell.col, true);
            CheckUncludeList(n, off.unclude);
        }
    After(skillDelayForWaitRemove, [checkRemove, list2, postRow, postCol, jam] {
        for (std::size_t i = 0; i < 4; ++i)
            if (checkRemove[i]) HitEmptyCell(list2[i].row, list2[i].col, jam);
        HitEmptyCell(postRow, postCol, jam);
    });

    EffectSkills::Guard("PlayAirplaneBomb", [&](EffectManage& m) { m.PlayAirplaneBomb(centre); });
    if (auto* obj = dynamic_cast<CandyObj*>(partner)) obj->PlaySkillTAnim();

    off.row = candy->row;
    off.col = candy->col;
    off.world = candy->transform()->position();
    off.tag = candy->candyType;
    candy->isRemoveScale = false;
    candy->SetCheckGround(true);
    candy->SetState(CandyState::SkilRemove, false);
    candy->WaitRemove(false, candy->candyType, 0.01f, false);

    if (!partner) {
        AirPlaneFly(off.tag, off.world, off.jam, &off.unclude, off.row, off.col, 0, nullptr);
        return;
    }
    CarryFlight(candy, partner, std::move(off));
}

// ---- one flight ------------------------------------------------------------------------

void SkillManage::AirPlaneFly(int cacheCandyTyp, engine::Vec3 startPos, bool AffectD,
                              const std::vector<CellPos>* uncludeList, int row, int col, int flyNum,
                              engine::GameObject* flyGo) {
    auto* board = Board();
    if (!board) return;
    ++flyNum;
    std::string key;
    const CandyLv chosen = GetRandomCanyByPrivoty(key, AffectD, uncludeList, row, col, -1, -1, 0);
    CellPos target{chosen.row, chosen.col};
    if (chosen.lv <= 0) GetRandomCandyPos(CellPos{row, col}, target.row, target.col, nullptr, uncludeList);

    const engine::Vec3 from = startPos;
    const engine::Vec3 to = Across(board, startPos, {row, col}, target);
    engine::Vec3 control = Common::CaluateBezier2ControlPos(from, to);
    control.z = from.z;

    engine::GameObject* go = flyGo ? flyGo : TakePlane(board);
    if (go) {
        go->transform()->SetPosition(from);
        ScaleAll(go->transform(), 1);
    }
    const float duration = PlaneFlyTime(PlaneDistance(from, to));
    Sound(data::AudioKey::AirFlying);
    const engine::Ref<engine::GameObject> plane(go);
    FlyCurve(go, from, control, to, duration, nullptr, [plane, to, target, cacheCandyTyp, AffectD, flyNum, key] {
        Arrive(plane, to, target, cacheCandyTyp, AffectD, flyNum, key, true);
    });
}

// ---- carrying a partner ------------------------------------------------------------------

namespace {

struct Carry {
    PieceHandle partner;
    SkillType partnerSkill = SkillType::None;
    CellPos target;
    std::string key;
    std::vector<std::pair<engine::Ref<engine::SpriteRenderer>, int>> orders;
    engine::Ref<engine::GameObject> go;
    engine::Vec3 from{}, control{}, to{};
    TakeOff off;
};

void CarryLanding(const std::shared_ptr<Carry>& fly) {
    auto* board = Board();
    try {
        if (auto* go = fly->go.Get()) engine::Destroy(go);
        if (board) {
            Candy* p = board->GetCandy(fly->target.row, fly->target.col);
            if (TakeTarget(board, p, fly->off.jam)) {
                // A bomb leaves the piece to its own blast.
                const bool rocket = fly->partnerSkill == SkillType::SkillH || fly->partnerSkill == SkillType::SkillV;
                if (rocket && RocketTakesLanding(p, fly->partnerSkill)) {
                    p->SetState(CandyState::WaitRemove, false);
                    p->WaitRemove(false, fly->off.tag, 0.01f, false);
                }
            } else {
                HitLayers(board, fly->target, fly->off.jam);
            }
            EffectSkills::Guard("PlayAirPlaneClear",
                                [&](EffectManage& m) { m.PlayAirPlaneClear(fly->target.row, fly->target.col); });
        }
        for (auto& [sr, order] : fly->orders)
            if (auto* s = sr.Get()) s->SetSortingOrder(order);
        SkillManage::Instance().ReleaseAirKey(fly->key);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("SkillManage: a carrying plane's landing failed: ") + e.what());
    }
    // The partner is dropped and fires all the same.
    Candy* partner = fly->partner.Get();
    if (!partner) return;
    ScaleAll(partner->transform(), 1);
    partner->transform()->SetLocalPosition(GameManage::GetPositionByRowCol(fly->target.row, fly->target.col));
    if (fly->off.jam) partner->isAffectD = true;
    partner->moveState = CandyMoveState::None;
    partner->SetState(CandyState::ShakeRemove, false);
    partner->WaitRemove(false, partner->candyType, 0.01f, false);
    partner->isTakeFly = false;
}

void CarryFlight(Candy* plane, Candy* partner, TakeOff off) {
    auto* board = Board();
    auto& skills = SkillManage::Instance();
    plane->moveState = CandyMoveState::None;
    partner->isTakeFly = true;
    partner->moveState = CandyMoveState::None;
    ScaleAll(partner->transform(), 0);

    auto fly = std::make_shared<Carry>();
    fly->partner = PieceHandle(partner);
    fly->partnerSkill = partner->nowSkillType;
    const int carried = fly->partnerSkill == SkillType::SkillH   ? 2
                        : fly->partnerSkill == SkillType::SkillV ? 1
                        : fly->partnerSkill == SkillType::SkillT ? 3
                                                                 : 0;
    fly->from = plane->transform()->position();
    const SkillManage::CandyLv chosen = skills.GetRandomCanyByPrivoty(
        fly->key, off.jam, &off.unclude, plane->row, plane->col, partner->row, partner->col, carried);
    fly->target = {chosen.row, chosen.col};
    if (chosen.lv < 1) {
        const CellPos spare{partner->row, partner->col};
        skills.GetRandomCandyPos(CellPos{plane->row, plane->col}, fly->target.row, fly->target.col, &spare,
                                 &off.unclude);
    }
    const engine::Vec3 d =
        partner->transform()->localPosition() - GameManage::GetPositionByRowCol(partner->row, partner->col);
    const CellPos from = std::hypot(d.x, d.y) <= 0.1f ? CellPos{partner->row, partner->col} : CellPos{plane->row, plane->col};
    fly->to = Across(board, fly->from, from, fly->target);
    fly->control = Common::CaluateBezier2ControlPos(fly->from, fly->to);
    fly->control.z = fly->from.z;

    for (auto* sr : partner->gameObject()->GetComponentsInChildren<engine::SpriteRenderer>()) {
        fly->orders.push_back({engine::Ref<engine::SpriteRenderer>(sr), sr->sortingOrder()});
        sr->SetSortingOrder(kCarriedOrder);
    }
    // It stays off the grid; its cell is where it will go off.
    partner->row = fly->target.row;
    partner->col = fly->target.col;
    fly->off = std::move(off);

    SkillManage::After(0.01f, [fly] {
        auto* b = Board();
        engine::GameObject* go = nullptr;
        if (auto* parent = b ? b->FXObjParent.Get() : nullptr) {
            try {
                go = SceneObjectManager::CreateObject(kCarryingPlane, parent);
            } catch (const std::exception& e) {
                engine::Log::Warning(std::string("SkillManage: ") + e.what());
            }
        }
        if (go) {
            go->transform()->SetPosition(fly->from);
            ScaleAll(go->transform(), 1);
            fly->go = engine::Ref<engine::GameObject>(go);
            if (go->transform()->childCount() > 0) {
                auto* first = go->transform()->GetChild(0);
                if (auto* animator = first->gameObject()->GetComponent<engine::Animator>())
                    animator->Play("plane_bottom_right_fly");
                if (first->childCount() > 0)
                    if (auto* sr = first->GetChild(0)->gameObject()->GetComponent<engine::SpriteRenderer>())
                        if (auto sprite = CarriedSprite(fly->partnerSkill)) sr->SetSprite(sprite);
            }
        }
        const float duration = SkillManage::PlaneFlyTime(PlaneDistance(fly->from, fly->to));
        SkillManage::Sound(data::AudioKey::AirFlying);
        FlyCurve(
            go, fly->from, fly->control, fly->to, duration,
            [fly](engine::Vec3 at) {
                if (Candy* p = fly->partner.Get()) p->transform()->SetPosition(at);
            },
            [fly] {
                SkillManage::Sound(data::AudioKey::AirHit);
                if (auto* g = fly->go.Get()) engine::Tweens::Scale(g->transform(), 0.5f, 0.1f);
                SkillManage::After(0.1f, [fly] { CarryLanding(fly); });
            });
    });
}

}  // namespace

// ---- two planes: three flights ----------------------------------------------------------

std::array<float, 3> SkillManage::SpreadThreeDurations(std::array<float, 3> d, bool sameColumn,
                                                       std::array<int, 3> endRows) {
    if (std::fabs(d[0] - d[1]) < 0.1f) d[1] = d[1] >= d[0] ? d[0] + 0.11f : d[0] - 0.11f;
    if (std::fabs(d[0] - d[2]) < 0.1f) {
        if (d[1] - d[0] >= 0.2f) d[2] = d[0] + 0.1f;
        else if (d[1] > d[0]) d[2] = d[0] - 0.1f;
        else if (d[0] - d[1] >= 0.2f) d[2] = d[1] + 0.1f;
        else d[2] = d[0] + 0.1f;
    }
    if (sameColumn) {
        // The lowest target waits longest, so the planes land from the top down.
        std::array<float, 3> sorted = d;
        std::sort(sorted.begin(), sorted.end());
        std::array<int, 3> order{0, 1, 2};
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return endRows[a] > endRows[b]; });
        for (std::size_t i = 0; i < 3; ++i) d[static_cast<std::size_t>(order[i])] = sorted[i];
    }
    return d;
}

void SkillManage::UseSkillFF2(Candy* candy, Candy* exclude, const std::vector<CellPos>* other) {
    auto* board = Board();
    if (!board || !candy) return;
    BindAirRegister();
    Candy* second = exclude;
    const bool jam = candy->isAffectD || (second && second->isAffectD);
    const int row = candy->row, col = candy->col, type = candy->candyType;
    const CellPos secondCell = second ? CellPos{second->row, second->col} : CellPos{};
    const bool firstJam = candy->isAffectD;
    const engine::Vec3 start = candy->transform()->position();
    for (Candy* c : {candy, second}) {
        if (!c) continue;
        c->isRemoveScale = false;
        c->SetCheckGround(true);
        c->SetState(CandyState::SkilRemove, false);
        c->WaitRemove(false, type, 0.01f, false);
    }

    const float x = start.x, y = start.y, z = start.z;
    const int lastCol = board->CandyObjArray.width() - 1;
    std::array<engine::Vec3, 3> hops;
    if (col == 0)
        hops = {engine::Vec3{x - 0.3113611f, y - 0.6932923f, z}, engine::Vec3{x + 0.76f, y, z},
                engine::Vec3{x - 0.3113611f, y + 0.6932923f, z}};
    else if (col == lastCol)
        hops = {engine::Vec3{x + 0.3113611f, y - 0.6932923f, z}, engine::Vec3{x + 0.76f, y, z},
                engine::Vec3{x + 0.3113611f, y + 0.6932923f, z}};
    else
        hops = {engine::Vec3{x, y + 0.76f, z}, engine::Vec3{x - 0.5680639f, y - 0.5048795f, z},
                engine::Vec3{x + 0.5680639f, y - 0.5048795f, z}};

    std::array<int, 3> tags{};
    for (auto& t : tags) t = FreshSeq() * 1000 + type;

    const auto list = GetRandomCanyByPrivotyList(firstJam, other, row, col, secondCell.row, secondCell.col);
    std::vector<CellPos> targets;
    std::vector<bool> ranked;
    const std::size_t n = list.size();
    auto take = [&](const CandyLv& c) {
        targets.push_back({c.row, c.col});
        ranked.push_back(true);
    };
    if (n < 3) {
        for (const auto& c : list) take(c);
        for (int atLeast : {2, 3})
            for (const auto& c : list)
                if (targets.size() < 3 && c.isCM >= atLeast) take(c);
        while (targets.size() < 3) {
            CellPos cell;
            GetRandomCandyPos(CellPos{row, col}, cell.row, cell.col, second ? &secondCell : nullptr, nullptr);
            targets.push_back(cell);
            ranked.push_back(false);
        }
    } else if (n == 3) {
        for (const auto& c : list) take(c);
    } else {
        std::vector<CandyLv> pool;
        // Whole levels at a time: ten equal candidates all go into the draw,
        // not the first three of the scan.
        for (int lv = 1; lv <= 6 && pool.size() <= 2; ++lv)
            for (const auto& c : list)
                if (c.lv == lv) pool.push_back(c);
        const int lowest = list.back().lv;
        const bool allLowest =
            std::all_of(pool.begin(), pool.end(), [&](const CandyLv& c) { return c.lv == lowest; });
        if (pool.size() == 3 || allLowest) {
            for (int i = 0; i < 3 && !pool.empty(); ++i) {
                const auto k = static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(pool.size())));
                take(pool[k]);
                pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(k));
            }
        } else {
            for (int i = 0; i < 3; ++i) take(pool[static_cast<std::size_t>(i)]);
        }
    }

    std::array<engine::Vec3, 3> ends{};
    std::array<float, 3> d{};
    std::array<int, 3> endRows{};
    for (std::size_t i = 0; i < 3; ++i) {
        const CellPos t = targets[i];
        Candy* there = ranked[i] ? nullptr : board->GetCandy(t.row, t.col);
        ends[i] = there ? there->transform()->position() : Across(board, start, {row, col}, t);
        ends[i].z = z;
        d[i] = PlaneFlyTime(PlaneDistance(start, ends[i]));
        endRows[i] = t.row;
    }
    const bool sameColumn = std::fabs(ends[0].x - ends[1].x) < 1e-4f && std::fabs(ends[0].x - ends[2].x) < 1e-4f;
    d = SpreadThreeDurations(d, sameColumn, endRows);
    for (std::size_t i = 0; i < 3; ++i) AirPlaneThreeFly(start, hops[i], ends[i], targets[i], tags[i], jam, d[i]);
}

void SkillManage::AirPlaneThreeFly(engine::Vec3 startPos, engine::Vec3 tmpPos, engine::Vec3 destPos, CellPos destIdx,
                                   int candyType, bool isAffectD, float durations) {
    auto* board = Board();
    if (!board) return;
    engine::GameObject* go = TakePlane(board);
    if (go) {
        go->transform()->SetPosition(startPos);
        ScaleAll(go->transform(), 1);
    }
    engine::Vec3 control = Common::CaluateBezier2ControlPos(tmpPos, destPos);
    control.z = startPos.z;
    destPos.z = startPos.z;
    const engine::Ref<engine::GameObject> plane(go);
    constexpr float kHop = 0.304f;
    After(0.1f, [plane, tmpPos] {
        if (auto* g = plane.Get()) engine::Tweens::Move(g->transform(), tmpPos, kHop).SetEase(engine::Ease::OutQuint);
        Sound(data::AudioKey::AirFlying);
    });
    After(kHop, [plane, tmpPos, control, destPos, destIdx, candyType, isAffectD, durations] {
        auto arrive = [plane, destPos, destIdx, candyType, isAffectD] {
            // Its first arrival may fly on with room for one more flight.
            Arrive(plane, destPos, destIdx, candyType, isAffectD, 1, std::string(), false);
        };
        FlyCurve(plane.Get(), tmpPos, control, destPos, std::max(0.0f, durations - kHop), nullptr, arrive);
    });
}
