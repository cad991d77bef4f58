#pragma once
// Component types by name, for templates. Each library registers its types at
// start-up (RegisterComponents of that library).
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"

namespace engine {

class ComponentRegistry {
public:
    using Factory = std::function<Component*(GameObject&)>;
    static void Register(const std::string& type, Factory f);
    template <class T>
    static void Register(const std::string& type) {
        Register(type, [](GameObject& go) -> Component* { return go.AddComponent<T>(); });
    }
    static const Factory* Find(const std::string& type);
    static std::vector<std::string> Names();
};

}  // namespace engine
