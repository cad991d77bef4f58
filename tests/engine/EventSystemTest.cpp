#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIFixture.h"

using engine::Automation;
using engine::GameObject;
using engine::Vec2;

namespace {

// Records the pointer events it gets.
struct Probe : engine::Behaviour,
               engine::IPointerDownHandler,
               engine::IPointerUpHandler,
               engine::IPointerClickHandler,
               engine::IPointerEnterHandler,
               engine::IPointerExitHandler {
    std::vector<std::string> events;
    void OnPointerDown(engine::PointerEventData&) override { events.push_back("down"); }
    void OnPointerUp(engine::PointerEventData&) override { events.push_back("up"); }
    void OnPointerClick(engine::PointerEventData&) override { events.push_back("click"); }
    void OnPointerEnter(engine::PointerEventData&) override { events.push_back("enter"); }
    void OnPointerExit(engine::PointerEventData&) override { events.push_back("exit"); }
};

class EventRouting : public testsupport::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        canvas = MakeCanvas();
        // Two buttons on the same spot; the later sibling is on top.
        under = MakeButton(canvas->transform(), "Under", {0, 0}, {200, 100}, &underClicks);
        over = MakeButton(canvas->transform(), "Over", {0, 0}, {200, 100}, &overClicks);
    }
    engine::Canvas* canvas = nullptr;
    engine::Button* under = nullptr;
    engine::Button* over = nullptr;
    int underClicks = 0, overClicks = 0;
};

TEST_F(EventRouting, TheTopmostTargetGetsTheClick) {
    Automation::Tap(At({0, 0}));
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(underClicks, 0);

    over->transform()->SetAsFirstSibling();  // now drawn first, so below
    Automation::Tap(At({0, 0}));
    EXPECT_EQ(underClicks, 1);
    EXPECT_EQ(overClicks, 1);

    // A canvas sorted higher covers this one whatever the hierarchy says.
    int topClicks = 0;
    auto* top = MakeCanvas("Top", 5);
    MakeButton(top->transform(), "Cover", {0, 0}, {50, 50}, &topClicks);
    top->transform()->SetAsFirstSibling();
    Automation::Tap(At({0, 0}));
    EXPECT_EQ(topClicks, 1);
    EXPECT_EQ(underClicks, 1);
}

TEST_F(EventRouting, CanvasGroupsAndInteractableDecideWhoHandlesIt) {
    // Not blocking raycasts: the touch falls through to the button below.
    auto* group = over->gameObject()->AddComponent<engine::CanvasGroup>();
    group->SetBlocksRaycasts(false);
    Automation::Tap(At({0, 0}));
    EXPECT_EQ(underClicks, 1);
    EXPECT_EQ(overClicks, 0);

    // Blocking but not interactable: the top button takes the touch and does nothing.
    group->SetBlocksRaycasts(true);
    group->SetInteractable(false);
    EXPECT_FALSE(over->IsInteractable());
    Automation::Tap(At({0, 0}));
    EXPECT_EQ(underClicks, 1);
    EXPECT_EQ(overClicks, 0);

    // A group that ignores its parents is not held back by them.
    group->SetInteractable(true);
    auto* parentGroup = canvas->gameObject()->AddComponent<engine::CanvasGroup>();
    parentGroup->SetInteractable(false);
    EXPECT_FALSE(over->IsInteractable());
    group->SetIgnoreParentGroups(true);
    EXPECT_TRUE(over->IsInteractable());
    EXPECT_FALSE(under->IsInteractable());

    // A button switched off on its own is not clicked either.
    group->SetIgnoreParentGroups(false);
    parentGroup->SetInteractable(true);
    over->SetInteractable(false);
    Automation::Tap(At({0, 0}));
    EXPECT_EQ(overClicks, 0);
    EXPECT_EQ(underClicks, 1);
}

