// The dispatcher and the steps every executor shares.
#include "board/skills/SkillManage.h"

#include <utility>

#include "board/mechanics/BoardEvents.h"
#include "board/mechanics/RemoveManage.h"
#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/Down.h"
#include "board/model/DownManage.h"
#include "board/model/GameManage.h"
#include "board/skills/EffectManage.h"
#include "engine/Routine.h"

namespace {

// Both parameters are taken by value so that they live in the coroutine's frame: After has long
// returned when fn runs, and a reference to its argument would dangle across the wait.
engine::Routine AfterRoutine(float seconds, std::function<void()> fn) {
    co_await engine::WaitForSeconds{seconds};
    fn();
}

}  // namespace

void EffectSkills::UseSkill(Candy* piece, SkillType type, int candyType, Candy* exclude,
                            const std::vector<CellPos>* skip) {
    SkillManage::Instance().UseSkill(piece, type, candyType, exclude, skip);
}

// Works in three steps: reject, announce, dispatch. A null piece or a type out of range leaves
// before the event, so listeners hear nothing of it.
void SkillManage::UseSkill(Candy* candy, SkillType skilltype, int candyType, Candy* exclude,
                           const std::vector<CellPos>* other) {
    const int t = static_cast<int>(skilltype);
    if (!candy || t < 1 || t > 19) return;
    // A colour ball fires once; the repeat that its guard turns away is no firing.
    const bool repeatBall =
        skilltype == SkillType::SkillC && (candy->GetState() != CandyState::Remove || candy->huocheParticleOn);
    // Raised before the executor runs, so the cell reported is the one the piece fires from.
    if (!repeatBall) BoardEvents::OnFire().Invoke(SkillFired{skilltype, CellPos{candy->row, candy->col}});
    switch (skilltype) {
        case SkillType::SkillF: UseSkillF2(candy, exclude); break;
        case SkillType::SkillH: UseSkillH(candy); break;
        case SkillType::SkillV: UseSkillV(candy); break;
        case SkillType::SkillT: UseSkillT(candy); break;
        // A repeat still reaches UseSkillC; only its event is held back above.
        case SkillType::SkillC: UseSkillC(candy, candyType); break;
        case SkillType::Skill_HV: UseSkillHV(candy); break;
        case SkillType::Skill_3_HV: UseSkill3HV(candy); break;
        case SkillType::Skill_3_H: UseSkill3H(candy); break;
        case SkillType::Skill_3_V: UseSkill3V(candy); break;
        case SkillType::Skill_F_T: UseSkillFT(candy); break;
        case SkillType::Skill_T_T: UseSkillTT(candy); break;
        case SkillType::Skill_F_F: UseSkillFF2(candy, exclude, other); break;
        case SkillType::Skill_C_F: UseSkillCF(candy); break;
        case SkillType::Skill_C_C: UseSkillCC(candy); break;
        case SkillType::Skill_MFG: UseSkillMFG(candy); break;
        case SkillType::Skill_MQ: UseSkillMQ(candy); break;
        case SkillType::Skill_QQ: UseSkillQiQiu(candy); break;
        case SkillType::Skill_GT1: UseSkill1H2V(candy); break;
        case SkillType::Skill_GT2: UseSkill2H1V(candy); break;
        default: break;
    }
}

// ---- shared steps -----------------------------------------------------------------

void SkillManage::After(float seconds, std::function<void()> fn) {
    // A zero delay runs fn before After returns, and does so even without a board. With a positive
    // delay and no board, fn is dropped.
    if (seconds <= 0) {
        fn();
        return;
    }
    // The board owns the wait: leaving the level stops it with the board.
    if (auto* board = GameManage::Instance()) board->StartRoutine(AfterRoutine(seconds, std::move(fn)));
}

// Callers pass the longest of their sweeps: a honey jar with nothing to take gets 0.3 from its row
// and 0.6 from its column, so it asks for 0.6.
void SkillManage::Busy(float seconds) {
    if (auto* board = GameManage::Instance()) board->SetDelayTime(seconds);
}

void SkillManage::Shake() { BoardServices::Scene().CameraShaker(2, 6, 1); }

void SkillManage::Sound(data::AudioKey key, bool force) { BoardServices::Audio().PlaySFX2D(key, force); }

// Each call may give a new number, so a blast takes one and shares it. PopBalloon packs it with
// the kind id as sequence * 1000 + kind: sequence 7 and kind 3 give 7003.
int SkillManage::FreshSeq() { return RemoveManage::GetRemoveSeq(); }

// False without a board or a down object. The balloon asks this before it pops, to decide whether
// its ring carries jam.
bool SkillManage::DownSpreads(int row, int col) {
    auto* board = GameManage::Instance();
    Down* d = board ? board->GetDown(row, col) : nullptr;
    return d && d->isAffectByObj();
}

// The hit comes with or without jam. PopBalloon also passes cells beyond the edge (row -1 for a
// balloon in row 0) and cells of colour pieces it could not take, so neither call may assume a
// valid, empty cell.
void SkillManage::HitEmptyCell(int row, int col, bool jam) {
    auto& downs = DownManage::Instance();
    downs.CheckRemove(row, col);
    if (jam) downs.AffectD(row, col);
}

// Looks up the top object at the piece's own row and column. Whether the piece is idle is not
// tested here; HoneyCell relies on that to end a side at a moving blocker.
bool SkillManage::IsBlocker(Candy* p) {
    auto* board = GameManage::Instance();
    return p && board && p->GetFunction() == CandyFunction::LineStopper && !board->GetTop(p->row, p->col);
}
