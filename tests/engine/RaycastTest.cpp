// The pointer's raycast takes its canvases from the registry of enabled
// canvases and stops at the first hit. Whatever changes in the UI between two
// raycasts, the answer is the one a full walk of every target gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UIFixture.h"
#include "engine/EventSystem.h"

using engine::GameObject;
using engine::Vec2;

namespace {

// Logs pointer enter and exit with the object's name. The handlers use log without a null test, so
// it has to be set before the first pointer event reaches the object; MakeImage sets it as soon as
// it adds the component.
struct Hover : engine::Behaviour, engine::IPointerEnterHandler, engine::IPointerExitHandler {
    std::vector<std::string>* log = nullptr;
    void OnPointerEnter(engine::PointerEventData&) override { log->push_back("enter " + gameObject()->name()); }
    void OnPointerExit(engine::PointerEventData&) override { log->push_back("exit " + gameObject()->name()); }
};

class Raycasts : public testsupport::UITest {
protected:
    engine::Image* MakeImage(engine::Transform* parent, const std::string& name, Vec2 centre, Vec2 size) {
        auto* img = MakeRect(parent, name, centre, size)->gameObject()->AddComponent<engine::Image>();
        img->gameObject()->AddComponent<Hover>()->log = &hover;
        return img;
    }
    // The name of what the pointer's raycast hits ("" for nothing), checked
    // against the first of all targets under the point.
    std::string HitAt(Vec2 canvasOffset) {
        auto* es = engine::EventSystem::current();
        // The same point is asked twice with no change in between, so the two answers must agree.
        // An invalid hit and an empty list both become an empty name, which lets the tables expect
        // a miss like any other result.
        const auto hit = es->Raycast(At(canvasOffset));
        const auto all = es->RaycastAll(At(canvasOffset));
        const std::string name = hit.isValid() ? hit.gameObject->name() : "";
        EXPECT_EQ(name, all.empty() ? "" : all.front().gameObject->name()) << "the first hit is not the top of all hits";
        return name;
    }
    template <std::size_t N>
    void Play(const Step (&steps)[N]) {
        // The rows of a table work on one scene: what a row expects depends on the changes made by
        // the rows above it, so rows can't be reordered or dropped alone.
        PlaySteps(steps, [&](const Step& s) { EXPECT_EQ(HitAt(s.at), s.expected); });
    }
    std::vector<std::string> hover;
};

TEST_F(Raycasts, TheAnswerFollowsEveryChangeToTheUI) {
    auto* canvas = MakeCanvas("A");
    MakeImage(canvas->transform(), "Back", {0, 0}, {400, 400});
    // Filled in by steps further down the table, which capture them by reference; a row that uses
    // one has to come after the row that makes it.
    engine::Image* front = nullptr;
    engine::Canvas* coverCanvas = nullptr;
    GameObject* cover = nullptr;

    // Offsets are from the canvas centre. Back is 400 wide and ends at x = 200, so 250 misses it.
    // Front is 100 wide: around 0 it covers the centre, and moved to 150 it spans 100 to 200,
    // which leaves 0 to Back.
    const Step steps[] = {
        {"one graphic", [] {}, {0, 0}, "Back"},
        {"outside it", [] {}, {250, 0}, ""},
        {"a graphic added on top", [&] { front = MakeImage(canvas->transform(), "Front", {0, 0}, {100, 100}); }, {0, 0}, "Front"},
        {"moved away", [&] { static_cast<engine::RectTransform*>(front->transform())->SetAnchoredPosition({150, 0}); }, {0, 0}, "Back"},
        {"where it went", [] {}, {150, 0}, "Front"},
        {"hidden", [&] { front->gameObject()->SetActive(false); }, {150, 0}, "Back"},
        {"shown", [&] { front->gameObject()->SetActive(true); }, {150, 0}, "Front"},
        {"its graphic disabled", [&] { front->SetEnabled(false); }, {150, 0}, "Back"},
        {"enabled, no raycast target", [&] { front->SetEnabled(true); front->SetRaycastTarget(false); }, {150, 0}, "Back"},
        {"a raycast target again", [&] { front->SetRaycastTarget(true); }, {150, 0}, "Front"},
        {"a canvas sorted above, added",
         [&] {
             // Cover spans x = 120 to 180, inside Front's 100 to 200, so at 150 the sorting order
             // of the canvases decides which of the two is hit.
             coverCanvas = MakeCanvas("B", 3);
             cover = MakeImage(coverCanvas->transform(), "Cover", {150, 0}, {60, 60})->gameObject();
         },
         {150, 0}, "Cover"},
        {"that canvas disabled", [&] { coverCanvas->SetEnabled(false); }, {150, 0}, "Front"},
        {"enabled again", [&] { coverCanvas->SetEnabled(true); }, {150, 0}, "Cover"},
        {"sorted below", [&] { coverCanvas->SetSortingOrder(-1); }, {150, 0}, "Front"},
        {"sorted above again, its graphic destroyed",
         [&] {
             // Back on top first, so that Front can only win because Cover is gone and not because
             // its canvas is sorted below.
             coverCanvas->SetSortingOrder(3);
             engine::DestroyImmediate(cover);
         },
         {150, 0}, "Front"},
        {"a button added in it", [&] { MakeButton(coverCanvas->transform(), "Button", {150, 0}, {40, 40}, nullptr); }, {150, 0}, "Button"},
        {"the canvas made a child of the first, last", [&] { coverCanvas->transform()->SetParent(canvas->transform(), false); }, {150, 0}, "Button"},
        {"the first canvas destroyed (and its children)", [&] { engine::Destroy(canvas->gameObject()); }, {150, 0}, ""},
    };
    Play(steps);
}

// The hit test walks the drawing order backwards and stops at the first hit:
// children over their parent, later siblings over earlier ones, a mask that
// hides its own graphic, a nested canvas that sorts itself.
TEST_F(Raycasts, TheTopmostIsTheLastDrawn) {
    // Child spans -100 to 100, Grandchild 25 to 75 and Sibling -180 to -120 in x. Each probe thus
    // has known candidates: (0, 150) is over Panel alone, and at (-150, 0) only Panel and Sibling
    // compete.
    auto* canvas = MakeCanvas("A");
    auto* panel = MakeImage(canvas->transform(), "Panel", {0, 0}, {400, 400});
    auto* child = MakeImage(panel->transform(), "Child", {0, 0}, {200, 200});
    auto* grandchild = MakeImage(child->transform(), "Grandchild", {50, 0}, {50, 50});
    auto* sibling = MakeImage(canvas->transform(), "Sibling", {-150, 0}, {60, 60});
    engine::Mask* mask = nullptr;
    engine::Canvas* nested = nullptr;

    const Step steps[] = {
        {"a child over its parent", [] {}, {0, 0}, "Child"},
        {"a grandchild over both", [] {}, {50, 0}, "Grandchild"},
        {"the parent where no child is", [] {}, {0, 150}, "Panel"},
        {"a later sibling over the panel", [] {}, {-150, 0}, "Sibling"},
        {"that sibling put first, under the panel",
         [&] { sibling->transform()->SetAsFirstSibling(); }, {-150, 0}, "Panel"},
        {"the child a mask that hides its own graphic",
         [&] {
             // Child stops taking hits along with its hidden graphic, so (0, 0) falls through to
             // Panel. Grandchild lies wholly within the mask's area and stays reachable.
             mask = child->gameObject()->AddComponent<engine::Mask>();
             mask->showMaskGraphic = false;
         },
         {0, 0}, "Panel"},
        {"the masked child's own child still hit", [] {}, {50, 0}, "Grandchild"},
        {"the mask disabled", [&] { mask->SetEnabled(false); }, {0, 0}, "Child"},
        {"the grandchild a canvas of its own, sorted below",
         [&] {
             nested = grandchild->gameObject()->AddComponent<engine::Canvas>();
             nested->SetOverrideSorting(true);
             nested->SetSortingOrder(-5);
         },
         {50, 0}, "Child"},
        {"sorted above", [&] { nested->SetSortingOrder(5); }, {50, 0}, "Grandchild"},
        {"no longer sorting itself: drawn in its parent's order", [&] { nested->SetOverrideSorting(false); }, {50, 0},
         "Grandchild"},
        {"the child without raycast target, its child kept", [&] { child->SetRaycastTarget(false); }, {0, 0}, "Panel"},
    };
    Play(steps);
}

TEST_F(Raycasts, HoverFollowsThePointerAndTheUIUnderIt) {
    auto* canvas = MakeCanvas("A");
    MakeImage(canvas->transform(), "Left", {-100, 0}, {100, 100});
    auto* right = MakeImage(canvas->transform(), "Right", {100, 0}, {100, 100});
    auto& in = engine::InputSystem::Get();
    // Each move gets a frame of its own, in which the enter and exit calls it causes are made.
    auto moveTo = [&](Vec2 p) {
        in.QueueMouseMove(At(p));
        rt().Step(1);
    };
    moveTo({-100, 0});
    moveTo({100, 0});
    // Left ends at x = -50 and Right begins at 50, so the centre is over neither and Right is only
    // exited.
    moveTo({0, 0});
    // The pointer stays still while the UI moves under it.
    static_cast<engine::RectTransform*>(right->transform())->SetAnchoredPosition({0, 0});
    // No move is queued: the frame itself has to look again under the resting pointer, where Right
    // now spans -50 to 50.
    rt().Step(1);
    right->SetRaycastTarget(false);
    rt().Step(1);
    // The whole list is compared, so a repeated enter, a missing exit or an enter before the exit
    // of the previous image fails too.
    EXPECT_EQ(hover, (std::vector<std::string>{"enter Left", "exit Left", "enter Right", "exit Right", "enter Right",
                                               "exit Right"}));
}

}  // namespace
