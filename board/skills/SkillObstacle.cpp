// The obstacles that fire skills of their own: the honey jar spreads jam along
// its row and column, the magic ball sends bolts to every piece of the
// commonest colour, the balloon pops its ring and sets off the balloons next
// to it one after another, and the rollers sweep two lines one way and one
// the other. The board model decides when each fires and removes the jar and
// the rollers itself; the magic ball stays and charges again.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "board/mechanics/CandyManage.h"
#include "board/model/BoardServices.h"
#include "board/model/CandyObj.h"
#include "board/model/DownManage.h"
#include "board/model/FloorManage.h"
#include "board/model/GameManage.h"
#include "board/model/Top.h"
#include "board/skills/EffectManage.h"
#include "board/skills/SkillManage.h"
#include "data/DataTables.h"
#include "engine/Tween.h"
#include "framework/StringUtils.h"

namespace {

GameManage* Board() { return GameManage::Instance(); }

bool IsColour(int kind) { return kind >= 0 && kind <= 5; }

// What the honey sweeps hand every piece they take: the jar's kind id, with
// no removal sequence.
constexpr int kHoneyTag = 49;
// Where a honey sweep's longest delay starts: the jar's own clearing effect
// runs that long even when nothing stands near it.
constexpr float kHoneyLongestStart = 0.2f;

// One cell of a honey sweep at `cells` from the jar; false ends the side.
// jamBehindRefusing: a piece that refuses skills still lets jam into its cell.
bool HoneyCell(GameManage* board, int r, int c, int cells, bool jamBehindRefusing, float& longest) {
    auto& skills = SkillManage::Instance();
    const float delay = skills.delayTime * static_cast<float>(cells);
    Candy* p = board->GetCandy(r, c);
    if (p && p->RemoveBySkill()) {
        // Jam goes where a colour piece stands, whether the sweep takes it or
        // it is still on its way in.
        if (IsColour(p->candyType) && !board->GetTop(r, c)) skills.PlayAffectD(delay, r, c, p);
        if (p->GetIsNone()) {
            p->SetState(CandyState::WaitRemove, false);
            p->removeBySkil = SkillType::Skill_MFG;
            p->SetCheckGround(true);
            p->WaitRemove(true, kHoneyTag, delay, true);
            longest = std::max(longest, delay);
        }
        // A blocker ends the side even while it is moving.
        return !SkillManage::IsBlocker(p);
    }
    if ((!p || jamBehindRefusing) && !FloorManage::isNullGrid(r, c)) DownManage::Instance().AffectD(r, c);
    return true;
}

// The kind id of a piece key; -1 when the table does not know it.
int KindOf(const std::string& key) {
    auto k = data::DataGameObj::FindKey(key);
    if (!k) return -1;
    return StringUtils::ParseInt(data::DataGameObj::Instance().GetContentByKeyAndType(*k, data::GameObjType::id))
        .value_or(-1);
}

// The magic ball's charge look back at rest, and the last stage free for the
// next ball.
void EndMagicBall(const PieceHandle& ball) {
    if (auto* obj = dynamic_cast<CandyObj*>(ball.Get())) obj->MoqiuEnd();
    BoardServices::Scene().SetUsingMQ(false);
}

void PopBalloon(const PieceHandle& self, int row, int col, bool jam);

}  // namespace

// ---- honey jar ----------------------------------------------------------------------

void SkillManage::PlayAffectD(float time, int row, int col, Candy* candy) {
    if (!candy || !IsColour(candy->candyType)) return;
    auto* board = Board();
    if (!board) return;
    // Marked now, so the piece that leaves takes jam with it; the cell itself
    // turns when the sweep gets there.
    board->SetAffectDInfo(row, col, true);
    After(time, [row, col] { DownManage::Instance().AffectD(row, col); });
}

float SkillManage::RemoveMFGH(int row, int col) {
    float longest = kHoneyLongestStart;
    auto* board = Board();
    if (!board) return longest + 0.1f;
    for (int c = col - 1; c >= 0; --c)
        if (!HoneyCell(board, row, c, col - c, true, longest)) break;
    // To the right a piece that refuses skills shields its cell from the jam.
    for (int c = col + 1; c < board->CandyObjArray.width(); ++c)
        if (!HoneyCell(board, row, c, c - col, false, longest)) break;
    return longest + 0.1f;
}

