// A frame painted only where its drawings changed must be, pixel for pixel,
// the frame a full painting gives: after a piece moves, is tinted, turns,
// appears, disappears, changes place in the order, is clipped differently,
// after its picture's own pixels change, and after the camera moves; and a
// camera's own picture, shown by a raw image, is painted again only where
// what that camera sees changed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "UIFixture.h"
#include "engine/Camera.h"
#include "engine/Painter.h"
#include "engine/ParticleSystem.h"
#include "engine/RenderTexture.h"
#include "engine/Render.h"
#include "engine/Screen.h"
#include "engine/SpriteRenderer.h"

using engine::Affine2;
using engine::Bitmap;
using engine::Color;
using engine::Color32;
using engine::GameObject;
using engine::Vec2;

namespace {

// The first pixel where two pictures differ, or "" when they are the same.
std::string FirstDifference(const Bitmap& got, const Bitmap& want) {
    if (got.width() != want.width() || got.height() != want.height()) return "sizes differ";
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (!(got.At(x, y) == want.At(x, y))) return "at " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// A colour ramp in a disc that fades out: transparent corners, soft edges.
Bitmap SoftPicture() {
    Bitmap b(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const float d = std::hypot(x - 19.5f, y - 14.5f);
            const int a = std::clamp(static_cast<int>((14 - d) * 40), 0, 255);
            b.Set(x, y, {std::uint8_t(x * 6), std::uint8_t(y * 8), std::uint8_t(255 - x * 3), std::uint8_t(a)});
        }
    return b;
}

// What a painter is asked to draw; each case below changes one thing of it.
struct Scene {
    Bitmap soft = SoftPicture();
    Bitmap ramp{64, 64};
    float shift = 0;         // the turned sprite's move, in pixels
    Color tint{1, 1, 1, 1};  // the turned sprite's tint
    float clipRight = 180.7f;
    bool extraDisc = false;
    bool lineOnTop = false;  // the line drawn after the discs instead of before
    bool withTriangle = true;

    Scene() {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) ramp.Set(x, y, {std::uint8_t(x * 4), std::uint8_t(y * 4), 90, 255});
    }

    void Draw(engine::Painter& p) const {
        const engine::PixelRect all{0, 0, 40, 30};
        p.Clear({10, 20, 30, 255});
        // A big opaque picture under everything, grown and turned a little,
        // so that its spans run across many tiles.
        p.DrawTexture(ramp, {0, 0, 64, 64}, {4.9f, 0.4f, -0.4f, 4.9f, -20.3f, -15.7f}, {1, 1, 1, 1});
        const float c = std::cos(0.5236f), s = std::sin(0.5236f);
        p.DrawTexture(soft, all, {2.5f * c, 2.5f * s, -2.5f * s, 2.5f * c, 120 + shift, 60}, tint);
        p.DrawTexture(soft, all, {0.4f, 0, 0, 0.4f, 200.25f, 20.5f}, {1, 1, 1, 1});
        p.DrawTexture(soft, {5, 4, 33, 25}, {1.0f, 0, 0.3f, 1.0f, 40.5f, 150.5f}, {1, 0.5f, 0.2f, 0.8f});
        p.PushClip(60.5f, 40.2f, clipRight, 130.9f);
        p.DrawTexture(soft, all, {4.0f, 0, 0, 4.0f, 50, 30}, {1, 1, 1, 1});
        const Vec2 hexagon[6] = {{100, 50}, {140, 60}, {150, 100}, {120, 125}, {80, 110}, {75, 70}};
        p.FillConvex(hexagon, 6, {0.9f, 0.1f, 0.4f, 0.6f});
        p.PopClip();
        if (withTriangle) p.FillTriangle({10, 190}, {90, 120}, {150, 200}, {1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.2f});
        if (!lineOnTop) p.DrawLine({5, 100}, {295, 140}, 1, 9, {0.2f, 0.8f, 1, 0.9f});
        p.FillCircle({230.3f, 60.6f}, 25.4f, {1, 1, 0.5f, 0.7f});
        if (extraDisc) p.FillCircle({250.0f, 170.0f}, 12.0f, {0.3f, 1, 0.3f, 0.8f});
        if (lineOnTop) p.DrawLine({5, 100}, {295, 140}, 1, 9, {0.2f, 0.8f, 1, 0.9f});
    }
};

// Painted into one target, again and again: each change is painted over the
// picture before it, and must equal that scene painted whole on a fresh
// target. Painting little is the point, so the share painted is checked too.
TEST(Repainting, APaintOverTheLastPictureEqualsAFullPaint) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        bool paintsLittle;  // less than half the picture
    };
    const Case cases[] = {
        {"nothing", [](Scene&) {}, true},
        {"a sprite moves by a fraction", [](Scene& s) { s.shift += 3.37f; }, true},
        {"a sprite is tinted", [](Scene& s) { s.tint = {0.3f, 1, 1, 0.8f}; }, true},
        {"a clip widens", [](Scene& s) { s.clipRight = 220.2f; }, true},
        {"a disc appears", [](Scene& s) { s.extraDisc = true; }, true},
        {"a disc goes", [](Scene& s) { s.extraDisc = false; }, true},
        {"a triangle goes", [](Scene& s) { s.withTriangle = false; }, true},
        {"the line goes over the discs", [](Scene& s) { s.lineOnTop = true; }, false},
        {"a picture's pixels change", [](Scene& s) { s.soft.Set(20, 15, {255, 255, 255, 255}); }, true},
        {"the picture under all changes", [](Scene& s) { s.ramp.Set(3, 3, {0, 0, 0, 255}); }, false},
    };
    Scene scene;
    Bitmap target(301, 203);
    engine::Painter p(target);
    p.SetRepaintChangedOnly(true);
    engine::PaintWorkers workers(3);
    p.BeginRecording();
    scene.Draw(p);
    p.Paint(&workers);
    EXPECT_EQ(p.lastPaintedPixels(), 301 * 203);  // nothing to go by yet
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(scene);
        p.BeginRecording();
        scene.Draw(p);
        p.Paint(&workers);
        Bitmap want(301, 203);
        {
            engine::Painter full(want);
            full.BeginRecording();
            scene.Draw(full);
            full.Paint();
        }
        EXPECT_EQ(FirstDifference(target, want), "");
        if (c.paintsLittle) {
            EXPECT_LT(p.lastPaintedPixels(), 301 * 203 / 2);
        }
    }
    // Written by someone else, the target is painted whole again.
    const Color32 corner = target.At(0, 0);
    target.Set(0, 0, {1, 2, 3, 255});
    p.BeginRecording();
    scene.Draw(p);
    p.Paint();
    EXPECT_EQ(p.lastPaintedPixels(), 301 * 203);
    EXPECT_EQ(target.At(0, 0), corner);
}

