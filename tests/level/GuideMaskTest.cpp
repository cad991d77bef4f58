// The highlight mask: its four bands around the hole on the reference screen,
// where it catches touches and where it lets them through, and how it follows
// its target.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/Canvas.h"
#include "engine/Camera.h"
#include "engine/EventSystem.h"
#include "engine/Input.h"
#include "engine/Presentation.h"
#include "engine/Screen.h"
#include "engine/UI.h"
#include "level/GuideHighlightMask.h"

namespace {

class GuideMaskTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::RegisterPresentationComponents();
        EngineTest::SetUp();
        engine::Screen::SetResolution(1080, 1920);
        auto* cam = engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
        cam->gameObject()->transform()->SetPosition({0, 0, -10});
        auto* root = engine::GameObject::Create("Canvas");
        root->AddComponent<engine::RectTransform>();
        canvas = root->AddComponent<engine::Canvas>();
        // One canvas unit per pixel: the reference screen itself.
        canvas->scaleMode = engine::Canvas::ScaleMode::ConstantPixelSize;
        // Underneath: a button covering the screen, to see what reaches it.
        auto* under = Rect(root->transform(), "Under", {0, 0}, {1080, 1920});
        under->gameObject()->AddComponent<engine::Image>();
        under->gameObject()->AddComponent<engine::Button>()->onClick.Add([this] { ++clicks; });
        target = Rect(root->transform(), "Target", {0, 0}, {200, 100});
        auto* maskRt = Rect(root->transform(), "Mask", {0, 0}, {1080, 1920});
        mask = maskRt->gameObject()->AddComponent<GuideHighlightMask>();
        mask->SetColor({0, 0, 0, 0.5f});
        pointer = Rect(root->transform(), "Pointer", {300, 300}, {10, 10});
        mask->SetMaskBtn(target);
        mask->arrow = engine::Ref<engine::RectTransform>(pointer);
        engine::Canvas::ForceUpdateCanvases();
        rt().Step(1);
    }

    static engine::RectTransform* Rect(engine::Transform* parent, const char* name, engine::Vec2 at, engine::Vec2 size) {
        auto* rt = engine::GameObject::Create(name, parent)->AddComponent<engine::RectTransform>();
        rt->SetAnchoredPosition(at);
        rt->SetSizeDelta(size);
        return rt;
    }
    // The screen point of a canvas point (the canvas is centred on the screen).
    static engine::Vec2 Screen(engine::Vec2 p) { return {540 + p.x, 960 + p.y}; }
    engine::VertexHelper Mesh() {
        engine::VertexHelper vh;
        mask->FillMesh(vh);
        return vh;
    }
    bool Catches(engine::Vec2 canvasPoint) { return mask->Raycast(Screen(canvasPoint), nullptr); }

    engine::Canvas* canvas = nullptr;
    engine::RectTransform* target = nullptr;
    engine::RectTransform* pointer = nullptr;
    GuideHighlightMask* mask = nullptr;
    int clicks = 0;
};

}  // namespace

TEST_F(GuideMaskTest, FourBandsSurroundTheHoleOnTheReferenceScreen) {
    ASSERT_TRUE(mask->isValid());
    const auto vh = Mesh();
    ASSERT_EQ(vh.currentVertCount(), 16);
    const engine::Vec2 expected[16] = {
        {-540, -960}, {-540, 960}, {-100, 960}, {-100, -960},  // left band, full height
        {-100, 50},   {-100, 960}, {100, 960},  {100, 50},     // top band between the hole's sides
        {100, -960},  {100, 960},  {540, 960},  {540, -960},   // right band, full height
        {-100, -960}, {-100, -50}, {100, -50},  {100, -960},   // bottom band
    };
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const auto& v = vh.vertices()[static_cast<std::size_t>(i)];
        EXPECT_FLOAT_EQ(v.position.x, expected[i].x);
        EXPECT_FLOAT_EQ(v.position.y, expected[i].y);
        EXPECT_FLOAT_EQ(v.position.z, 0);
        EXPECT_EQ(v.color.r, 0);
        EXPECT_EQ(v.color.a, 128);  // 127.5 rounds to the even neighbour
    }
    const std::vector<int> quadOrder{0, 1, 2, 2, 3, 0};
    ASSERT_EQ(vh.currentIndexCount(), 24);
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k < 6; ++k) EXPECT_EQ(vh.indices()[static_cast<std::size_t>(q * 6 + k)], q * 4 + quadOrder[k]);
    // The pointer is moved onto the target.
    EXPECT_FLOAT_EQ(pointer->position().x, target->position().x);
    EXPECT_FLOAT_EQ(pointer->position().y, target->position().y);
}

