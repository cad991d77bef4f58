// A camera with a picture of its own: it draws into the picture, not onto the
// screen, the raw images that show the picture show this frame's drawing, and
// what it draws takes no touches of the screen.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/EventSystem.h"
#include "engine/Graphic.h"
#include "engine/Presentation.h"
#include "engine/RectTransform.h"
#include "engine/Render.h"
#include "engine/RenderTexture.h"
#include "engine/Screen.h"

namespace {

class RenderTextureTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::RegisterPresentationComponents();
        EngineTest::SetUp();
    }
};

bool Reddish(engine::Color32 c) { return c.r > 200 && c.g < 60 && c.b < 60; }

}  // namespace

TEST_F(RenderTextureTest, ACameraWithATargetDrawsIntoItsPictureWhichARawImageShowsAndTouchesPassThrough) {
    using namespace engine;
    // The screen: a main camera on a grey background and an overlay canvas
    // with a raw image in its lower half.
    auto* mainCam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    mainCam->SetBackgroundColor({0.5f, 0.5f, 0.5f, 1});
    auto* overlay = GameObject::Create("Overlay");
    overlay->AddComponent<RectTransform>();
    overlay->AddComponent<Canvas>();
    auto* shown = GameObject::Create("Shown", overlay->transform());
    auto* shownRect = shown->AddComponent<RectTransform>();
    shownRect->SetAnchorMin({0, 0});
    shownRect->SetAnchorMax({1, 0.5f});
    shownRect->SetSizeDelta({0, 0});
    auto* raw = shown->AddComponent<RawImage>();
    raw->SetRaycastTarget(false);

    // Far off to the side: a world canvas with one red image that fills it,
    // seen only by a camera that draws into a 64 x 32 picture.
    auto* room = GameObject::Create("Room");
    auto* roomRect = room->AddComponent<RectTransform>();
    auto* roomCanvas = room->AddComponent<Canvas>();
    roomCanvas->SetRenderMode(Canvas::RenderMode::WorldSpace);
    room->transform()->SetPosition({500, 0, 0});
    roomRect->SetSizeDelta({640, 320});
    room->transform()->SetLocalScale({0.01f, 0.01f, 1});
    auto* red = GameObject::Create("Red", room->transform());
    auto* redRect = red->AddComponent<RectTransform>();
    redRect->SetAnchorMin({0, 0});
    redRect->SetAnchorMax({1, 1});
    redRect->SetSizeDelta({0, 0});
    red->AddComponent<Image>()->SetColor({1, 0, 0, 1});
    auto* camObj = GameObject::Create("RoomCamera");
    camObj->transform()->SetPosition({500, 0, -10});
    auto* roomCam = camObj->AddComponent<Camera>();
    roomCam->SetOrthographicSize(1.6f);
    roomCam->SetBackgroundColor({0, 0, 1, 1});
    auto picture = std::make_shared<RenderTexture>(64, 32);
    roomCam->SetTargetTexture(picture);
    roomCanvas->SetWorldCamera(roomCam);
    raw->SetRenderTexture(picture);

    EXPECT_EQ(roomCam->pixelWidth(), 64);
    EXPECT_FLOAT_EQ(roomCam->aspect(), 2);
    EXPECT_EQ(Camera::main(), mainCam);
    EXPECT_EQ(picture->drawings(), 0);

    FrameRenderer::Get().Render();
    EXPECT_EQ(picture->drawings(), 1);
    const Bitmap& pic = picture->texture()->bitmap();
    ASSERT_EQ(pic.width(), 64);
    EXPECT_TRUE(Reddish(pic.At(32, 16)));
    // On the screen: the picture in the lower half, grey above; the room
    // itself is not drawn by the main camera there.
    const Bitmap& frame = FrameRenderer::Get().frame();
    const int w = frame.width(), h = frame.height();
    EXPECT_TRUE(Reddish(frame.At(w / 2, h * 3 / 4)));
    EXPECT_FALSE(Reddish(frame.At(w / 2, h / 4)));
    // A picture handed out earlier stays as it was.
    const auto earlier = picture->texture();
    red->GetComponent<Image>()->SetColor({0, 1, 0, 1});
    FrameRenderer::Get().Render();
    EXPECT_TRUE(Reddish(earlier->bitmap().At(32, 16)));
    EXPECT_FALSE(Reddish(picture->texture()->bitmap().At(32, 16)));

    // A touch where the picture shows the room hits nothing of the room.
    rt().Step(1);
    ASSERT_NE(EventSystem::current(), nullptr);
    const RaycastResult hit = EventSystem::current()->Raycast({w / 2.0f, h * 0.25f});
    EXPECT_EQ(hit.gameObject.Get(), nullptr);
}
