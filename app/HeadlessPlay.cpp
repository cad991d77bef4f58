#include "HeadlessPlay.h"

#include "GoalMoves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "board/mechanics/BoardCheck.h"
#include "board/mechanics/BoardEvents.h"
#include "board/mechanics/CandyChange.h"
#include "board/mechanics/MoveFinder.h"
#include "board/model/BoardServices.h"
#include "board/model/CandyGameManage.h"
#include "board/model/DataManage.h"
#include "board/model/LevelManage.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Render.h"
#include "engine/Time.h"
#include "framework/UIManager.h"
#include "level/BuyMoveWindow.h"
#include "level/GameScene.h"

namespace app {
namespace {

// A drag must pass 40 pixels to pick a neighbour; a board drawn so small
// that its cells are closer still gets a drag the board takes.
constexpr float kShortestDrag = 45;
// Frames the board must stay quiet: the gravity runs every other frame, so
// two quiet frames in a row have seen a gravity step that found nothing to do.
constexpr int kQuietFrames = 3;

std::string Cell(int row, int col) { return "[" + std::to_string(row) + "," + std::to_string(col) + "]"; }
std::string Cell(CellPos p) { return Cell(p.row, p.col); }

// A cell as the settled board lists it: the piece's key, and "#" with the
// level file's skill number for a special; a colour ball is the colour-ball key.
std::string PieceName(Candy* p) {
    if (!p) return "";
    if (p->nowSkillType == SkillType::SkillC) return "G";
    const int field = LevelFieldOfSkill(p->nowSkillType);
    return field ? p->key + "#" + std::to_string(field) : p->key;
}

// A goal icon still flies to its slot (or to the moves counter): its count
// has not landed yet.
bool GoalIconsFlying() {
    auto* scene = GameScene::Instance();
    if (!scene) return false;
    auto flying = [](engine::GameObject* parent) {
        if (!parent) return false;
        auto* t = parent->transform();
        for (int i = 0; i < t->childCount(); ++i)
            if (t->GetChild(i)->gameObject()->name().rfind("TargetObj", 0) == 0) return true;
        return false;
    };
    if (flying(scene->moveParent.Get())) return true;
    for (const auto& parent : scene->TargetMoveParent)
        if (flying(parent.Get())) return true;
    return false;
}

// A train is still rolling along its track (the cell it left fills once it
// stands).
bool TrainRolling(CandyGameManage* b) {
    return std::any_of(b->huocheList.begin(), b->huocheList.end(), [](const engine::Ref<Candy>& t) {
        const Candy* p = t.Get();
        return p && p->isHuocheMove;
    });
}

// The board takes input and nothing moves, waits or is being dealt again, no
// plane is in flight and no goal icon is still on its way: what a move did
// has all happened.
bool Quiet(CandyGameManage* b) {
    if (TrainRolling(b)) return false;
    const auto& f = CandyChange::Flags();
    return b->isInitGame && !b->isGameStalemate && engine::Time::time() >= b->delayTime && !f.isSwitch && !f.checkTrigger && !f.checkRemove &&
           b->vecWaitRemoveQueneInfos.empty() && b->CheckNone(false) && b->CheckShake() && b->CheckAirPlaneNoFly() &&
           !GoalIconsFlying();
}

engine::Vec2 ScreenOf(CandyGameManage* b, int row, int col) {
    const engine::Vec3 local = GameManage::GetPositionByRowCol(row, col);
    auto* parent = b->CandyObjParent.Get();
    const engine::Vec3 world = parent ? parent->TransformPoint(local) : local;
    auto* cam = engine::Camera::main();
    const engine::Vec3 s = cam ? cam->WorldToScreenPoint(world) : world;
    return {s.x, s.y};
}

class Play {
public:
    Play(engine::Runtime& rt, const Options& o, std::ostream* events)
        : rt_(rt), o_(o), events_(events), moves_(o.moves.value_or(std::vector<Move>{})) {
        cap_ = o.framesGiven ? o.frames : o.autoplay ? DefaultAutoplayFrames(0) : DefaultPlayFrames(moves_.size());
        onSwap_ = BoardEvents::OnSwap().Add([this](const SwapJudged& s) {
            ++judged_;
            accepted_ = s.accepted;
            Write("\"ev\":\"swap\",\"from\":" + Cell(s.from) + ",\"to\":" + Cell(s.to) + ",\"result\":\"" +
                  (s.accepted ? "accepted" : "refused") + "\"");
        });
        onMatch_ = BoardEvents::OnMatch().Add([this](const MatchMarked& m) {
            ++cleared_;
            std::string cells;
            for (const auto& c : m.cells) cells += (cells.empty() ? "" : ",") + Cell(c);
            Write("\"ev\":\"match\",\"seq\":" + std::to_string(m.seq) + ",\"skill\":\"" + EnumName(m.skill) +
                  "\",\"host\":" + Cell(m.host) + ",\"cells\":[" + cells + "]");
        });
        onFire_ = BoardEvents::OnFire().Add([this](const SkillFired& f) {
            ++cleared_;
            Write("\"ev\":\"fire\",\"skill\":\"" + EnumName(f.skill) + "\",\"cell\":" + Cell(f.cell));
        });
        onShuffle_ = BoardEvents::OnShuffle().Add([this] { Write("\"ev\":\"shuffle\""); });
    }
    ~Play() {
        BoardEvents::OnSwap().Remove(onSwap_);
        BoardEvents::OnMatch().Remove(onMatch_);
        BoardEvents::OnFire().Remove(onFire_);
        BoardEvents::OnShuffle().Remove(onShuffle_);
    }

