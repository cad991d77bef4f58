#pragma once
// Internal: builds objects from template JSON.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Resources.h"

namespace engine {

class Runtime;

struct TemplateBuilder {
    static std::shared_ptr<const Prefab> LoadFile(const std::filesystem::path& file, const std::string& path);
    // A scene template: { "objects": [ node, ... ] }, built as root objects.
    static void BuildScene(Runtime& rt, const std::shared_ptr<const Prefab>& scene);
    static GameObject* Build(Runtime& rt, const std::shared_ptr<const Prefab>& prefab, const nlohmann::json& node,
                             Transform* parent, bool cloneSuffix);
    static GameObject* Copy(Runtime& rt, const GameObject& original, Transform* parent);
    static std::unique_ptr<GameObject> BuildDetached(const std::shared_ptr<const Prefab>& prefab,
                                                     const nlohmann::json& node, int depth);
    static std::unique_ptr<GameObject> CopyDetached(const GameObject& original);

private:
    // BuildDetached without turning JSON type errors into TemplateError.
    static std::unique_ptr<GameObject> BuildNode(const std::shared_ptr<const Prefab>& prefab, const nlohmann::json& node,
                                                 int depth);
};

}  // namespace engine
