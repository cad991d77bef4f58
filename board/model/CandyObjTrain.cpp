// The train head's side of trains: a hit earns it one step instead of
// removing it; whenever the board is idle a head with unspent steps drives one
// cell along its path, clearing the top object and the track under the cells
// it passes and removing the piece it runs into; entering its station removes
// station and train and counts the train goal.
#include <algorithm>
#include <exception>
#include <string>

#include "board/model/BoardServices.h"
#include "board/model/CandyObj.h"
#include "board/model/Down.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "board/model/Top.h"
#include "engine/Animator.h"
#include "engine/Log.h"

namespace {

std::string At(int row, int col) { return std::to_string(row) + "," + std::to_string(col); }

// Smoke number of a drive direction (0 left, 1 right, 2 up, 3 down); 0: none.
int SmokeNumber(int direction) {
    switch (direction) {
        case 0: return 3;
        case 1: return 4;
        case 2: return 2;
        case 3: return 1;
        default: return 0;
    }
}

const char* const kTrainLooks[] = {"huoche1_l", "huoche1_r", "huoche1_u", "huoche1_d"};

bool IsStationKey(const std::string& key) { return key == "HCZD1" || key == "HCZD2" || key == "HCZD3" || key == "HCZD4"; }

}  // namespace

engine::GameObject* CandyObj::SmokeChild(int number) const {
    auto* fx = fxParent.Get();
    if (!fx || number < 1 || number > 4) return nullptr;
    const std::string name = "fx_huoche" + std::to_string(number);
    for (int i = 0; i < fx->childCount(); ++i)
        if (fx->GetChild(i)->gameObject()->name() == name) return fx->GetChild(i)->gameObject();
    return nullptr;
}

bool CandyObj::TrainReachesStation(const Candy& train) {
    if (train.hcPath.size() < 2) return false;
    const auto& last = train.hcPath.back();
    const auto& obj = LevelManage::Instance().obj;
    if (last.row < 0 || last.row >= static_cast<int>(obj.size()) || last.col < 0 ||
        last.col >= static_cast<int>(obj[static_cast<std::size_t>(last.row)].size()))
        return false;
    return IsStationKey(LevelManage::GetObjKeyByID(obj[static_cast<std::size_t>(last.row)][static_cast<std::size_t>(last.col)]));
}

void CandyObj::TriggerTrain() {
    if (GetIsHct()) {
        ++hcTriggStep;
        huocheDoTriggered();
    }
    engine::Log::Info("HC on trigger");
    if (hcCurrStep >= 0 && hcCurrStep < static_cast<int>(hcPath.size()))
        setHuocheParticle(hcPath[static_cast<std::size_t>(hcCurrStep)].direction, hcCurrStep >= hcTriggStep);
    // Stations survive every hit: only their train removes them.
    SetState(CandyState::None, true);
}

void CandyObj::huocheDoTriggered() {
    try {
        const int number = SmokeNumber(hcDirection);
        engine::GameObject* smoke = SmokeChild(number);
        if (!smoke) return;
        huocheParticleOn = true;
        if (!smoke->activeSelf()) smoke->SetActive(true);
        engine::Log::Info("Set fx_huoche_active:" + std::to_string(number));
        if (auto* animator = smoke->GetComponentInChildren<engine::Animator>(true)) animator->Play("huitan");
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("HC smoke:") + e.what());
    }
}

void CandyObj::setHuocheParticle(int direction, bool allhide) {
    const int shown = allhide ? 0 : SmokeNumber(direction);
    for (int n = 1; n <= 4; ++n) {
        engine::GameObject* smoke = SmokeChild(n);
        if (!smoke) continue;
        const bool on = n == shown;
        if (smoke->activeSelf() != on) smoke->SetActive(on);
    }
    if (allhide) huocheParticleOn = false;
    else if (shown != 0) huocheParticleOn = true;
}

bool CandyObj::huocheRemove(int /*byCandyType*/) {
    // Cakes and cookies go at once under a train; every other kind takes its
    // ordinary removal.
    static const int kAtOnce[] = {21, 22, 23, 24, 31, 32};
    if (std::find(std::begin(kAtOnce), std::end(kAtOnce), candyType) == std::end(kAtOnce)) return false;
    if (auto* board = GameManage::Instance()) board->ResetTipTime();
    engine::Log::Info("Only remove pz");
    RemoveEnd(false, false);
    return true;
}

