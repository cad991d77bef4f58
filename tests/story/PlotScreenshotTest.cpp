// The room's screenshot: a third of the room, every third pixel from the
// bottom left, upright, in one file per plot that a new screenshot replaces
// whole; and the decoration step writing it through the page's own hook.
#include "HousePageFixture.h"

#include "data/UserData.h"
#include "engine/Paths.h"
#include "engine/Png.h"
#include "story/PlotData.h"
#include "story/PlotScreenshot.h"

using namespace housetest;

namespace {

// A picture whose every pixel names its place counted from the bottom left.
engine::Bitmap Numbered(int w, int h, std::uint8_t alpha = 255) {
    engine::Bitmap b(w, h);
    for (int y = 0; y < h; ++y) {
        const int fromBottom = h - 1 - y;
        for (int x = 0; x < w; ++x)
            b.Set(x, y, {std::uint8_t(x % 256), std::uint8_t(fromBottom % 256),
                         std::uint8_t(x / 256 + 8 * (fromBottom / 256)), alpha});
    }
    return b;
}
struct Place {
    int x, y;
};
Place PlaceOf(engine::Color32 c) { return {c.r + 256 * (c.b % 8), c.g + 256 * (c.b / 8)}; }

// The screenshot's pixel (c, r) counted from its bottom left.
engine::Color32 FromBottom(const engine::Bitmap& shot, int c, int r) { return shot.At(c, shot.height() - 1 - r); }

class Screenshot : public HousePageTest {
protected:
    // The page's own screenshot behind the recording double.
    struct ShotHooks : RecordingHooks {
        void CapturePlotScene(std::int32_t plot) override {
            RecordingHooks::CapturePlotScene(plot);
            PlotHooks::CapturePlotScene(plot);
        }
    };
    void Prepare() override {
        HousePageTest::Prepare();
        hooks = std::make_shared<ShotHooks>();
        PlotMgr::SetHooks(hooks);
    }
    static std::vector<std::string> DataFiles() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(engine::Paths::PersistentDataPath()))
            if (e.path().filename().string().rfind("ShotPlot", 0) == 0) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST(PlotScreenshotReduce, EveryThirdPixelFromTheBottomLeftUpright) {
    struct Case {
        int tw, th, w, h;  // target, room
        int sw, sh;        // screenshot
    };
    for (const Case& k : {Case{768, 1024, 768, 1024, 256, 341}, Case{768, 1024, 700, 500, 233, 166},
                          Case{10, 10, 2, 2, 0, 0}, Case{300, 300, 900, 600, 100, 100}}) {
        SCOPED_TRACE(std::to_string(k.w) + " x " + std::to_string(k.h));
        const engine::Bitmap target = Numbered(k.tw, k.th);
        const engine::Bitmap shot = plotshot::Reduce(target, k.w, k.h);
        ASSERT_EQ(shot.width(), k.sw);
        ASSERT_EQ(shot.height(), k.sh);
        if (shot.empty()) continue;
        for (Place p : {Place{0, 0}, Place{k.sw - 1, 0}, Place{0, k.sh - 1}, Place{k.sw - 1, k.sh - 1}, Place{k.sw / 2, k.sh / 3}}) {
            const Place got = PlaceOf(FromBottom(shot, p.x, p.y));
            EXPECT_EQ(got.x, 3 * p.x);
            EXPECT_EQ(got.y, 3 * p.y);
        }
    }
}

TEST_F(Screenshot, TheRoomsPictureBecomesItsThirdInTheFileOfThePlotAndASecondShotReplacesTheFirst) {
    ASSERT_TRUE(Page().plotTex());
    Page().plotTex()->SetPicture(Numbered(768, 1024));
    Page().CapturePlotScene(-1);
    std::string error;
    auto shot = engine::Png::Read(plotshot::FileOf(1), &error);
    ASSERT_TRUE(shot) << error;
    ASSERT_EQ(shot->width(), 256);
    ASSERT_EQ(shot->height(), 341);
    const Place last = PlaceOf(FromBottom(*shot, 255, 340));
    EXPECT_EQ(last.x, 765);
    EXPECT_EQ(last.y, 1020);
    EXPECT_EQ(PlaceOf(FromBottom(*shot, 0, 0)).x, 0);
    EXPECT_EQ(FromBottom(*shot, 0, 0).a, 255);

    // The later picture, half transparent, wins; nothing else is left beside it.
    Page().plotTex()->SetPicture(Numbered(768, 1024, 128));
    Page().CapturePlotScene(1);
    Page().CapturePlotScene(12);
    shot = engine::Png::Read(plotshot::FileOf(1));
    ASSERT_TRUE(shot);
    EXPECT_EQ(FromBottom(*shot, 10, 10).a, 128);
    EXPECT_EQ(DataFiles(), (std::vector<std::string>{"ShotPlot1.png", "ShotPlot12.png"}));
}

TEST_F(Screenshot, AFailedWriteKeepsTheOldPicture) {
    Page().plotTex()->SetPicture(Numbered(768, 1024));
    Page().CapturePlotScene(1);
    // A folder where the new file would go makes the write fail.
    std::filesystem::path fresh = plotshot::FileOf(1);
    fresh += ".new";
    std::filesystem::create_directories(fresh / "x");
    Page().plotTex()->SetPicture(Numbered(768, 1024, 7));
    Page().CapturePlotScene(1);
    auto shot = engine::Png::Read(plotshot::FileOf(1));
    ASSERT_TRUE(shot);
    EXPECT_EQ(FromBottom(*shot, 1, 1).a, 255);
}

TEST_F(Screenshot, ADecorationStepWritesTheRoomAndMarksItsSceneChanged) {
    U().SetUserTicket(10);
    OpenHousePage();
    TapTip(1);
    DragTool(1);
    rt().Step(160);
    ASSERT_TRUE(hooks->Has("CapturePlotScene 1"));
    EXPECT_TRUE(RecordManager::GetBoolRecord(PlotData::Table, "ScenePlotChg_1", false));
    auto shot = engine::Png::Read(plotshot::FileOf(1));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 256);
    EXPECT_EQ(shot->height(), 341);
}
