/*
 * Keeps one set of sprite arrays for the run, filled from the template's paths or from built-in
 * ones. Load takes the arrays it finds in props and lets FillDefaults complete the rest; Awake
 * calls FillDefaults itself if Load has not run. Awake then either claims s_instance and keeps its
 * object across scenes, or destroys its object because another instance holds the place. The table
 * kArrays ties each property name to its member for both filling steps.
 */
#include "board/model/ResManage.h"

#include <nlohmann/json.hpp>

#include "engine/Runtime.h"

namespace {

// Makes sure the teardown callback is registered once per run; the callback clears it, so a later
// run registers again.
bool s_resetRegistered = false;

// The order is the sprite index: red is 0, orange is 5, and the colour ball is added after them as
// 6.
const char* const kColours[] = {"red", "yellow", "blue", "green", "purple", "orange"};
const char* const kDirections[] = {"left", "top", "right", "bot"};

std::vector<engine::SpritePtr> LoadAll(const std::vector<std::string>& paths) {
    std::vector<engine::SpritePtr> out;
    out.reserve(paths.size());
    // An empty path keeps its place as null, so the sprites after it do not move to a lower index.
    for (const auto& p : paths) out.push_back(p.empty() ? nullptr : engine::Sprite::Load(p));
    return out;
}

struct ArrayRef {
    const char* name;
    std::vector<engine::SpritePtr> ResManage::*member;
};

// An array missing from this table would get neither template paths nor defaults.
const ArrayRef kArrays[] = {
    {"InteriorCorner", &ResManage::InteriorCorner}, {"LineCorner", &ResManage::LineCorner},
    {"OutSidelCorner", &ResManage::OutSidelCorner}, {"InteriorCorner2", &ResManage::InteriorCorner2},
    {"LineCorner2", &ResManage::LineCorner2},       {"OutSidelCorner2", &ResManage::OutSidelCorner2},
    {"FloorSprite", &ResManage::FloorSprite},       {"FloorSprite2", &ResManage::FloorSprite2},
    {"CandySprite", &ResManage::CandySprite},       {"Candy_Sprite_Shadow", &ResManage::Candy_Sprite_Shadow},
    {"Skill_H", &ResManage::Skill_H},               {"Skill_V", &ResManage::Skill_V},
    {"Skill_L", &ResManage::Skill_L},               {"Skill_T", &ResManage::Skill_T},
};

}  // namespace

std::vector<std::string> ResManage::DefaultPaths(const std::string& array) {
    const std::string candy = "GameScene/GameObj/Element/Candy/";
    std::vector<std::string> out;
    if (array == "CandySprite") {
        for (const char* c : kColours) out.push_back(candy + "candy_" + c);
        out.push_back(candy + "colorball");
    } else if (array == "Candy_Sprite_Shadow") {
        for (const char* c : kColours) out.push_back("GameScene/GameObj/Element/Shadow/shadow_" + std::string(c));
        out.push_back("GameScene/GameObj/Element/Shadow/shadow_colorball");
    } else if (array == "Skill_H" || array == "Skill_V" || array == "Skill_L" || array == "Skill_T") {
        const std::string special = array == "Skill_H" ? "CandyH" : array == "Skill_V" ? "CandyV"
                                    : array == "Skill_L" ? "CandyF" : "CandyT";
        // The same sprite seven times, so that indexes 0 to 6 all exist.
        for (int i = 0; i < 7; ++i) out.push_back(candy + special);
    } else if (array == "FloorSprite" || array == "FloorSprite2") {
        out.push_back(std::string("GameScene/GameObj/Element/Floor/") + (array == "FloorSprite" ? "floor_light" : "floor_dark"));
    } else {
        // The corner arrays: one per corner direction.
        const bool second = array.back() == '2';
        // Names that match none of the branches above also come here, and the name must not be
        // empty because its last character is read. "LineCorner2" starts with ".../line_left_2".
        const std::string kind = array.rfind("Interior", 0) == 0 ? "interior" : array.rfind("Line", 0) == 0 ? "line" : "outside";
        for (const char* d : kDirections)
            out.push_back("GameScene/GameObj/Element/Corner/" + kind + "_" + d + (second ? "_2" : ""));
    }
    return out;
}

engine::SpritePtr ResManage::At(const std::vector<engine::SpritePtr>& array, int i) {
    if (i < 0 || i >= static_cast<int>(array.size())) return nullptr;
    return array[static_cast<std::size_t>(i)];
}

void ResManage::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    CornerSzie = props.value("CornerSzie", CornerSzie);
    for (const auto& a : kArrays) {
        auto it = props.find(a.name);
        if (it == props.end()) continue;
        // An array given as [] stays empty here and so receives the defaults below.
        this->*a.member = LoadAll(it->get<std::vector<std::string>>());
    }
    FillDefaults();
}

void ResManage::FillDefaults() {
    // Tells Awake that the arrays are already filled.
    loaded_ = true;
    for (const auto& a : kArrays)
        if ((this->*a.member).empty()) this->*a.member = LoadAll(DefaultPaths(a.name));
}

void ResManage::Awake() {
    if (!loaded_) FillDefaults();
    if (ResManage* first = s_instance.Get(); first && first != this) {
        engine::Destroy(gameObject());
        // Leaving here keeps s_instance pointing at the first bank.
        return;
    }
    if (!s_resetRegistered) {
        s_resetRegistered = true;
        engine::RegisterTeardown([] {
            s_instance = nullptr;
            s_resetRegistered = false;
        });
    }
    s_instance = engine::Ref<ResManage>(this);
    engine::DontDestroyOnLoad(gameObject());
}
