#include <gtest/gtest.h>

#include <cstdlib>

#include "EngineFixture.h"
#include "engine/Png.h"
#include "engine/Presentation.h"
#include "engine/Render.h"
#include "engine/Screen.h"
#include "engine/Window.h"

namespace {

class Screenshot : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::RegisterPresentationComponents();
        EngineTest::SetUp();
    }
};

// The demo scene drawn off-screen, as the windowed game would show it.
TEST_F(Screenshot, DemoSceneRendersOffScreenAndIsNotBlank) {
    rt().RegisterScene("Demo");
    rt().LoadSceneNow("Demo");
    const auto file = dataDir_ / "shots" / "demo.png";
    engine::ScreenCapture::CaptureScreenshot(file.string());
    rt().Step(3);
    const auto& fr = engine::FrameRenderer::Get();
    EXPECT_EQ(fr.capturesWritten(), 1);
    auto shot = engine::Png::Read(file);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), engine::Screen::kDefaultWidth);
    EXPECT_EQ(shot->height(), engine::Screen::kDefaultHeight);
    // Sprites, panels, text in two scripts: many colours, not a flat fill.
    EXPECT_GT(shot->DistinctColors(), 500u);
    EXPECT_FALSE(log_->Contains("exception"));

    // A bigger screen gives a bigger picture of the same scene.
    engine::Screen::SetResolution(720, 1280);
    const engine::Bitmap big = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    EXPECT_EQ(big.width(), 720);
    EXPECT_GT(big.DistinctColors(), 500u);
}

// The window shows the renderer's own picture: in a window wider than 9:16 the
// picture sits between black bars, and what it shows there is, pixel for
// pixel, the headless screenshot of the same frame. (SDL's dummy video driver
// stands in for a display.)
TEST_F(Screenshot, TheWindowShowsWhatTheScreenshotShows) {
    rt().RegisterScene("Demo");
    rt().LoadSceneNow("Demo");
    ASSERT_EQ(setenv("SDL_VIDEODRIVER", "dummy", 1), 0);
    std::string why;
    auto window = engine::Window::Open(rt(), 700, 960, why);
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_TRUE(window) << why;
    EXPECT_EQ(engine::Screen::width(), 540);  // the 9:16 part of the window
    EXPECT_EQ(engine::Screen::height(), 960);
    window->Run(4);
    const engine::Bitmap shot = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    // The next frame shows the last finished picture while it paints its own.
    window->Run(1);
    const engine::Bitmap shown = window->Shown();
    ASSERT_EQ(shown.width(), shot.width());
    ASSERT_EQ(shown.height(), shot.height());
    EXPECT_GT(shot.DistinctColors(), 500u);
    int differing = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const engine::Color32 a = shot.At(x, y), b = shown.At(x, y);
            if ((a.r != b.r || a.g != b.g || a.b != b.b) && differing++ == 0)
                ADD_FAILURE() << "the window differs at " << x << "," << y;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_FALSE(log_->Contains("exception"));
}

}  // namespace
