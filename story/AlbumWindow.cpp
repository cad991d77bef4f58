/*
 * Fills the album with one item per plot and gives each item its picture. AlbumWindow::OnOpen
 * clones the first item once, and later openings only refresh the items already there. Each
 * refresh goes through onUpdateItem, which asks MissionMgr for the current plot and either locks
 * the item or calls LoadImageByIO. That reads the plot's screenshot file in the background and
 * falls back to a stock sprite when the file is absent or can't be used. Loads finish in later
 * frames, so each carries a number that is compared with loading_ before its picture is shown.
 */
#include "story/AlbumWindow.h"

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/PngMemory.h"
#include "engine/Resources.h"
#include "engine/Selectable.h"
#include "engine/Time.h"
#include "framework/LanguageWindow.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "lobby/LobbyWindowKit.h"
#include "story/MissionMgr.h"
#include "story/PlotData.h"
#include "story/PlotMgr.h"
#include "story/PlotScreenshot.h"
#include "story/PlotTables.h"

namespace {

// The lookup key is the plot number behind an "A", so plot 3 asks for "A3"; the list type comes
// from LanguageWindow at each call.
std::string PlotName(std::int32_t plot) {
    return plottables::List("A" + std::to_string(plot), static_cast<data::PlotListType>(LanguageWindow::GetPlotListType()));
}

// Record key of the flag that makes LoadImageByIO replace a picture already on show; plot 3 uses
// "ScenePlotChg_3".
std::string ChangeKey(std::int32_t plot) { return "ScenePlotChg_" + std::to_string(plot); }

}  // namespace

// ---- one item -------------------------------------------------------------------------------

void AlbumWindowItem::Load(const nlohmann::json& p) {
    // Only the paths are kept here; Awake resolves them against the item's own object.
    lockedPath_ = levelui::PathProp(p, "locked");
    contentPath_ = levelui::PathProp(p, "content");
    indexPath_ = levelui::PathProp(p, "txt_index");
    namePath_ = levelui::PathProp(p, "txt_name");
}

void AlbumWindowItem::Awake() {
    engine::GameObject* go = gameObject();
    locked = engine::Ref<engine::GameObject>(levelui::Resolve(go, lockedPath_));
    content = engine::Ref<engine::Image>(levelui::Find<engine::Image>(go, contentPath_));
    txt_index = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, indexPath_));
    txt_name = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, namePath_));
    if (auto* button = go->GetComponent<engine::Button>()) {
        // The handler holds a Ref and tests it at the press, since the button's list may outlive
        // this component.
        const engine::Ref<AlbumWindowItem> self(this);
        button->onClick.Add([self] {
            if (self) self->onBtnClick();
        });
    }
}

void AlbumWindowItem::OnDestroy() {
    // Stops a file read still under way. Load numbers start at 1, so a loading_ of 0 also matches
    // no load that might still report back.
    if (ticket_) engine::AsyncLoad::Cancel(ticket_);
    ticket_ = 0;
    loading_ = 0;
}

AlbumWindow* AlbumWindowItem::Window() const { return gameObject()->GetComponentInParent<AlbumWindow>(); }

bool AlbumWindowItem::ShowsPicture() const { return content && content->sprite() != nullptr; }

// Items count from 0 and plots from 1, so item 0 is plot 1. With plot 3 current, items 0 and 1 ask
// for "pic1_new" and "pic2_new", item 2 for "pic3", and the rest are locked. The index has to be
// stored first, because LoadImageByIO works out the plot from it again.
void AlbumWindowItem::onUpdateItem(std::int32_t i, bool isInitScrollView) {
    index = i;
    const std::int32_t p = index + 1;
    levelui::SetText(txt_index.Get(), std::to_string(p));
    levelui::SetText(txt_name.Get(), PlotName(p));
    if (index >= maxNum) {
        gameObject()->SetActive(false);
        return;
    }
    MissionMgr& story = MissionMgr::Instance();
    // Asked before IsFinish on purpose: GetCurPoltID rescans the missions when needed and is the
    // call that marks the story finished.
    const std::int32_t current = story.GetCurPoltID();
    const std::string stock = "GameScene/BG/pic" + std::to_string(p);
    if (story.IsFinish() || p < current) {
        levelui::SetActive(locked.Get(), false);
        LoadImageByIO(stock + "_new", isInitScrollView);
    } else if (p == current) {
        levelui::SetActive(locked.Get(), false);
        LoadImageByIO(stock, isInitScrollView);
    } else {
        levelui::SetActive(locked.Get(), true);
    }
}

void AlbumWindowItem::ClearTex() {
    if (shot_)
        engine::Log::Info("AlbumWindowItem.ClearTex: " + shot_->name() + " / " +
                          (shot_->texture() ? shot_->texture()->name() : std::string()));
    // The item's own reference goes here and the image's below; both must go before the texture
    // can be freed.
    shot_ = nullptr;
    stockShown_.clear();
    if (content) content->SetSprite(std::shared_ptr<const engine::Sprite>{});
}

