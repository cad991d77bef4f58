#pragma once
// A test double of the HTTP client: answers every request at once with what
// the test set (by default a failure, as a machine without a network gets)
// and notes the addresses asked for.
#include <functional>
#include <string>
#include <vector>

#include "lobby/LobbyServices.h"

struct RecordingHttp : HttpClient {
    std::vector<std::string> urls;
    HttpAnswer answer{false, "", "offline"};
    void Get(const std::string& url, std::function<void(const HttpAnswer&)> done) override {
        urls.push_back(url);
        if (done) done(answer);
    }
};
