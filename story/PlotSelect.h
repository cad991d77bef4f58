#pragma once
// The house page's design panel: three cards for a mission that offers three
// designs, each free, bought with gold or unlocked by a rewarded video.
// Picking a card previews its design on the room; the confirm button pays
// what the card asks and hands the choice to the page, which applies it and
// stores the pass with that design. A video only unlocks the design; the
// player confirms afterwards. The panel has no way out but a confirm.
//
// The component stands on an always-active holder so that the advert side
// can find it (Instance); the panel itself is the holder's child "Panel",
// hidden until InitAndShow. Children of the panel (fixed names): "ArrowUp",
// "ArrowDown", "Cards/Card0".."Card2" (the card image and its Button; in each
// "Icon", "Ads" (the video mark) and "Coins" (the gold mark, with "Text"
// showing the price)), "Confirm" (Image and Button) and "Mask" (the
// first-time hint, whose first child is the bobbing hand).
// Template properties: "itemFrame" (2 sprites: plain, selected),
// "confirmFrame" (3 sprites: free, gold, video), "Ypos" (3 panel heights).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "level/LevelUI.h"

class PlotMgr;

class PlotSelect : public engine::Behaviour {
public:
    static constexpr const char* kIconFolder = "Plot/Icons/";
    static constexpr const char* kAdPlace = "adsplot";
    static constexpr const char* kGuideKey = "PlotGuid_03_4";
    // The cards' places as the panel opens and once it has grown.
    static constexpr float kCardStartX[3] = {-470, -45, 470};
    static constexpr float kCardRestX[3] = {-233, -45, 142};

    static PlotSelect* Instance() { return s_instance.Get(); }

    // What a price cell asks: "a" or empty free, "b<price>" gold, "c" video.
    enum class Price { Free, Gold, Video };
    static Price PriceOf(const std::string& conf);
    // The panel height index and whether the upper arrow points, from boxY.
    static void PlaceOf(const std::string& boxY, int& heightIndex, bool& upperArrow);

    void InitAndShow(const std::string& strTableIndex, std::int32_t plotId, std::int32_t missionId, PlotMgr* plotMgr);
    void OnSelectClick(int data);
    void OnConfirmClick();
    void AfterConfirm();
    void AfterAds();
    void AfterIndexChg();
    void changeItemShow(int index);

    // ---- state, read by the tests and the advert side ----
    std::int32_t iconIndex = 0;
    std::string strTableIndex;
    std::int32_t plotId = -1, missionId = -1;
    bool initing = false;
    std::array<float, 3> Ypos{-520, 0, 410};

    engine::GameObject* panel() const { return panel_.Get(); }
    engine::GameObject* card(int i) const { return cards_[i].Get(); }
    engine::GameObject* adsMark(int i) const { return ads_[i].Get(); }
    engine::GameObject* coinsMark(int i) const { return coins_[i].Get(); }
    engine::Image* icon(int i) const { return icons_[i].Get(); }
    engine::Image* confirmImg() const { return confirmImg_.Get(); }
    engine::GameObject* arrowUp() const { return arrowUp_.Get(); }
    engine::GameObject* arrowDown() const { return arrowDown_.Get(); }
    engine::GameObject* mask() const { return mask_.Get(); }
    const std::vector<std::string>& itemFrame() const { return itemFrame_; }
    const std::vector<std::string>& confirmFrame() const { return confirmFrame_; }
    // The frame sprite a card or the confirm button shows now.
    std::string SpriteOf(const engine::Image* img) const;

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    bool Shown(const engine::Ref<engine::GameObject>& mark) const { return mark && mark->activeSelf(); }
    void StopCards();
    void StopHint();
    void SetConfirmFrame(int i);
    std::int32_t GoldPrice() const;

    std::vector<std::string> itemFrame_, confirmFrame_;
    engine::Ref<engine::GameObject> panel_, arrowUp_, arrowDown_, mask_;
    std::array<engine::Ref<engine::GameObject>, 3> cards_, ads_, coins_;
    std::array<engine::Ref<engine::Image>, 3> itemback_, icons_;
    engine::Ref<engine::Image> confirmImg_;
    engine::Ref<PlotMgr> plotMgr_;
    static inline StaticInstance<PlotSelect> s_instance;
};