// With isInit set, an item that already has a picture keeps it unless the plot's change flag is
// up, and the flag is lowered as the reload begins. In the other cases it loads anew. An old
// screenshot is removed at once, while an old stock picture stays visible until the new one
// replaces it.
void AlbumWindowItem::LoadImageByIO(const std::string& stockPath, bool isInit) {
    const std::int32_t p = index + 1;
    if (isInit && ShowsPicture()) {
        if (!RecordManager::GetBoolRecord(PlotData::Table, ChangeKey(p), false)) return;
        if (shot_) ClearTex();
        RecordManager::SaveRecord(PlotData::Table, ChangeKey(p), false);
    } else if (shot_) {
        ClearTex();
    }
    // A newer load makes any older one's picture moot.
    if (ticket_) engine::AsyncLoad::Cancel(ticket_);
    ticket_ = 0;
    // Both the file read and the stock routine carry this number; a result whose number no longer
    // equals loading_ is dropped.
    const std::uint64_t load = loading_ = ++loads_;
    const std::filesystem::path file = plotshot::FileOf(p);
    std::error_code ec;
    // The error_code form doesn't throw; a path that can't be examined counts as absent and leads
    // to the stock picture.
    if (!std::filesystem::exists(file, ec)) {
        StartRoutine(LoadSprite(stockPath, load));
        return;
    }
    const double asked = engine::Time::realtimeSinceStartupAsDouble();
    const engine::Ref<AlbumWindowItem> self(this);
    // The path and numbers are captured by value because the callback runs after this call has
    // returned.
    ticket_ = engine::AsyncLoad::ReadAllBytes(file, [self, p, asked, load, stockPath](engine::FileReadResult read) {
        // The window or the item may have gone while the file was read.
        if (!self) {
            engine::Log::Info("AlbumWindowItem: the picture of plot " + std::to_string(p) +
                              " was read after its item went; dropped");
            return;
        }
        // The read is over, so its ticket is cleared before anything else; otherwise a later load
        // would try to cancel a finished one.
        self->ticket_ = 0;
        self->ShowShot(p, std::move(read), asked, load, stockPath);
    });
}

// Turns the bytes read into the item's sprite. A failed read, a failed decode and an oversized
// picture all end alike: the error is logged and the stock picture is loaded under the same load
// number, so a newer request still overrides it.
void AlbumWindowItem::ShowShot(std::int32_t p, engine::FileReadResult read, double asked, std::uint64_t load,
                               const std::string& stockPath) {
    if (load != loading_) return;
    std::string error = read.error;
    std::optional<engine::Bitmap> picture;
    if (read.ok) picture = engine::PngMemory::Decode(read.bytes, &error);
    // The size is checked after decoding and before a texture is made; either side over its limit
    // rejects the picture.
    if (picture && (picture->width() > PlotMgr::kPictureWidth || picture->height() > PlotMgr::kPictureHeight)) {
        error = "the picture (" + std::to_string(picture->width()) + " x " + std::to_string(picture->height()) +
                ") is larger than the room";
        picture.reset();
    }
    if (!picture) {
        engine::Log::Error("AlbumWindowItem: " + plotshot::FileOf(p).string() + ": " + error);
        StartRoutine(LoadSprite(stockPath, load));
        return;
    }
    // Taken now because the bitmap is moved into the texture on the next line.
    const int w = picture->width(), h = picture->height();
    auto tex = std::make_shared<const engine::Texture>("ShotPlotTex" + std::to_string(p), std::move(*picture));
    shot_ = engine::Sprite::Create(tex, engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), {0.5f, 0.5f}, 100,
                                   {}, "ShotPlot" + std::to_string(p));
    stockShown_.clear();
    if (content) content->SetSprite(shot_);
    loading_ = 0;
    engine::Log::Info("AlbumWindowItem: ShotPlot" + std::to_string(p) + " loaded in " +
                      std::to_string(engine::Time::realtimeSinceStartupAsDouble() - asked) + " s");
}

// The path is taken by value: the routine goes on over several frames, when a caller's string
// could be gone.
engine::Routine AlbumWindowItem::LoadSprite(std::string stockPath, std::uint64_t load) {
    auto request = engine::AsyncLoad::LoadSprite(stockPath);
    while (!request->isDone) co_await engine::NextFrame{};
    // Checked only after the wait, since a newer load may have begun in between; in that case
    // nothing of the item is touched.
    if (load != loading_) co_return;
    loading_ = 0;
    shot_ = nullptr;
    stockShown_ = stockPath;
    if (content) {
        content->SetSprite(request->asset);
        content->transform()->SetLocalScale({kStockScaleX, kStockScaleY, 1});
    }
}

// The active lock object is the test for a locked plot: such a press only shows a tip and leaves
// the album open. Otherwise the album closes even when there is no house page to move.
void AlbumWindowItem::onBtnClick() {
    if (locked && locked->activeSelf()) {
        if (AlbumWindow* album = Window()) album->ShowTip(1);
        return;
    }
    if (PlotMgr* page = PlotMgr::Instance()) page->jumpToSceneByPlotId(index + 1);
    UIManager::CloseUIWindow<AlbumWindow>();
}

