#pragma once
// Fixtures of the mechanics tests: the fill, the swap, the matching and the
// gravity, on boards written as text.
//
// MechanicsTest lays a board in code (no level file) with the real mechanics
// in the seam; the other neighbours are the recording doubles. One token per
// cell, top row first:
//   KEY            a piece of that GameObj key ("A".."F", "S1", ...)
//   KEY/n          with skill field n (1 row clearer, 2 column clearer, 3 bomb, 4 plane)
//   .              no piece
//   #              a hole (floor "N"), e  a see-through hole (floor "E")
//   any token@FL   on floor FL instead of "X" (".@W" an empty no-feed floor)
//   suffix ~       the piece is moving, ^ it stands under a crate top (it cannot drop)
// Portal rows use the same layout: "A1" an entrance of pair 1, "B1" its exit, "." none.
//
// LevelPlayTest writes the board as level 1 into its own copy of the assets
// and plays it in the level scene: the board step runs, touches are injected
// as a player makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "BoardFixture.h"
#include "board/mechanics/BoardCheck.h"
#include "board/mechanics/BoardEvents.h"
#include "board/mechanics/CandyChange.h"
#include "board/mechanics/CandyManage.h"
#include "board/mechanics/DropManage.h"
#include "board/mechanics/MechanicsEntry.h"
#include "board/mechanics/RemoveManage.h"
#include "board/model/CandyObj.h"
#include "board/model/TopManage.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Resources.h"
#include "engine/Time.h"

