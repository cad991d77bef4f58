// The album: one item per shipped plot, two to a row; each open plot shows
// its screenshot or its stock picture, later plots are locked; a reopening
// reloads only the changed scenes; bad, oversized and late files; presses.
#include "StoryWindowsFixture.h"

#include "engine/AsyncLoad.h"
#include "engine/Png.h"
#include "engine/Tween.h"
#include "framework/UIManager.h"
#include "story/AlbumWindow.h"
#include "story/MissionMgr.h"
#include "story/PlotScreenshot.h"

using namespace housetest;

namespace {

// Without a progress flag the story stands at plot 1, the state the first test expects: plot 1
// open, the rest locked. The derived fixtures move it on. Tests compare the one string from Shows
// instead of probing an item's parts.
class Album : public storywindows::StoryWindowsTest {
protected:
    // A screenshot file of a plain colour.
    void Shot(std::int32_t plot, engine::Color32 colour, int w = 256, int h = 341) {
        // A failed ASSERT returns only from this helper, so the test goes on and fails later with
        // a stock picture.
        ASSERT_TRUE(engine::Png::Write(plotshot::FileOf(plot), engine::Bitmap(w, h, colour)));
    }
    AlbumWindow* OpenAlbum() {
        PressOnPage("AlbumBT");
        return UIManager::GetUI<AlbumWindow>();
    }
    // Plots count from 1 and items from 0, so plot 3 is the item with index 2. The result is null
    // when no item matches; Shows turns that into "no item", but tests that call this directly
    // dereference it.
    AlbumWindowItem* Item(AlbumWindow* album, std::int32_t plot) {
        for (AlbumWindowItem* item : album->Items())
            if (item->index == plot - 1) return item;
        return nullptr;
    }
    // What an item shows: "shot <red>", the stock path, "locked" or "".
    std::string Shows(AlbumWindow* album, std::int32_t plot) {
        AlbumWindowItem* item = Item(album, plot);
        if (!item) return "no item";
        // The lock is tested first, so a locked item never reports a picture lying under it.
        if (item->locked && item->locked->activeSelf()) return "locked";
        if (item->ShowsScreenshot()) {
            const auto& sprite = item->content->sprite();
            // Shot fills the whole bitmap with one colour, so the red of one pixel tells which
            // file was read: Shot(2, {200, 0, 0, 255}) gives "shot 200 ShotPlot2".
            return "shot " + std::to_string(sprite->texture()->bitmap().At(0, 0).r) + " " + sprite->name();
        }
        return item->StockShown();
    }
};

class AlbumLater : public Album {
protected:
    // The flag is set before the base SetUp runs, so that the set-up already finds plot 1 done and
    // plot 2 current.
    void SetUp() override {
        plotOneDone = true;
        Album::SetUp();
    }
};

class AlbumDone : public AlbumLater {
protected:
    // Both flags are true by the time Album's SetUp runs, since AlbumLater adds its own on the way
    // down.
    void SetUp() override {
        storyDone = true;
        AlbumLater::SetUp();
    }
};

}  // namespace

TEST_F(Album, ItemsStandTwoToARowOneForEachShippedPlotAndTheCurrentPlotShowsItsStartingPicture) {
    AlbumWindow* album = OpenAlbum();
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->Items().size(), std::size_t(kPlots));
    EXPECT_FLOAT_EQ(album->scroll->content()->sizeDelta().y, 3007);
    EXPECT_EQ(album->currIndex, 0);
    EXPECT_EQ(Shows(album, 1), "GameScene/BG/pic1");
    EXPECT_FLOAT_EQ(Item(album, 1)->content->transform()->localScale().x, 0.87f);
    EXPECT_EQ(Shows(album, 2), "locked");
    EXPECT_EQ(Shows(album, kPlots), "locked");
    EXPECT_EQ(Item(album, kPlots)->txt_index->text(), std::to_string(kPlots));
}

TEST_F(AlbumLater, FinishedPlotsShowTheirScreenshotOrTheFinishedRoomAndTheCurrentItsOwn) {
    // Plot 1 gets no file on purpose, so the same opening covers a finished plot's fallback to the
    // "_new" picture.
    Shot(2, {200, 0, 0, 255});
    AlbumWindow* album = OpenAlbum();
    ASSERT_NE(album, nullptr);
    // The file read completes on the next frame; stock pictures are asked the same way.
    EXPECT_EQ(Shows(album, 1), "GameScene/BG/pic1_new");
    EXPECT_EQ(Shows(album, 2), "shot 200 ShotPlot2");
    EXPECT_EQ(Item(album, 2)->content->sprite()->texture()->name(), "ShotPlotTex2");
    EXPECT_EQ(Shows(album, 3), "locked");
}

TEST_F(AlbumDone, WithTheWholeStoryFinishedNothingIsLocked) {
    ASSERT_TRUE(MissionMgr::Instance().IsFinish());
    Shot(1, {90, 0, 0, 255});
    AlbumWindow* album = OpenAlbum();
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(Shows(album, 1), "shot 90 ShotPlot1");
    // The loop starts at 2 because plot 1 has a screenshot; the streamed p names the failing plot.
    for (int p = 2; p <= kPlots; ++p) EXPECT_EQ(Shows(album, p), "GameScene/BG/pic" + std::to_string(p) + "_new") << p;
}

