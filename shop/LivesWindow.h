#pragma once
// The stored lives: lives that rewards put aside while the counter was full,
// one row each, labelled by where they came from. A tap on a row takes its
// life at once (the stored life goes and the life comes in one write), and a
// flight carries it along a curve to the window's life icon; the counters
// count it when it lands. Opened only from BuyLivesWindow.
//
// Children: Panel/List/Item (the row template, a LifeBoxItem, kept hidden),
// Panel/noLiveItem, goProp (the flying life's template), the window's own top
// bar (Top/lifeIcon, Top/lifeIconInfiniteLife, Top_LifeText,
// Top_LifeStateText, Top_GoldText, Top_TicketText), tipText, fxParent and
// animObj (what the enter animation swells).
#include <cstdint>
#include <vector>

#include "engine/Graphic.h"
#include "engine/Math.h"
#include "framework/UIWindowBase.h"
#include "lobby/LobbyWidgets.h"

class LivesWindow : public UIWindowBase, public LifeBoxWindow {
public:
    static constexpr const char* kBurst = "FXPre/UI/fx_ui_tili_boomlizi/fx_ui_tili_boomlizi";
    static constexpr float kBurstLife = 1.2f;
    static constexpr engine::Vec2 kTipFrom{0, 0}, kTipTo{0, 80};
    // Flight speed: lobby units (100 reference pixels) per second.
    static constexpr float kFlightSpeed = 6.0f;

    engine::Ref<LifeBoxItem> item;
    engine::Ref<engine::GameObject> noLiveItem, goProp, lifeIcon, lifeIconInfiniteLife, animObj, fxParent;
    std::vector<engine::Ref<LifeBoxItem>> listBox;
    engine::Ref<engine::Text> Top_LifeText, Top_LifeStateText, Top_GoldText, Top_TicketText, tipText;
    // Frames seen while the lobby shows; from the eleventh on the window's
    // top bar copies the lobby's.
    std::int32_t interval = 0;

    // The five points of a stored life's flight, from the row's icon `from`
    // to the life icon `to`, bending towards the window's own height
    // `windowY`; `unit` is the world length of 100 reference pixels.
    static std::vector<engine::Vec3> FlightPath(engine::Vec3 from, engine::Vec3 to, float windowY, float unit);
    // Its length in lobby units (straight segments, x and y) over the speed.
    static float FlightTime(const std::vector<engine::Vec3>& path, float unit);
    // The floating tip both lives windows show when a life cannot be taken.
    static void FloatTip(engine::Text* tip, engine::Vec2 from, engine::Vec2 to);

    void Refresh();
    void SetTopText();
    void ShowTip() override;
    void GetLife(LifeBoxItem& boxItem) override;
    void ReceviceLifeChange(const ObjectArray&) { Refresh(); }
    // Lives taken whose flight has not landed yet.
    std::int32_t Flying() const { return flying_; }

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override;
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(o));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override {
        return StandardExitAnim(std::move(c), std::move(cb), std::move(o));
    }

protected:
    void Update() override;
    void OnDisable() override;

private:
    float Unit() const;
    void Landed(engine::GameObject* flyer);
    std::int32_t flying_ = 0;
    std::vector<engine::Ref<engine::GameObject>> flyers_;
};