TEST_F(GuideMaskTest, APivotOffCentreAndAHolePastTheEdgeAreTakenAsTheyAre) {
    // A target whose pivot is at its corner gets a hole centred on the pivot.
    target->SetPivot({0, 0});
    target->SetAnchoredPosition({500, 0});
    rt().Step(1);
    const auto vh = Mesh();
    ASSERT_EQ(vh.currentVertCount(), 16);
    // Hole x from 400 to 600: the right band runs from 600 back to 540.
    EXPECT_FLOAT_EQ(vh.vertices()[8].position.x, 600);
    EXPECT_FLOAT_EQ(vh.vertices()[10].position.x, 540);
    EXPECT_FLOAT_EQ(vh.vertices()[4].position.y, 50);
}

TEST_F(GuideMaskTest, TouchesPassOnlyInsideTheHole) {
    struct Case {
        const char* where;
        engine::Vec2 point;
    };
    const Case cases[] = {{"centre", {0, 0}},       {"inside near a corner", {99, 49}}, {"on the left edge", {-100, 0}},
                          {"on the top edge", {0, 50}}, {"just outside", {101, 0}},         {"far outside", {400, -700}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // The hole is exactly the toolkit's rectangle of the target: the mask
        // neither widens nor narrows it.
        const bool inHole = engine::RectTransformUtility::RectangleContainsScreenPoint(target, Screen(c.point), nullptr);
        EXPECT_EQ(Catches(c.point), !inHole);
    }
    EXPECT_FALSE(Catches({0, 0}));
    EXPECT_TRUE(Catches({101, 0}));
    // Through the event system: a tap in the hole reaches the button underneath, one outside does not.
    engine::Automation::Tap(Screen({0, 0}));
    EXPECT_EQ(clicks, 1);
    engine::Automation::Tap(Screen({400, -700}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(GuideMaskTest, AHiddenTargetRemovesTheMaskInTheSameFrameAndBringsItBack) {
    target->gameObject()->SetActive(false);
    // Touches pass at once, before the mask has tracked.
    EXPECT_FALSE(Catches({400, -700}));
    mask->Track();
    EXPECT_FALSE(mask->isValid());
    EXPECT_EQ(Mesh().currentVertCount(), 0);
    target->gameObject()->SetActive(true);
    mask->Track();
    EXPECT_TRUE(mask->isValid());
    EXPECT_EQ(Mesh().currentVertCount(), 16);
    EXPECT_TRUE(Catches({400, -700}));
}

TEST_F(GuideMaskTest, AMovedTargetRecentresTheHoleNextFrameAndOneAtRestCausesNoRebuild) {
    const int before = mask->rebuilds();
    rt().Step(5);
    EXPECT_EQ(mask->rebuilds(), before);
    target->SetAnchoredPosition({200, -300});
    target->SetSizeDelta({120, 80});
    rt().Step(1);
    EXPECT_EQ(mask->rebuilds(), before + 1);
    EXPECT_FLOAT_EQ(mask->targetCenter().x, 200);
    EXPECT_FLOAT_EQ(mask->targetCenter().y, -300);
    EXPECT_FLOAT_EQ(mask->targetSize().x, 120);
    EXPECT_FLOAT_EQ(pointer->position().x, target->position().x);
    EXPECT_FALSE(Catches({200, -300}));
    EXPECT_TRUE(Catches({0, 0}));
}

TEST_F(GuideMaskTest, WithoutATargetTheMaskDrawsAndBlocksNothing) {
    mask->SetMaskBtn(nullptr);
    rt().Step(1);
    EXPECT_FALSE(mask->isValid());
    EXPECT_EQ(Mesh().currentVertCount(), 0);
    EXPECT_FALSE(Catches({400, -700}));
}
