#pragma once
// Fixture of the skill tests: a level's board laid from text (MechanicsTest's
// tokens) whose step only works off the wait-remove queue, since no level
// file is started and play is never opened, so nothing falls or refills and
// what a skill cleared stays cleared. Skills go through the real dispatcher
// and every firing is written down (BoardEvents::OnFire).
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "MechanicsFixture.h"
#include "board/model/Down.h"
#include "board/model/DownManage.h"
#include "board/skills/EffectManage.h"
#include "board/skills/SkillManage.h"
#include "engine/ComponentRegistry.h"
#include "engine/Time.h"

namespace boardtest {

// The level's board without its level start.
struct SkillBoard : CandyGameManage {
protected:
    void Start() override {}
};

// The recording effects, with the skills carried out by the dispatcher.
struct DispatchingSkills : RecordingSkills {
    using RecordingSkills::RecordingSkills;
    void UseSkill(Candy* piece, SkillType type, int candyType, Candy* exclude,
                  const std::vector<CellPos>* skip) override {
        SkillManage::Instance().UseSkill(piece, type, candyType, exclude, skip);
    }
};

// A level being played with the real combinations and skills in the seam,
// so that what a swap sets off is carried out (planes fly and land).
inline void UseRealSkills(const CallLog& log) {
    BoardServices::SetMechanics(std::make_shared<BoardMechanicsImpl>());
    BoardServices::SetSkills(std::make_shared<DispatchingSkills>(log));
    engine::ComponentRegistry::Register<CandyParPool>("CandyParPool");
}

class SkillTest : public MechanicsTest {
protected:
    void SetUp() override {
        MechanicsTest::SetUp();
        BoardServices::SetSkills(std::make_shared<DispatchingSkills>(doubles_.log));
        hf_ = BoardEvents::OnFire().Add([this](const SkillFired& f) {
            fires_.push_back(EnumName(f.skill) + " " + std::to_string(f.cell.row) + "," + std::to_string(f.cell.col));
        });
    }
    void TearDown() override {
        BoardEvents::OnFire().Remove(hf_);
        MechanicsTest::TearDown();
    }

    SkillBoard* LayBoard(const std::vector<std::string>& rows) {
        board_ = Lay<SkillBoard>(rows);
        LevelManage::Instance().down.assign(rows.size(), std::vector<std::string>(Tokens(rows[0]).size(), "N"));
        return board_;
    }
    Candy* At(int r, int c) { return board_->GetCandy(r, c); }
    void PutDown(int r, int c, const std::string& key) { DownManage::Instance().DownInstantiate(r, c, key); }

    // A hit as a sweep's hand-over or a match deals it: the piece goes now.
    void Hit(int r, int c, int by) {
        Candy* p = At(r, c);
        ASSERT_NE(p, nullptr) << "no piece at " << r << "," << c;
        p->SetState(CandyState::WaitRemove, false);
        p->WaitRemove(false, by, 0, false);
    }
    // Fires a special as its removal does: with its own kind as the remover.
    void Fire(int r, int c) {
        Candy* p = At(r, c);
        ASSERT_NE(p, nullptr) << "no piece at " << r << "," << c;
        Hit(r, c, p->candyType);
    }

    // The queued removals as "r,c@delay in hundredths", in queue order.
    std::vector<std::string> Queued() const {
        std::vector<std::string> out;
        for (const auto& e : board_->vecWaitRemoveQueneInfos) {
            Candy* p = e.candy.Get();
            out.push_back((p ? std::to_string(p->row) + "," + std::to_string(p->col) : std::string("gone")) + "@" +
                          std::to_string(static_cast<int>(std::lround(e.fDelay * 100))));
        }
        return out;
    }

    // Busy time left on the board's clock, in hundredths of a second.
    int BusyLeft() const { return static_cast<int>(std::lround((board_->delayTime - engine::Time::time()) * 100)); }

    // Steps frame by frame for `seconds`, noting when each piece standing now
    // leaves its cell (seconds from now, in hundredths). Pieces still there
    // are missing from the map.
    std::map<std::string, int> LeaveTimes(double seconds) {
        struct Tracked {
            std::string cell;
            engine::Ref<Candy> piece;
            int row, col;
        };
        std::vector<Tracked> tracked;
        for (const auto& ref : board_->AllCandies())
            if (Candy* p = ref.Get())
                tracked.push_back({std::to_string(p->row) + "," + std::to_string(p->col), ref, p->row, p->col});
        std::map<std::string, int> out;
        const float start = engine::Time::time();
        const int frames = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < frames; ++i) {
            rt().Step(1);
            for (auto& t : tracked) {
                if (out.count(t.cell)) continue;
                Candy* p = t.piece.Get();
                if (!p || p->GetState() == CandyState::RemoveEnd || board_->GetCandy(t.row, t.col) != p)
                    out[t.cell] = static_cast<int>(std::lround((engine::Time::time() - start) * 100));
            }
        }
        return out;
    }

    SkillBoard* board_ = nullptr;
    std::vector<std::string> fires_;
    engine::Delegate<const SkillFired&>::Handle hf_;
};

}  // namespace boardtest

namespace boardtest {

// The recording level scene that also writes down every screen shake.
struct ShakeCountingScene : RecordingScene {
    using RecordingScene::RecordingScene;
    void CameraShaker(float, float, float) override { Note("shake"); }
};

}  // namespace boardtest