void CandyObj::hcMoveOn() {
    const int last = static_cast<int>(hcPath.size()) - 1;
    if (!(hcCurrStep < hcTriggStep && hcCurrStep < last)) {
        if (huocheParticleOn) setHuocheParticle(-1, true);
        return;
    }
    auto* board = GameManage::Instance();
    if (!board) return;
    const PathStep next = hcPath[static_cast<std::size_t>(hcCurrStep + 1)];
    isHuocheMove = true;
    ++hcCurrStep;
    // What the drive finds, as it is now: the track it leaves and the piece ahead.
    engine::Ref<Down> track(board->GetDown(row, col));
    engine::Ref<Candy> ahead(board->GetCandy(next.row, next.col));
    const engine::Vec3 to = GameManage::GetPositionByRowCol(next.row, next.col);
    engine::Log::Info("to id:" + At(next.row, next.col) + " pos:" + std::to_string(to.x) + "," + std::to_string(to.y));
    hcDirection = next.direction;
    setHuocheParticle(hcDirection, false);
    if (hcDirection >= 0 && hcDirection <= 3) InitResByKey(kTrainLooks[hcDirection]);
    BoardServices::Audio().PlaySFX2D(data::AudioKey::hcMove);
    engine::Ref<CandyObj> self(this);
    engine::Tweens::LocalMove(transform(), to, board->HuocheSpeed)
        .SetEase(engine::Ease::Linear)
        .OnComplete([self, next, track, ahead] {
            if (CandyObj* train = self.Get()) train->HuocheArrive(next, track.Get(), ahead.Get());
        });
}

void CandyObj::HuocheArrive(PathStep next, Down* track, Candy* ahead) {
    isHuocheMove = false;
    engine::Log::Info("Now row:" + At(row, col) + " -> " + At(next.row, next.col));
    auto* board = GameManage::Instance();
    if (!board) return;
    // A curtain stays over the cell; anything else on top goes, all levels at once.
    if (Top* top = board->GetTop(next.row, next.col); top && top->key != "CL1" && top->key != "CL2" && top->key != "CL3") {
        engine::Log::Info("remove all top level at:" + At(next.row, next.col));
        top->RemoveAllLevel();
    }
    // The track of the cell just left goes; the cell entered keeps its own
    // until the train leaves it.
    if (track) track->RemoveEnd();
    if (!ahead) {
        engine::Log::Info("HC clear candy not found");
        SetRowAndCol(next.row, next.col);
        return;
    }
    if (ahead->GetIsHczd()) {
        ahead->RemoveEnd(true, false);
        // The train's grid cell is still the one it has just left.
        BoardServices::Skills().PlayHcRemove(row, col);
        BoardServices::Scene().CheckRemoveTarget10(this);
        Remove(candyType, true);
        isRemoveByProp = false;
        try {
            std::erase_if(board->huocheList, [this](const engine::Ref<Candy>& t) { return t.Get() == this; });
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("HC leave list:") + e.what());
        }
        return;
    }
    engine::Log::Info("HC clear candy type:" + std::to_string(ahead->candyType));
    SetRowAndCol(next.row, next.col);
    if (!ahead->gameObject()->activeInHierarchy()) {
        engine::Log::Info("HC run over a piece already gone at:" + At(next.row, next.col));
        return;
    }
    engine::Ref<Candy> runOver(ahead);
    ahead->SetState(CandyState::WaitRemove, true);
    ahead->checkNextLevel = false;
    ahead->changeToSkillType = SkillType::None;
    ahead->isOutMove = true;
    auto* kind = dynamic_cast<CandyObj*>(ahead);
    if (!(kind && kind->huocheRemove(candyType))) ahead->WaitRemove(false, candyType, 0, isAffectD);
    // Still on its way out: the end-of-move sweep must leave it to its removal.
    if (Candy* p = runOver.Get(); p && p->gameObject()->activeInHierarchy()) board->Outlist.push_back(runOver);
}
