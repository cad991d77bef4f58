/*
 * Fills a recycling list with episode cards and opens it at the player's current plot. OnInit
 * hooks the list's fill event, and OnOpen sets the card count and scroll position before it
 * refills, which sends each visible card through onUpdateItem. A card takes its state from
 * MissionMgr at that moment and keeps no progress of its own. Pictures load at once on the first
 * fill and in the background when a card is recycled during scrolling.
 */
#include "story/PuzzleUIWindow.h"

#include <nlohmann/json.hpp>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/AsyncLoad.h"
#include "engine/Log.h"
#include "engine/Selectable.h"
#include "framework/ApplicationManager.h"
#include "framework/LanguageManager.h"
#include "framework/LanguageWindow.h"
#include "level/LevelUI.h"
#include "story/MissionMgr.h"
#include "story/PlotTables.h"

namespace {

// The order is a contract: Load stores the paths by these positions and Awake reads them back by
// number, so a new name in the middle would shift the rest.
constexpr const char* kCardProps[13] = {"unlocked",     "locked",       "unlockedend", "background1", "background2",
                                        "EpisodeText1", "EpisodeText2", "Title1",      "Title2",      "Title3",
                                        "LevelInfo1",   "LevelInfo2",   "imgLock"};

}  // namespace

engine::Routine ImmediateWindowAnim(UIWindowBase* window, UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    // The callback runs before the wait, so the window manager's follow-up is not held back by a
    // frame.
    if (c) c(window, cb, objs);
    co_await engine::WaitForEndOfFrame{};
}

// ---- a card -------------------------------------------------------------------------------

std::pair<std::int32_t, std::int32_t> PuzzleScrollViewItem::LevelRange(std::int32_t i) {
    // Episodes grow in three steps that join without gaps: index 4 is levels 81-100, index 5 is
    // 101-140.
    if (i < 5) return {20 * i + 1, 20 * i + 20};
    // Index 9 ends this step at 261-300.
    if (i < 10) return {40 * i - 99, 40 * i - 60};
    // Index 10 gives 301-400, and each later card covers the next hundred.
    return {100 * i - 699, 100 * i - 600};
}

void PuzzleScrollViewItem::Load(const nlohmann::json& p) {
    for (int k = 0; k < 13; ++k) paths_[k] = levelui::PathProp(p, kCardProps[k]);
}

void PuzzleScrollViewItem::Awake() {
    engine::GameObject* go = gameObject();
    // A path that finds nothing leaves an empty reference, which is why later code tests the
    // images before using them.
    auto obj = [&](int k) { return engine::Ref<engine::GameObject>(levelui::Resolve(go, paths_[k])); };
    auto image = [&](int k) { return engine::Ref<engine::Image>(levelui::Find<engine::Image>(go, paths_[k])); };
    auto text = [&](int k) { return engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, paths_[k])); };
    unlocked = obj(0);
    locked = obj(1);
    unlockedend = obj(2);
    background1 = image(3);
    background2 = image(4);
    EpisodeText1 = text(5);
    EpisodeText2 = text(6);
    Title1 = text(7);
    Title2 = text(8);
    Title3 = text(9);
    LevelInfo1 = text(10);
    LevelInfo2 = text(11);
    imgLock = image(12);
}

void PuzzleScrollViewItem::onUpdateItem(std::int32_t i, bool isInit) {
    index = i;
    // The card may have been the end card before it was recycled, so that look is cleared first.
    levelui::SetActive(unlockedend.Get(), false);
    // SetMaxNum receives the card count less one. With 12 cards, indexes 0 to 10 are episodes and
    // index 11 is the end card, which needs no level range or picture.
    if (index >= maxNum) {
        levelui::SetActive(unlocked.Get(), false);
        levelui::SetActive(locked.Get(), false);
        levelui::SetActive(unlockedend.Get(), true);
        levelui::SetText(Title3.Get(), LanguageManager::GetTextByKey("Puzzle_info_0"));
        return;
    }
    const auto [first, last] = LevelRange(index);
    const std::string range = LanguageManager::GetTextByKey("Level") + " " + std::to_string(first) + "-" + std::to_string(last);
    // Both the locked and the unlocked face get the same texts, so the state chosen below only has
    // to switch faces.
    levelui::SetText(LevelInfo1.Get(), range);
    levelui::SetText(LevelInfo2.Get(), range);
    // Plots count from 1 and cards from 0; this number also forms the table key and the picture
    // name, such as "A3" and "pic3" for index 2.
    const std::int32_t p = index + 1;
    const std::string episode = levelui::TextWith("Puzzle_title", std::to_string(p));
    levelui::SetText(EpisodeText1.Get(), episode);
    levelui::SetText(EpisodeText2.Get(), episode);
    const std::string name =
        plottables::List("A" + std::to_string(p), static_cast<data::PlotListType>(LanguageWindow::GetPlotListType()));
    levelui::SetText(Title1.Get(), name);
    levelui::SetText(Title2.Get(), name);

    MissionMgr& story = MissionMgr::Instance();
    const std::int32_t current = story.GetCurPoltID();
    const std::string stock = "GameScene/BG/pic" + std::to_string(p);
    auto tint = [this](engine::Color c) {
        if (background1) background1->SetColor(c);
        if (background2) background2->SetColor(c);
    };
    // Once the whole story is finished, every episode counts as done, whatever the current plot id
    // says.
    if (story.IsFinish() || p < current) {
        levelui::SetActive(unlocked.Get(), true);
        levelui::SetActive(locked.Get(), false);
        // Finished episodes have a picture of their own, the stock name with "_new" added.
        SetPicture(stock + "_new", isInit);
        tint({1, 1, 1, 1});
    } else if (p > current) {
        levelui::SetActive(unlocked.Get(), false);
        levelui::SetActive(locked.Get(), true);
        levelui::SetActive(imgLock ? imgLock->gameObject() : nullptr, true);
        // Recycled images keep their last colour, so each branch sets the tint, white included.
        tint(disableColor);
        SetPicture(stock, isInit);
    } else {
        // The current episode uses the locked face too; only the hidden padlock and the full
        // colour set it apart from later ones.
        levelui::SetActive(unlocked.Get(), false);
        levelui::SetActive(locked.Get(), true);
        levelui::SetActive(imgLock ? imgLock->gameObject() : nullptr, false);
        SetPicture(stock, isInit);
        tint({1, 1, 1, 1});
    }
}

