#pragma once
// Small helpers the level windows share: finding parts of a template by
// path, reading path lists from template properties, and texts.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Runtime.h"

namespace levelui {

// The object at `path` from `from`: "" is `from` itself, ".." its parent, the
// other parts child names ("../Panel/Title"). Null when a part is missing.
engine::GameObject* Resolve(engine::GameObject* from, std::string_view path);

// A text or a list of texts of a template property ("" / empty when absent).
std::string PathProp(const nlohmann::json& props, const char* key);
std::vector<std::string> PathListProp(const nlohmann::json& props, const char* key);

// A component on the object at `path`, or null.
template <class T>
T* Find(engine::GameObject* from, std::string_view path) {
    engine::GameObject* go = Resolve(from, path);
    return go ? go->GetComponent<T>() : nullptr;
}

// The language text of a key with "^" replaced by `value`.
std::string TextWith(std::string_view key, const std::string& value);

void SetText(engine::Text* text, const std::string& value);
void SetActive(engine::GameObject* go, bool on);
void SetLocal(engine::GameObject* go, engine::Vec3 position);

}  // namespace levelui

// A static Instance field of a window or scene component: a checked handle
// that reads as null once its object is gone, and is forgotten when the game
// is torn down.
template <class T>
class StaticInstance {
public:
    T* Get() const { return ref_.Get(); }
    explicit operator bool() const { return ref_.Get() != nullptr; }
    void Set(T* t) {
        if (!registered_) {
            registered_ = true;
            engine::RegisterTeardown([this] {
                ref_ = engine::Ref<T>();
                registered_ = false;
            });
        }
        ref_ = engine::Ref<T>(t);
    }

private:
    engine::Ref<T> ref_;
    bool registered_ = false;
};