TEST_F(EventRouting, NothingHappensWhileTheEventSystemIsOff) {
    auto* es = engine::EventSystem::current();
    es->SetEnabled(false);
    Automation::Tap(At({0, 0}));
    EXPECT_EQ(overClicks + underClicks, 0);
    EXPECT_FALSE(es->IsPointerOverGameObject());
    // Switched off in the middle of a press: the release does not click later.
    es->SetEnabled(true);
    Automation::Press(At({0, 0}));
    rt().Step(1);
    es->SetEnabled(false);
    Automation::Release(At({0, 0}));
    rt().Step(1);
    es->SetEnabled(true);
    rt().Step(1);
    EXPECT_EQ(overClicks, 0);
}

TEST_F(EventRouting, EventsBubbleToTheNearestParentThatHandlesThem) {
    auto* panel = MakeRect(canvas->transform(), "Panel", {0, 200}, {300, 200});
    auto* probe = panel->gameObject()->AddComponent<Probe>();
    auto* label = MakeRect(panel, "Label", {0, 0}, {100, 50});
    label->gameObject()->AddComponent<engine::Image>();  // the target under the pointer

    Automation::Tap(At({0, 200}));
    EXPECT_EQ(probe->events, (std::vector<std::string>{"enter", "down", "up", "click"}));

    // Moving away leaves the panel; a disabled handler gets nothing.
    Automation::Move(At({-260, -400}));
    rt().Step(1);
    EXPECT_EQ(probe->events.back(), "exit");
    probe->events.clear();
    probe->SetEnabled(false);
    Automation::Tap(At({0, 200}));
    EXPECT_TRUE(probe->events.empty());
}

TEST_F(EventRouting, AHandlerThatThrowsIsLoggedAndTheFrameGoesOn) {
    over->onClick.Add([] { throw std::runtime_error("boom"); });
    int after = 0;
    over->onClick.Add([&] { ++after; });
    Automation::Tap(At({0, 0}));
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(log_->Contains("boom"));
}

TEST_F(EventRouting, AMeshGraphicTakesTouchesOnlyWhereItsTrianglesAre) {
    // A band over the left half of the buttons; the right half stays open.
    auto* rt = MakeRect(canvas->transform(), "Shade", {0, 0}, {200, 100});
    auto* mesh = rt->gameObject()->AddComponent<engine::MeshGraphic>();
    const engine::Color32 dark{0, 0, 0, 160};
    mesh->SetMesh({{{-100, -50, 0}, dark, {}}, {{-100, 50, 0}, dark, {}}, {{0, 50, 0}, dark, {}}, {{0, -50, 0}, dark, {}}},
                  {0, 1, 2, 2, 3, 0});
    Automation::Tap(At({-50, 0}));
    EXPECT_EQ(overClicks, 0);
    Automation::Tap(At({50, 0}));
    EXPECT_EQ(overClicks, 1);
}

class ScrollViews : public testsupport::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        BuildView();
    }
    void BuildView() {
        auto* canvas = MakeCanvas();
        view = MakeRect(canvas->transform(), "View", {0, 0}, {200, 200});
        view->gameObject()->AddComponent<engine::Image>();
        view->gameObject()->AddComponent<engine::Mask>();
        scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
        content = MakeRect(view, "Content", {0, 0}, {0, 600});
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({1, 1});
        content->SetPivot({0.5f, 1});
        scroll->SetContent(content);
        scroll->horizontal = false;
        // A button in the list: dragging from it scrolls instead of clicking.
        auto* b = MakeButton(content, "Row", {0, -50}, {200, 100}, &rowClicks);
        b->GetComponent<engine::RectTransform>()->SetAnchorMin({0.5f, 1});
        b->GetComponent<engine::RectTransform>()->SetAnchorMax({0.5f, 1});
        rt().Step(1);
    }
    float Y() const { return content->anchoredPosition().y; }
    engine::RectTransform* view = nullptr;
    engine::RectTransform* content = nullptr;
    engine::ScrollRect* scroll = nullptr;
    int rowClicks = 0;
};

