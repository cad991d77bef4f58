// The one way off the board. Matches, specials, boosters, trains and the
// neighbours of a removal all call WaitRemove; it hands the hit to Remove,
// at once or after a delay, and Remove decides what the hit does: a matched
// piece becomes its special, a special fires, a piece with levels steps one
// down, an obstacle reacts by its kind (CheckRemoveObj) or the piece goes
// (RemoveEnd, RemoveObj, RemoveFromList). Alongside, a removal clears the
// down object under the piece, spreads jam, deals ground hits to its four
// neighbours and reports the level's goals.
#include <algorithm>
#include <string>

#include "board/model/BoardServices.h"
#include "board/model/CandyGameManage.h"
#include "board/model/CandyObj.h"
#include "board/model/Down.h"
#include "board/model/DownManage.h"
#include "board/model/GameManage.h"
#include "board/model/Top.h"
#include "board/model/TopManage.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Runtime.h"
#include "engine/Tween.h"
#include "framework/DebugHelper.h"
#include "framework/SceneObjectManager.h"
#include "framework/StringUtils.h"

namespace {

GameManage* Board() { return GameManage::Instance(); }

std::string At(int row, int col) { return std::to_string(row) + "," + std::to_string(col); }

bool IsPlain(int id) { return id >= 0 && id <= 5; }
bool IsColourlessSpecial(int id) { return id >= 156 && id <= 159; }
bool IsTrainPiece(const std::string& key) {
    return key == "HCT" || key == "HCZD1" || key == "HCZD2" || key == "HCZD3" || key == "HCZD4";
}
// Potted plants below the last level of either family, the first family's last
// level (57) excepted: a train running over one clears the whole group.
bool IsPottedBeforeLast(int id) { return id >= 53 && id <= 61 && id != 57; }

// Specials whose removal clears the down object under them and spreads jam.
bool ClearsTheGround(SkillType t) {
    switch (t) {
        case SkillType::SkillF:
        case SkillType::SkillH:
        case SkillType::SkillV:
        case SkillType::SkillT:
        case SkillType::Skill_HV:
        case SkillType::Skill_3_HV:
        case SkillType::Skill_3_H:
        case SkillType::Skill_3_V:
        case SkillType::Skill_T_T:
        case SkillType::Skill_C_C:
            return true;
        default:
            return false;
    }
}

// The cascade count as the removal sounds hear it. The sounds run from 1 to 12
// and start again at 1 after the twelfth; they keep their own starting point,
// so the count that scores and combo banners read is never touched.
struct RemoveSoundCount {
    explicit RemoveSoundCount(engine::Runtime&) {}
    // Cascade count that the present round of twelve sounds starts from. It is taken off the real
    // count before a sound is chosen, and it stays 0 until a cascade first passes twelve.
    int base = 0;
};

// Returns a number from 1 to 12, so the caller can index kComboSounds with it minus one. Counts 1
// to 12 map to themselves while base is 0. The first call at 13 gives k = 13, moves base to 12 and
// still returns 12; the next call at 13 returns 1, and a call at 14 returns 2.
int RemoveSoundIndex(int removeIndex) {
    auto& count = engine::Runtime::Get().Service<RemoveSoundCount>();
    // A count below where the sounds started again is a new cascade.
    if (removeIndex <= count.base) count.base = 0;
    const int k = removeIndex - count.base;
    if (k >= 1 && k <= 12) return k;
    count.base = removeIndex - 1;
    return 12;
}

const data::AudioKey kComboSounds[12] = {
    data::AudioKey::combo_sound1,  data::AudioKey::combo_sound2,  data::AudioKey::combo_sound3,
    data::AudioKey::combo_sound4,  data::AudioKey::combo_sound5,  data::AudioKey::combo_sound6,
    data::AudioKey::combo_sound7,  data::AudioKey::combo_sound8,  data::AudioKey::combo_sound9,
    data::AudioKey::combo_sound10, data::AudioKey::combo_sound11, data::AudioKey::combo_sound12,
};

}  // namespace

// ---- handles for delayed steps ------------------------------------------------

