#pragma once
// The house page's covers and the room's drag.
//
// CircleWipe is a black square cover with a round opening, on the page's
// scene wipes: "_PosX" and "_PosY" place the opening's centre as fractions of
// the cover (0 the left and bottom edges), "_LightRadius" is its radius in
// cover sides (0 closed; 1 from the centre uncovers the whole cover). It
// blocks touches while it shows.
//
// LobbyRoomDrag lets the page drive the lobby's DragScroll over the two room
// pictures through the page's RoomDrag.
#include <memory>
#include <string>

#include "engine/Graphic.h"
#include "lobby/DragScroll.h"
#include "story/PlotMgr.h"

class CircleWipe : public engine::Graphic {
public:
    // The three named floats; other names are ignored (read as 0).
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    // Makes the cover a square of `side` canvas units.
    void SetSide(float side);

    void Load(const nlohmann::json& props) override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    float posX_ = 0.5f, posY_ = 0.5f, radius_ = 0;
};

class LobbyRoomDrag : public RoomDrag {
public:
    explicit LobbyRoomDrag(DragScroll* drag) : drag_(drag) {}
    void setMax(float max) override;
    float MaxMv() const override;
    void setEnable(bool enable) override;
    bool enabled1() const override;
    void ScrollToCenter() override;
    void ShowAnim() override;
    float ShowAnim2() override;
    float X() const override;
    DragScroll* drag() const { return drag_.Get(); }

private:
    engine::Ref<DragScroll> drag_;
};