float SkillManage::RemoveMFGV(int row, int col) {
    float longest = kHoneyLongestStart;
    auto* board = Board();
    if (!board) return longest + 0.4f;
    for (int r = row + 1; r < board->CandyObjArray.height(); ++r)
        if (!HoneyCell(board, r, col, r - row, true, longest)) break;
    for (int r = row - 1; r >= 0; --r)
        if (!HoneyCell(board, r, col, row - r, true, longest)) break;
    return longest + 0.4f;
}

void SkillManage::UseSkillMFG(Candy* candy) {
    const int row = candy->row, col = candy->col;
    EffectSkills::Guard("PlayHoneyRemove", [&](EffectManage& m) { m.PlayHoneyRemove(row, col); });
    DownManage::Instance().AffectD(row, col);
    const float a = RemoveMFGH(row, col);
    const float b = RemoveMFGV(row, col);
    Busy(std::max(a, b));
}

// ---- magic ball ---------------------------------------------------------------------

void SkillManage::UseSkillMQ(Candy* candy) {
    const PieceHandle self(candy);
    if (candy->GetState() != CandyState::Remove) {
        // It reached its last stage but does not fire: the stage must not stay
        // taken, or no magic ball on this board would ever charge again.
        EndMagicBall(self);
        return;
    }
    auto* board = Board();
    if (!board) return;
    const int colour = KindOf(CandyManage::Instance().GetRandomCandy2());
    const int h = board->CandyObjArray.height(), w = board->CandyObjArray.width();

    int rows = 0, widest = 0;
    for (int r = h - 1; r >= 0; --r) {
        int inRow = 0;
        for (int c = 0; c < w; ++c)
            if (Candy* p = board->GetCandy(r, c); p && p->candyType == colour) ++inRow;
        if (inRow > 0) ++rows;
        widest = std::max(widest, inRow);
    }
    const float T = 0.16f * static_cast<float>(rows) + 0.08f * static_cast<float>(widest);

    const bool win = BoardServices::Scene().isWin();
    float Dmax = 0;
    if (!win) {
        const engine::Vec3 from = candy->transform()->position();
        int metRows = 0;
        for (int r = h - 1; r >= 0; --r) {
            int f = 0;
            for (int c = 0; c < w; ++c) {
                Candy* p = board->GetCandy(r, c);
                if (!p || p->candyType != colour) continue;
                // A cover the bolts may not pick through hides its piece.
                if (Top* top = board->GetTop(r, c); top && !top->SelectByC()) continue;
                ++f;
                const engine::Vec3 to = p->transform()->position();
                const float d = std::hypot(to.x - from.x, to.y - from.y);
                Dmax = std::max(Dmax, d);
                if (!p->GetIsNone() || !p->RemoveBySkill()) continue;
                p->SetState(CandyState::WaitRemove, false);
                p->WaitRemove(true, candy->candyType, T + Dmax / 18 + 0.3f, candy->isAffectD);
                p->removeBySkil = SkillType::None;
                p->SetCheckGround(true);
                p->removeByC = true;
                const float bolt = 0.08f * static_cast<float>(f) + 0.16f * static_cast<float>(metRows);
                EffectSkills::Guard("PlaySkillMQEff", [&](EffectManage& m) { m.PlaySkillMQEff(candy, p, bolt, d / 18); });
            }
            if (f > 0) ++metRows;
        }
    }

    const float U = win ? 0.1f : T + Dmax / 18 + 0.3f + 0.01f;
    if (auto* fx = candy->fxParent.Get())
        EffectSkills::Guard("PlayMQLight", [&](EffectManage& m) { m.PlayMQLight(fx->gameObject(), U); });
    // The stage is freed even when the ball has left the board meanwhile.
    After(U, [self] {
        EndMagicBall(self);
        Shake();
        Sound(data::AudioKey::magic_compose);
    });
}

// ---- balloon ------------------------------------------------------------------------

void SkillManage::UseSkillQiQiu(Candy* candy) {
    const int row = candy->row, col = candy->col, type = candy->candyType;
    if (!candy->isAffectD && DownSpreads(row, col)) candy->isAffectD = true;
    const bool jam = candy->isAffectD;
    if (auto* s = candy->candySprite.Get()) s->SetEnabled(false);
    EffectSkills::Guard("PlaySkillEffQiQiu", [&](EffectManage& m) { m.PlaySkillEffQiQiu(row, col, type); });
    const PieceHandle self(candy);
    // The tween is the balloon's: a balloon that leaves the board before it
    // has swollen takes its pop with it.
    engine::Tweens::Scale(candy->transform(), 2.0f, 0.3f).OnComplete([self, row, col, jam] {
        PopBalloon(self, row, col, jam);
    });
    Shake();
}

