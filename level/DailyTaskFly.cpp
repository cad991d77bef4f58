/*
 * Finds the icon's children by the paths read in Load, then dresses it as one of two pictures.
 * Each setter also undoes what the other one showed, so one object can serve both.
 */
#include "level/DailyTaskFly.h"

#include <nlohmann/json.hpp>

#include "level/LevelUI.h"

void DailyTaskFly::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    basePath_ = levelui::PathProp(props, "baseImg");
    numPath_ = levelui::PathProp(props, "numTxt");
    particlePath_ = levelui::PathProp(props, "particle");
    sprites = levelui::PathListProp(props, "sprites");
}

void DailyTaskFly::Awake() {
    engine::GameObject* self = gameObject();
    baseImg = engine::Ref<engine::Image>(levelui::Find<engine::Image>(self, basePath_));
    numTxt = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, numPath_));
    particle = engine::Ref<engine::GameObject>(particlePath_.empty() ? nullptr : levelui::Resolve(self, particlePath_));
}

void DailyTaskFly::SetStatu(std::int32_t index, std::int32_t num) {
    // A setter may be called before Awake has run; the children are then looked up here.
    if (!baseImg) Awake();
    if (!sprites.empty()) {
        const auto n = static_cast<std::int32_t>(sprites.size());
        // The remainder of a negative index is negative in C++, so n is added back: with 7
        // pictures, -1 gives 6 and 8 gives 1.
        if (engine::Image* img = baseImg.Get()) img->SetSprite(sprites[static_cast<std::size_t>(((index % n) + n) % n)]);
    }
    if (engine::Text* t = numTxt.Get()) {
        t->gameObject()->SetActive(num > 0);
        if (num > 0) levelui::SetText(t, "+" + std::to_string(num));
    }
    levelui::SetActive(particle.Get(), false);
}

void DailyTaskFly::SetMyKitchenFlyPic(std::int32_t index) {
    if (!baseImg) Awake();
    levelui::SetActive(numTxt ? numTxt->gameObject() : nullptr, false);
    levelui::SetActive(particle.Get(), true);
    if (engine::Image* img = baseImg.Get()) img->SetSprite("UI/MysteriouskitchenWindow/icon" + std::to_string(index));
}