// The frame renderer's two pictures take turns: a frame is painted over the
// one before the last. After each change the next two frames (one into each
// picture) must equal a frame painted whole.
class RepaintedFrames : public testsupport::UITest {
protected:
    engine::SpriteRenderer* Sprite(const std::string& path, engine::Vec3 at, int order) {
        auto* sr = GameObject::Create(path)->AddComponent<engine::SpriteRenderer>();
        sr->SetSprite(path);
        sr->transform()->SetPosition(at);
        sr->SetSortingOrder(order);
        return sr;
    }
};

TEST_F(RepaintedFrames, FramesAfterAChangeEqualAFrameDrawnWhole) {
    auto* cam = GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
    cam->transform()->SetPosition({0, 0, -10});
    cam->SetOrthographicSize(4.8f);
    cam->SetBackgroundColor({0.15f, 0.2f, 0.22f, 1});
    const std::string candy = "GameScene/GameObj/Element/Candy/";
    Sprite("GameScene/BG/bg_level", {0, 0, 0}, -10)->transform()->SetLocalScale({5, 5, 1});
    auto* red = Sprite(candy + "candy_red", {-1, 1, 0}, 5);
    auto* blue = Sprite(candy + "candy_blue", {-0.7f, 1.2f, 0}, 6);
    auto* green = Sprite(candy + "candy_green", {1.5f, -2, 0}, 5);
    auto* puff = GameObject::Create("Puff")->AddComponent<engine::ParticleSystem>();
    puff->transform()->SetPosition({1, 2, 0});
    puff->loop = true;
    puff->duration = 0.2f;
    puff->burstCount = 8;
    puff->startSize = 0.3f;
    puff->startSpeed = 2.0f;
    puff->SetSortingOrder(20);
    puff->Stop();
    auto* canvas = MakeCanvas();
    auto* panel = MakeRect(canvas->transform(), "Panel", {0, -300}, {300, 120});
    panel->gameObject()->AddComponent<engine::Image>()->SetColor({0.9f, 0.8f, 0.3f, 0.85f});
    auto* masked = MakeRect(canvas->transform(), "Masked", {100, 300}, {120, 120});
    masked->gameObject()->AddComponent<engine::Image>();
    masked->gameObject()->AddComponent<engine::Mask>()->showMaskGraphic = false;
    auto* inside = MakeRect(masked, "Inside", {0, 0}, {240, 60});
    inside->gameObject()->AddComponent<engine::Image>()->SetColor({0.2f, 0.4f, 1, 1});

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"a piece moves", [&] { red->transform()->SetPosition({-0.8f, 1.05f, 0}); }},
        {"a piece is tinted", [&] { blue->SetColor({1, 0.5f, 0.5f, 0.7f}); }},
        {"a piece turns and grows", [&] {
             green->transform()->SetLocalEulerAngles({0, 0, 30});
             green->transform()->SetLocalScale({1.3f, 1.3f, 1});
         }},
        {"a piece goes under another", [&] { blue->SetSortingOrder(4); }},
        {"a piece is hidden", [&] { red->gameObject()->SetActive(false); }},
        {"it shows again", [&] { red->gameObject()->SetActive(true); }},
        {"a piece appears", [&] { Sprite(candy + "candy_purple", {0.3f, -0.4f, 0}, 7); }},
        {"a piece is destroyed", [&] { engine::Destroy(green->gameObject()); }},
        {"puffs fly", [&] {
             puff->Play();
             rt().Step(3);
         }},
        {"the puffs fly on", [&] { rt().Step(2); }},
        {"a panel moves", [&] { panel->SetAnchoredPosition({20, -280}); }},
        {"what a mask clips moves", [&] { inside->SetAnchoredPosition({50, 20}); }},
        {"the camera moves", [&] { cam->transform()->SetPosition({0.013f, -0.021f, -10}); }},
    };
    auto& fr = engine::FrameRenderer::Get();
    fr.Render();
    fr.Render();
    engine::FrameRenderer whole(rt());
    whole.SetRepaintChangedOnly(false);
    const long long area = static_cast<long long>(engine::Screen::width()) * engine::Screen::height();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        rt().Step(1);
        whole.Render();
        for (int turn = 0; turn < 2; ++turn) {
            SCOPED_TRACE(turn);
            fr.Render();
            EXPECT_EQ(FirstDifference(fr.frame(), whole.frame()), "");
        }
        if (std::string(c.what) != "the camera moves") {
            EXPECT_LT(fr.lastPaintedPixels(), area / 2);
        }
    }
}

