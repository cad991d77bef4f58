/*
 * Tests the smaller interface components one by one on a bare canvas, then plays through the demo
 * scene. WidgetsTest extends the window fixture with a canvas on which one unit is one pixel, so
 * element positions convert directly into touch points. Touches come from engine::Automation or
 * from calling a handler directly, and frames are advanced by hand so that animations are read at
 * known moments. Some of what is checked is shared by the whole program, such as the button latch,
 * the shaker registry and the random generator, so several tests ask whether it was given back.
 * The demo fixture starts separately, registering its components before the engine is set up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "engine/Bitmap.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/SpriteRenderer.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/ButtonAnimation.h"
#include "framework/FrameworkServices.h"
#include "framework/GameTopTip.h"
#include "framework/GlobalEvent.h"
#include "framework/LanguageManager.h"
#include "framework/LanguageWindow.h"
#include "framework/LayerSort.h"
#include "framework/ModelRotate.h"
#include "framework/RecordManager.h"
#include "framework/ScreenShakeManager.h"
#include "framework/UIOutMask.h"
#include "framework/UITools.h"
#include "framework/WindowsDemo.h"

namespace {

// A pixel-sized overlay canvas over the whole 540 x 960 screen, centre (270, 480).
class WidgetsTest : public WindowTest {
protected:
    void SetUp() override {
        // The base has to run first, because the objects below are created in the runtime it
        // brings up.
        WindowTest::SetUp();
        auto* go = engine::GameObject::Create("Canvas");
        go->AddComponent<engine::RectTransform>();
        auto* canvas = go->AddComponent<engine::Canvas>();
        // With one unit per pixel an offset from the centre is a screen offset: (100, 100) lands
        // at (370, 580), the point tapped in the hole tests.
        canvas->scaleMode = engine::Canvas::ScaleMode::ConstantPixelSize;
        canvas_ = go->transform();
        // Lays the canvas out now and not with the next frame, so that elements can be measured
        // against it at once.
        engine::Canvas::ForceUpdateCanvases();
    }

    engine::RectTransform* Element(const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                                   engine::Transform* parent = nullptr) {
        // Without a parent the element hangs on the canvas, and its position is then an offset
        // from the screen centre.
        auto* go = engine::GameObject::Create(name, parent ? parent : canvas_);
        auto* rect = go->AddComponent<engine::RectTransform>();
        rect->SetAnchoredPosition(pos);
        rect->SetSizeDelta(size);
        return rect;
    }
    // The counter is captured by reference and has to outlive the button; the tests keep it as a
    // local of the test body.
    engine::Button* CountingButton(const std::string& name, engine::Vec2 pos, engine::Vec2 size, int& clicks) {
        auto* rect = Element(name, pos, size);
        rect->gameObject()->AddComponent<engine::Image>();
        auto* button = rect->gameObject()->AddComponent<engine::Button>();
        button->onClick.Add([&clicks] { ++clicks; });
        return button;
    }
    // Anchors from (0, 0) to (1, 1) with no extra size make the mask fill the whole canvas.
    UIOutMask* StretchedMask() {
        auto* rect = Element("Mask", {0, 0}, {0, 0});
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({1, 1});
        return rect->gameObject()->AddComponent<UIOutMask>();
    }
    ButtonAnimation* AnimatedButton(const std::string& name, engine::Vec2 pos, int& clicks) {
        auto* rect = Element(name, pos, {200, 100});
        rect->gameObject()->AddComponent<engine::Image>();
        auto* b = rect->gameObject()->AddComponent<ButtonAnimation>();
        // The counter hangs on m_OnClick, which ButtonAnimation runs after the release has played
        // out, not at the moment of the click.
        b->m_OnClick.Add([&clicks] { ++clicks; });
        return b;
    }
    static engine::Vec2 Centre(engine::Component* c) { return engine::Automation::ScreenCenterOf(c->gameObject()); }

    engine::Transform* canvas_ = nullptr;
};

// Drops z, so that mesh corners can be compared with plane coordinates.
engine::Vec2 XY(const engine::UIVertex& v) { return v.position.xy(); }

}  // namespace

// ---- hole mask ---------------------------------------------------------------------

TEST_F(WidgetsTest, HoleMaskMeshCoversEverythingWithoutAHole) {
    auto* rect = Element("Mask", {0, 0}, {400, 300});
    auto* mask = rect->gameObject()->AddComponent<UIOutMask>();
    auto* origin = Element("Zero", {0, 0}, {0, 0}, rect);
    // There are two ways to have no hole: no target, and a target of zero size. Both give a plain
    // rectangle of 4 vertices and two triangles. The cast gives the null a type, so that the
    // braced list has a single element type.
    for (engine::RectTransform* target : {static_cast<engine::RectTransform*>(nullptr), origin}) {
        mask->SetTarget(target);
        engine::VertexHelper vh;
        mask->PopulateMesh(vh);
        EXPECT_EQ(vh.currentVertCount(), 4);
        EXPECT_EQ(vh.currentIndexCount(), 6);
    }
}

TEST_F(WidgetsTest, HoleMaskMeshFramesARectangularHole) {
    auto* rect = Element("Mask", {0, 0}, {400, 300});
    auto* mask = rect->gameObject()->AddComponent<UIOutMask>();
    mask->SetColor({1, 0, 0, 0.5f});
    mask->SetTarget(Element("Target", {50, 20}, {100, 60}, rect));
    engine::VertexHelper vh;
    mask->PopulateMesh(vh);
    ASSERT_EQ(vh.currentVertCount(), 8);
    // The first four corners are the 400 x 300 mask around its centre, clockwise from the top
    // left. The next four are the hole in the same order: centre (50, 20) with half sizes 50 and
    // 30 gives x from 0 to 100 and y from -10 to 50.
    const std::vector<engine::Vec2> expected = {{-200, 150}, {200, 150}, {200, -150}, {-200, -150},
                                                {0, 50},     {100, 50},  {100, -10},  {0, -10}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(XY(vh.vertices()[i]), expected[i]) << i;
        EXPECT_EQ(vh.vertices()[i].color, engine::ToColor32({1, 0, 0, 0.5f}));
    }
    // Outer corner k pairs with inner corner k + 4, and two triangles fill the band on each side:
    // 4, 0, 1 and 4, 1, 5 make the top one. Four bands give 24 indices and leave the hole empty.
    EXPECT_EQ(vh.indices(), (std::vector<int>{4, 0, 1, 4, 1, 5, 5, 1, 2, 5, 2, 6, 6, 2, 3, 6, 3, 7, 7, 3, 0, 7, 0, 4}));
}

TEST_F(WidgetsTest, HoleMaskMeshMakesACircleOfTheLargerSide) {
    auto* rect = Element("Mask", {0, 0}, {400, 300});
    auto* mask = rect->gameObject()->AddComponent<UIOutMask>();
    mask->SetTarget(Element("Target", {50, 20}, {100, 60}, rect), true);
    engine::VertexHelper vh;
    mask->PopulateMesh(vh);
    // The vertices are 4 outer corners, 4 corners of the hole's square, its centre and 60 points
    // on the circle. The triangles are 8 for the frame and 60 that fill the square outside the
    // circle.
    ASSERT_EQ(vh.currentVertCount(), 9 + 60);
    ASSERT_EQ(vh.currentIndexCount(), (8 + 60) * 3);
    const auto& v = vh.vertices();
    // The square 100 across around the target's centre (50, 20).
    EXPECT_EQ(XY(v[4]), (engine::Vec2{0, 70}));
    EXPECT_EQ(XY(v[6]), (engine::Vec2{100, -30}));
    EXPECT_EQ(XY(v[8]), (engine::Vec2{50, 20}));
    // The stored minimum follows the square and not the target: 20 - 50 = -30, where the target's
    // own lower edge is at -10.
    EXPECT_EQ(mask->_targetMin, (engine::Vec3{0, -30, 0}));
    // Quarter points exactly on the axes, every point on the circle.
    EXPECT_EQ(XY(v[9]), (engine::Vec2{100, 20}));
    // Point i lies at 6 x (i - 9) degrees, so 24, 39 and 54 are 90, 180 and 270 degrees.
    EXPECT_EQ(XY(v[24]), (engine::Vec2{50, 70}));
    EXPECT_EQ(XY(v[39]), (engine::Vec2{0, 20}));
    EXPECT_EQ(XY(v[54]), (engine::Vec2{50, -30}));
    for (int i = 9; i < 69; ++i) EXPECT_NEAR((XY(v[i]) - engine::Vec2{50, 20}).Length(), 50, 1e-3) << i;
    // Fans: corner 5 over 0..90 degrees first, corner 6 closing back to vertex 9.
    const auto& idx = vh.indices();
    // The frame's 8 triangles take the first 24 indices, so the corner fans begin at 24.
    EXPECT_EQ(std::vector<int>(idx.begin() + 24, idx.begin() + 27), (std::vector<int>{5, 9, 10}));
    EXPECT_EQ(std::vector<int>(idx.end() - 3, idx.end()), (std::vector<int>{6, 68, 9}));
}

// The last two fields are the clicks expected on the button under the hole and on the one beside
// it. Without a target the mask stays whole.
struct HoleTap {
    bool hasTarget, circular;
    engine::Vec2 point;
    int under, covered;
};

class HoleMaskTouches : public WidgetsTest, public ::testing::WithParamInterface<HoleTap> {};

TEST_P(HoleMaskTouches, OnlyTheHoleLetsATouchThrough) {
    const HoleTap c = GetParam();
    int under = 0, covered = 0;
    engine::Button* target = CountingButton("Under", {100, 100}, {100, 60}, under);  // screen 320..420 x 550..610
    CountingButton("Covered", {-100, -100}, {100, 60}, covered);                     // screen 120..220 x 350..410
    // Created after both buttons, so that it lies over them and has to decide about every touch.
    UIOutMask* mask = StretchedMask();
    rt().Step(1);
    // The target is set after a frame has run, when the button's place on the screen is settled.
    if (c.hasTarget) mask->SetTarget(dynamic_cast<engine::RectTransform*>(target->transform()), c.circular);
    engine::Automation::Tap(c.point);
    EXPECT_EQ(under, c.under);
    EXPECT_EQ(covered, c.covered);
}

// The fifth point decides which shape counts. It is (45, 25) away from the centre (370, 580),
// about 51.5, so it is outside the circle of radius 50 but inside the square from (320, 530) to
// (420, 630), and the touch is expected to pass.
INSTANTIATE_TEST_SUITE_P(
    Points, HoleMaskTouches,
    ::testing::Values(HoleTap{true, false, {370, 580}, 1, 0},   // in the hole
                      HoleTap{true, false, {415, 605}, 1, 0},   // its corner
                      HoleTap{true, false, {170, 380}, 0, 0},   // on the covered button
                      HoleTap{false, false, {370, 580}, 0, 0},  // no target: every touch stops
                      HoleTap{true, true, {325, 555}, 1, 0},    // outside the circle, inside its square
                      HoleTap{true, true, {170, 380}, 0, 0}));

// ---- animated buttons ----------------------------------------------------------------

TEST_F(WidgetsTest, AClickRunsOnceTheButtonIsBackToFullSize) {
    int clicks = 0;
    ButtonAnimation* b = AnimatedButton("A", {0, 0}, clicks);
    rt().Step(1);
    engine::Automation::Press(Centre(b));
    rt().Step(1);
    // The flag on the entry service is shared by the animated buttons, while holdsLatch tells that
    // this button is the one holding it.
    EXPECT_TRUE(FrameworkServices::Entry().IsButtonDown());
    EXPECT_TRUE(b->holdsLatch());
    Seconds(0.1f);
    EXPECT_NEAR(b->transform()->localScale().x, 0.9f, 1e-4);
    engine::Automation::Release(Centre(b));
    rt().Step(1);  // up and click
    // The latch is free again with the release, but the callback waits for the scale to return, so
    // the count is still 0 here and 1 a moment later.
    EXPECT_FALSE(FrameworkServices::Entry().IsButtonDown());
    EXPECT_EQ(clicks, 0);
    Seconds(0.1f);
    EXPECT_EQ(clicks, 1);
    EXPECT_NEAR(b->transform()->localScale().x, 1.0f, 1e-4);
    EXPECT_TRUE(AudioPlayManager::dPlayeTime().count("button"));
    EXPECT_FALSE(b->isPointDownCheck);
}

TEST_F(WidgetsTest, ASecondButtonCannotBePressedWhileOneIsHeld) {
    int clicksA = 0, clicksB = 0;
    ButtonAnimation* a = AnimatedButton("A", {0, 200}, clicksA);
    ButtonAnimation* b = AnimatedButton("B", {0, -200}, clicksB);
    rt().Step(1);
    engine::Automation::Press(Centre(a));
    rt().Step(1);
    // A second finger on B.
    engine::PointerEventData e;
    b->OnPointerDown(e);
    // The refused press leaves both flags unset, and that is what makes the release and click that
    // follow on B do nothing.
    EXPECT_FALSE(b->isCallBack);
    EXPECT_FALSE(b->isPointDown);
    b->OnPointerUp(e);
    b->OnPointerClick(e);
    Seconds(0.3f);
    EXPECT_EQ(clicksB, 0);
    EXPECT_EQ(b->transform()->localScale(), (engine::Vec3{1, 1, 1}));
}

TEST_F(WidgetsTest, ADisabledButtonNeitherShrinksNorClicksNorSounds) {
    int clicks = 0;
    ButtonAnimation* b = AnimatedButton("A", {0, 0}, clicks);
    b->ChangeStates(BtnState::Disabled);
    rt().Step(1);
    engine::Automation::Tap(Centre(b));
    Seconds(0.3f);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(b->transform()->localScale(), (engine::Vec3{1, 1, 1}));
    EXPECT_FALSE(FrameworkServices::Entry().IsButtonDown());
    // An enabled button leaves an entry under this name when its click sound plays, as checked
    // above; no entry means no sound was started.
    EXPECT_FALSE(AudioPlayManager::dPlayeTime().count("button"));
}

class LosingAHeldButton : public WidgetsTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(LosingAHeldButton, ReleasesTheLatchSoTheOtherButtonsStillWork) {
    int clicksA = 0, clicksB = 0;
    ButtonAnimation* a = AnimatedButton("A", {0, 200}, clicksA);
    ButtonAnimation* b = AnimatedButton("B", {0, -200}, clicksB);
    rt().Step(1);
    // Read while A is certain to exist, because the release below has to hit the same place even
    // after A has been hidden or destroyed.
    const engine::Vec2 atA = Centre(a);
    engine::Automation::Press(atA);
    rt().Step(1);
    ASSERT_TRUE(FrameworkServices::Entry().IsButtonDown());

    // In the destroyed case A no longer exists after this chain. The code below touches it again
    // only in the state case.
    const std::string how = GetParam();
    if (how == "disabled") a->SetEnabled(false);
    else if (how == "state") a->ChangeStates(BtnState::Disabled);
    else if (how == "hidden") a->gameObject()->SetActive(false);
    else if (how == "destroyed") engine::DestroyImmediate(a->gameObject());
    engine::Automation::Release(atA);
    rt().Step(1);
    // A cannot finish its press normally any more, so the latch must have been given back by the
    // way it was lost. Otherwise the tap on B below would be refused.
    EXPECT_FALSE(FrameworkServices::Entry().IsButtonDown());

    engine::Automation::Tap(Centre(b));
    Seconds(0.2f);
    EXPECT_EQ(clicksB, 1);
    // An interrupted press must not turn into a click later on.
    EXPECT_EQ(clicksA, 0);
    if (how == "state") {
        // Enabled again, it works and is at full size.
        a->ChangeStates(BtnState::Nomal);
        EXPECT_EQ(a->transform()->localScale(), (engine::Vec3{1, 1, 1}));
        engine::Automation::Tap(atA);
        Seconds(0.2f);
        EXPECT_EQ(clicksA, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, LosingAHeldButton, ::testing::Values("disabled", "state", "hidden", "destroyed"));

TEST_F(WidgetsTest, BreathingButtonsSwellAndShrinkOnTheLobbysBeat) {
    WriteResource("Skeletons/UI/b.json", R"({"name": "b", "animations": {"stand": {"duration": 0.5}, "idle": {"duration": 1}}})");
    int clicks = 0;
    ButtonAnimation* b = AnimatedButton("A", {0, 0}, clicks);
    auto* anim = Element("Anim", {0, 0}, {50, 50}, b->transform())->gameObject()->AddComponent<engine::SkeletonGraphic>();
    anim->SetSkeletonDataPath("Skeletons/UI/b");
    auto* glow = Element("Glow", {0, 0}, {220, 120}, b->transform())->gameObject()->AddComponent<engine::Image>();
    glow->gameObject()->SetActive(false);
    b->Animation = engine::Ref<engine::SkeletonGraphic>(anim);
    b->glowImg = engine::Ref<engine::Image>(glow);

    // Switching to BREATHE sets a shorter release time, shows the glow that was hidden above and
    // starts the named animation.
    b->SetType(BtnType::BREATHE, "idle");
    EXPECT_FLOAT_EQ(b->UpBtnTime, 0.03f);
    EXPECT_TRUE(glow->gameObject()->activeSelf());
    EXPECT_EQ(anim->AnimationName(), "idle");
    rt().Step(1);

    // The event is the beat. One beat swells the button to 1.04 with the glow opaque at about 0.5
    // s, then lets it sink to 0.97, not to 1, with the glow faded out by 1.2 s.
    GlobalEvent::DispatchEvent(GameEventEnum::ButtonScale, {std::any(1)});
    Seconds(0.5f);
    EXPECT_NEAR(b->transform()->localScale().x, 1.04f, 1e-3);
    EXPECT_NEAR(glow->color().a, 1.0f, 1e-3);
    Seconds(0.7f);
    EXPECT_NEAR(b->transform()->localScale().x, 0.97f, 1e-3);
    EXPECT_NEAR(glow->color().a, 0.0f, 1e-3);

    // Held down, the breath only fades the glow.
    engine::Automation::Press(Centre(b));
    rt().Step(1);
    GlobalEvent::DispatchEvent(GameEventEnum::ButtonScale, {std::any(2)});
    Seconds(0.5f);
    // The press keeps its own 0.9 although a beat has arrived, while the glow still follows the
    // beat.
    EXPECT_NEAR(b->transform()->localScale().x, 0.9f, 1e-3);
    EXPECT_NEAR(glow->color().a, 1.0f, 1e-3);
    // A release puts it back to 1.
    engine::Automation::Release(Centre(b));
    Seconds(0.2f);
    EXPECT_NEAR(b->transform()->localScale().x, 1.0f, 1e-3);
    EXPECT_EQ(clicks, 1);

    // A static button ignores the beat.
    b->SetType(BtnType::STATIC, "");
    EXPECT_FALSE(glow->gameObject()->activeSelf());
    GlobalEvent::DispatchEvent(GameEventEnum::ButtonScale, {std::any(3)});
    Seconds(0.5f);
    // At this moment after a beat a breathing button stood at 1.04, so a scale of 1 shows that the
    // beat was ignored.
    EXPECT_NEAR(b->transform()->localScale().x, 1.0f, 1e-3);
}

// ---- tip, sorting, rotation, items ------------------------------------------------------

TEST_F(WidgetsTest, ATipPopsUpRisesAndHides) {
    auto* holder = Element("Tip", {0, 0}, {400, 100});
    auto* textRect = Element("TipText", {0, 30}, {400, 100}, holder);
    auto* text = textRect->gameObject()->AddComponent<engine::Text>();
    auto* tip = holder->gameObject()->AddComponent<GameTopTip>();
    tip->txtTip = engine::Ref<engine::Text>(text);
    // The first frame lets the component hide its text and remember the height, 30, to which it
    // returns later.
    rt().Step(1);
    EXPECT_FALSE(text->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(tip->fTipDefaultPosY, 30);

    tip->Tip("Saved!");
    EXPECT_TRUE(text->gameObject()->activeSelf());
    EXPECT_EQ(text->text(), "Saved!");
    EXPECT_TRUE(tip->bTipFlying);
    // After 1 s the text has reached full size and risen from 30 to more than 40; after 2.1 s it
    // is hidden.
    Seconds(1.0f);
    EXPECT_EQ(textRect->localScale(), (engine::Vec3{1, 1, 1}));
    EXPECT_GT(textRect->localPosition().y, 40);
    Seconds(1.1f);
    EXPECT_FALSE(tip->bTipFlying);
    EXPECT_FALSE(text->gameObject()->activeSelf());
    // Back at the remembered height, so that the next tip does not start where this one ended.
    EXPECT_FLOAT_EQ(textRect->localPosition().y, 30);
}

TEST_F(WidgetsTest, LayerSortOrdersACanvasOrTheRenderersBelow) {
    auto* withCanvas = Element("Panel", {0, 0}, {10, 10});
    auto* nested = withCanvas->gameObject()->AddComponent<engine::Canvas>();
    // The order is set before the first frame, in which the component applies it.
    withCanvas->gameObject()->AddComponent<LayerSort>()->order = 12;

    auto* world = engine::GameObject::Create("World");
    auto* child = engine::GameObject::Create("Child", world->transform());
    auto* r1 = world->AddComponent<engine::SpriteRenderer>();
    auto* r2 = child->AddComponent<engine::SpriteRenderer>();
    // This object has no Canvas, so the order goes to the sprite renderers on it and on its child
    // instead.
    world->AddComponent<LayerSort>()->order = 5;
    rt().Step(1);
    EXPECT_TRUE(nested->overrideSorting());
    EXPECT_EQ(nested->sortingOrder(), 12);
    EXPECT_EQ(r1->sortingOrder(), 5);
    EXPECT_EQ(r2->sortingOrder(), 5);
}

TEST_F(WidgetsTest, DraggingTurnsAModelAndTheLastPointIsKept) {
    auto* go = engine::GameObject::Create("Model");
    auto* m = go->AddComponent<ModelRotate>();
    m->rotateSpeed = 2;
    m->Rotate({100, 0});  // first point only
    EXPECT_FLOAT_EQ(go->transform()->localEulerAngles().y, 0);
    // 10 units to the right at speed 2 turn the model by -20 degrees; the 5 units of height have
    // no effect.
    m->Rotate({110, 5});
    EXPECT_FLOAT_EQ(go->transform()->localEulerAngles().y, -20);
    // 20 units from the kept point give another -40 degrees. Measured from the first point it
    // would have been -60. The expected 300 is -20 - 40 plus a full turn.
    m->Rotate({130, 0});  // a new drag goes on from (110, 5)
    EXPECT_FLOAT_EQ(go->transform()->localEulerAngles().y, 340 - 40);
}

TEST_F(WidgetsTest, UiItemsFromTemplates) {
    WriteResource("UI/Items/Coin.json", R"({"name": "CoinRoot", "components": [{"type": "RectTransform"}]})");
    auto* parent = Element("Parent", {0, 0}, {10, 10});
    // With a parent scaled by 2, a local scale of 1 shows that the item takes on its parent's size
    // instead of being adjusted to cancel it.
    parent->SetLocalScale({2, 2, 1});
    engine::GameObject* item = UITools::CreateUiItem("UI/Items/Coin", parent);
    ASSERT_NE(item, nullptr);
    // The object is named after the path it was created from, not after the name inside the
    // template.
    EXPECT_EQ(item->name(), "UI/Items/Coin");
    EXPECT_EQ(item->transform()->parent(), parent);
    EXPECT_EQ(item->transform()->localScale(), (engine::Vec3{1, 1, 1}));
    // A missing item template gives null and a log line, so callers have to test the result.
    EXPECT_EQ(UITools::CreateUiItem("UI/Items/Missing", parent), nullptr);
    EXPECT_TRUE(log_->Contains("CreateItem error dont find :UI/Items/Missing"));
}

// ---- rectangle helpers -------------------------------------------------------------------

TEST_F(WidgetsTest, RectHelpers) {
    auto* parent = Element("Parent", {0, 0}, {400, 200});
    auto* r = Element("R", {20, 10}, {100, 50}, parent);
    // With the pivot in the lower left corner the rectangle grows to the right and upwards, and
    // its anchored position can stay as it is.
    r->SetPivot({0, 0});
    UIRectEx::setSize(r, {160, 80});
    EXPECT_EQ(UIRectEx::getSize(r), (engine::Vec2{160, 80}));
    EXPECT_EQ(r->anchoredPosition(), (engine::Vec2{20, 10}));  // the pivot stayed

    UIRectEx::setSizeFromLeft(r, 0.25f);
    // A quarter of the parent's 400 gives a width of 100, and the height becomes the full 200. The
    // anchors checked below pin it to the left edge over the whole height.
    EXPECT_EQ(UIRectEx::getSize(r), (engine::Vec2{100, 200}));
    engine::Vec3 corners[4];
    r->GetLocalCorners(corners);
    EXPECT_EQ(r->anchorMin(), (engine::Vec2{0, 0}));
    EXPECT_EQ(r->anchorMax(), (engine::Vec2{0, 1}));
    UIRectEx::setSizeFromBottom(r, 0.5f);
    // Half of the parent's 200 gives a height of 100, now over the full width of 400.
    EXPECT_EQ(UIRectEx::getSize(r), (engine::Vec2{400, 100}));
    UIRectEx::setFullSize(r);
    EXPECT_EQ(UIRectEx::getSize(r), (engine::Vec2{400, 200}));

    // Overlay canvas: screen pixels; the parent spans 70..470 x 380..580.
    rt().Step(1);
    EXPECT_TRUE(UIRectEx::inScreenRect(parent, engine::Vec2{75, 385}));
    EXPECT_FALSE(UIRectEx::inScreenRect(parent, engine::Vec2{60, 385}));
    const engine::Rect sr = UIRectEx::getScreenRect(parent);
    EXPECT_EQ(sr, (engine::Rect{70, 380, 400, 200}));
    auto* other = Element("Other", {190, 0}, {20, 20});
    // Centred at 270 + 190 = 460 and 20 wide, the element reaches from 450 to 470 and just fits
    // inside the parent's right edge. Moved to 250 it covers 510 to 530, wholly outside.
    EXPECT_TRUE(UIRectEx::inScreenRect(parent, other));
    other->SetAnchoredPosition({250, 0});
    EXPECT_FALSE(UIRectEx::inScreenRect(parent, other));
}

// ---- screen shakes -----------------------------------------------------------------------

TEST_F(WidgetsTest, ShakersRegisterByTagAndKeepTheFirst) {
    auto* cam = engine::GameObject::Create("Main Camera");
    // The shaker registers itself as soon as it is added, under its object's name.
    CameraShaker* first = cam->AddComponent<CameraShaker>();
    auto* other = engine::GameObject::Create("Other");
    auto* dup = other->AddComponent<CameraShaker>();
    dup->tag = "Main Camera";
    // Tags are read when a shaker wakes; this one woke with its object's name.
    ScreenShakeManager::RemoveShaker("Other");
    // Adding under a tag already in use keeps the first shaker and logs the refusal.
    ScreenShakeManager::AddShaker("Main Camera", dup);
    EXPECT_TRUE(log_->Contains("->Main Camera<- is taken"));
    EXPECT_EQ(ScreenShakeManager::GetShaker("Main Camera"), first);

    EXPECT_EQ(ScreenShakeManager::GetShaker("Board"), nullptr);
    EXPECT_TRUE(log_->Contains("no shaker ->Board<-"));

    // The refused one going does not take the tag away.
    engine::DestroyImmediate(other);
    EXPECT_EQ(ScreenShakeManager::GetShaker("Main Camera"), first);
    engine::DestroyImmediate(cam);
    EXPECT_FALSE(ScreenShakeManager::HasShaker("Main Camera"));
}

TEST_F(WidgetsTest, AShakeMovesTheCameraAndPutsItBack) {
    auto* cam = engine::GameObject::Create("Main Camera");
    cam->transform()->SetLocalPosition({1, 2, -10});
    cam->AddComponent<CameraShaker>();
    rt().Step(1);
    // A shake is looks: the game's generator must be where it was after it.
    engine::Random::Seed(7);
    ScreenShakeManager::GetShaker("Main Camera")->ShakeOnce(4, 10, 0, 0.5f);
    rt().Step(3);
    // Three frames of shaking lie between the first seeding and this draw. Seeding with 7 again
    // must give the same number, which it could not if the shake had taken one in between.
    const std::uint64_t drawn = engine::Random::Next();
    engine::Random::Seed(7);
    EXPECT_EQ(drawn, engine::Random::Next()) << "a shake drew from the game's generator";
    const engine::Vec3 moved = cam->transform()->localPosition();
    EXPECT_GT(engine::Vec3::Distance(moved, {1, 2, -10}), 1e-4f);
    // The shake stays under 4 x 0.3 = 1.2 units from the starting position.
    EXPECT_LT(engine::Vec3::Distance(moved, {1, 2, -10}), 4 * 0.3f);
    Seconds(0.5f);
    // The comparison is exact: the shake gives back the stored position and leaves no small
    // remainder behind.
    EXPECT_EQ(cam->transform()->localPosition(), (engine::Vec3{1, 2, -10}));
    EXPECT_EQ(ScreenShakeManager::GetShaker("Main Camera")->ShakeCount(), 0);
}

TEST_F(WidgetsTest, CameraToolShakesForIntensityTimesTimeThenRests) {
    auto* go = engine::GameObject::Create("Thing");
    go->transform()->SetPosition({3, 4, 0});
    // 0.2 s counted in 0.01 s steps, at most one a frame: about 21 frames.
    CameraTool::shake(go->transform(), 0.5f, 0.4f);
    EXPECT_TRUE(CameraTool::IsShaking());
    rt().Step(2);
    EXPECT_NE(go->transform()->position(), (engine::Vec3{3, 4, 0}));
    EXPECT_LE(engine::Vec3::Distance(go->transform()->position(), {3, 4, 0}), 0.5f + 1e-4f);
    rt().Step(18);
    // 20 frames have passed, just short of the 21 or so it takes; after 26 the shake must be over.
    EXPECT_TRUE(CameraTool::IsShaking());
    rt().Step(6);
    EXPECT_FALSE(CameraTool::IsShaking());
    EXPECT_EQ(go->transform()->position(), (engine::Vec3{3, 4, 0}));
}

// ---- the demo scene -------------------------------------------------------------------------

namespace {

// The shipped assets, as the game runs them.
class WindowsDemoTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        // The component types are registered before the base sets up the engine, and the texts
        // before the scene is loaded, since the scene needs both.
        engine::RegisterPresentationComponents();
        engine::RegisterAnimationComponents();
        RegisterFrameworkComponents();
        EngineTest::SetUp();
        auto texts = std::make_shared<MapLanguageTextSource>();
        for (const char* key : {"Info", "Notice", "Language"})
            for (const char* code : {"EN", "CN"}) texts->Set(key, code, std::string(key) + " " + code);
        LanguageManager::SetTextSource(texts);
        ApplicationManager::Init();
        RegisterWindowsDemo(rt());
        rt().LoadSceneNow(kWindowsDemoScene);
        rt().Step(1);
    }
    void ClickAndWait(const std::string& path, float seconds = 0.2f) {
        engine::Automation::Click(path);
        // Turns seconds into frames at 60 a second and cuts off any fraction; the default of 0.2 s
        // is 12 frames.
        rt().Step(static_cast<int>(seconds * 60));
    }
    static constexpr const char* kNormal = "UIManager/DefaultUI/Canvas/Normal/";
};

}  // namespace

TEST_F(WindowsDemoTest, TwoStackedWindowsTheHoleMaskAndTheLanguageSwitch) {
    // The longer wait gives the first window time to finish entering before its buttons are used.
    ClickAndWait("DemoCanvas/OpenWindows", 0.8f);
    UIWindowBase* first = UIManager::GetUI("WindowsDemoWindow");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowStatus, UIWindowBase::WindowStatus::Open);

    ClickAndWait(std::string(kNormal) + "WindowsDemoWindow/Panel/Next");
    UIWindowBase* second = UIManager::GetUI("WindowsDemoPopup");
    ASSERT_NE(second, nullptr);
    // Despite its name the second window lives on Normal, as the path used to close it shows. It
    // therefore covers the first one and pauses it.
    EXPECT_EQ(first->windowStatus, UIWindowBase::WindowStatus::Pause);
    ClickAndWait(std::string(kNormal) + "WindowsDemoPopup/Root/Close", 0.8f);
    EXPECT_EQ(first->windowStatus, UIWindowBase::WindowStatus::Open);
    EXPECT_TRUE(first->gameObject()->activeSelf());
    ClickAndWait(std::string(kNormal) + "WindowsDemoWindow/Panel/Close", 0.6f);
    EXPECT_EQ(UIManager::GetNormalUICount(), 0);

    // The mask lets only the lit button through.
    EXPECT_THROW(engine::Automation::Click("DemoCanvas/HolePanel/Covered"), engine::AutomationError);
    ClickAndWait("DemoCanvas/HolePanel/Through");
    EXPECT_EQ(engine::GameObject::Find("DemoCanvas/Tip/TipText")->GetComponent<engine::Text>()->text(), "Through the hole!");

    // The language switch restarts the demo in the new language.
    ClickAndWait("DemoCanvas/Language", 0.3f);
    ASSERT_NE(UIManager::GetUI<LanguageWindow>(), nullptr);
    // Choosing a language loads the demo scene again, so what follows is looked up afresh by path
    // or type.
    ClickAndWait(std::string(kNormal) + "LanguageWindow/Root/CN/Button", 0.1f);
    // The choice is stored in the record as well as applied, so it can be read back after the
    // scene has been reloaded.
    EXPECT_EQ(RecordManager::GetStringRecord("UserData", "Language", ""), "CN");
    EXPECT_EQ(rt().activeScene(), kWindowsDemoScene);
    EXPECT_EQ(UIManager::GetUI<LanguageWindow>(), nullptr);
    EXPECT_EQ(engine::GameObject::Find("DemoCanvas/Language/Text")->GetComponent<engine::Text>()->text(), "Language CN");
}
