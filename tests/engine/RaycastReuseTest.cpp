// The pointer's raycast keeps its last hit while neither the point nor anything
// the raycast read has changed. Each step below changes one such thing without
// touching the UI's structure (a move, a size, a camera, a plain field, a
// filter of the game's), raycasts at a point that was just raycast, and checks
// the answer against a full walk of every target.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIFixture.h"
#include "engine/Camera.h"
#include "engine/EventSystem.h"
#include "engine/RenderTexture.h"
#include "engine/Screen.h"

using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;

namespace {

// A filter of the game's kind: its answer is a plain field nobody reports.
struct Refuser : engine::Behaviour, engine::ICanvasRaycastFilter {
    bool refuse = false;
    bool IsRaycastLocationValid(Vec2, const engine::Camera*) override { return !refuse; }
};

// Each test builds a small UI and lists steps: a change, a point, and the name that must be hit
// there. Points are offsets from the screen's centre at its first size, and they don't follow a
// later change of resolution.
class RaycastReuse : public testsupport::UITest {
protected:
    static engine::Image* MakeImage(engine::Transform* parent, const std::string& name, Vec2 centre, Vec2 size) {
        return MakeRect(parent, name, centre, size)->gameObject()->AddComponent<engine::Image>();
    }
    static RectTransform* Rect(engine::Component* c) { return static_cast<RectTransform*>(c->transform()); }

    // What the pointer's raycast hits at a screen point ("" for nothing).
    // The kept answer must be the full walk's first target: the same graphic,
    // seen through the same canvas.
    static std::string HitAtScreen(Vec2 sp) {
        // The kept answer is taken first and the full walk after it, so the comparison covers what
        // the pointer's raycast found on its own just after the change.
        auto* es = engine::EventSystem::current();
        const engine::RaycastResult kept = es->Raycast(sp);
        const std::vector<engine::RaycastResult> walked = es->RaycastAll(sp);
        if (walked.empty()) {
            EXPECT_FALSE(kept.isValid()) << "kept a hit where a full walk finds none";
            return "";
        }
        EXPECT_EQ(kept.graphic.Get(), walked.front().graphic.Get()) << "the kept hit is not what a full walk finds";
        EXPECT_EQ(kept.canvas.Get(), walked.front().canvas.Get());
        // When the walk finds a target and the kept answer has none, the checks above have already
        // failed; this text makes the failure of the name readable and can't be taken for the ""
        // of an expected miss.
        return kept.isValid() ? kept.gameObject->name() : "(nothing)";
    }

