#pragma once
// Test double of the social SDK: records every call and holds every answer
// until the test gives it, so a test decides what the network says and in
// which order. Install() registers it for the current runtime.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SocialSdk.h"

namespace platform {

struct RecordingSocialSdk : SocialSdk {
    bool initialized = true;
    std::string userId;  // the token's user id; "" while logged out
    // The key its tokens are signed with, asked when one is needed (none:
    // no token); `token`, when set, is given instead (a forged one).
    std::function<std::string()> tokenKey;
    std::optional<std::string> token;
    // "Init", "ActivateApp", "LogIn public_profile,user_friends,email",
    // "LogOut", "GraphGet /me/friends", "ShareLink <link>".
    std::vector<std::string> calls;
    std::function<void()> onInit;
    std::function<void(bool)> onHide;
    std::deque<std::function<void(const SocialLoginResult&)>> logins;
    std::deque<std::pair<std::string, std::function<void(const SocialGraphResult&)>>> graphs;
    std::deque<std::function<void(const SocialShareResult&)>> shares;
    SocialShareContent lastShare;

    static std::shared_ptr<RecordingSocialSdk> Install() {
        auto made = std::make_shared<RecordingSocialSdk>();
        Social::SetSdk(made);
        return made;
    }

    void Init(std::function<void()> init, std::function<void(bool)> hide) override {
        calls.push_back("Init");
        onInit = std::move(init);
        onHide = std::move(hide);
    }
    bool IsInitialized() const override { return initialized; }
    bool IsLoggedIn() const override { return !userId.empty(); }
    void ActivateApp() override { calls.push_back("ActivateApp"); }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const SocialLoginResult&)> done) override {
        std::string list;
        for (const auto& p : permissions) list += (list.empty() ? "" : ",") + p;
        calls.push_back("LogIn " + list);
        logins.push_back(std::move(done));
    }
    std::string AccessTokenUserId() const override { return userId; }
    std::string AccessToken() const override {
        if (token) return *token;
        return userId.empty() || !tokenKey ? std::string() : SocialToken(tokenKey(), userId);
    }
    void LogOut() override {
        calls.push_back("LogOut");
        userId.clear();
    }
    void GraphGet(const std::string& query, std::function<void(const SocialGraphResult&)> done) override {
        calls.push_back("GraphGet " + query);
        graphs.emplace_back(query, std::move(done));
    }
    void ShareLink(const SocialShareContent& content, std::function<void(const SocialShareResult&)> done) override {
        calls.push_back("ShareLink " + content.link);
        lastShare = content;
        shares.push_back(std::move(done));
    }

    // Answers the oldest login: as `id` (logged in), or cancelled when id is "".
    void AnswerLogin(const std::string& id) {
        if (logins.empty()) return;
        auto done = std::move(logins.front());
        logins.pop_front();
        SocialLoginResult r;
        userId = id;
        r.cancelled = id.empty();
        if (done) done(r);
    }
    // Answers the oldest request for `query`; false when none waits.
    bool AnswerGraph(const std::string& query, const SocialGraphResult& r) {
        for (auto it = graphs.begin(); it != graphs.end(); ++it) {
            if (it->first != query) continue;
            auto done = std::move(it->second);
            graphs.erase(it);
            if (done) done(r);
            return true;
        }
        return false;
    }
    void AnswerShare(const SocialShareResult& r) {
        if (shares.empty()) return;
        auto done = std::move(shares.front());
        shares.pop_front();
        if (done) done(r);
    }
};

}  // namespace platform
