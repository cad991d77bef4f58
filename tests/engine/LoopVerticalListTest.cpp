// The recycling vertical list: a screenful of copies of one cell template
// stands for any number of cells; a start position, a scroll of one cell
// (one copy refilled, as a scroll), the end of the list and a list shorter
// than its view.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "UIFixture.h"
#include "engine/Resources.h"
#include "engine/ui/LoopVerticalList.h"

namespace {

class LoopList : public testsupport::UITest {
protected:
    // A 300 x 450 view over cells 100 tall with 10 between them.
    engine::ui::LoopVerticalList* Make(int count) {
        auto prefab = std::make_shared<engine::Prefab>();
        prefab->path = "test/List";
        prefab->root = nlohmann::json::parse(R"({"name": "List", "components": [
            {"type": "RectTransform", "sizeDelta": [300, 450]},
            {"type": "ScrollRect", "content": "Content", "horizontal": false, "movementType": "Clamped"},
            {"type": "LoopVerticalList", "cellTemplate": "Content/Cell", "cellHeight": 100, "spacing": 10, "totalCount": )" +
                                             std::to_string(count) + R"(}],
          "children": [{"name": "Content", "components": [
              {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1]}],
            "children": [{"name": "Cell", "components": [{"type": "RectTransform", "sizeDelta": [300, 100]}]}]}]})");
        engine::GameObject* go = engine::Instantiate(prefab, MakeCanvas()->transform(), false);
        auto* list = go->GetComponent<engine::ui::LoopVerticalList>();
        list->onFill.Add([this](engine::GameObject* cell, int index, bool isInit) {
            fills.push_back({cell, index, isInit});
        });
        return list;
    }
    struct Fill {
        engine::GameObject* cell;
        int index;
        bool isInit;
    };
    std::vector<Fill> fills;
    std::vector<int> Shown(engine::ui::LoopVerticalList* list) {
        std::vector<int> out;
        for (engine::GameObject* c : list->Cells())
            if (c->activeSelf()) out.push_back(list->IndexOf(c));
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST_F(LoopList, AScreenfulOfCopiesFollowsTheScrollAndRefillsOnlyTheCellThatCameIn) {
    auto* list = Make(100);
    EXPECT_FLOAT_EQ(list->ContentHeight(), 11000);
    list->ScrollToIndex(50);
    list->RefillCells(true);
    // 450 / 110 rounds up to 5, and one to spare.
    ASSERT_EQ(list->Cells().size(), 6u);
    EXPECT_EQ(Shown(list), (std::vector<int>{50, 51, 52, 53, 54, 55}));
    ASSERT_EQ(fills.size(), 6u);
    for (const Fill& f : fills) EXPECT_TRUE(f.isInit);
    auto* cell = dynamic_cast<engine::RectTransform*>(list->Cells()[0]->transform());
    EXPECT_FLOAT_EQ(cell->anchoredPosition().y, -110.0f * static_cast<float>(list->IndexOf(cell->gameObject())));

    fills.clear();
    list->SetPosition(list->Position() + 110);
    rt().Step(1);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].index, 56);
    EXPECT_FALSE(fills[0].isInit);
    EXPECT_EQ(Shown(list), (std::vector<int>{51, 52, 53, 54, 55, 56}));

    // The end: the last cell stands at the view's bottom, no further.
    list->ScrollToIndex(99);
    rt().Step(1);
    EXPECT_FLOAT_EQ(list->Position(), 11000 - 450);
    EXPECT_EQ(Shown(list).back(), 99);
    fills.clear();
    list->RefreshCells(true);
    EXPECT_EQ(fills.size(), 6u);
}

TEST_F(LoopList, AListShorterThanItsViewMakesACopyPerCell) {
    auto* list = Make(3);
    list->ScrollToIndex(2);
    list->RefillCells(true);
    EXPECT_FLOAT_EQ(list->Position(), 0);
    EXPECT_EQ(Shown(list), (std::vector<int>{0, 1, 2}));
    fills.clear();
    rt().Step(2);
    EXPECT_TRUE(fills.empty());
}
