#pragma once
// What the entry and the lobby need from outside the game: HTTP GET requests
// with text bodies. The platform's client registers itself at start-up
// (LobbyServices::SetHttp); until then every request fails with "no HTTP
// client", so a machine without the client (or without a network) starts
// and plays as one whose requests all fail. Registrations last for one
// runtime.
#include <functional>
#include <memory>
#include <string>

struct HttpAnswer {
    bool ok = false;
    std::string body;   // the answer's text when ok
    std::string error;  // why it failed otherwise
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Starts one GET of `url`; `done` runs once, on the main thread, with the
    // answer (it may run before Get returns). Default: fails at once.
    virtual void Get(const std::string& url, std::function<void(const HttpAnswer&)> done);
};

class LobbyServices {
public:
    static HttpClient& Http();
    // Null puts the default back.
    static void SetHttp(std::shared_ptr<HttpClient> client);
};