TEST_F(ScrollViews, DraggingMovesContentAndTakesThePressFromAButton) {
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    scroll->inertia = false;
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4);  // at the top
    Automation::Drag(At({0, 50}), At({0, 150}), 10);
    EXPECT_EQ(rowClicks, 0);
    // The first 10 pixels only decide that this is a drag.
    EXPECT_NEAR(Y(), 100 - 10, 1.5);
    EXPECT_GT(scroll->verticalNormalizedPosition(), 0.1f);
    EXPECT_LT(scroll->verticalNormalizedPosition(), 0.9f);

    // Clamped: pulled far past the bottom, it stops at the content's end.
    Automation::Drag(At({0, -90}), At({0, 90}), 6);
    Automation::Drag(At({0, -90}), At({0, 90}), 6);
    Automation::Drag(At({0, -90}), At({0, 90}), 6);
    EXPECT_NEAR(Y(), 400, 1e-3);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4);
    // And past the top it stops at the top.
    Automation::Drag(At({0, 90}), At({0, -90}), 6);
    Automation::Drag(At({0, 90}), At({0, -90}), 6);
    Automation::Drag(At({0, 90}), At({0, -90}), 6);
    EXPECT_NEAR(Y(), 0, 1e-3);
    // A tap that does not move is still a click.
    Automation::Tap(At({0, 50}));
    EXPECT_EQ(rowClicks, 1);
}

TEST_F(ScrollViews, ElasticContentStretchesPastTheEdgeAndSpringsBack) {
    scroll->movementType = engine::ScrollRect::MovementType::Elastic;
    Automation::Press(At({0, 0}));
    rt().Step(1);
    for (int i = 1; i <= 10; ++i) {
        Automation::Move(At({0, -12.0f * i}));
        rt().Step(1);
    }
    // Pulled down 120 from the top: it gives, but less than the pointer moved.
    EXPECT_LT(Y(), -5);
    EXPECT_GT(Y(), -110);
    Automation::Release(At({0, -120}));
    rt().Step(1);
    rt().Step(60);
    EXPECT_NEAR(Y(), 0, 0.5);
    EXPECT_EQ(scroll->velocity().y, 0);
}

// A scrollbar beside the view (not under it) lives on when the view goes; its
// listener must go with the view, or moving the bar calls into freed memory.
TEST_F(ScrollViews, ScrollbarsOutliveTheirScrollView) {
    struct Row {
        const char* what;
        bool destroyObject;
        bool immediate;
    };
    const Row rows[] = {
        {"scroll rect destroyed", false, false},
        {"scroll rect destroyed at once", false, true},
        {"its object destroyed", true, false},
        {"its object destroyed at once", true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto* bar = MakeRect(view->parent(), std::string("Bar ") + r.what, {150, 0}, {20, 200})
                        ->gameObject()
                        ->AddComponent<engine::Scrollbar>();
        const auto listeners = bar->onValueChanged.Count();
        scroll->SetVerticalScrollbar(bar);
        bar->SetValue(0.5f);  // while both live, the bar scrolls the view
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.5f, 1e-3);
        if (r.destroyObject) {
            if (r.immediate) engine::DestroyImmediate(view->gameObject());
            else engine::Destroy(view->gameObject());
        } else {
            if (r.immediate) engine::DestroyImmediate(scroll);
            else engine::Destroy(scroll);
        }
        rt().Step(1);
        EXPECT_EQ(bar->onValueChanged.Count(), listeners);
        bar->SetValue(0.25f);
        rt().Step(1);
        // A fresh view for the next row.
        engine::DestroyImmediate(bar->gameObject());
        BuildView();
    }
}

TEST_F(ScrollViews, InertiaGlidesAfterReleaseAndSlowsToAStop) {
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    Automation::Drag(At({0, -80}), At({0, 40}), 4);  // quick flick upwards
    const float atRelease = Y();
    EXPECT_GT(scroll->velocity().y, 100);
    rt().Step(10);
    EXPECT_GT(Y(), atRelease + 5);
    rt().Step(600);
    EXPECT_EQ(scroll->velocity().y, 0);
    EXPECT_LE(Y(), 400 + 1e-3);
    // Setting the position stops the glide and puts the content there.
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(Y(), 200, 1e-3);
}

}  // namespace