    void Run() {
        if (!Settle()) return;
        Settled();
        if (o_.autoplay) {
            AutoPlay();
            return;
        }
        for (const Move& m : moves_) {
            if (!Settle()) return;
            if (m.tap) {
                if (!TakesTap(m)) Tapped(m, false);
                else if (!DoubleTap(m)) return;
            } else if (!Takes(m)) {
                Ignored(m);
            } else if (!Swap(m)) {
                return;
            }
            if (!Settle()) return;
            // Every move gets its settled board, an ignored one too: whoever
            // reads the file finds one after each move it asked for.
            Settled();
        }
        // A last move that met the goals has won: the bonus phase plays out
        // and the level is decided.
        auto& scene = BoardServices::Scene();
        if (scene.Exists() && scene.isWin()) WaitForEnd();
    }

    PlayOutcome Outcome() {
        if (capped_) Busy();
        PlayOutcome out;
        out.result = LevelResult();
        out.score = Score();
        auto& scene = BoardServices::Scene();
        out.stars = scene.Exists() ? scene.StarNum() : 0;
        out.movesLeft = LevelManage::Instance().iMove;
        out.frames = frames_;
        out.capped = capped_;
        return out;
    }

    // The picture of the last frame, when one is asked for.
    void Screenshot() {
        if (o_.screenshot.empty()) return;
        engine::FrameRenderer::Get().RequestCapture(o_.screenshot);
        ++frames_;
        rt_.Step(1);
        auto& fr = engine::FrameRenderer::Get();
        if (fr.capturesWritten() > 0) std::printf("screenshot=%s %dx%d\n", o_.screenshot.c_str(), fr.frame().width(), fr.frame().height());
        else std::fprintf(stderr, "swapstead: screenshot not written: %s\n", fr.lastCaptureError().c_str());
    }

private:
    // Frames a settled board without a move waits for the dead-board check
    // (once a second) and its shuffle (2 s) before the play gives up.
    static constexpr int kNoMoveFrames = 300;
    // Frames the level scene gets to end the level once no input can come
    // (out of moves, or the win's bonus phase).
    static constexpr int kEndFrames = 1800;
    // Frames between two presses on the buy-moves window's close.
    static constexpr int kDeclineFrames = 30;

