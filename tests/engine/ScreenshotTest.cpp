#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/Png.h"
#include "engine/Presentation.h"
#include "engine/Render.h"
#include "engine/Screen.h"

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

}  // namespace