namespace boardtest {

// The real mechanics, with the combination hooks written to the shared log.
struct LoggingMechanics : BoardMechanicsImpl {
    CallLog log;
    explicit LoggingMechanics(CallLog l) : log(std::move(l)) {}
    static std::string Cell(const Candy* p) { return p ? std::to_string(p->row) + "," + std::to_string(p->col) : "-"; }
    void Note(const std::string& hook, Candy* a, Candy* b) { log->push_back(hook + " " + Cell(a) + " " + Cell(b)); }
    void RemoveC(Candy* a, Candy* b, bool delay) override { Note(std::string("RemoveC") + (delay ? "+match" : ""), a, b); }
    void RemoveCC(Candy* a, Candy* b) override { Note("RemoveCC", a, b); }
    void RemoveHV(Candy* a, Candy* b) override { Note("RemoveHV", a, b); }
    void Remove3HV(Candy* a, Candy* b) override { Note("Remove3HV", a, b); }
    void Remove3H(Candy* a, Candy* b) override { Note("Remove3H", a, b); }
    void Remove3V(Candy* a, Candy* b) override { Note("Remove3V", a, b); }
    void RemoveFT(Candy* a, Candy* b) override { Note("RemoveFT", a, b); }
    void RemoveTT(Candy* a, Candy* b) override { Note("RemoveTT", a, b); }
    void RemoveFF(Candy* a, Candy* b) override { Note("RemoveFF", a, b); }
};

struct Token {
    std::string key;  // "" for no piece
    std::string skill = "0";
    std::string floor = "X";
    bool moving = false, crate = false;
};

inline Token ParseToken(std::string t) {
    Token out;
    if (auto at = t.find('@'); at != std::string::npos) {
        out.floor = t.substr(at + 1);
        t = t.substr(0, at);
    }
    while (!t.empty() && (t.back() == '~' || t.back() == '^')) {
        (t.back() == '~' ? out.moving : out.crate) = true;
        t.pop_back();
    }
    if (t == "#") {
        out.floor = "N";
        return out;
    }
    if (t == "e") {
        out.floor = "E";
        return out;
    }
    if (t == ".") return out;
    if (auto slash = t.find('/'); slash != std::string::npos) {
        out.skill = t.substr(slash + 1);
        t = t.substr(0, slash);
    }
    out.key = t;
    return out;
}

// "A1" -> "A#1", "." -> "N#0".
inline std::string PortalCell(const std::string& t) { return t == "." ? "N#0" : t.substr(0, 1) + "#" + t.substr(1); }

class MechanicsTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        mechanics_ = std::make_shared<LoggingMechanics>(doubles_.log);
        BoardServices::SetMechanics(mechanics_);
        auto& lv = LevelManage::Instance();
        lv.gemSpawnChance = {{"F", 1}};
        lv.iLevelType.clear();
        lv.iDownCollectIndex = 0;
        lv.YuliuObj.clear();
        lv.YuliuObjBool.clear();
    }

    // Lays the board (a GameManage, or T). The level's obj grid gets the
    // preset keys, so a fill over it keeps them.
    template <class T = GameManage>
    // With placePieces false only the floors and the level's obj grid are laid.
    T* Lay(const std::vector<std::string>& rows, const std::vector<std::string>& portals = {}, bool placePieces = true) {
        T* b = MakeBoard<T>();
        const int h = static_cast<int>(rows.size());
        const int w = static_cast<int>(Tokens(rows[0]).size());
        DataManage::SetSize(w, h);
        auto& lv = LevelManage::Instance();
        auto grid = [&](const std::string& fill) {
            return CellGrid(static_cast<std::size_t>(h), std::vector<std::string>(static_cast<std::size_t>(w), fill));
        };
        lv.obj = grid("@#1#0");
        lv.floor = grid("X#0#0");
        lv.down = grid("N");
        lv.top = grid("N");
        lv.collect = grid("N");
        lv.chuansong = grid("N#0");
        for (int i = 0; i < static_cast<int>(portals.size()); ++i) {
            const auto tokens = Tokens(portals[static_cast<std::size_t>(i)]);
            for (int c = 0; c < w; ++c)
                lv.chuansong[static_cast<std::size_t>(h - 1 - i)][static_cast<std::size_t>(c)] =
                    PortalCell(tokens[static_cast<std::size_t>(c)]);
        }
        if (!ResManage::Instance()) engine::GameObject::Create("ResManage")->AddComponent<ResManage>();
        for (auto* g : {&b->MaskObjArray, &b->GuidObjArray}) g->Create(h, w);
        b->FloorObjArray.Create(h, w);
        b->CandyObjArray.Create(h, w);
        b->DownObjArray.Create(h, w);
        b->TopObjArray.Create(h, w);
        b->CollectObjArray.Create(h, w);
        b->affectDInfo.assign(static_cast<std::size_t>(h), std::vector<bool>(static_cast<std::size_t>(w), false));
        std::vector<std::pair<CellPos, Token>> pieces;
        for (int i = 0; i < h; ++i) {
            const auto tokens = Tokens(rows[static_cast<std::size_t>(i)]);
            const int r = h - 1 - i;
            for (int c = 0; c < w; ++c) {
                const Token t = ParseToken(tokens[static_cast<std::size_t>(c)]);
                lv.floor[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = t.floor + "#0#0";
                FloorManage::Instance().FloorInstantiate(r, c, t.floor, CellType::Dark);
                if (t.key.empty()) continue;
                lv.obj[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = t.key + "#1#" + t.skill;
                pieces.push_back({{r, c}, t});
            }
        }
        if (!placePieces) pieces.clear();
        for (auto& [cell, t] : pieces) {
            if (t.crate) TopManage::Instance().TopInstantiate(cell.row, cell.col, "B1");
            Candy* p = BoardServices::Mechanics().CandyInstantiate(cell.row, cell.col, t.key, true, true);
            const std::map<std::string, SkillType> skills = {
                {"1", SkillType::SkillH}, {"2", SkillType::SkillV}, {"3", SkillType::SkillT}, {"4", SkillType::SkillF}};
            if (auto it = skills.find(t.skill); it != skills.end()) p->ChangeToSkill(it->second, false, true);
            else if (t.key == "G") p->ChangeToSkill(SkillType::SkillC, false, true);
            if (t.moving) p->moveState = CandyMoveState::Move;
        }
        return b;
    }

    // The keys on the board, top row first, "." where no piece stands; a
    // special reads as its key and "/" its level-file skill number.
    static std::vector<std::string> Keys(GameManage* b) {
        std::vector<std::string> out;
        for (int r = b->CandyObjArray.height() - 1; r >= 0; --r) {
            std::string line;
            for (int c = 0; c < b->CandyObjArray.width(); ++c) {
                Candy* p = b->GetCandy(r, c);
                line += c ? " " : "";
                line += p ? Name(p) : std::string(".");
            }
            out.push_back(line);
        }
        return out;
    }
    static std::string Name(Candy* p) {
        switch (p->nowSkillType) {
            case SkillType::SkillH: return "H/1";
            case SkillType::SkillV: return "V/2";
            case SkillType::SkillT: return "T/3";
            case SkillType::SkillF: return "F/4";
            case SkillType::SkillC: return "G";
            default: return p->key;
        }
    }

    // Frames of game time (1/60 s each).
    void Run(double seconds) {
        const int frames = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < frames; ++i) rt().Step(1);
    }

    std::vector<std::string> Logged(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& line : Calls())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    std::shared_ptr<LoggingMechanics> mechanics_;
};