PieceHandle::PieceHandle(Candy* piece) : ref_(piece) {
    // The pool generation is noted along with the reference, because a pooled object stays alive
    // after its removal and the reference alone can't tell one use from the next. A piece without
    // a PoolObject is checked by its reference alone.
    if (piece)
        if (auto* pool = piece->GetComponent<PoolObject>()) generation_ = pool->PoolGeneration();
}

Candy* PieceHandle::Get() const {
    Candy* piece = ref_.Get();
    if (!piece) return nullptr;
    if (auto* pool = piece->GetComponent<PoolObject>(); pool && pool->PoolGeneration() != generation_) return nullptr;
    return piece;
}

// ---- the entry ----------------------------------------------------------------

void CandyObj::WaitRemove(bool delayRemove, int byCandyType, float delayTime, bool affectD) {
    // A locked piece turns the hit away and goes back to rest. Callers that mean to take a piece
    // whatever its lock, such as GetLinePZ and the train, switch checkNextLevel off first.
    if (isLock && checkNextLevel) {
        SetState(CandyState::None, true);
        return;
    }
    if (state == CandyState::RemoveEnd) return;
    // The flag is raised here and not lowered by a later hit that carries no jam. It lasts until
    // CheckTopRemove or ChangeToSkill clears it.
    if (affectD) isAffectD = true;
    if (IsTrainPiece(key)) {
        TriggerTrain();
        return;
    }
    auto* board = Board();
    if (isAffectD && board && !board->GetTop(row, col) && !HasNextLevel()) board->SetAffectDInfo(row, col, true);
    // The state set by the caller picks the path, so SetState has to come before WaitRemove; in a
    // state without a case here the hit is dropped.
    switch (state) {
        case CandyState::SkilRemove:
            StartRoutine(SkilWaitRemove(delayTime));
            break;
        case CandyState::ShakeRemove:
            StartRoutine(ShakeRemove());
            break;
        case CandyState::WaitRemove:
            // The state leaves WaitRemove before any delay starts, so a second hit during the wait
            // finds no case above and can't start a second removal. Without delayRemove the
            // removal runs inside this call and delayTime is not used.
            SetState(CandyState::Remove, false);
            if (!delayRemove) {
                Remove(byCandyType, true);
                isRemoveByProp = false;
            } else {
                StartRoutine(DelayRemove(delayTime, byCandyType));
            }
            break;
        default:
            break;
    }
}

// Holds the hit until the piece has stopped moving, so that row and col are settled when Remove
// reads them. The lock of a bear is tested once and then waited out in eight steps of 0.05, which
// is 0.4 seconds on top of delayTime.
engine::Routine CandyObj::DelayRemove(float delayTime, int byCandyType) {
    co_await engine::WaitForSeconds{delayTime};
    while (moveState == CandyMoveState::Move) co_await engine::WaitForSeconds{0.05f};
    // A bear that has just stepped a level waits for its lock to run out.
    if (candyType >= 7 && candyType <= 10 && bStrawberryLock)
        for (int i = 0; i < 8; ++i) co_await engine::WaitForSeconds{0.05f};
    Remove(byCandyType, true);
    isRemoveByProp = false;
}

// Fires the special directly, without going through Remove: no Top is tested, no down object is
// cleared and removeSkillNum is not raised on this path.
engine::Routine CandyObj::ShakeRemove() {
    while (moveState == CandyMoveState::Move) co_await engine::WaitForSeconds{0.02f};
    onShaking = false;
    UseSkill(nowSkillType, candyType);
}

engine::Routine CandyObj::SkilWaitRemove(float delayTime) {
    co_await engine::WaitForSeconds{delayTime};
    while (moveState == CandyMoveState::Move) co_await engine::WaitForSeconds{0.01f};
    // The skill fields are cleared before Remove runs. With nowSkillType left set, Remove would
    // fire the special again instead of taking the piece away, and with removeBySkil left set,
    // RemoveEnd would add score for it. The hit code is the one stored by the earlier hit.
    removeByC = false;
    removeBySkil = SkillType::None;
    nowSkillType = SkillType::None;
    Remove(removeByCandyType, false);
    isRemoveByProp = false;
}

engine::Routine CandyObj::AfterRemoveSteps(float delay, std::function<void()> step) {
    co_await engine::WaitForSeconds{delay};
    step();
}

