#pragma once
// A copy of a story scene shown somewhere else (the album's big picture of a
// room): made from the room object under `sceneHolder`, and kept in step
// with the room's pieces by index when the room changes.
// Template property: "sceneHolder" (path from the object).
#include <cstdint>
#include <string>

#include "engine/GameObject.h"

class PlotShow : public engine::Behaviour {
public:
    // The copy of `obj` replaces the one shown before.
    void changeShowScene(engine::GameObject* obj, std::int32_t currId);
    void DestoryScene();
    // Each piece of the copy takes the visibility of the piece at the same
    // place in `obj`, when `id` is the scene shown.
    void freshObj(std::int32_t id, engine::GameObject* obj);

    std::int32_t PlotId = -1;
    engine::GameObject* objScene() const { return objScene_.Get(); }
    engine::GameObject* sceneHolder() const { return sceneHolder_.Get(); }

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Start() override;

private:
    std::string sceneHolderPath_;
    engine::Ref<engine::GameObject> sceneHolder_, objScene_;
};
