#pragma once
// Fixture of the motion, layer and train tests: a BoardTest whose level scene
// and effect doubles also write down the goal reports, pool returns and layer
// effects these rules make, into the same shared log.
#include <cmath>
#include <functional>
#include <string>

#include "BoardFixture.h"
#include "board/model/CandyObj.h"
#include "board/model/Down.h"
#include "board/model/Top.h"
#include "engine/Time.h"

namespace boardtest {

inline std::string At(int r, int c) { return std::to_string(r) + "," + std::to_string(c); }

struct LayerScene : RecordingScene {
    using RecordingScene::RecordingScene;
    void CheckRemoveTarget4(Candy* p) override { Note("CheckRemoveTarget4 " + At(p->row, p->col)); }
    void CheckRemoveTarget9(Down* d) override { Note("CheckRemoveTarget9 " + d->key); }
    void CheckRemoveTarget10(Candy* p) override { Note("CheckRemoveTarget10 " + At(p->row, p->col)); }
    void RemoveTarget3(int r, int c, Candy*) override { Note("RemoveTarget3 " + At(r, c)); }
    void DestroyCandyObject(Candy* p, float delay) override {
        Note("DestroyCandyObject " + p->key + " after " + std::to_string(static_cast<int>(std::lround(delay * 100))) + "cs");
    }
};

struct LayerSkills : RecordingSkills {
    using RecordingSkills::RecordingSkills;
    void Note(const std::string& s) { log->push_back(s); }
    void PlayCandyCompose(Candy* p) override { Note("PlayCandyCompose " + At(p->row, p->col)); }
    void PlayCaiqiuGenerate(Candy* p) override { Note("PlayCaiqiuGenerate " + At(p->row, p->col)); }
    void PlayTopRemove(Top* t) override { Note("PlayTopRemove " + t->key + " " + At(t->row, t->col)); }
    void PlayDownRemove(int r, int c, int kind) override { Note("PlayDownRemove " + At(r, c) + " kind " + std::to_string(kind)); }
    void PlayHcRemove(int r, int c) override { Note("PlayHcRemove " + At(r, c)); }
    void PlayCandySkillOnTopRemove(Candy* p) override { Note("PlayCandySkillOnTopRemove " + At(p->row, p->col)); }
};

class LayerTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        scene_ = std::make_shared<LayerScene>(doubles_.log);
        skills_ = std::make_shared<LayerSkills>(doubles_.log);
        BoardServices::SetScene(scene_);
        BoardServices::SetSkills(skills_);
    }

    // Seconds of game time (frames of 1/60 s) until pred holds; -1 when it
    // does not within maxFrames.
    double SecondsUntil(const std::function<bool()>& pred, int maxFrames = 600) {
        for (int n = 0; n <= maxFrames; ++n) {
            if (pred()) return n / 60.0;
            rt().Step(1);
        }
        return -1;
    }

    // The log lines that start with `prefix`, in order.
    std::vector<std::string> Logged(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& line : Calls())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    CandyObj* Piece(GameManage* b, int r, int c) { return dynamic_cast<CandyObj*>(b->GetCandy(r, c)); }

    std::shared_ptr<LayerScene> scene_;
    std::shared_ptr<LayerSkills> skills_;
};

// A motion of `seconds` ends within the frame that reaches it (tweens made in
// a callback start one frame later, so allow one more).
#define EXPECT_LASTS(measured, seconds)                                  \
    do {                                                                 \
        const double m_ = (measured), s_ = (seconds);                    \
        EXPECT_GE(m_ + 1e-6, s_) << "ended early";                       \
        EXPECT_LT(m_, s_ + 2.0 / 60 + 1e-6) << "ended late: " << m_;     \
    } while (0)

}  // namespace boardtest
