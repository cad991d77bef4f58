// The lobby's shop page on a small shop table of our own: which rows become
// cells and in what order, what a cell shows, and what its buy button asks of
// the store.
#include "LobbyFixture.h"

#include <filesystem>
#include <fstream>

#include "data/DataTables.h"
#include "framework/RecordManager.h"
#include "lobby/LevelSceneShop.h"

using namespace lobbytest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kList = "LevelSceneCanvas/Pages/Content/ShopPage/ShopScrollView/Content/";

// ID Type Gold LifeTime Prop1..Prop6 Prop9 NoAD Price Label Title icon GoogleID IosID
std::string FixtureTable() {
    std::string t = "ID,Type,Gold,LifeTime,Prop1,Prop2,Prop3,Prop4,Prop5,Prop6,Prop9,NoAD,Price,Label,Title,icon,GoogleID,IosID\n"
                    "row,1 package 2 gold,coins,minutes,,,,,,,,,,badge,,,,\n";
    const std::map<std::string, std::string> rows = {
        {"shop1", "1,1000,30,1,1,1,0,0,0,0,1,$0.99,1,Starter Package,shop_1,fx.shop1,fxi.shop1"},
        {"shop2", "1,2500,20,2,0,0,0,0,0,0,0,$4.99,2,Pro Package,shop_2,fx.shop2,fxi.shop2"},
        {"shop3", "1,5000,90,0,0,0,0,0,0,0,1,$9.99,3,Master Package,shop_3,fx.shop3,fxi.shop3"},
        {"shop4", "1,8000,120,0,0,0,0,0,0,0,0,$19.99,4,Giant Package,shop_4,fx.shop4,fxi.shop4"},
        {"shop5", "1,12000,0,0,0,0,0,0,0,2,0,$29.99,,Mega Package,shop_5,fx.shop5,fxi.shop5"},
        {"shop6", "1,20000,60,3,3,3,3,3,3,3,1,$49.99,,Legendary Package,shop_6,fx.shop6,fxi.shop6"},
        {"gold3", "2,1200,0,0,0,0,0,0,0,0,1,$9.99,,,gold_3,fx.gold3,fxi.gold3"},
    };
    for (std::size_t k = 0; k < data::DataConfigGameShop::kKeyCount; ++k) {
        const std::string name(data::DataConfigGameShop::KeyName(static_cast<data::ConfigGameShopKey>(k)));
        if (auto it = rows.find(name); it != rows.end()) t += name + "," + it->second + "\n";
        else if (name.rfind("gold", 0) == 0) t += name + ",2,100,0,0,0,0,0,0,0,0,0,$0.99,,,gold_1,fx." + name + ",fxi." + name + "\n";
        else t += name + ",3,100,0,0,0,0,0,0,0,0,0,$0.99,,,offer,fx." + name + ",fxi." + name + "\n";
    }
    return t;
}

// The shipped assets with one file replaced: every other entry is a link to
// the shipped one, so nothing is copied.
void Overlay(const fs::path& from, const fs::path& to, const fs::path& file, const std::string& contents) {
    fs::create_directories(to);
    const auto first = *file.begin();
    for (const auto& entry : fs::directory_iterator(from)) {
        const auto name = entry.path().filename();
        if (name != first) fs::create_symlink(entry.path(), to / name);
    }
    if (std::distance(file.begin(), file.end()) == 1) {
        std::ofstream(to / file, std::ios::binary) << contents;
        return;
    }
    Overlay(from / first, to / first, file.lexically_relative(first), contents);
}

class LobbyShopPageTest : public LobbyTest {
protected:
    void SetUp() override {
        overlay_ = testsupport::MakeTempDir("shop-assets");
        fs::remove_all(overlay_);
        Overlay(SWAPSTEAD_TEST_ASSETS, overlay_, "Resources/Data/GameData/ConfigGameShop.csv", FixtureTable());
        assetsDir_ = overlay_;
        LobbyTest::SetUp();
    }
    void TearDown() override {
        LobbyTest::TearDown();
        fs::remove_all(overlay_);
    }
    LevelSceneShop& Page() { return *LevelSceneShop::Instance(); }
    // As a player does: the bottom bar's shop button, and the page slides in.
    void OpenPage() {
        engine::Automation::Click("LevelSceneCanvas/BottomBar/Cells/Cell0/Btn");
        rt().Step(40);
    }
    ShopPakage* Package(const char* row) {
        auto* go = engine::GameObject::Find(std::string(kList) + row);
        return go ? go->GetComponent<ShopPakage>() : nullptr;
    }
    static std::string Text(const engine::Ref<engine::Text>& t) { return t ? t->text() : "<none>"; }
    fs::path overlay_;
};

}  // namespace

