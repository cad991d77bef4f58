#pragma once
// Fixture of the removal, level, several-cell and clock tests: boards written
// as text (BoardTest::TextBoard), the hits that matches, specials and
// neighbours deal, and the board read back as text. The recording doubles
// write the goal reports, skills, effects, sounds and ground hits into the
// shared log; pieces that leave go back to their pool as the level scene's
// default sends them.
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "BoardFixture.h"
#include "board/model/CandyObj.h"
#include "board/model/CandyObjClock.h"
#include "board/model/Top.h"

namespace boardtest {

class RemovalTest : public BoardTest {
protected:
    // A board of `rows` (top row first) in the first match pass of a move.
    GameManage* Board(const std::vector<std::string>& rows) {
        GameManage* b = TextBoard(rows);
        b->removeIndex = 1;
        return b;
    }

    CandyObj* Piece(GameManage* b, int r, int c) { return dynamic_cast<CandyObj*>(b->GetCandy(r, c)); }

    // A hit as a match pass or a special deals it: the piece is marked, then
    // asked to go at once. `by` is the remover (a kind id, or removeSeq * 1000
    // + the firing piece's id); `skill` the special that removes it.
    void Hit(GameManage* b, int r, int c, int by, SkillType skill = SkillType::None) {
        Candy* p = b->GetCandy(r, c);
        ASSERT_NE(p, nullptr) << "no piece at " << r << "," << c;
        p->SetState(CandyState::WaitRemove, false);
        p->removeBySkil = skill;
        p->WaitRemove(false, by, 0, false);
    }
    // The removal of a matched piece: the remover is its own kind.
    void Match(GameManage* b, int r, int c) {
        Candy* p = b->GetCandy(r, c);
        ASSERT_NE(p, nullptr) << "no piece at " << r << "," << c;
        Hit(b, r, c, p->candyType);
    }

    // Frames of game time (1/60 s each).
    void Run(double seconds) {
        const int frames = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < frames; ++i) rt().Step(1);
    }

    // The keys on the board, top row first, "." where no piece stands.
    static std::vector<std::string> Keys(GameManage* b) {
        std::vector<std::string> out;
        for (int r = b->CandyObjArray.height() - 1; r >= 0; --r) {
            std::string line;
            for (int c = 0; c < b->CandyObjArray.width(); ++c) {
                Candy* p = b->GetCandy(r, c);
                line += (c ? " " : "") + (p ? p->key : std::string("."));
            }
            out.push_back(line);
        }
        return out;
    }

    // The log lines that start with one of the prefixes, in order.
    std::vector<std::string> Logged(std::initializer_list<const char*> prefixes) {
        std::vector<std::string> out;
        for (const auto& line : Calls())
            for (const char* p : prefixes)
                if (line.rfind(p, 0) == 0) {
                    out.push_back(line);
                    break;
                }
        return out;
    }
    int Count(const std::string& line) { return static_cast<int>(std::count(Calls().begin(), Calls().end(), line)); }
};

}  // namespace boardtest
