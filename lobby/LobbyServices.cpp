#include "lobby/LobbyServices.h"

#include "engine/Runtime.h"

namespace {

struct LobbyServicesState {
    explicit LobbyServicesState(engine::Runtime&) {}
    std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>();
};

LobbyServicesState& State() { return engine::Runtime::Get().Service<LobbyServicesState>(); }

}  // namespace

void HttpClient::Get(const std::string&, std::function<void(const HttpAnswer&)> done) {
    if (done) done(HttpAnswer{false, "", "no HTTP client"});
}

HttpClient& LobbyServices::Http() { return *State().http; }

void LobbyServices::SetHttp(std::shared_ptr<HttpClient> client) {
    State().http = client ? std::move(client) : std::make_shared<HttpClient>();
}
