#pragma once
// The advert reward reel: a small column of icons that scrolls downward,
// stops for a moment each time an icon reaches the centre line, and tells
// which reward the next rewarded video pays (currIndex: 0 a rocket, 1 a bomb,
// 2 a colour ball). In the lobby the kinds come 30 / 30 / 40 in a hundred, in
// a level 50 / 30 / 20, in an order drawn once when the reel is made.
//
// The reel walks the hundred kinds in a ring: a cell that has shown the last
// one goes on with the first, and the kind paid is always the kind the cell
// at the centre line shows.
//
// Template properties: "items" (paths of the cells; each has an Image among
// its children), "sprites" (one icon per kind), "indexs" (the position each
// cell starts at), "speed" (units per second, 130), "maskObjs" (paths of
// overlays; while one of two or more is active the reel hides itself).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/Sprite.h"

class RaceLamp : public engine::Behaviour {
public:
    static constexpr int kSeqLength = 100;
    static constexpr float kCellSpacing = 90;
    static constexpr float kPause = 0.4f;
    // Positions a cell moves on when it wraps from the bottom to the top.
    static constexpr int kWrapStep = 3;

    std::vector<engine::Ref<engine::GameObject>> items;
    std::vector<engine::SpritePtr> sprites;
    std::vector<std::int32_t> indexs;
    std::int32_t speed = 130;
    std::vector<std::int32_t> seq;
    float interval = 0;
    std::int32_t currIndex = 0;
    std::vector<engine::Ref<engine::GameObject>> maskObjs;
    engine::Ref<engine::Canvas> canvasComp;

    // The hundred kinds for the scene the reel is made in, before shuffling.
    static std::vector<std::int32_t> Kinds(bool inLobby);
    // The kind at a position of the ring.
    std::int32_t KindAt(std::int32_t position) const;
    // The cell's image shows the icon of its position.
    void ShowIcon(int cell);

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Update() override;

private:
    void ApplyMasks(bool& masked);
    std::vector<std::string> itemPaths_, maskPaths_, spritePaths_;
};
