// The order of the lobby's activity column by sort key.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "lobby/ActivityOrder.h"

namespace {

// Builds a column of named buttons, orders it by key and reads the children back. OrderColumn must
// move the objects themselves, so the tests compare the column's children and not the vector of
// pairs. Keys without a numeric value are covered both alone and among good ones.
class ActivityOrderTest : public testsupport::EngineTest {
protected:
    engine::GameObject* column = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        column = engine::GameObject::Create("Column");
    }
    // Each button joins the column at once, so the order before sorting is the order in which the
    // test lists them.
    activity::SortPair Button(const char* name, const char* key) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(column->transform());
        return {engine::Ref<engine::GameObject>(go), key};
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (int i = 0; i < column->transform()->childCount(); ++i)
            out.push_back(column->transform()->GetChild(i)->gameObject()->name());
        return out;
    }
};

}  // namespace

TEST_F(ActivityOrderTest, KeyValues) {
    // A minus sign covers the hours alone: "-1:0:01" is -3600 + 1 = -3599. Without a sign,
    // "47:59:59" is 169200 + 3540 + 59 = 172799.
    struct {
        const char* key;
        std::optional<std::int64_t> value;
    } cases[] = {{"-4:0:0", -14400}, {"-1:0:01", -3599}, {"500:0:0", 1800000}, {"47:59:59", 172799},
                 {"", std::nullopt}, {"1:2", std::nullopt}, {"a:0:0", std::nullopt}, {"1:2:3:4", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(activity::SortKeyValue(c.key), c.value);
    }
}

TEST_F(ActivityOrderTest, FixedKeysThenOffersByTimeLeftThenTheWeekendGift) {
    std::vector<activity::SortPair> pairs = {
        Button("weekend", "500:0:0"), Button("lives", "12:00:00"), Button("kitchen", "-1:0:05"),
        Button("novice", "01:30:00"),  Button("piggy", "-4:0:0"),   Button("garden", "-1:0:01"),
        Button("ads", "-2:0:0"),       Button("paint", "-1:0:10"),
    };
    // The values ascend from -14400 for the piggy to 1800000 for the weekend, with novice at 5400
    // before lives at 43200.
    activity::OrderColumn(pairs);
    EXPECT_EQ(Names(), (std::vector<std::string>{"piggy", "ads", "garden", "kitchen", "paint", "novice", "lives",
                                                 "weekend"}));
}

TEST_F(ActivityOrderTest, ABadKeyGoesLast) {
    // A broken countdown text must not break the ordering of the others.
    std::vector<activity::SortPair> pairs = {Button("broken", "--:--"), Button("weekend", "500:0:0"),
                                             Button("piggy", "-4:0:0"), Button("broken2", "x"),
                                             Button("ads", "-2:0:0")};
    activity::OrderColumn(pairs);
    // The two bad keys keep the order they were given in, behind even the largest valid key.
    EXPECT_EQ(Names(), (std::vector<std::string>{"piggy", "ads", "weekend", "broken", "broken2"}));
}