// ---- the decision -------------------------------------------------------------

void CandyObj::Remove(int byCandyType, bool isScale) {
    // A code above 1000 carries two numbers. 3002 splits into 3, which is stored, and 2, which is
    // t and serves the tests below. A piece keyed HZ keeps the value it had stored before.
    if (byCandyType <= 1000)
        removeByCandyType = byCandyType;
    else if (key != "HZ")
        removeByCandyType = byCandyType / 1000;
    const int t = byCandyType % 1000;

    // Hits by a colourless special or the colour ball break the lock and go on. Other hits are
    // spent on a locked piece, unless checkNextLevel is off.
    if (IsColourlessSpecial(t) || t == CandyId::ColourBall) {
        bStrawberryLock = false;
    } else if (bStrawberryLock && checkNextLevel) {
        SetState(CandyState::None, true);
        return;
    }

    auto* board = Board();
    if (board) board->ResetTipTime();
    auto& skills = BoardServices::Skills();
    skills.PlayFloorLight(this);

    // Counting comes before every branch below, so a hit on a colour from 0 to 3 counts even if a
    // Top absorbs it or the piece turns into a special. The PetTask counters rise whatever the
    // task; the other three rise only if the task index is the colour plus one, for example task 2
    // for colour 1.
    if (auto* game = CandyGameManage::InstanceManage(); game && candyType >= 0 && candyType <= 3) {
        const int task = BoardServices::Player().GetChristmasTaskIndex();
        switch (candyType) {
            case 0:
                if (task == 1) ++game->removeRedCandyNum;
                ++game->removeRedCandyNumPetTask;
                break;
            case 1:
                if (task == 2) ++game->removeYellowCandyNum;
                ++game->removeYellowCandyNumPetTask;
                break;
            case 2:
                if (task == 3) ++game->removeBlueCandyNum;
                ++game->removeBlueCandyNumPetTask;
                break;
            default:
                ++game->removeGreenCandyNumPetTask;
                break;
        }
    }

    auto& scene = BoardServices::Scene();
    // A cover does not stop the change: the Top takes its hit and the piece still becomes a
    // special, but the work on the ground is skipped. Goals are reported here because this path
    // returns before ReportPlainGoals could do it.
    if (changeToSkillType != SkillType::None) {
        if (!CheckTopRemove()) CheckOtherRemove();
        scene.CheckRemoveTarget11(this);
        scene.CheckRemoveCandyTarget(candyType + 21, this);
        ChangeToSkill();
        return;
    }
    // One hit costs one level at most, and none if a Top takes it. With checkNextLevel off this
    // block is skipped, so a piece with levels left goes on to the removal below.
    if (HasNextLevel() && checkNextLevel) {
        if (CheckTopRemove()) {
            SetState(CandyState::None, true);
            return;
        }
        CheckOtherRemove();
        // The fish lock holds the level back, though the ground under the piece has already been
        // dealt with.
        if (bFishLock)
            SetState(CandyState::None, true);
        else
            ChangeToNextLevel(removeByCandyType);
        return;
    }
    if (nowSkillType != SkillType::None) {
        // A special under a Top object fires only once its cover is gone.
        if (CheckTopRemove()) {
            onShaking = false;
            SetState(CandyState::None, true);
            return;
        }
        CheckOtherRemove();
        UseSkill(nowSkillType, byCandyType);
        if (auto* game = CandyGameManage::InstanceManage()) ++game->removeSkillNum;
        return;
    }
    if (key == "MQ") {
        MagicBallRule();
        return;
    }
    // SJ5 and SJ10 gather their group on any hit, the other plants only when the train head hits
    // them. inPotGroup_ marks a plant that was already gathered; without it each member would
    // collect the same group again.
    if (!inPotGroup_ && (key == "SJ5" || key == "SJ10" || (IsPottedBeforeLast(candyType) && t == CandyId::TrainHead))) {
        GetLinePZ(byCandyType);
        return;
    }
    if (bFishLock) {
        SetState(CandyState::None, true);
        return;
    }
    CheckRemoveObj(byCandyType, isScale);
}