    template <std::size_t N>
    void Play(const Step (&steps)[N]) {
        // The first check comes after the step's change and must notice it. The second comes with
        // nothing changed, and must agree.
        PlaySteps(steps, [](const Step& s) {
            EXPECT_EQ(HitAtScreen(At(s.at)), s.expected);
            // Asked again at once: the kept answer.
            EXPECT_EQ(HitAtScreen(At(s.at)), s.expected);
        });
    }
};

TEST_F(RaycastReuse, MovesOfWhatItMeasuredCount) {
    auto* canvas = MakeCanvas("A");
    // Reaches 200 units from the centre on all sides, so it lies under all the points below: a
    // point that leaves Top falls on Back and never on nothing.
    MakeImage(canvas->transform(), "Back", {0, 0}, {400, 400});
    auto* group = MakeRect(canvas->transform(), "Group", {0, 0}, {200, 200});
    auto* top = MakeImage(group, "Top", {0, 0}, {100, 20});
    auto* hidden = MakeRect(canvas->transform(), "Hidden", {0, 0}, {10, 10});
    // Made before the first raycast and hidden, so that the steps can move it while it can't be
    // hit and then show it.
    auto* late = MakeImage(hidden, "Late", {-200, -200}, {60, 60});
    hidden->gameObject()->SetActive(false);
    // Filled in by a step. The lambdas capture by reference, so the later steps see the object.
    GameObject* plain = nullptr;

    // The steps build on each other, so their order matters. From the point at y = 40: Top is 20
    // tall and misses it, turned it reaches 50, and grown to 100 it reaches 50 again. With the
    // pivot at its top edge it hangs from 0 down to -100 and misses.
    const Step steps[] = {
        {"the top graphic", [] {}, {0, 0}, "Top"},
        {"its parent moved away", [&] { group->SetAnchoredPosition({150, 0}); }, {0, 0}, "Back"},
        {"the pointer follows", [] {}, {150, 0}, "Top"},
        {"the parent scaled to nothing", [&] { group->SetLocalScale({0, 0, 1}); }, {150, 0}, "Back"},
        {"scaled back", [&] { group->SetLocalScale({1, 1, 1}); }, {150, 0}, "Top"},
        {"the pointer above its thin rect", [] {}, {150, 40}, "Back"},
        {"turned a quarter", [&] { top->transform()->SetLocalEulerAngles({0, 0, 90}); }, {150, 40}, "Top"},
        {"turned back", [&] { top->transform()->SetLocalEulerAngles({0, 0, 0}); }, {150, 40}, "Back"},
        {"grown taller", [&] { Rect(top)->SetSizeDelta({100, 100}); }, {150, 40}, "Top"},
        {"its pivot at its top edge", [&] { Rect(top)->SetPivot({0.5f, 1}); }, {150, 40}, "Back"},
        {"anchored to its parent's top", [&] {
             // The parent's top is at y = 100, so Top, hanging 100 down from there, spans 0 to 100
             // and covers 40. With the pivot at its bottom it spans 100 to 200 and covers 140.
             // When the parent's height shrinks to 0 the anchor drops to 0, and Top with it,
             // without a change to Top itself.
             Rect(top)->SetAnchorMin({0.5f, 1});
             Rect(top)->SetAnchorMax({0.5f, 1});
         }, {150, 40}, "Top"},
        {"its pivot back at the bottom", [&] { Rect(top)->SetPivot({0.5f, 0}); }, {150, 140}, "Top"},
        {"the parent's rect shrunk under it", [&] { group->SetSizeDelta({200, 0}); }, {150, 140}, "Back"},
        {"grown back", [&] { group->SetSizeDelta({200, 200}); }, {150, 140}, "Top"},
        {"a later graphic moved under the point while hidden", [&] { Rect(late)->SetAnchoredPosition({150, 140}); },
         {150, 140}, "Top"},
        {"its parent shown", [&] { hidden->gameObject()->SetActive(true); }, {150, 140}, "Late"},
        {"hidden again", [&] { hidden->gameObject()->SetActive(false); }, {150, 140}, "Top"},
        {"reparented under a plain object, in place",
         [&] {
             // Created after Group and Hidden, so what it holds is drawn over theirs. It has no
             // RectTransform: the move and the scale in the steps below reach Top through an
             // ordinary transform, and must count all the same.
             plain = GameObject::Create("Plain", canvas->transform());
             top->transform()->SetParent(plain->transform(), true);
         },
         {150, 140}, "Top"},
        {"the plain object moved", [&] { plain->transform()->SetLocalPosition({-300, 0, 0}); }, {150, 140}, "Back"},
        {"the pointer follows it", [] {}, {-150, 140}, "Top"},
        {"the plain object scaled", [&] { plain->transform()->SetLocalScale({0.1f, 0.1f, 1}); }, {-150, 140}, "Back"},
    };
    Play(steps);
}

TEST_F(RaycastReuse, FiltersAndFieldsCount) {
    auto* canvas = MakeCanvas("A");
    MakeImage(canvas->transform(), "Back", {0, 0}, {400, 400});
    auto* clip = MakeRect(canvas->transform(), "Clip", {0, 0}, {100, 100});
    clip->gameObject()->AddComponent<engine::RectMask2D>();
    // Much larger than the clip. The point at x = 95 lies inside this rect, which reaches 150, but
    // outside the clip, which reaches 50, so the clip alone decides there.
    auto* inner = MakeImage(clip, "Inner", {0, 0}, {300, 300});
    engine::CanvasGroup* group = nullptr;
    engine::Mask* mask = nullptr;
    Refuser* refuser = nullptr;
    engine::MeshGraphic* mesh = nullptr;
    // One triangle with its corners in the given order, to go with the indices {0, 1, 2}.
    auto triangle = [](Vec2 a, Vec2 b, Vec2 c) {
        std::vector<engine::UIVertex> v(3);
        v[0].position = {a.x, a.y, 0};
        v[1].position = {b.x, b.y, 0};
        v[2].position = {c.x, c.y, 0};
        return v;
    };

    // The clip's span along x decides the first steps: moved to 80 it covers 30 to 130 and takes
    // in 95, shrunk to 20 wide it covers 70 to 90 and doesn't, grown to 40 it covers 60 to 100 and
    // does.
    const Step steps[] = {
        {"inside the clip", [] {}, {0, 0}, "Inner"},
        {"outside the clip, over its child", [] {}, {95, 0}, "Back"},
        {"the clip moved over the point", [&] { clip->SetAnchoredPosition({80, 0}); }, {95, 0}, "Inner"},
        {"the clip shrunk", [&] { clip->SetSizeDelta({20, 20}); }, {95, 0}, "Back"},
        {"grown", [&] { clip->SetSizeDelta({40, 40}); }, {95, 0}, "Inner"},
        {"a group above that blocks nothing",
         [&] {
             // The group sits on the clip, above the graphic, so the raycast must heed a component
             // on a parent as well as those on the graphic itself.
             group = clip->gameObject()->AddComponent<engine::CanvasGroup>();
             group->SetBlocksRaycasts(false);
         },
         {95, 0}, "Back"},
        {"it blocks again", [&] { group->SetBlocksRaycasts(true); }, {95, 0}, "Inner"},
        {"a mask on the graphic that shows it", [&] { mask = inner->gameObject()->AddComponent<engine::Mask>(); }, {95, 0},
         "Inner"},
        {"its graphic hidden by a plain field", [&] { mask->showMaskGraphic = false; }, {95, 0}, "Back"},
        {"shown by the field", [&] { mask->showMaskGraphic = true; }, {95, 0}, "Inner"},
        {"a game filter that lets it through", [&] { refuser = inner->gameObject()->AddComponent<Refuser>(); }, {95, 0},
         "Inner"},
        {"the filter's field turned to refuse", [&] { refuser->refuse = true; }, {95, 0}, "Back"},
        {"and back", [&] { refuser->refuse = false; }, {95, 0}, "Inner"},
        {"a mesh on top, its triangle elsewhere",
         [&] {
             // The mesh's rect reaches 100 and so contains the point at 95, but Inner is still
             // expected: the triangles count, not the rect. At y = 0 the second triangle spans x
             // from 76 to 124, which takes the point in.
             mesh = MakeRect(canvas->transform(), "Mesh", {0, 0}, {200, 200})->gameObject()->AddComponent<engine::MeshGraphic>();
             mesh->SetMesh(triangle({-140, -40}, {-60, -40}, {-100, 60}), {0, 1, 2});
         },
         {95, 0}, "Inner"},
        {"its triangle set over the point", [&] { mesh->SetMesh(triangle({60, -40}, {140, -40}, {100, 60}), {0, 1, 2}); },
         {95, 0}, "Mesh"},
        {"the mesh destroyed", [&] { engine::DestroyImmediate(mesh->gameObject()); }, {95, 0}, "Inner"},
    };
    Play(steps);
}

// A canvas in the world, seen by a camera: 100 screen pixels a unit, the sign
// two units wide at the world's origin.
TEST_F(RaycastReuse, CamerasAndTheScreenCount) {
    auto* camGo = GameObject::Create("Main Camera");
    auto* cam = camGo->AddComponent<engine::Camera>();
    // Half the height of the view in units: 960 pixels over 9.6 units gives the 100 pixels a unit.
    cam->SetOrthographicSize(4.8f);
    camGo->transform()->SetPosition({0, 0, -10});
    auto* world = GameObject::Create("World");
    auto* worldRect = world->AddComponent<RectTransform>();
    auto* canvas = world->AddComponent<engine::Canvas>();
    canvas->SetRenderMode(engine::Canvas::RenderMode::WorldSpace);
    canvas->SetWorldCamera(cam);
    // Placed by hand: a canvas in the world is where its transform says.
    worldRect->SetSizeDelta({10, 10});
    world->transform()->SetPosition({0, 0, 0});
    world->transform()->SetLocalScale({1, 1, 1});
    // 200 pixels wide at first, so the centre is well inside it. With no graphic behind it, a miss
    // here is "".
    MakeImage(world->transform(), "Sign", {0, 0}, {2, 2});
    GameObject* other = nullptr;
    // With the camera at x = 3 the sign stands 300 pixels left of the centre. At a size of 48 a
    // unit is 10 pixels, so the sign covers -40 to -20: the centre still misses and -25 hits. In
    // the last two steps the larger screen makes a unit 20 pixels, and the sign stands 60 left of
    // the new centre (540, 960), at (480, 960). That is (210, 480) from the old centre (270, 480).
    const Step steps[] = {
        {"the sign at the centre", [] {}, {0, 0}, "Sign"},
        {"the camera moved three units right", [&] { camGo->transform()->SetPosition({3, 0, -10}); }, {0, 0}, ""},
        {"zoomed out to ten pixels a unit", [&] { cam->SetOrthographicSize(48); }, {0, 0}, ""},
        {"the sign, now left of the centre", [] {}, {-25, 0}, "Sign"},
        {"the camera draws into a picture", [&] { cam->SetTargetTexture(std::make_shared<engine::RenderTexture>(64, 64)); },
         {-25, 0}, ""},
        {"onto the screen again", [&] { cam->SetTargetTexture(nullptr); }, {-25, 0}, "Sign"},
        {"the canvas left to the main camera", [&] { canvas->SetWorldCamera(nullptr); }, {-25, 0}, "Sign"},
        {"another main camera, looking elsewhere",
         [&] {
             // The canvas has no camera of its own by now and uses the main one. Renaming the
             // first camera leaves the name to the new one, which looks at (50, 50) and doesn't
             // see the sign. Once that is destroyed the renamed camera must serve again.
             camGo->SetName("Side");
             other = GameObject::Create("Main Camera");
             other->AddComponent<engine::Camera>()->SetOrthographicSize(4.8f);
             other->transform()->SetPosition({50, 50, -10});
         },
         {-25, 0}, ""},
        {"that camera destroyed", [&] { engine::DestroyImmediate(other); }, {-25, 0}, "Sign"},
        {"the screen twice as wide and tall", [] { engine::Screen::SetResolution(1080, 1920); }, {-25, 0}, ""},
        {"where the sign is now", [] {}, {210, 480}, "Sign"},
    };
    Play(steps);
}

}  // namespace