TEST_F(LobbyShopPageTest, TheCellsAreMadeInTheFirstFrameThePageIsSeen) {
    // The lobby opens on its home page, two pages away: no cells yet.
    ASSERT_FALSE(Page().InView());
    EXPECT_FALSE(Page().built());
    EXPECT_TRUE(Page().order.empty());
    rt().Step(5);
    EXPECT_FALSE(Page().built());
    // Sliding there, every frame that shows any of the page shows its cells.
    engine::Automation::Click("LevelSceneCanvas/BottomBar/Cells/Cell0/Btn");
    int seen = 0;
    for (int frame = 0; frame < 60; ++frame) {
        rt().Step(1);
        if (!Page().InView()) continue;
        ++seen;
        EXPECT_TRUE(Page().built()) << "frame " << frame;
        EXPECT_EQ(Page().order.size(), 12u) << "frame " << frame;
    }
    EXPECT_GT(seen, 0);
    // Made once: sliding away and back makes no second set.
    engine::Automation::Click("LevelSceneCanvas/BottomBar/Cells/Cell2/Btn");
    rt().Step(40);
    OpenPage();
    EXPECT_EQ(Page().order.size(), 12u);
    EXPECT_EQ(engine::GameObject::Find(kList)->transform()->childCount(), 14);
}

TEST_F(LobbyShopPageTest, TheCellsFollowTheTable) {
    OpenPage();
    EXPECT_EQ(Page().order, (std::vector<std::string>{"shop1", "shop2", "shop3", "shop4", "shop5", "shop6", "gold1",
                                                      "gold2", "gold3", "gold4", "gold5", "gold6"}));
    // In the list as in the table, after the two hidden templates.
    engine::Transform* list = engine::GameObject::Find(kList)->transform();
    ASSERT_EQ(list->childCount(), 14);
    EXPECT_EQ(list->GetChild(2)->gameObject()->name(), "shop1");
    EXPECT_EQ(list->GetChild(13)->gameObject()->name(), "gold6");
    EXPECT_FALSE(Page().shopPakege->gameObject()->activeSelf());

    // Once the starter pack is bought it is no longer offered.
    RecordManager::SaveRecord(UserData::c_table, "shop1", true);
    Page().HideOtherItem();
    EXPECT_FALSE(Page().dicItem["shop1"]->activeSelf());
    rt().LoadSceneNow(ApplicationManager::LevelScene);
    rt().Step(1);
    OpenPage();
    EXPECT_EQ(Page().order.front(), "shop2");
    EXPECT_EQ(Page().order.size(), 11u);
    EXPECT_EQ(Package("shop1"), nullptr);
}