TEST_F(AlbumLater, AReopeningReloadsOnlyTheScenesWhoseChangeKeyIsSetAndClearsIt) {
    Shot(1, {10, 0, 0, 255});
    Shot(2, {20, 0, 0, 255});
    AlbumWindow* album = OpenAlbum();
    ASSERT_NE(album, nullptr);
    ASSERT_EQ(Shows(album, 2), "shot 20 ShotPlot2");
    // A weak pointer does not keep the sprite alive, so the later comparison holds only if the
    // closed window kept it.
    std::weak_ptr<const engine::Sprite> old1 = Item(album, 1)->content->sprite();
    album->OnClickClose();
    rt().Step(5);

    // Both files change but only plot 2 gets its key, so plot 1 must still show red 10 although
    // its file now holds 11, while plot 2 goes from 20 to 21.
    Shot(1, {11, 0, 0, 255});
    Shot(2, {21, 0, 0, 255});
    RecordManager::SaveRecord(PlotData::Table, "ScenePlotChg_2", true);
    album = UIManager::OpenUIWindow<AlbumWindow>();
    rt().Step(2);
    EXPECT_EQ(Shows(album, 1), "shot 10 ShotPlot1");
    EXPECT_EQ(Item(album, 1)->content->sprite(), old1.lock());
    EXPECT_EQ(Shows(album, 2), "shot 21 ShotPlot2");
    EXPECT_FALSE(RecordManager::GetBoolRecord(PlotData::Table, "ScenePlotChg_2", true));
}

TEST_F(AlbumLater, AFileThatDoesNotDecodeOrIsLargerThanTheRoomShowsTheStockPictureWithALogLine) {
    {
        std::ofstream(plotshot::FileOf(1), std::ios::binary) << "not a picture";
    }
    // Only the width exceeds Shot's default of 256 by 341. Plot 2 is still current, so its
    // fallback is the starting picture, without "_new".
    Shot(2, {1, 2, 3, 255}, 800, 100);
    AlbumWindow* album = OpenAlbum();
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(Shows(album, 1), "GameScene/BG/pic1_new");
    EXPECT_EQ(Shows(album, 2), "GameScene/BG/pic2");
    EXPECT_TRUE(log_->Contains("ShotPlot1.png: not a PNG"));
    EXPECT_TRUE(log_->Contains("larger than the room"));
}

TEST_F(AlbumLater, AReadThatCompletesAfterTheWindowWentIsDroppedAndTheWindowFreesItsScreenshots) {
    Shot(1, {10, 0, 0, 255});
    Shot(2, {20, 0, 0, 255});
    AlbumWindow* album = OpenAlbum();
    ASSERT_NE(album, nullptr);
    // Plot 2's key stays unset, so the reopening does not replace this sprite; its expiry at the
    // end comes from destroying the window.
    std::weak_ptr<const engine::Sprite> shot = Item(album, 2)->content->sprite();
    ASSERT_FALSE(shot.expired());
    // Reopened with a changed scene, and destroyed before the new read is in.
    album->OnClickClose();
    rt().Step(5);
    RecordManager::SaveRecord(PlotData::Table, "ScenePlotChg_1", true);
    album = UIManager::OpenUIWindow<AlbumWindow>();
    // No frame may run between the opening and this check, or the read could complete and the late
    // case would not be tested.
    ASSERT_TRUE(Item(album, 1)->Loading());
    UIManager::DestroyUI(album);
    rt().Step(3);
    EXPECT_TRUE(shot.expired());
    EXPECT_EQ(engine::AsyncLoad::Pending(), 0u);
    EXPECT_EQ(UIManager::GetUI<AlbumWindow>(), nullptr);
}

TEST_F(AlbumLater, APressOnAnOpenPlotTakesThePageThereAndALockedOneOrTheSecondTabOnlyTellsWhy) {
    AlbumWindow* album = OpenAlbum();
    ASSERT_NE(album, nullptr);
    ClickAndWait(Item(album, 3)->gameObject()->Path(), 2);
    EXPECT_TRUE(album->errTip2->gameObject()->activeSelf());
    EXPECT_NE(UIManager::GetUI<AlbumWindow>(), nullptr);
    ClickAndWait(album->tab[1]->gameObject()->Path(), 2);
    EXPECT_EQ(album->currIndex, 1);
    EXPECT_TRUE(album->errTip1->gameObject()->activeSelf());
    rt().Step(150);
    EXPECT_LT(album->errTip1->color().a, 0.01f);

    // The page must start on plot 2, otherwise the wait for plot 1 below would succeed at once and
    // prove nothing.
    ASSERT_EQ(Page().iCurPlotID, 2);
    ClickAndWait(Item(album, 1)->gameObject()->Path(), 5);
    // The window may be gone or merely closed; the null test comes before windowStatus is read, so
    // both outcomes pass.
    EXPECT_FALSE(UIManager::IsHasUIShowing() && UIManager::GetUI<AlbumWindow>() &&
                 UIManager::GetUI<AlbumWindow>()->windowStatus == UIWindowBase::WindowStatus::Open);
    ASSERT_TRUE(rt().RunUntil([this] { return Page().iCurPlotID == 1; }, 200));
    EXPECT_TRUE(Page().isCompeletedScene);
}
