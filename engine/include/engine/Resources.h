#pragma once
// Loading by resource path. A path such as "Data/GameData/Audio" names a file
// under assets/Resources/ with or without its extension. Loaded assets are
// shared, immutable and cached; a missing path gives null, never an exception.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class GameObject;
class Transform;

struct TextAsset {
    std::string path;
    std::filesystem::path file;
    std::string text;
};

// A template: a JSON tree of objects with their components.
//   { "name": "Panel", "active": true, "position": [0,0,0], "rotation": [0,0,0],
//     "scale": [1,1,1], "components": [ { "type": "Button", ... } ],
//     "children": [ ... ] }
// A child may be { "template": "UI/Other", "name": ..., "position": ... } to
// place another template there with those values changed.
struct Prefab {
    std::string path;
    std::filesystem::path file;
    nlohmann::json root;
    std::string name() const;
};

class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "line L, column C" (both from 1) of a byte offset in a text, for parse errors.
std::string TextPosition(const std::string& text, std::size_t offset);

class Resources {
public:
    static std::shared_ptr<const TextAsset> LoadText(const std::string& path);
    // Throws TemplateError (file, line and column) when the file is not valid JSON.
    static std::shared_ptr<const Prefab> LoadPrefab(const std::string& path);
    static std::optional<std::filesystem::path> Locate(const std::string& path);
    static void ClearCache();
};

// Builds a copy of the template under `parent` (or as a scene root), named like
// the template plus "(Clone)". Throws TemplateError naming the type and the file
// for an unknown component type; nothing of a failed copy is left behind.
GameObject* Instantiate(const std::shared_ptr<const Prefab>& prefab, Transform* parent = nullptr, bool cloneSuffix = true);
GameObject* Instantiate(const std::string& prefabPath, Transform* parent = nullptr);  // null when missing
// A copy of a live object with its children and components (components copy
// through their template properties, so only templated objects copy fully).
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);

}  // namespace engine
