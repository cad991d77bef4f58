#pragma once
// The bank of board sprites that pieces, floors and corners draw with. One
// instance serves the whole run: the first one made survives scene changes,
// any later one removes itself. The template names each array's sprite paths
// ("CandySprite": [...], ...); an array the template leaves out gets the
// game's standard paths, so the bank is never short of an index the board reads.
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Sprite.h"

class ResManage : public engine::Behaviour {
public:
    static ResManage* Instance() { return s_instance.Get(); }

    // Offset of a corner sprite from its cell centre.
    float CornerSzie = 0.38f;
    // Board-edge pieces by corner direction (left, top, right, bottom); the
    // second set is the one the board uses.
    std::vector<engine::SpritePtr> InteriorCorner, LineCorner, OutSidelCorner;
    std::vector<engine::SpritePtr> InteriorCorner2, LineCorner2, OutSidelCorner2;
    // Floor tiles of light and dark cells; the first element is drawn.
    std::vector<engine::SpritePtr> FloorSprite, FloorSprite2;
    // Body and shadow by candyType 0 to 6 (six colours and the colour ball).
    std::vector<engine::SpritePtr> CandySprite, Candy_Sprite_Shadow;
    // Overlays of row clearer, column clearer, plane and bomb; element 6 is the
    // one effects and flying goal icons show.
    std::vector<engine::SpritePtr> Skill_H, Skill_V, Skill_L, Skill_T;

    void Load(const nlohmann::json& props) override;

    // The standard sprite paths of one array, by its member name ("CandySprite").
    static std::vector<std::string> DefaultPaths(const std::string& array);

    // Entry i of an array, or null when the array is shorter.
    static engine::SpritePtr At(const std::vector<engine::SpritePtr>& array, int i);

protected:
    void Awake() override;

private:
    void FillDefaults();
    bool loaded_ = false;
    static inline engine::Ref<ResManage> s_instance;
};

// Two names the scenes use for the same bank.
class Res : public ResManage {};
class MyResManage : public ResManage {};