// True means that a Top was there and took the hit, not that it is gone, so callers that care have
// to look again. The piece is then locked and loses its jam flag, as nothing is to spread from
// under a cover. With no board or no Top, nothing changes.
bool CandyObj::CheckTopRemove() {
    auto* board = Board();
    if (!board || !board->GetTop(row, col)) return false;
    isLock = true;
    isAffectD = false;
    TopManage::Instance().CheckRemove(row, col);
    return true;
}

void CandyObj::CheckOtherRemove() {
    auto& downs = DownManage::Instance();
    bool spread = false;
    // The down object takes its hit before the jam spreads, so jam laid by this removal comes
    // after that hit.
    auto clearGround = [&] {
        downs.CheckRemove(row, col);
        if (isAffectD) {
            downs.AffectD(row, col);
            spread = true;
        }
    };
    // Plain pieces, SkillC and HZ clear the ground under them and may also hit their neighbours.
    // The specials in the next branch clear the ground only, and other kinds do neither here.
    if (IsPlain(candyType) || nowSkillType == SkillType::SkillC || key == "HZ") {
        DebugHelper::Log(" nowSkillType" + EnumName(nowSkillType) + "pos:" + At(row, col) +
                         " isaffectd:" + StringUtils::FormatBool(isAffectD));
        clearGround();
        // A piece taken by another piece's skill deals no ground hits, unless that skill is SkillC
        // or SetCheckGround was called on the piece beforehand.
        if (removeBySkil == SkillType::None || removeBySkil == SkillType::SkillC || isCheckGround)
            BoardServices::Mechanics().CheckRemoveGround(row, col, removeBySkil);
    } else if (candyType == CandyId::ColourBall || ClearsTheGround(nowSkillType) ||
               nowSkillType == SkillType::Skill_QQ) {
        clearGround();
    }
    if (!spread)
        DebugHelper::Log("Donot affectD, row:" + std::to_string(row) + ",col:" + std::to_string(col) +
                         ",type:" + std::to_string(candyType) + ",isAffectD:" + StringUtils::FormatBool(isAffectD) +
                         ",nowSkillType:" + EnumName(nowSkillType) + ", key:" + key);
}

void CandyObj::ChangeToSkill() {
    // The type is copied first because the field is cleared before the special is made. Clearing
    // it is also what lets the next Remove get past the branch that led here.
    const SkillType type = changeToSkillType;
    BoardServices::Scene().AddScore(type, 0);
    // The special is made once: a later hit fires it.
    changeToSkillType = SkillType::None;
    ChangeToSkill(type, false, false);
    SetState(CandyState::None, true);
    isLock = true;
    isAffectD = false;
}

void CandyObj::SetCheckGround(bool /*isRemoveBySkill*/) { isCheckGround = true; }

// ---- the kinds ----------------------------------------------------------------

void CandyObj::CheckRemoveObj(int byCandyType, bool isScale) {
    // A train drives through a curtain and leaves it be, also over the piece it runs into.
    auto* board = Board();
    Top* over = board ? board->GetTop(row, col) : nullptr;
    const bool trainUnderCurtain = isOutMove && byCandyType % 1000 == CandyId::TrainHead && over &&
                                   (over->key == "CL1" || over->key == "CL2" || over->key == "CL3");
    if (trainUnderCurtain) {
        isLock = true;
    } else if (CheckTopRemove() && !isOutMove) {
        // Reached when a Top took the hit and no train is running the piece over. By default the
        // piece survives under its cover; under a train it carries on to its own removal although
        // the Top was hit as well.
        bool stays = true;
        if (IsPottedBeforeLast(candyType)) {
            // A hit that takes the Top away takes such a plant with it.
            Top* top = board ? board->GetTop(row, col) : nullptr;
            // The Top is fetched a second time because CheckRemove may have taken it away since.
            // Gone or marked willDestroy both count as gone.
            stays = top && !top->willDestroy;
        }
        if (stays) {
            // Dressed again as its own part, so a part of a block never draws a second block.
            InitRes(true, iIndex);
            SetState(CandyState::None, true);
            removeBySkil = SkillType::None;
            return;
        }
    }
    isOutMove = false;
    CheckKindRule(byCandyType, isScale);
}

