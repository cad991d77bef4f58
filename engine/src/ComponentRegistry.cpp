#include "engine/ComponentRegistry.h"

#include <map>

#include "engine/GameObject.h"

namespace engine {
namespace {
// Filled once at start-up by each library; type names never change afterwards,
// so this is configuration, not game state, and survives a runtime reset.
std::map<std::string, ComponentRegistry::Factory>& Factories() {
    static std::map<std::string, ComponentRegistry::Factory> f;
    return f;
}
}  // namespace

void ComponentRegistry::Register(const std::string& type, Factory f) { Factories()[type] = std::move(f); }

const ComponentRegistry::Factory* ComponentRegistry::Find(const std::string& type) {
    auto& f = Factories();
    auto it = f.find(type);
    return it == f.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    for (auto& [k, v] : Factories()) out.push_back(k);
    return out;
}

}  // namespace engine