// ---- the window -----------------------------------------------------------------------------

void AlbumWindow::OnInit() {
    // The handler captures t by value, so each tab keeps its own number after the loop ends.
    for (int t = 0; t < 2; ++t) {
        const std::string name = "tab" + std::to_string(t);
        tab[t] = engine::Ref<engine::Image>(GetImage(name));
        if (auto* b = GetButton(name)) {
            const engine::Ref<AlbumWindow> self(this);
            b->onClick.Add([self, t] {
                if (self) self->tabClick(t);
            });
        }
    }
    scroll = engine::Ref<engine::ScrollRect>(GetScrollRect("scroll"));
    if (engine::ScrollRect* s = scroll.Get(); s && s->content() && s->content()->childCount() > 0)
        itemModel = engine::Ref<AlbumWindowItem>(s->content()->GetChild(0)->gameObject()->GetComponent<AlbumWindowItem>());
    errTip1 = engine::Ref<engine::Text>(GetText("errTip1"));
    errTip2 = engine::Ref<engine::Text>(GetText("errTip2"));
    levelui::SetActive(errTip1 ? errTip1->gameObject() : nullptr, false);
    levelui::SetActive(errTip2 ? errTip2->gameObject() : nullptr, false);
    if (auto* close = GetButton("CloseBtn")) {
        const engine::Ref<AlbumWindow> self(this);
        close->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
    }
}

// Children without an AlbumWindowItem are skipped. The pointers are not owned, so use them at once
// and don't keep them.
std::vector<AlbumWindowItem*> AlbumWindow::Items() const {
    std::vector<AlbumWindowItem*> items;
    engine::ScrollRect* s = scroll.Get();
    if (!s || !s->content()) return items;
    for (int i = 0; i < s->content()->childCount(); ++i)
        if (auto* item = s->content()->GetChild(i)->gameObject()->GetComponent<AlbumWindowItem>()) items.push_back(item);
    return items;
}

void AlbumWindow::OnOpen() {
    tabClick(0);
    if (initianized) {
        for (AlbumWindowItem* item : Items()) item->onUpdateItem(item->index, true);
        return;
    }
    AlbumWindowItem* model = itemModel.Get();
    engine::ScrollRect* s = scroll.Get();
    if (!model || !s || !s->content()) {
        engine::Log::Error("AlbumWindow: no ->scroll<- with its first item");
        return;
    }
    // Set only after the parts were found, so an opening that failed above builds the list at the
    // next try.
    initianized = true;
    const std::int32_t n = UserData::GetMapCount() - 1;
    // The model serves as item 0, so copying starts at 1: with n = 7, six copies and the model
    // make seven items. The model is filled last, so the copies are taken before it has started a
    // picture of its own.
    for (std::int32_t i = 1; i < n; ++i) {
        engine::GameObject* copy = engine::Instantiate(*model->gameObject(), s->content());
        if (!copy) continue;
        // A name of its own, so that each item can be found by its path.
        copy->SetName("item" + std::to_string(i + 1));
        copy->transform()->SetLocalScale({1, 1, 1});
        if (auto* item = copy->GetComponent<AlbumWindowItem>()) {
            // Must come before onUpdateItem, which hides an item whose index is not below maxNum.
            item->maxNum = n;
            item->onUpdateItem(i, false);
        }
    }
    model->maxNum = n;
    model->onUpdateItem(0, false);
    // Two items share a row and an odd one needs a row to itself: 7 items give ceil(3.5) = 4 rows
    // and a height of 4 * 333 + 10 = 1342. Integer division would give 3 rows and cut off the
    // last.
    const float rows = std::ceil(static_cast<float>(n) / 2);
    s->content()->SetSizeDelta({s->content()->sizeDelta().x, rows * kRowHeight + kContentPad});
}

void AlbumWindow::OnUIDestroy() {
    UIWindowBase::OnUIDestroy();
    for (AlbumWindowItem* item : Items()) item->ClearTex();
}

// The second tab has no list behind it: it shows the tip and returns before the looks are
// switched, so the first tab stays drawn as selected.
void AlbumWindow::tabClick(std::int32_t data) {
    if (data != 0) {
        currIndex = 1;
        ShowTip(0);
        return;
    }
    currIndex = 0;
    auto look = [](engine::Image* t, bool selected) {
        if (!t || t->transform()->childCount() < 2) return;
        t->transform()->GetChild(0)->gameObject()->SetActive(selected);
        t->transform()->GetChild(1)->gameObject()->SetActive(!selected);
    };
    look(tab[0].Get(), true);
    look(tab[1].Get(), false);
}

void AlbumWindow::ShowTip(std::int32_t typ) {
    // Type 0 picks errTip1 and any other value errTip2.
    lobbyui::FloatTip((typ == 0 ? errTip1 : errTip2).Get(), {0, -585}, {0, -500});
}