void CandyObj::CheckKindRule(int byCandyType, bool isScale) {
    // The order matters: the rules down to SuimujiRule receive the hit code as it came, possibly
    // packed, while those after the division get only its thousands part, 3 for 3002.
    const int function = iFuction;
    if (function == CandyFunction::Lantern) return LanternRule(byCandyType, isScale);
    if (Cell(data::GameObjType::s_ResName) == "fourcolor") return FourColourRule(byCandyType, isScale);
    if (function == CandyFunction::HorizontalCan || function == CandyFunction::VerticalCan)
        return CanRule(byCandyType, isScale);
    if (function == CandyFunction::StrawberryBox) return StrawberryRule(byCandyType, isScale);
    if (function == CandyFunction::Crate) return CrateRule(byCandyType, isScale);
    if (GetIsSuimuji()) return SuimujiRule(byCandyType);
    if (byCandyType > 1000) byCandyType /= 1000;
    if (function == 4 || function == 5) return FishRule(function == 4, isScale);
    if (function == 6) return HoneyRule(isScale);
    if (function == 7) return BreadRule();
    if (StringUtils::StartsWith(key, "JAR")) return PaintJarRule(byCandyType, isScale);
    PlainRule(isScale);
}

void CandyObj::CrateRule(int byCandyType, bool isScale) {
    // Remove turns locked pieces away only while checkNextLevel is on, so the lock is tested again
    // here for hits that come with it off.
    if (bStrawberryLock) {
        SetState(CandyState::None, true);
        return;
    }
    bStrawberryLock = true;
    BoardServices::Audio().PlaySFX2D(data::AudioKey::box_break);
    // Crates have three ids per colour, and the last of the three is the final level: 160 and 161
    // step on, 162 gives 2 and goes.
    if ((candyType - 160) % 3 == 2) {
        // Place and position are copied first, because RemoveEnd takes the piece off the board and
        // the goal is reported after that.
        const int r = row, c = col;
        const engine::Vec3 world = transform()->position();
        RemoveEnd(isScale, false);
        BoardServices::Scene().CheckRemoveTarget16(r, c, world);
        return;
    }
    ChangeToNextLevel(byCandyType);
}

void CandyObj::FishRule(bool withFish, bool isScale) {
    auto& skills = BoardServices::Skills();
    auto hide = [this] {
        if (auto* s = candySprite.Get()) s->SetEnabled(false);
    };
    // Runs from a timer, so the box keeps its cell until then: 0.6 seconds after the hit with a
    // fish, which is 0.3 after the box was hidden, and 0.45 seconds without one.
    auto finish = [this, isScale] {
        CheckOtherRemove();
        RemoveEnd(isScale, false);
    };
    if (withFish) {
        BoardServices::Scene().CheckRemoveTarget7(this);
        InitResByKey("YU4");
        // The steps run on the box itself: one that has left the board meanwhile
        // (and may stand elsewhere in another use) is not touched.
        StartRoutine(AfterRemoveSteps(0.3f, [this, hide] {
            hide();
            BoardServices::Skills().PlayFishRemove(this, "fx_pangxiao_fish01_wuyu", true, true);
        }));
        StartRoutine(AfterRemoveSteps(0.6f, finish));
        return;
    }
    hide();
    skills.PlayFishRemove(this, "fx_pangxiao_fish01_wuyu", false, true);
    StartRoutine(AfterRemoveSteps(0.45f, finish));
}

void CandyObj::HoneyRule(bool isScale) {
    // The skill fires while the piece still holds its cell; RemoveEnd empties that cell.
    BoardServices::Skills().UseSkill(this, SkillType::Skill_MFG, -1, nullptr, nullptr);
    CheckOtherRemove();
    BoardServices::Scene().CheckRemoveTarget5(this);
    RemoveEnd(isScale, false);
    BoardServices::Skills().PlayCandyRemoveMFG(this, 1);
}

// This kind survives its hits: it reports its goal, goes back to rest and is locked against the
// next hit. The counter makes the two animations take turns, so hits 1, 2 and 3 play 01, 02 and
// 01.
void CandyObj::BreadRule() {
    bStrawberryLock = true;
    SetState(CandyState::None, true);
    const int before = breadmakerIndex++;
    BoardServices::Skills().PlayBreadmaker(this, before % 2 == 0 ? "breadmaker_01" : "breadmaker_02");
    BoardServices::Audio().PlaySFX2D(data::AudioKey::obj_toaster, true);
    BoardServices::Scene().CheckRemoveTarget8(this);
}

