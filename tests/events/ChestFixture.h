#pragma once
// Chest tests: the lobby as the game starts it, with the events' windows,
// the level's shop double answering the chest's videos, and the chest tables
// set to one row per card so a test knows what each card pays.
#include "LobbyFixture.h"

#include <array>
#include <string>

#include "data/DataTables.h"
#include "engine/Time.h"
#include "events/EventsStart.h"
#include "events/TreasureChestWindow.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "lobby/LevelSceneEvent.h"

namespace chesttest {

using namespace lobbytest;

inline constexpr const char* kMain = "LevelSceneCanvas/Pages/Content/MainPage/";
inline constexpr const char* kWindow = "UIManager/DefaultUI/Canvas/Normal/TreasureChestWindow/";

struct Card {
    std::int32_t id, num;
};

class ChestTest : public LobbyTest {
protected:
    void SetUp() override {
        events::RegisterEventsComponents();
        LobbyTest::SetUp();
        shop->videoAvailable = true;
        U().SetUserLife(2);
    }
    void Prepare() override { events::RegisterEvents(); }
    void RestartGame() {
        Restart();
        Boot();
        shop->videoAvailable = true;
    }

    // Each chest table pays these three cards (card 3 locked), whatever the
    // draw: the other rows keep a weight of 0.
    template <class Table>
    static void SetCardsOf(const std::array<Card, 3>& cards) {
        auto& t = Table::Instance();
        for (std::size_t k = 0; k < t.dDataObj.size(); ++k) {
            auto& row = t.dDataObj[k];
            const bool dealt = k < 3;
            const Card c = dealt ? cards[k] : Card{8, 1};
            row[1] = std::to_string(dealt ? k + 1 : 1);
            row[2] = k == 2 ? "Prop" : c.id == 8 ? "Coins" : c.id == 7 ? "life" : "Hammer";
            row[3] = std::to_string(c.id);
            row[4] = std::to_string(c.num);
            row[5] = dealt ? "1" : "0";
        }
    }
    static void SetCards(const std::array<Card, 3>& cards) {
        SetCardsOf<data::DataConfigStarChest>(cards);
        SetCardsOf<data::DataConfigLevelChest>(cards);
        SetCardsOf<data::DataConfigTreasureChest>(cards);
    }

    static TreasureChestWindow* Window() {
        return dynamic_cast<TreasureChestWindow*>(UIManager::GetUI("TreasureChestWindow"));
    }
    static bool Shown(const engine::Ref<engine::GameObject>& go) { return go && go->activeInHierarchy(); }

    void SetStars(std::int32_t stars) {
        RecordManager::SaveRecord(UserData::c_table, "StarBox", stars);
        if (auto* ev = LevelSceneEvent::Instance()) ev->InitStarBox();
    }
    // The lobby's star (1) or level (2) chest button, until the chest has
    // dropped.
    void OpenChest(int type = 1) {
        ClickAndWait(std::string(kMain) + (type == 1 ? "StarBox" : "MagicBox"), 2);
        ASSERT_TRUE(rt().RunUntil([] { return Window() && Window()->session(); }, 60));
        rt().Step(40);
        ASSERT_EQ(Window()->ChestSkeleton()->AnimationName(), "static");
    }
    // The open button; the chest's animations deal the three cards as the
    // clock goes on, until claim and video are offered.
    void Deal() {
        ClickAndWait(std::string(kWindow) + "clickBtn", 2);
        ASSERT_TRUE(rt().RunUntil([] { return Window()->bIsCanClickBT && Shown(Window()->clickBtn); }, 600));
    }
    // Runs until the window has closed and the flights have landed.
    void Finish() {
        ASSERT_TRUE(rt().RunUntil([] { return !Window(); }, 300));
        rt().Step(300);
    }
    void Press(const char* button, int frames = 2) { ClickAndWait(std::string(kWindow) + button, frames); }

    int ShopCount(const std::string& line) const { return shop->Count(line); }
};

}  // namespace chesttest
