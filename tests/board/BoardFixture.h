#pragma once
// Fixtures of the board tests.
//
// BoardTest: the shipped assets, the board's and the engine's component types,
// the recording doubles installed. TextBoard(rows) lays a small board written
// as text, top row first, one token per cell:
//   "A".."F" and any GameObj key   a piece of that key on a plain floor
//   "."                            a plain floor without a piece
//   "#"                            a hole (a floor that is a hole, no piece)
//   suffix "!" WaitRemove, "%" ShakeRemove, "~" moving, "^" under a crate top (B1),
//   "+" under jelly (A1); ":n" part n of a piece of several cells
// The level's obj grid gets the same keys (key#part#0); a down grid the test
// set before keeps its cells.
//
// OwnAssetsBoardTest: a BoardTest on a copy of the shipped assets.
//
// LevelFileTest: an assets folder of the test's own with the shipped data
// tables, into which a test writes level files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "board/model/BoardEntry.h"
#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/CandyGameManage.h"
#include "board/model/DataManage.h"
#include "board/model/FloorManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "board/model/ResManage.h"
#include "board/model/TopManage.h"
#include "board/model/testing/RecordingBoardServices.h"
#include "engine/Presentation.h"
#include "engine/Runtime.h"
#include "engine/Skeleton.h"
#include "framework/StringUtils.h"

namespace boardtest {

inline std::vector<std::string> Tokens(const std::string& row) {
    std::vector<std::string> out;
    std::istringstream in(row);
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

class BoardTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::RegisterPresentationComponents();
        engine::RegisterAnimationComponents();
        board::RegisterBoardComponents();
        EngineTest::SetUp();
        doubles_.Install();
    }

    // A board object with its parents and a GameManage (or T) on it.
    template <class T = GameManage>
    T* MakeBoard() {
        auto* go = engine::GameObject::Create("GameManage");
        for (const char* p : {"MaskObjParent", "CornerObjParent", "FloorObjParent", "DownObjParent", "CollectObjParent",
                              "CandyObjParent", "TopObjParent", "FXObjParent", "UIFXObjParent", "GuideObjParent"})
            engine::GameObject::Create(p, go->transform());
        return go->template AddComponent<T>();
    }

    // Lays `rows` (top row first) on a fresh board (a GameManage, or T); returns it.
    template <class T = GameManage>
    T* TextBoard(const std::vector<std::string>& rows) {
        T* b = MakeBoard<T>();
        const int h = static_cast<int>(rows.size());
        const int w = static_cast<int>(Tokens(rows[0]).size());
        DataManage::SetSize(w, h);
        auto& lv = LevelManage::Instance();
        lv.obj.assign(static_cast<std::size_t>(h), std::vector<std::string>(static_cast<std::size_t>(w), "@#1#0"));
        if (static_cast<int>(lv.down.size()) != h || static_cast<int>(lv.down[0].size()) != w)
            lv.down.assign(static_cast<std::size_t>(h), std::vector<std::string>(static_cast<std::size_t>(w), "N"));
        if (!ResManage::Instance()) engine::GameObject::Create("ResManage")->AddComponent<ResManage>();
        lv.top.assign(static_cast<std::size_t>(h), std::vector<std::string>(static_cast<std::size_t>(w), "N"));
        for (auto* g : {&b->MaskObjArray, &b->GuidObjArray}) g->Create(h, w);
        b->FloorObjArray.Create(h, w);
        b->CandyObjArray.Create(h, w);
        b->DownObjArray.Create(h, w);
        b->TopObjArray.Create(h, w);
        b->CollectObjArray.Create(h, w);
        struct Cell {
            int r, c;
            std::string t;
        };
        std::vector<Cell> cells;
        for (int i = 0; i < h; ++i) {
            const auto tokens = Tokens(rows[static_cast<std::size_t>(i)]);
            const int r = h - 1 - i;
            for (int c = 0; c < w; ++c) {
                std::string t = tokens[static_cast<std::size_t>(c)];
                FloorManage::Instance().FloorInstantiate(r, c, t == "#" ? "N" : "X", CellType::Dark);
                if (t == "#" || t == ".") continue;
                std::string part = "1";
                if (auto colon = t.find(':'); colon != std::string::npos) {
                    part = t.substr(colon + 1);
                    t = t.substr(0, colon);
                }
                std::string key = t;
                while (!key.empty() && std::string("!%~^+").find(key.back()) != std::string::npos) key.pop_back();
                lv.obj[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = key + "#" + part + "#0";
                cells.push_back({r, c, t});
            }
        }
        for (auto& [r, c, token] : cells) {
            std::string t = token;
            CandyState state = CandyState::None;
            bool moving = false;
            std::string top;
            while (!t.empty() && std::string("!%~^+").find(t.back()) != std::string::npos) {
                const char m = t.back();
                t.pop_back();
                if (m == '!') state = CandyState::WaitRemove;
                if (m == '%') state = CandyState::ShakeRemove;
                if (m == '~') moving = true;
                if (m == '^') top = "B1";
                if (m == '+') top = "A1";
            }
            if (!top.empty()) TopManage::Instance().TopInstantiate(r, c, top);
            Candy* p = BoardServices::Mechanics().CandyInstantiate(r, c, t, true, true);
            p->state = state;
            if (moving) p->moveState = CandyMoveState::Move;
        }
        return b;
    }

    // "r,c" of each piece, for comparing lists.
    static std::vector<std::string> Cells(const std::vector<Candy*>& list) {
        std::vector<std::string> out;
        for (Candy* p : list) out.push_back(p ? std::to_string(p->row) + "," + std::to_string(p->col) : "null");
        return out;
    }
    static std::vector<std::string> Cells(const CandyList& list) {
        std::vector<Candy*> raw;
        for (const auto& ref : list) raw.push_back(ref.Get());
        return Cells(raw);
    }

    std::vector<std::string>& Calls() { return *doubles_.log; }

public:
    RecordingBoardServices doubles_;
};

// A BoardTest on a copy of the shipped assets, into which a test writes files
// of its own (a level file the shipped ones lack, a broken one).
class OwnAssetsBoardTest : public BoardTest {
protected:
    OwnAssetsBoardTest() {
        assetsDir_ = testsupport::MakeTempDir("boardownassets");
        std::filesystem::copy(SWAPSTEAD_TEST_ASSETS, assetsDir_, std::filesystem::copy_options::recursive);
    }
    ~OwnAssetsBoardTest() override {
        std::error_code ec;
        std::filesystem::remove_all(assetsDir_, ec);
    }

    void Write(const std::string& relative, const std::string& text) {
        const auto file = assetsDir_ / "Resources" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
};

class LevelFileTest : public testsupport::EngineTest {
protected:
    LevelFileTest() {
        assetsDir_ = testsupport::MakeTempDir("boardassets");
        const auto shipped = std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "Resources/Data/GameData";
        const auto data = assetsDir_ / "Resources/Data/GameData";
        std::filesystem::create_directories(data);
        for (const auto& e : std::filesystem::directory_iterator(shipped))
            std::filesystem::copy_file(e.path(), data / e.path().filename());
    }
    ~LevelFileTest() override {
        std::error_code ec;
        std::filesystem::remove_all(assetsDir_, ec);
    }

    void Write(const std::string& relative, const std::string& text) {
        const auto file = assetsDir_ / "Resources" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
};

}  // namespace boardtest