// Watches the mechanics' swap and match reports while alive.
struct Watch {
    std::vector<SwapJudged> swaps;
    std::vector<MatchMarked> matches;
    engine::Delegate<const SwapJudged&>::Handle hs;
    engine::Delegate<const MatchMarked&>::Handle hm;
    Watch() {
        hs = BoardEvents::OnSwap().Add([this](const SwapJudged& s) { swaps.push_back(s); });
        hm = BoardEvents::OnMatch().Add([this](const MatchMarked& m) { matches.push_back(m); });
    }
    ~Watch() {
        BoardEvents::OnSwap().Remove(hs);
        BoardEvents::OnMatch().Remove(hm);
    }
};

inline std::string At(CellPos p) { return std::to_string(p.row) + "," + std::to_string(p.col); }
inline std::vector<std::string> CellsOf(const std::vector<CellPos>& cells) {
    std::vector<std::string> out;
    for (auto c : cells) out.push_back(At(c));
    std::sort(out.begin(), out.end());
    return out;
}

// What a level file of a test holds besides its board.
struct LevelPlan {
    LevelPlan(std::vector<std::string> r) : rows(std::move(r)) {}
    std::vector<std::string> rows;
    std::vector<std::string> portals;
    std::vector<std::string> reserved;  // reserved refills, top row first ("@" none)
    std::vector<std::pair<std::string, int>> weights = {{"F", 1}};
    int moves = 20;
    int downCollect = 0;
};

class LevelPlayTest : public MechanicsTest {
protected:
    LevelPlayTest() {
        assetsDir_ = testsupport::MakeTempDir("mechanicsassets");
        std::filesystem::copy(SWAPSTEAD_TEST_ASSETS, assetsDir_, std::filesystem::copy_options::recursive);
    }
    ~LevelPlayTest() override {
        std::error_code ec;
        std::filesystem::remove_all(assetsDir_, ec);
    }
    void SetUp() override {
        MechanicsTest::SetUp();
        rt().RegisterScene("GameScene");
    }