// A room seen by a camera of its own, shown on the screen by a raw image that
// covers most of it: while the room stands still its picture (the texture,
// and so the raw image's drawing) stays the same and a frame paints nearly
// nothing; when something in the room moves the picture is new, and the
// picture and the screen equal those painted whole.
TEST_F(RepaintedFrames, ACamerasPictureChangesOnlyWhenWhatItSeesChanges) {
    auto* cam = GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
    cam->transform()->SetPosition({0, 0, -10});
    auto* canvas = MakeCanvas();
    auto* shown = MakeRect(canvas->transform(), "Shown", {0, 0}, {500, 900});
    auto* raw = shown->gameObject()->AddComponent<engine::RawImage>();
    // The room, far to the side; its camera leaves the picture transparent
    // around what it draws, the other one clears it to a colour.
    auto* roomCam = GameObject::Create("RoomCamera")->AddComponent<engine::Camera>();
    roomCam->transform()->SetPosition({500, 0, -10});
    roomCam->SetOrthographicSize(2);
    roomCam->SetClearFlags(engine::Camera::ClearFlags::Nothing);
    const std::string candy = "GameScene/GameObj/Element/Candy/";
    auto* piece = Sprite(candy + "candy_red", {499, 0.5f, 0}, 1);
    Sprite(candy + "candy_blue", {501, -0.5f, 0}, 1);
    auto picture = std::make_shared<engine::RenderTexture>(120, 160);
    roomCam->SetTargetTexture(picture);
    raw->SetRenderTexture(picture);

    auto& fr = engine::FrameRenderer::Get();
    engine::FrameRenderer whole(rt());
    whole.SetRepaintChangedOnly(false);
    const long long area = static_cast<long long>(engine::Screen::width()) * engine::Screen::height();
    struct Case {
        const char* what;
        std::function<void()> change;
        bool roomChanges;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a piece in the room moves", [&] { piece->transform()->SetPosition({499.2f, 0.4f, 0}); }, true},
        {"the room stands still", [] {}, false},
        {"the room's camera clears to a colour", [&] {
             roomCam->SetClearFlags(engine::Camera::ClearFlags::SolidColor);
             roomCam->SetBackgroundColor({0.2f, 0.3f, 0.4f, 1});
         }, true},
        {"the room's camera clears no more", [&] { roomCam->SetClearFlags(engine::Camera::ClearFlags::Nothing); }, true},
        {"a piece in the room goes", [&] { piece->gameObject()->SetActive(false); }, true},
    };
    fr.Render();
    fr.Render();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        rt().Step(1);
        const auto before = picture->texture();
        fr.Render();
        EXPECT_EQ(picture->texture() != before, c.roomChanges);
        const Bitmap room = picture->texture()->bitmap();
        // A picture painted whole: a fresh camera picture of the same size.
        auto fresh = std::make_shared<engine::RenderTexture>(120, 160);
        roomCam->SetTargetTexture(fresh);
        raw->SetRenderTexture(fresh);
        whole.Render();
        EXPECT_EQ(FirstDifference(room, fresh->texture()->bitmap()), "");
        roomCam->SetTargetTexture(picture);
        raw->SetRenderTexture(picture);
        EXPECT_EQ(FirstDifference(fr.frame(), whole.frame()), "");
        fr.Render();  // into the other picture, over the one before the last
        EXPECT_EQ(FirstDifference(fr.frame(), whole.frame()), "");
        if (!c.roomChanges) {
            EXPECT_LT(fr.lastPaintedPixels(), area / 20);
        }
    }
}

}  // namespace