    // The finder's best swap, each time the board takes input, until the
    // level ends, playing for the goals first (GoalMoves.h); a swap the rules did not take is not asked for again until
    // one is taken.
    void AutoPlay() {
        std::vector<MovePair> refused;
        int shut = 0;  // frames in a row on which a settled board took no touch
        for (;;) {
            if (!Settle()) return;
            auto& scene = BoardServices::Scene();
            if (LevelManage::Instance().iMove <= 0 || (scene.Exists() && scene.isWin())) {
                WaitForEnd();
                return;
            }
            // A window over the board (the cheer of a win, a booster offer)
            // takes the touches: wait for it, or for the level to end.
            if (!TakesTouches()) {
                if (++shut > kEndFrames || !Step()) return;
                continue;
            }
            shut = 0;
            std::optional<MovePair> pick;
            for (int waited = 0; !pick; ++waited) {
                auto& finder = MoveFinder::Instance();
                finder.ChekRemoveCandy();
                for (const MovePair& m : GoalOrderedMoves(finder))
                    if (std::find(refused.begin(), refused.end(), m) == refused.end()) {
                        pick = m;
                        break;
                    }
                if (pick) break;
                if (waited >= kNoMoveFrames) return;
                if (!Step() || !Settle()) return;
            }
            const Move m{pick->from.row, pick->from.col, pick->to.row, pick->to.col, pick->from == pick->to};
            if (m.tap) {
                // A lone special that cannot swap goes off by a double tap.
                const int before = cleared_;
                if (!TakesTap(m)) {
                    refused.push_back(*pick);
                    continue;
                }
                const int moves = LevelManage::Instance().iMove;
                if (!DoubleTap(m)) return;
                if (LevelManage::Instance().iMove == moves) {
                    refused.push_back(*pick);
                    continue;
                }
                if (!Settle()) return;
                Settled();
                if (cleared_ == before) refused.push_back(*pick);
                else refused.clear();
                continue;
            }
            if (!Takes(m)) {
                refused.push_back(*pick);
                continue;
            }
            if (!Swap(m)) return;
            if (judged_ == 0 || !accepted_) {
                refused.push_back(*pick);
                if (judged_ == 0) Ignored(m);
                continue;
            }
            const int before = cleared_;
            if (!Settle()) return;
            Settled();
            // A swap the rules take may still clear nothing (a pair whose
            // combination does nothing): it is not asked for again until a
            // swap clears something, or the play would spend every move on it.
            if (cleared_ == before) refused.push_back(*pick);
            else refused.clear();
        }
    }

    // The board's swap input would take a press now.
    static bool TakesTouches() {
        auto* b = CandyGameManage::InstanceManage();
        return b && !UIManager::IsHasUIShowing() && !b->GetGameWinByChange() && CandyChange::Instance().isCanTouch() &&
               !BoardServices::Scene().isShowSetting() && !BoardServices::Scene().selectProp();
    }

    // Frames until the level scene ends the level, or a while without it.
    // Autoplay declines every offer of more moves, as a player who gives up
    // does: the buy-moves window's close, pressed again when it first only
    // warns about the win streak.
    void WaitForEnd() {
        int sinceDecline = kDeclineFrames;
        for (int i = 0; i < kEndFrames; ++i) {
            if (Ended()) return;
            if (o_.autoplay && ++sinceDecline >= kDeclineFrames)
                if (auto* offer = BuyMoveWindow::Instance();
                    offer && offer->windowStatus == UIWindowBase::WindowStatus::Open) {
                    offer->OnClickClose();
                    sinceDecline = 0;
                }
            if (!Step()) return;
        }
        Ended();
    }

    // The drag of one move, a frame for the press, the drag and the release;
    // logs it as ignored when the board judged nothing. False at the cap.
    bool Swap(const Move& m) {
        judged_ = 0;
        accepted_ = false;
        auto* b = CandyGameManage::InstanceManage();
        const engine::Vec2 from = ScreenOf(b, m.r1, m.c1);
        engine::Vec2 to = ScreenOf(b, m.r2, m.c2);
        const float dx = to.x - from.x, dy = to.y - from.y, len = std::sqrt(dx * dx + dy * dy);
        if (len > 0 && len < kShortestDrag) to = {from.x + dx / len * kShortestDrag, from.y + dy / len * kShortestDrag};
        engine::Automation::Press(from);
        if (!Step()) return false;
        engine::Automation::Move(to);
        if (!Step()) return false;
        engine::Automation::Release(to);
        if (!Step()) return false;
        if (judged_ == 0 && !o_.autoplay) Ignored(m);
        return true;
    }

    // Two taps on one cell, a press and a release a frame each, as quick as a
    // finger; logged as accepted when the board spent a move on it. False at
    // the cap.
    bool DoubleTap(const Move& m) {
        auto* b = CandyGameManage::InstanceManage();
        const int before = LevelManage::Instance().iMove;
        const engine::Vec2 at = ScreenOf(b, m.r1, m.c1);
        for (int i = 0; i < 2; ++i) {
            engine::Automation::Press(at);
            if (!Step()) return false;
            engine::Automation::Release(at);
            if (!Step()) return false;
        }
        Tapped(m, LevelManage::Instance().iMove != before);
        return true;
    }

    // The cell is on the board and holds a piece.
    static bool TakesTap(const Move& m) {
        auto* b = CandyGameManage::InstanceManage();
        return b && !GameManage::OutOfBounds(m.r1, m.c1) && b->GetCandy(m.r1, m.c1);
    }

