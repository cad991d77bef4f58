#include "lobby/LobbyHooks.h"

#include "engine/Runtime.h"

namespace {
struct LobbyHooksState {
    explicit LobbyHooksState(engine::Runtime&) {}
    std::shared_ptr<LobbyHooks> hooks = std::make_shared<LobbyHooks>();
};
LobbyHooksState& State() { return engine::Runtime::Get().Service<LobbyHooksState>(); }
}  // namespace

LobbyHooks& LobbyHooks::Get() { return *State().hooks; }

void LobbyHooks::Set(std::shared_ptr<LobbyHooks> hooks) {
    State().hooks = hooks ? std::move(hooks) : std::make_shared<LobbyHooks>();
}