namespace {

void PopBalloon(const PieceHandle& self, int row, int col, bool jam) {
    Candy* balloon = self.Get();
    auto* board = Board();
    if (!balloon || !board) return;
    auto& skills = SkillManage::Instance();
    const float wait = skills.skillDelayTime_QiQiu;
    if (auto* s = balloon->candySprite.Get()) s->SetEnabled(false);
    if (auto* obj = dynamic_cast<CandyObj*>(balloon)) obj->PlaySkillTAnim();
    SkillManage::Busy(wait);
    const int tag = SkillManage::FreshSeq() * 1000 + balloon->candyType;
    CandyList taken;
    std::vector<CellPos> later;
    int balloons = 0;
    for (int r = row - 1; r <= row + 1; ++r)
        for (int c = col - 1; c <= col + 1; ++c) {
            if (r == row && c == col) continue;
            // Cells beyond the edge read as empty.
            Candy* p = board->GetCandy(r, c);
            if (!p) {
                later.push_back({r, c});
                continue;
            }
            const bool takes = p->GetIsNone() && p->RemoveBySkill();
            if (takes && p->candyType == CandyId::Balloon) {
                // Neighbouring balloons go one after another, each popping its own ring.
                ++balloons;
                p->removeBySkil = SkillType::Skill_QQ;
                p->isLock = false;
                p->SetCheckGround(true);
                p->SetState(CandyState::WaitRemove, false);
                p->WaitRemove(true, balloon->candyType, wait * static_cast<float>(balloons), jam);
            } else if (takes) {
                if (board->CheckRepeatRemove(p, taken)) continue;
                p->removeBySkil = SkillType::Skill_QQ;
                p->isLock = false;
                p->SetCheckGround(true);
                p->SetState(CandyState::WaitRemove, false);
                // A colour ball waits for the pop's light to clear before it goes off.
                const float extra = p->candyType == CandyId::ColourBall ? 0.5f : 0.0f;
                p->WaitRemove(true, tag, wait + extra, jam);
            } else if (IsColour(p->candyType) && !board->GetTop(r, c)) {
                later.push_back({r, c});
            }
        }
    SkillManage::After(wait, [later, jam] {
        for (const CellPos& cell : later) SkillManage::HitEmptyCell(cell.row, cell.col, jam);
    });
    if (BoardServices::Scene().isWin()) balloon->SetState(CandyState::ShakeRemove, false);
    balloon->removeBySkil = SkillType::Skill_QQ;
    balloon->SetCheckGround(true);
    balloon->SetState(CandyState::SkilRemove, false);
    balloon->WaitRemove(true, balloon->candyType, wait, false);
    SkillManage::Sound(data::AudioKey::wrapped_explosion3);
}

}  // namespace

// ---- rollers ------------------------------------------------------------------------
// The sweeps pass over the roller's second cell by its key (see RemoveH and
// RemoveV); the roller's own clearing belongs to the board model.

namespace {

void RollerEnd(float a, float b, float c) {
    SkillManage::Sound(data::AudioKey::gt_off, true);
    SkillManage::Busy(std::max({a, b, c}) + 0.2f);
    SkillManage::Shake();
}

}  // namespace

void SkillManage::UseSkill1H2V(Candy* candy) {
    const int row = candy->row, col = candy->col;
    const float a = RemoveV(row, col, candy, false, SkillType::SkillV, nullptr, false, false);
    // The second column's pieces carry the row clearer's tag.
    const float b = RemoveV(row, col + 1, candy, false, SkillType::SkillH, nullptr, false, false);
    const float c = RemoveH(row, col, candy, false, SkillType::SkillH, nullptr, false);
    RollerEnd(a, b, c);
}

void SkillManage::UseSkill2H1V(Candy* candy) {
    const int row = candy->row, col = candy->col;
    const float a = RemoveV(row, col, candy, false, SkillType::SkillV, nullptr, false, false);
    // The roller's own row carries the column clearer's tag.
    const float b = RemoveH(row, col, candy, false, SkillType::SkillV, nullptr, false);
    const float c = RemoveH(row - 1, col, candy, false, SkillType::SkillH, nullptr, false);
    RollerEnd(a, b, c);
}