void CandyObj::PaintJarRule(int byCandyType, bool isScale) {
    auto& downs = DownManage::Instance();
    downs.CheckRemove(row, col);
    if (isAffectD) downs.AffectD(row, col);
    // Jars also have three ids per colour, so the first id plus 4 gives colour 1.
    const int colour = (candyType - CandyId::PaintJarFirst) / 3;
    BoardServices::Skills().PlayYanliaopingLv(this, colour, 1);
    StartRoutine(AfterRemoveSteps(0.8f, [this, byCandyType, isScale] {
        BoardServices::Audio().PlaySFX2D(data::AudioKey::wrapped_explosion3);
        BoardServices::Skills().PlayYanliaopingClear(this);
        // The neighbours as they stand now, left, right, up, down.
        CandyList around;
        for (Candy* n : {GetLeftCandy(false, true), GetRightCandy(false, true), GetUpCandy(false, true),
                         GetDownCandy(false, true)})
            around.emplace_back(n);
        for (const auto& ref : around) {
            // Each neighbour is read again through its reference just before its hit, since the
            // removal of an earlier one may have ended it.
            Candy* n = ref.Get();
            if (!n || !n->GetIsNone() || !n->RemoveBySkill()) continue;
            n->SetState(CandyState::WaitRemove, false);
            if (n->key == "MQ")
                n->WaitRemove(false, byCandyType, 0.01f, false);
            else
                n->WaitRemove(false, byCandyType, 0, isAffectD);
        }
        RemoveEnd(isScale, false);
    }));
}

void CandyObj::ReportPlainGoals() {
    auto& scene = BoardServices::Scene();
    scene.CheckRemoveTarget5(this);
    scene.CheckRemoveTarget11(this);
    scene.CheckTargetRemove12And13(this);
    scene.CheckRemoveCandyTarget(candyType + 21, this);
}

void CandyObj::PlainRule(bool isScale) {
    // Ground and goals come first because both read the piece, and RemoveEnd may take it off the
    // board before it returns.
    CheckOtherRemove();
    ReportPlainGoals();
    RemoveEnd(isScale, false);
}

// ---- potted plants ------------------------------------------------------------

void CandyObj::GetLinePZ(int byCandyType) {
    // Flood fill over the four sides: the list grows while the loop walks it, hence the index
    // instead of an iterator. It ends because AddList refuses a piece that is already listed.
    candylist.clear();
    candylist.emplace_back(this);
    for (std::size_t i = 0; i < candylist.size(); ++i) {
        Candy* m = candylist[i].Get();
        if (!m) continue;
        const int r = m->row, c = m->col;
        CheckLine(r + 1, c);
        CheckLine(r - 1, c);
        CheckLine(r, c + 1);
        CheckLine(r, c - 1);
    }
    // Index 0 is this piece and is left out. The others go in a wave, 0.05 seconds apart, so the
    // one at index 2 is hit after 0.1 seconds.
    for (std::size_t i = 1; i < candylist.size(); ++i) {
        Candy* m = candylist[i].Get();
        if (!m) continue;
        // With this off a member loses all its levels at once and its lock does not stop the hit.
        m->checkNextLevel = false;
        if (auto* plant = dynamic_cast<CandyObj*>(m)) plant->inPotGroup_ = true;
        m->SetState(CandyState::WaitRemove, true);
        m->WaitRemove(true, byCandyType, static_cast<float>(i) * 0.05f, isAffectD);
    }
    // This piece goes last: CheckRemoveObj may clear isAffectD, which the loop above still has to
    // pass on, or take the piece off the board.
    CheckRemoveObj(byCandyType, true);
}

void CandyObj::CheckLine(int r, int c) {
    auto* board = Board();
    Candy* p = board ? board->GetCandy(r, c) : nullptr;
    if (p && p->GetFunction() == GetFunction()) AddList(p);
}

void CandyObj::AddList(Candy* piece) {
    const engine::Ref<Candy> ref(piece);
    if (std::find(candylist.begin(), candylist.end(), ref) == candylist.end()) candylist.push_back(ref);
}