TEST_F(LobbyShopPageTest, WhatAPackageShows) {
    struct {
        const char* row;
        const char* title;
        bool badge;
        const char* badgeText;
        int badgeSize;
        std::vector<std::string> lines;  // content line names and their texts
        bool noAds;
    } cases[] = {
        {"shop1", "Starter Pack", true, "Sale", 35, {"Prop0 0.5h", "Prop1 1", "Prop2 1", "Prop3 1"}, true},
        {"shop2", "Pro Pack", true, "Most Popular", 20, {"Prop0 0.3h", "Prop1 2"}, false},
        {"shop3", "Master Pack", true, "Best Value", 25, {"Prop0 1.5h"}, true},
        {"shop4", "Package", true, "", 0, {"Prop0 2h"}, false},
        {"shop5", "Mega Pack", false, "", 0, {"Prop9 2"}, false},
        {"shop6", "Legendary Pack", false, "", 0,
         {"Prop0 1h", "Prop1 3", "Prop2 3", "Prop3 3", "Prop4 3", "Prop5 3", "Prop6 3", "Prop9 3"}, true},
    };
    OpenPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ShopPakage* cell = Package(c.row);
        ASSERT_NE(cell, nullptr);
        // The title's text in the language table; an unknown title keeps the template's.
        EXPECT_NE(Text(cell->titleText).find(std::string(c.title).substr(0, 4)), std::string::npos) << Text(cell->titleText);
        EXPECT_EQ(cell->labelObj->activeSelf(), c.badge);
        if (c.badgeSize > 0) {
            EXPECT_EQ(Text(cell->labelText), c.badgeText);
            EXPECT_EQ(cell->labelText->fontSize(), c.badgeSize);
        } else if (c.badge) {
            EXPECT_EQ(Text(cell->labelText), "");  // a badge of its own: the template's text
        }
        std::vector<std::string> lines;
        for (const auto& line : cell->lines)
            lines.push_back(line->gameObject()->name() + " " + Text(line->propNumText));
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(cell->noADS->activeSelf(), c.noAds);
        if (c.noAds) {
            EXPECT_EQ(Text(cell->noADSText), "Remove Ads");
        }
        EXPECT_EQ(cell->skuID, std::string("fx.") + c.row);
    }
    EXPECT_EQ(Text(Package("shop1")->goldText), "1000");
    EXPECT_EQ(Text(Package("shop1")->priceText), "$0.99");
    EXPECT_EQ(Package("shop1")->icon->sprite()->name(), "UI/ShopWindow/shop_1");
    EXPECT_EQ(Package("shop1")->lines[0]->propIcon->sprite()->name(), "Prop/target_icon_0a");

    auto* gold = engine::GameObject::Find(std::string(kList) + "gold3")->GetComponent<ShopGold>();
    EXPECT_EQ(Text(gold->goldText), "1200");
    EXPECT_TRUE(gold->noADS->activeSelf());
    EXPECT_EQ(Text(gold->noADSText), "No Ads");

    // Adverts removed: the tags go from the cells on screen.
    Page().HideAdsTips();
    EXPECT_FALSE(Package("shop1")->noADS->activeSelf());
}

TEST_F(LobbyShopPageTest, UnlimitedLifeMinutesAsHours) {
    struct {
        const char* minutes;
        const char* text;
    } cases[] = {{"30", "0.5h"}, {"60", "1h"}, {"120", "2h"}, {"90", "1.5h"}, {"20", "0.3h"}, {"45", "0.8h"}};
    for (const auto& c : cases) EXPECT_EQ(ShopProp::NumText(0, c.minutes), c.text) << c.minutes;
    EXPECT_EQ(ShopProp::NumText(9, "2"), "2");
}

TEST_F(LobbyShopPageTest, ABuyButtonAsksTheStoreOnce) {
    engine::Automation::Click("LevelSceneCanvas/BottomBar/Cells/Cell0/Btn");
    rt().Step(40);
    shop->calls.clear();
    engine::Automation::Click(std::string(kList) + "shop2/Buy");
    // The gold packs are further down the list.
    engine::GameObject::Find("LevelSceneCanvas/Pages/Content/ShopPage/ShopScrollView")
        ->GetComponent<engine::ScrollRect>()
        ->SetVerticalNormalizedPosition(0);
    rt().Step(2);
    engine::Automation::Click(std::string(kList) + "gold3/Buy");
    rt().Step(2);
    EXPECT_EQ(shop->calls, (std::vector<std::string>{"Pay fx.shop2 0", "Pay fx.gold3 0"}));
    // The same cell filled by the shop window buys as a shop-window purchase.
    Package("shop3")->InitPakege("shop3", 2, true);
    engine::GameObject::Find("LevelSceneCanvas/Pages/Content/ShopPage/ShopScrollView")
        ->GetComponent<engine::ScrollRect>()
        ->SetVerticalNormalizedPosition(1);
    rt().Step(2);
    shop->calls.clear();
    engine::Automation::Click(std::string(kList) + "shop3/Buy");
    rt().Step(2);
    EXPECT_EQ(shop->calls, (std::vector<std::string>{"Pay fx.shop3 1"}));
}