    void Tapped(const Move& m, bool accepted) {
        Write("\"ev\":\"tap2\",\"cell\":" + Cell(m.r1, m.c1) + ",\"result\":\"" + (accepted ? "accepted" : "ignored") + "\"");
    }

    // What keeps the board from settling, for whoever looks into a capped run.
    static void Busy() {
        auto* b = CandyGameManage::InstanceManage();
        if (!b) return;
        const auto& f = CandyChange::Flags();
        std::fprintf(stderr, "swapstead: board isInitGame=%d busy_for=%.2f isSwitch=%d checkRemove=%d checkTrigger=%d queued=%zu shuffling=%d\n",
                     b->isInitGame, b->delayTime - engine::Time::time(), f.isSwitch, f.checkRemove, f.checkTrigger,
                     b->vecWaitRemoveQueneInfos.size(), b->isGameStalemate);
        for (const auto& ref : b->AllCandies())
            if (Candy* p = ref.Get(); p && !p->GetIsNone())
                std::fprintf(stderr, "swapstead: piece %s at %d,%d state=%s moving=%d\n", p->key.c_str(), p->row, p->col,
                             EnumName(p->state).c_str(), p->moveState == CandyMoveState::Move);
    }

    static int Score() {
        auto& scene = BoardServices::Scene();
        return scene.Exists() ? scene.toScore() : 0;
    }

    static int LevelResult() {
        auto& scene = BoardServices::Scene();
        return scene.Exists() ? scene.LevelResult() : 0;
    }

    // The level has ended, won or lost; its result line is written once.
    bool Ended() {
        const int result = LevelResult();
        if (result != 1 && result != 2) return false;
        if (!resultWritten_) {
            resultWritten_ = true;
            auto& scene = BoardServices::Scene();
            Write(std::string("\"ev\":\"result\",\"win\":") + (result == 1 ? "true" : "false") +
                  ",\"stars\":" + std::to_string(scene.StarNum()) + ",\"score\":" + std::to_string(Score()) +
                  ",\"moves_left\":" + std::to_string(LevelManage::Instance().iMove));
        }
        return true;
    }

    // One frame, unless the cap is reached.
    bool Step() {
        if (frames_ >= cap_) {
            capped_ = true;
            return false;
        }
        // Counted first: what happens inside the frame carries its number.
        ++frames_;
        rt_.Step(1);
        auto* b = CandyGameManage::InstanceManage();
        if (!levelWritten_ && b && b->CandyObjArray.height() > 0) {
            levelWritten_ = true;
            Level();
            if (o_.autoplay && !o_.framesGiven) cap_ = DefaultAutoplayFrames(LevelManage::Instance().iMove);
        }
        quiet_ = b && Quiet(b) ? quiet_ + 1 : 0;
        return true;
    }

    // Frames until the board has settled; false when the level ended or the cap came first.
    bool Settle() {
        while (true) {
            if (Ended()) return false;
            if (quiet_ >= kQuietFrames) return true;
            if (!Step()) return false;
        }
    }

    // The move's cells are on the board, neighbours, and both hold a piece that may be swapped.
    bool Takes(const Move& m) const {
        auto* b = CandyGameManage::InstanceManage();
        if (!b || GameManage::OutOfBounds(m.r1, m.c1) || GameManage::OutOfBounds(m.r2, m.c2)) return false;
        if (std::abs(m.r1 - m.r2) + std::abs(m.c1 - m.c2) != 1) return false;
        Candy* a = b->GetCandy(m.r1, m.c1);
        Candy* c = b->GetCandy(m.r2, m.c2);
        return a && c && a->IsCanChange() && c->IsCanChange();
    }

    void Ignored(const Move& m) {
        Write("\"ev\":\"swap\",\"from\":" + Cell(m.r1, m.c1) + ",\"to\":" + Cell(m.r2, m.c2) + ",\"result\":\"ignored\"");
    }

    // What each goal still needs: the level scene's count, or, from a scene
    // that does not count goals, the level's counts less what its panel shows.
    std::string Goals() const {
        const auto& lv = LevelManage::Instance();
        auto& scene = BoardServices::Scene();
        std::vector<std::int32_t> left;
        if (scene.Exists()) left = scene.GoalsLeft();
        if (left.empty())
            for (std::size_t i = 0; i < lv.iLevelType.size() && i < LevelData::kMaxTargets; ++i) {
                const int slot = static_cast<int>(i);
                int n = lv.target[i].value;
                if (scene.Exists() && scene.iTargetMaxCount(slot) > 0)
                    n = std::max(0, scene.iTargetMaxCount(slot) - scene.iTargetNum(slot));
                left.push_back(n);
            }
        std::string out;
        for (auto n : left) out += (out.empty() ? "" : ",") + std::to_string(n);
        return "[" + out + "]";
    }