// ---- ground hits ----------------------------------------------------------------

void CandyObj::RemoveByGround(bool removeBySkill, SkillType skilltype, int buycandytype, int seq) {
    auto* board = Board();
    // Any Top shields the piece from ground hits. One that reacts to them takes the hit and locks
    // the piece; one that doesn't simply swallows it.
    if (Top* top = board ? board->GetTop(row, col) : nullptr) {
        if (top->isRemoveByGround()) {
            isLock = true;
            TopManage::Instance().CheckRemoveByGround(row, col, removeBySkill);
        }
        return;
    }
    if (!ByGroundRemove()) return;
    // Jars and crates take the ground hits of their own colour only.
    int accept = -1;
    // The digit in the key counts from 1 and colours from 0, so JAR3 accepts colour 2. For crates
    // the three ids per colour are divided out, so 164 accepts colour 1.
    if (StringUtils::StartsWith(key, "JAR") && key.size() > 3)
        accept = key[3] - '1';
    else if (candyType >= 160 && candyType <= CandyId::CrateLast)
        accept = (candyType - 160) / 3;
    if (accept >= 0) {
        // A hitter that is not one of the plain colours is accepted whatever the colour.
        const bool takes = !IsPlain(buycandytype) || buycandytype == accept;
        engine::Log::Info("Now candyobj key:" + key + " get accepttype:" + std::to_string(accept) +
                          " bycandytype:" + std::to_string(buycandytype) + (takes ? " do clr" : " do not clr"));
        if (!takes) return;
    }
    if (removeBySkill) {
        if (GetIsSuimuji() || GetIsCaideng()) return;
        if (!RemoveByGroundSkill() && skilltype != SkillType::SkillC) return;
    }
    SetState(CandyState::WaitRemove, false);
    const std::string what = std::string(removeBySkill ? "run fourcolor 1 thistype:" : "run fourcolor 2 thistype:") +
                             std::to_string(candyType) + " thiskey:" + key + " bytype:" + std::to_string(buycandytype);
    DebugHelper::Log(what);
    // By default the piece is hit with its own type. The kinds below need to know the hitter:
    // colour 2 with seq 3 becomes 3002, while HZ puts its own type in the thousands and the
    // hitter's in the rest. Remove takes such a code apart again.
    int x = candyType;
    if (GetIsSuimuji() || candyType == CandyId::StrawberryBox || GetIsCaideng())
        x = buycandytype + (removeBySkill ? 0 : seq * 1000);
    else if (key == "HZ")
        x = candyType * 1000 + buycandytype;
    WaitRemove(false, x, 0.01f, false);
}

// ---- the end ------------------------------------------------------------------

void CandyObj::RemoveEnd(bool isScale, bool /*isNone*/) {
    // The end is final: a second one for the same use changes nothing.
    if (state == CandyState::RemoveEnd) return;
    // Score is added here only for pieces taken by a skill.
    if (removeBySkil != SkillType::None) BoardServices::Scene().AddScore(SkillType::None, 0);
    PlayRemoveSound();
    // The state changes before the animation and the removal, so a hit that comes back in from one
    // of them is turned away.
    SetState(CandyState::RemoveEnd, true);
    PlayRemoveBySkillAnim();
    onShaking = false;
    if (auto* s = candySprite.Get()) s->transform()->SetLocalPosition({0, 0, 0});
    RemoveObj(isScale);
}

void CandyObj::RemoveObj(bool isScale) {
    onShaking = false;
    auto* body = candySprite.Get();
    // A plain piece shrinks and swells for 0.09 seconds and keeps its grid cell during that time.
    // Everything else leaves at once, within this call.
    if (IsPlain(candyType) && isScale && isRemoveScale && !skillCompoundMove && body) {
        PlayRemoveLightEff();
        transform()->SetLocalScale({1, 1, 1});
        // The end is for this use of the piece: one that went back to its pool
        // meanwhile (a level left) is not taken off a board a second time.
        const PieceHandle self(this);
        auto* st = body->transform();
        engine::Tweens::Sequence(this)
            .Append(engine::Tweens::Scale(st, engine::Vec3{0.3f, 0.3f, 1}, 0.03f).SetEase(engine::Ease::Linear))
            .Append(engine::Tweens::Scale(st, engine::Vec3{1.1f, 1.1f, 1}, 0.06f).SetEase(engine::Ease::Linear))
            .OnComplete([self] {
                if (Candy* c = self.Get()) c->RemoveFromList();
            });
        return;
    }
    RemoveFromList();
}