void PuzzleScrollViewItem::SetPicture(const std::string& path, bool isInit) {
    picture_ = path;
    // A card recycled again before its picture came must not get the old one.
    const std::uint64_t load = ++loads_;
    // The first fill loads in place so that no card opens blank or with a stale picture. The
    // counter has still moved on, which cancels a background load begun earlier.
    if (isInit) {
        auto sprite = engine::Sprite::Load(path);
        if (background1) background1->SetSprite(sprite);
        if (background2) background2->SetSprite(sprite);
        return;
    }
    StartRoutine(LoadPicture(path, load));
}

// The path is taken by value because the routine outlives the call that started it.
engine::Routine PuzzleScrollViewItem::LoadPicture(std::string path, std::uint64_t load) {
    auto request = engine::AsyncLoad::LoadSprite(path);
    while (!request->isDone) co_await engine::NextFrame{};
    // If the card asked for picture 3 as load 7 and then picture 4 as load 8, the result for 7 is
    // dropped here, even when it arrives last.
    if (load != loads_) co_return;
    if (background1) background1->SetSprite(request->asset);
    if (background2) background2->SetSprite(request->asset);
}

// ---- the window -----------------------------------------------------------------------------

void PuzzleUIWindow::OnInit() {
    if (engine::GameObject* s = GetObject("scrollView"))
        scrollView = engine::Ref<engine::ui::LoopVerticalList>(s->GetComponent<engine::ui::LoopVerticalList>());
    if (engine::ui::LoopVerticalList* list = scrollView.Get())
        list->onFill.Add([list](engine::GameObject* card, int i, bool isInit) {
            if (auto* item = card->GetComponent<PuzzleScrollViewItem>()) {
                // The limit must be set before the update, which compares the index with it.
                item->SetMaxNum(list->totalCount - 1);
                item->onUpdateItem(i, isInit);
            }
        });
    if (auto* close = GetButton("CloseBtn")) {
        const engine::Ref<PuzzleUIWindow> self(this);
        // The button's handler may outlast the window, so it holds a checked reference and not
        // `this`.
        close->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
    }
}

void PuzzleUIWindow::OnOpen() {
    engine::ui::LoopVerticalList* list = scrollView.Get();
    if (!list) {
        engine::Log::Error("PuzzleUIWindow: no ->scrollView<- list");
        return;
    }
    // One card for each shipped plot and the end card.
    list->totalCount = UserData::GetMapCount();
    ApplicationManager::iNowMapID() = MissionMgr::Instance().GetCurPoltID() - 1;
    // One card's share of the height times the card's index: with 12 cards in 2400 units, plot 4
    // is index 3 and the list starts at 600.
    list->SetPosition(list->ContentHeight() / static_cast<float>(list->totalCount) *
                      static_cast<float>(ApplicationManager::iNowMapID()));
    list->RefreshCells(true);
    list->RefillCells(true);
}

engine::Routine PuzzleUIWindow::EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    return ImmediateWindowAnim(this, std::move(c), std::move(cb), std::move(objs));
}
engine::Routine PuzzleUIWindow::PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    return ImmediateWindowAnim(this, std::move(c), std::move(cb), std::move(objs));
}
engine::Routine PuzzleUIWindow::ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    return ImmediateWindowAnim(this, std::move(c), std::move(cb), std::move(objs));
}
