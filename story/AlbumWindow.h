#pragma once
// The album: one picture per story plot in a two-column scroll, opened by
// the house page's album button. A finished plot shows its room's
// screenshot (ShotPlot<plot>.png) or the finished room's stock picture, the
// current plot its screenshot or the room's starting picture, and later
// plots stay locked. A press on an open picture takes the house page to
// that plot's room and closes the album.
//
// The window keeps its items between openings; a later opening reloads only
// the pictures of plots whose scene changed ("Plot"/"ScenePlotChg_<plot>")
// and those not shown yet. Screenshot pictures belong to the album and go
// with the window; stock pictures are shared and stay.
//
// Window children: "tab0", "tab1" (each with a selected look as child 0 and
// a normal look as child 1, pressed as buttons), "scroll" (a ScrollRect whose
// content holds "itemModel" first), "errTip1" and "errTip2" (the floating
// messages), "CloseBtn".
// Item properties: "locked", "content" (the picture), "txt_index",
// "txt_name"; a Button on the item presses it.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/AsyncLoad.h"
#include "engine/Graphic.h"
#include "engine/Routine.h"
#include "engine/ScrollRect.h"
#include "framework/UIWindowBase.h"

class AlbumWindow;

class AlbumWindowItem : public engine::Behaviour {
public:
    static constexpr float kStockScaleX = 0.87f, kStockScaleY = 0.86f;

    engine::Ref<engine::GameObject> locked;
    engine::Ref<engine::Image> content;
    engine::Ref<engine::Text> txt_index, txt_name;
    std::int32_t index = -1;
    std::int32_t maxNum = 0;

    void onUpdateItem(std::int32_t index, bool isInitScrollView);
    void onUpdateItem() { onUpdateItem(index, true); }
    void SetMaxNum(std::int32_t num) { maxNum = num; }
    void onBtnClick();
    // The picture goes; a screenshot picture is freed with its texture.
    void ClearTex();

    // What the item shows now: a screenshot of its own, a stock picture, or
    // nothing; and the path of the stock picture when it shows one.
    bool ShowsScreenshot() const { return shot_ != nullptr; }
    const std::string& StockShown() const { return stockShown_; }
    bool Loading() const { return loading_ != 0; }

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void LoadImageByIO(const std::string& stockPath, bool isInit);
    engine::Routine LoadSprite(std::string stockPath, std::uint64_t load);
    void ShowShot(std::int32_t plot, engine::FileReadResult read, double asked, std::uint64_t load,
                  const std::string& stockPath);
    bool ShowsPicture() const;
    AlbumWindow* Window() const;

    std::string lockedPath_, contentPath_, indexPath_, namePath_;
    std::shared_ptr<const engine::Sprite> shot_;
    std::string stockShown_;
    // Each load gets a number; the picture of an older one is dropped.
    std::uint64_t loads_ = 0, loading_ = 0;
    engine::AsyncLoad::Ticket ticket_ = 0;
};

class AlbumWindow : public UIWindowBase {
public:
    static constexpr float kRowHeight = 333, kContentPad = 10;

    engine::Ref<engine::Image> tab[2];
    engine::Ref<AlbumWindowItem> itemModel;
    engine::Ref<engine::ScrollRect> scroll;
    std::int32_t currIndex = -1;
    bool initianized = false;
    engine::Ref<engine::Text> errTip1, errTip2;

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    void OnUIDestroy() override;
    void tabClick(std::int32_t data);
    void ShowTip(std::int32_t typ);
    // The items in the content's order.
    std::vector<AlbumWindowItem*> Items() const;

    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardExitAnim(std::move(c), std::move(cb), std::move(objs));
    }
};