void CandyObj::RemoveFromList() {
    // Several paths can lead here for one piece; the flag lets only the first do the work, so the
    // piece is handed back once.
    if (leftBoard_) return;
    leftBoard_ = true;
    PlayRemoveEff(true);
    if (auto* board = Board()) {
        // The cell is emptied only if it still holds this piece, since another may have taken the
        // place already.
        if (board->GetCandy(row, col) == this) board->SetCandy(row, col, nullptr);
        const engine::Ref<Candy> self(this);
        auto& out = board->Outlist;
        if (auto it = std::find(out.begin(), out.end(), self); it != out.end()) {
            out.erase(it);
            DebugHelper::Log("remove " + key + " from outlist");
        }
    }
    // Tweens are killed by target, so each object that may carry one is named. Any left running
    // would go on changing the object after it has been handed back.
    engine::Tweens::Kill(this);
    engine::Tweens::Kill(transform());
    if (auto* pool = GetComponent<PoolObject>()) engine::Tweens::Kill(pool);
    for (auto* s : {candySprite.Get(), candySkillSprite.Get()})
        if (s) {
            engine::Tweens::Kill(s);
            engine::Tweens::Kill(s->transform());
        }
    // Delayed hits and steps still waiting on this piece end here, so they can't act on its next
    // use.
    StopAllRoutines();
    // Deferred: the removal may run inside a callback of one of these children.
    if (auto* fx = fxParent.Get())
        for (int i = fx->childCount() - 1; i >= 0; --i) engine::Destroy(fx->GetChild(i)->gameObject());
    BoardServices::Scene().DestroyCandyObject(this, 0);
    if (auto* game = CandyGameManage::InstanceManage()) game->tipIndex = 0;
}

void CandyObj::Remove2() {
    if (auto* board = Board(); board && board->GetCandy(row, col) == this) board->SetCandy(row, col, nullptr);
}

void CandyObj::Remove2End() {
    Candy::Remove2End();
    if (auto* game = CandyGameManage::InstanceManage()) game->tipIndex = 0;
}

void CandyObj::PlayRemoveEff(bool isRemove) {
    if (skillCompoundMove) return;
    auto& skills = BoardServices::Skills();
    if (IsPlain(candyType))
        skills.PlayCandyRemove(this);
    else
        skills.PlayCandyRemove2(this, isRemove, isOutMove);
}

void CandyObj::PlayRemoveLightEff() {
    if (IsPlain(candyType) && !skillCompoundMove) BoardServices::Skills().PlayCandyRemoveLight(this);
}

void CandyObj::PlayRemoveSound() {
    DebugHelper::Log("candyType" + std::to_string(candyType));
    auto& audio = BoardServices::Audio();
    if (IsPlain(candyType)) {
        auto* board = Board();
        const int k = RemoveSoundIndex(board ? board->removeIndex : 0);
        audio.PlaySFX2D(kComboSounds[k - 1]);
        return;
    }
    // Kinds without a case end silently here. Crates, for one, have already played box_break in
    // their own rule.
    switch (candyType) {
        case 6:
            audio.PlaySFX2D(data::AudioKey::magic_self_blast);
            break;
        case 10:
            audio.PlaySFX2D(data::AudioKey::obj_bear);
            break;
        case 21:
            audio.PlaySFX2D(data::AudioKey::cookie_1);
            break;
        case 31:
            audio.PlaySFX2D(data::AudioKey::obstacle_heart_pie);
            break;
        case 41:
            DebugHelper::Log("obj_waffle_drop");
            audio.PlaySFX2D(data::AudioKey::obj_waffle_collect);
            break;
        case 43:
        case 46:
            audio.PlaySFX2D(data::AudioKey::obj_fishbox);
            break;
        case 49:
            audio.PlaySFX2D(data::AudioKey::obj_honeypot);
            break;
        default:
            break;
    }
}