    void Write(const std::string& relative, const std::string& text) {
        const auto file = assetsDir_ / "Resources" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // Writes the level as level 1.
    void WriteLevel(const LevelPlan& plan) {
        using nlohmann::ordered_json;
        const int h = static_cast<int>(plan.rows.size());
        const int w = static_cast<int>(Tokens(plan.rows[0]).size());
        auto grid = [&](const std::string& fill) {
            ordered_json g = ordered_json::array();
            for (int i = 0; i < h; ++i) g.push_back(std::vector<std::string>(static_cast<std::size_t>(w), fill));
            return g;
        };
        ordered_json floor = grid("X#0#0"), obj = grid("@#1#0"), chuansong = grid("N#0");
        for (int i = 0; i < h; ++i) {
            const auto tokens = Tokens(plan.rows[static_cast<std::size_t>(i)]);
            for (int c = 0; c < w; ++c) {
                Token t = ParseToken(tokens[static_cast<std::size_t>(c)]);
                // An empty cell of plain floor starts empty.
                if (t.key.empty() && t.floor == "X") t.floor = "K";
                floor[i][c] = t.floor + "#0#0";
                if (!t.key.empty()) obj[i][c] = t.key + "#1#" + t.skill;
            }
            if (!plan.portals.empty()) {
                const auto p = Tokens(plan.portals[static_cast<std::size_t>(i)]);
                for (int c = 0; c < w; ++c) chuansong[i][c] = PortalCell(p[static_cast<std::size_t>(c)]);
            }
        }
        ordered_json weights = ordered_json::object();
        for (const auto& [k, v] : plan.weights) weights[k] = v;
        ordered_json level = {
            {"Objective", {{"imove", plan.moves}, {"levelTpye", {21}}, {"target", {{{"CANDY_1", 20}}}}}},
            {"iDownCollectIndex", plan.downCollect},
            {"levelMasteryScore1", 1000},
            {"levelMasteryScore2", 2000},
            {"levelMasteryScore3", 3000},
            {"gemSpawnChance", weights},
            {"board",
             {{"visibleSize", {{"width", w}, {"height", h}}},
              {"floor", floor},
              {"top", grid("N")},
              {"obj", obj},
              {"down", grid("N")},
              {"chuansong", chuansong},
              {"collect", grid("N")}}},
        };
        Write("Data/Level/lv1.json", level.dump(1));
        const auto yuliu = assetsDir_ / "Resources/Data/CandyList/lv1.json";
        std::error_code ec;
        std::filesystem::remove(yuliu, ec);
        if (!plan.reserved.empty()) {
            ordered_json candy = ordered_json::array();
            for (const auto& row : plan.reserved) candy.push_back(Tokens(row));
            Write("Data/CandyList/lv1.json", ordered_json{{"candy", candy}}.dump(1));
        }
        // The level files of the last test case are cached.
        engine::Resources::ClearCache();
    }

    // Starts the level and opens play, as the ready-go window does.
    CandyGameManage* Play(const LevelPlan& plan) {
        WriteLevel(plan);
        doubles_.player->userLevel = 0;
        rt().LoadSceneNow("GameScene");
        rt().Step(1);
        auto* b = CandyGameManage::InstanceManage();
        if (!b) return nullptr;
        b->isInitGame = true;
        Settle();
        Calls().clear();
        return b;
    }

    // The board takes input and nothing moves or waits.
    static bool Quiet(CandyGameManage* b) {
        const auto& f = CandyChange::Flags();
        return b->isInitGame && engine::Time::time() >= b->delayTime && !f.isSwitch && !f.checkTrigger &&
               !f.checkRemove && b->vecWaitRemoveQueneInfos.empty() && b->CheckNone(false) && b->CheckShake();
    }
    // Frames until the board has been quiet for three frames in a row (the
    // gravity runs every other frame); false when it never is. A board that
    // settles must pass the whole-board check.
    bool Settle(int maxFrames = 1200) {
        int quiet = 0;
        for (int i = 0; i < maxFrames; ++i) {
            auto* b = CandyGameManage::InstanceManage();
            quiet = b && Quiet(b) ? quiet + 1 : 0;
            if (quiet >= 3) {
                EXPECT_EQ(board::CheckBoardText(true), "") << "the settled board";
                return true;
            }
            rt().Step(1);
        }
        return false;
    }

    static engine::Vec2 Screen(int row, int col) {
        auto* b = GameManage::Instance();
        const engine::Vec3 local = GameManage::GetPositionByRowCol(row, col);
        const engine::Vec3 world = b->CandyObjParent->TransformPoint(local);
        const engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }

    // A press on one cell, a drag to another, a release there; a frame each.
    void Swap(CellPos from, CellPos to) { Drag(Screen(from.row, from.col), Screen(to.row, to.col)); }
    void Drag(engine::Vec2 from, engine::Vec2 to) {
        engine::Automation::Press(from);
        rt().Step(1);
        engine::Automation::Move(to);
        rt().Step(1);
        engine::Automation::Release(to);
        rt().Step(1);
    }
    void Tap(CellPos cell) {
        const engine::Vec2 p = Screen(cell.row, cell.col);
        engine::Automation::Press(p);
        rt().Step(1);
        engine::Automation::Release(p);
        rt().Step(1);
    }
};

}  // namespace boardtest