    void Level() {
        const auto& lv = LevelManage::Instance();
        std::string goals;
        for (std::size_t i = 0; i < lv.iLevelType.size() && i < LevelData::kMaxTargets; ++i)
            goals += std::string(goals.empty() ? "" : ",") + "{\"type\":" + std::to_string(lv.iLevelType[i]) +
                     ",\"key\":\"" + lv.target[i].key + "\",\"count\":" + std::to_string(lv.target[i].value) + "}";
        Write("\"ev\":\"level\",\"level\":" + std::to_string(o_.level) + ",\"rows\":" +
              std::to_string(DataManage::GribHeight) + ",\"cols\":" + std::to_string(DataManage::GribWidth) +
              ",\"moves\":" + std::to_string(lv.iMove) + ",\"goals\":[" + goals + "]");
    }

    void Settled() {
        auto* b = CandyGameManage::InstanceManage();
        std::string rows;
        for (int r = 0; r < DataManage::GribHeight; ++r) {
            std::string row;
            for (int c = 0; c < DataManage::GribWidth; ++c)
                row += std::string(c ? "," : "") + "\"" + PieceName(b ? b->GetCandy(r, c) : nullptr) + "\"";
            rows += std::string(r ? "," : "") + "[" + row + "]";
        }
        Write("\"ev\":\"settled\",\"moves_left\":" + std::to_string(LevelManage::Instance().iMove) +
              ",\"score\":" + std::to_string(Score()) + ",\"goals\":" + Goals() + ",\"board\":[" + rows + "]");
        // Whoever plays levels headless (the tests, a level designer) hears of
        // a settled board the gravity or the grid got wrong.
        const std::string fault = board::CheckBoardText(true);
        if (!fault.empty()) std::fprintf(stderr, "swapstead: board check at frame %d: %s\n", frames_, fault.c_str());
    }

    void Write(const std::string& body) {
        if (events_) *events_ << "{\"frame\":" << frames_ << "," << body << "}\n";
    }

    engine::Runtime& rt_;
    const Options& o_;
    std::ostream* events_;
    std::vector<Move> moves_;
    int cap_ = 0, frames_ = 0, judged_ = 0, quiet_ = 0;
    int cleared_ = 0;  // shapes marked and skills fired so far
    bool accepted_ = false;
    bool capped_ = false, levelWritten_ = false, resultWritten_ = false;
    engine::Delegate<const SwapJudged&>::Handle onSwap_ = 0;
    engine::Delegate<const MatchMarked&>::Handle onMatch_ = 0;
    engine::Delegate<const SkillFired&>::Handle onFire_ = 0;
    engine::Delegate<>::Handle onShuffle_ = 0;
};

}  // namespace

int DefaultPlayFrames(std::size_t moves) { return 3600 + 1800 * static_cast<int>(moves); }

// Ten seconds a move covers the longest cascades and shuffles; the rest is the
// start and the end of the level.
int DefaultAutoplayFrames(int levelMoves) { return 3600 + 600 * std::max(0, levelMoves); }

PlayOutcome PlayLevel(engine::Runtime& rt, const Options& o, std::ostream* events) {
    Play play(rt, o, events);
    play.Run();
    play.Screenshot();
    return play.Outcome();
}

int PlayLevelHeadless(engine::Runtime& rt, const Options& o) {
    std::ofstream file;
    if (!o.events.empty()) {
        file.open(o.events, std::ios::binary | std::ios::trunc);
        if (!file) {
            std::fprintf(stderr, "swapstead: cannot write the event file %s\n", o.events.c_str());
            return 1;
        }
    }
    const PlayOutcome out = PlayLevel(rt, o, o.events.empty() ? nullptr : &file);
    file.flush();
    const bool written = o.events.empty() || file.good();
    if (out.capped) std::printf("the run hit its cap of %d frames before the level ended\n", out.frames);
    const char* result = out.result == 1 ? "win" : out.result == 2 ? "lose" : "open";
    std::printf("result=%s level=%d score=%d stars=%d moves_left=%d frames=%d\n", result, o.level, out.score, out.stars,
                out.movesLeft, out.frames);
    if (!written) {
        std::fprintf(stderr, "swapstead: writing the event file %s failed\n", o.events.c_str());
        return 1;
    }
    return 0;
}

}  // namespace app
