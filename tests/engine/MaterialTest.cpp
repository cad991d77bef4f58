// A graphic's material: the lightness mixes what is drawn toward white or
// black, the hole leaves a round part of the rect undrawn, and a tween of a
// property moves every graphic that shares the material.
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/Camera.h"
#include "engine/Material.h"
#include "engine/Png.h"
#include "engine/Render.h"
#include "engine/Screen.h"

using engine::Bitmap;
using engine::Color32;

namespace {

class MaterialDrawing : public testsupport::UITest {
protected:
    // The picture is on disk before the base set-up runs, and so before SetSprite asks for it by
    // its path under Resources, without the extension. The camera clears to black, which gives the
    // pixels outside the image a known colour.
    void SetUp() override {
        assetsDir_ = testsupport::MakeTempDir("material-assets");
        std::filesystem::create_directories(assetsDir_ / "Resources" / "Test");
        Bitmap green(100, 100, {0, 200, 0, 255});
        engine::Png::Write(assetsDir_ / "Resources" / "Test" / "green.png", green);
        UITest::SetUp();
        auto* cam = engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
        cam->transform()->SetPosition({0, 0, -10});
        cam->SetBackgroundColor({0, 0, 0, 1});
        auto* canvas = MakeCanvas();
        auto* rt = MakeRect(canvas->transform(), "Glow", {0, 0}, {200, 100});
        img = rt->gameObject()->AddComponent<engine::Image>();
        img->SetSprite("Test/green");
    }
    // The engine goes down before its assets folder is deleted, the reverse of SetUp.
    void TearDown() override {
        UITest::TearDown();
        std::filesystem::remove_all(assetsDir_);
    }
    // Takes a new screenshot at each call, so a property set just before shows in the answer. The
    // offset counts from the screen's centre (270, 480) with y upward, while bitmap rows count
    // from the top: on a screen 960 high, {0, 80} reads row 960 - 1 - 560 = 399.
    Color32 Pixel(engine::Vec2 offset) {
        const Bitmap b = engine::ScreenCapture::CaptureScreenshotAsBitmap();
        return b.At(static_cast<int>(270 + offset.x), b.height() - 1 - static_cast<int>(480 + offset.y));
    }
    engine::Image* img = nullptr;
};

}  // namespace

TEST_F(MaterialDrawing, LightnessMixesTheShapeTowardWhiteOrBlack) {
    auto m = std::make_shared<engine::Material>("glow");
    // At 0.5 green goes half way to white: 200 + 55 / 2 = 227.5, and red 0 + 255 / 2 = 127.5,
    // hence the tolerance of 2 below. At -0.5 it goes half way to black, 100. A lightness of 2
    // must stop at white.
    struct Case {
        float lightness;
        Color32 want;
    } cases[] = {{0, {0, 200, 0, 255}}, {0.5f, {128, 228, 128, 255}}, {-0.5f, {0, 100, 0, 255}}, {2, {255, 255, 255, 255}}};
    img->SetMaterial(m);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lightness);
        m->SetFloat(engine::Material::kLightness, c.lightness);
        const Color32 got = Pixel({0, 0});
        EXPECT_NEAR(got.r, c.want.r, 2);
        EXPECT_NEAR(got.g, c.want.g, 2);
        EXPECT_NEAR(got.b, c.want.b, 2);
    }
    // Without the material it draws as before, and the outside stays black.
    img->SetMaterial(nullptr);
    EXPECT_EQ(Pixel({0, 0}).g, 200);
    EXPECT_EQ(Pixel({0, 0}).r, 0);
    // The rect is 100 high, so it ends 50 above the centre and 80 shows the background.
    EXPECT_EQ(Pixel({0, 80}).g, 0);
}

TEST_F(MaterialDrawing, AHoleLeavesARoundPartUndrawnAndFollowsItsCentre) {
    auto m = std::make_shared<engine::Material>("wipe");
    img->SetMaterial(m);
    img->SetSprite(engine::SpritePtr{});
    img->SetColor({1, 0, 0, 1});
    m->SetFloat(engine::Material::kPosX, 0.5f);
    m->SetFloat(engine::Material::kPosY, 0.5f);
    m->SetFloat(engine::Material::kLightRadius, 0.3f);  // 30 units of the 100 high rect
    // The radius follows the height. Taken from the width of 200 it would be 60, and the point at
    // 40 would be undrawn too.
    EXPECT_EQ(Pixel({0, 0}).r, 0);
    EXPECT_EQ(Pixel({20, 0}).r, 0);
    EXPECT_GT(Pixel({40, 0}).r, 200);
    EXPECT_GT(Pixel({-90, 40}).r, 200);
    // Moved to the left end; then no radius: no hole at all.
    m->SetFloat(engine::Material::kPosX, 0.0f);
    EXPECT_GT(Pixel({0, 0}).r, 200);
    // A kPosX of 0 puts the centre at x = -100, five units from this point.
    EXPECT_EQ(Pixel({-95, 0}).r, 0);
    m->SetFloat(engine::Material::kLightRadius, 0);
    EXPECT_GT(Pixel({-95, 0}).r, 200);
}

TEST_F(MaterialDrawing, ATweenOfAPropertyLoopsAndDiesWithItsKill) {
    auto m = std::make_shared<engine::Material>("glow");
    EXPECT_FALSE(m->HasProperty(engine::Material::kLightness));
    EXPECT_EQ(m->GetFloat(engine::Material::kLightness), 0);
    m->SetFloat(engine::Material::kLightness, -0.1f);
    engine::Tweens::MaterialFloat(m.get(), engine::Material::kLightness, 0.1f, 1).SetLoops(-1, engine::LoopType::Yoyo);
    // Sixty steps make the one second of a pass: the first ends at 0.1, the next is back at -0.1.
    rt().Step(60);
    EXPECT_NEAR(m->GetFloat(engine::Material::kLightness), 0.1f, 0.01f);
    rt().Step(60);
    EXPECT_NEAR(m->GetFloat(engine::Material::kLightness), -0.1f, 0.01f);
    rt().Step(20);
    // Kill finds the tween by the material it was started on and returns how many it stopped.
    // Twenty steps into a pass the value is between its ends, so a tween still running would move
    // it.
    EXPECT_EQ(engine::Tweens::Kill(m.get()), 1);
    const float held = m->GetFloat(engine::Material::kLightness);
    rt().Step(30);
    EXPECT_EQ(m->GetFloat(engine::Material::kLightness), held);
}
