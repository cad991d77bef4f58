#pragma once
// The social network's SDK as the game uses it: initialisation with two
// callbacks, the login with read permissions, the current token's user id,
// logout, graph GET requests and a link share. Every answer runs on the main
// thread, never inside the call that asked for it (a later frame).
//
// Two implementations: DesktopSocialSdk below (the stand-in of this
// machine) and testing/RecordingSocialSdk.h for tests. The game registers
// one per runtime; until then the default is an SDK that never initialises,
// so every feature behind it stays closed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

struct SocialLoginResult {
    bool cancelled = false;
    std::string error;        // "" unless the login failed
    std::string rawResult;    // what the SDK said, for the log
};

struct SocialGraphResult {
    bool cancelled = false;
    std::string error;          // "" when the request was answered
    nlohmann::json result;      // the answer's object (null on error)
};

struct SocialShareContent {
    std::string link, title, description, picture;
};

struct SocialShareResult {
    bool cancelled = false;
    std::string error;
    std::string postId;
};

class SocialSdk {
public:
    virtual ~SocialSdk() = default;
    // onInitComplete runs once the SDK has started (check IsInitialized);
    // onHide(shown) when the SDK's own screens cover the game (false) or
    // give it back (true).
    virtual void Init(std::function<void()> onInitComplete, std::function<void(bool shown)> onHide) = 0;
    virtual bool IsInitialized() const = 0;
    virtual bool IsLoggedIn() const = 0;
    // Reports the app's activation to the network.
    virtual void ActivateApp() = 0;
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                          std::function<void(const SocialLoginResult&)> done) = 0;
    // The current access token's user id; "" without a token.
    virtual std::string AccessTokenUserId() const = 0;
    // The current access token itself, which the game's database server
    // checks before it reads or writes that account's cloud copy
    // (SocialToken below); "" without a login or a key to sign with.
    virtual std::string AccessToken() const { return {}; }
    virtual void LogOut() = 0;
    // GET of a graph path ("/me/friends", "/<id>/picture?redirect=false",
    // "/<id>?fields=id,name").
    virtual void GraphGet(const std::string& query, std::function<void(const SocialGraphResult&)> done) = 0;
    virtual void ShareLink(const SocialShareContent& content, std::function<void(const SocialShareResult&)> done) = 0;
};

// An account's token: "swapstead-cloud:" + the social id signed with a key
// that the social network and the game's database server share, as
// HMAC-SHA1 in lower-case hex. SHA-1 because it is the one hash a Redis
// server's scripts have (the server checks the same construction there);
// as an HMAC it stays sound. "" when the key or the id does not qualify.
std::string SocialToken(const std::string& key, const std::string& socialId);
// Whether `token` is the account's token under `key`, compared in constant
// time.
bool SocialTokenMatches(const std::string& key, const std::string& socialId, const std::string& token);
// A signing key: 16 to 128 letters and digits (the server's library holds
// it in its source).
bool IsSocialTokenKey(const std::string& key);
// A social id the cloud copy takes: 1 to 64 letters, digits, "-" and "_".
bool IsPlainSocialId(const std::string& id);

// Whether a share's answer pays its reward: neither cancelled nor failed,
// with or without a post id (some networks leave the id out).
inline bool SharePays(const SocialShareResult& r) { return !r.cancelled && r.error.empty(); }

// The settings that name what a share posts (GameSettings.json).
struct SocialShareSettings {
    static constexpr const char* kLink = "shareContentLink";
    static constexpr const char* kTitle = "shareContentTitle";
    static constexpr const char* kDescription = "shareContentDescription";
    static constexpr const char* kPicture = "shareContentPicture";
};

class Social {
public:
    static SocialSdk& Sdk();
    // Null puts the never-initialised default back.
    static void SetSdk(std::shared_ptr<SocialSdk> sdk);
    // The one way features share: a link share through the registered SDK;
    // `done(pays, result)` runs once on the main thread, `pays` by SharePays.
    // Not initialised: answered at once as an error, nothing paid.
    static void Share(const SocialShareContent& content,
                      std::function<void(bool pays, const SocialShareResult& result)> done);
};

// The desktop stand-in. Its accounts and their friends come from a JSON file:
//
//   {"login": "1001",
//    "accounts": [{"id": "1001", "name": "Ann", "friends": ["1002"], "picture": "https://..."},
//                 {"id": "1002", "name": "Bo"}]}
//
// "login" names the account a login gives. Without the file (or with one
// that does not read, which is logged) there is one local account of this
// install, named "You", without friends; its id is made once. The login lasts across starts until
// logout, as a phone's token does. Both are kept in kStateFileName in the
// data folder. A share always answers an error: the desktop cannot
// post, so nothing is ever paid for a share here. Its tokens are signed with
// the key `tokenKey` gives when asked (a setting, which the database server
// also holds); without one a login has no token, and the server keeps no
// cloud copy for it.
struct DesktopSocialOptions {
    std::filesystem::path accountsFile;  // empty or missing: the install's own account
    std::function<std::string()> tokenKey;
};

class DesktopSocialSdk : public SocialSdk {
public:
    static constexpr const char* kStateFileName = "social-standin.json";
    static constexpr const char* kLoginKey = "login";
    static constexpr const char* kAccountKey = "account";
    static constexpr const char* kShareError = "sharing is not available on the desktop";

    explicit DesktopSocialSdk(DesktopSocialOptions options);
    ~DesktopSocialSdk() override;

    void Init(std::function<void()> onInitComplete, std::function<void(bool shown)> onHide) override;
    bool IsInitialized() const override { return initialized_; }
    bool IsLoggedIn() const override;
    void ActivateApp() override {}
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const SocialLoginResult&)> done) override;
    std::string AccessTokenUserId() const override;
    std::string AccessToken() const override;
    void LogOut() override;
    void GraphGet(const std::string& query, std::function<void(const SocialGraphResult&)> done) override;
    void ShareLink(const SocialShareContent& content, std::function<void(const SocialShareResult&)> done) override;

    struct Account {
        std::string id, name, picture;
        std::vector<std::string> friends;
    };
    const std::vector<Account>& Accounts() const { return accounts_; }

private:
    const Account* Find(const std::string& id) const;
    void Later(std::function<void()> fn);

    std::vector<Account> accounts_;
    std::string loginId_;
    std::function<std::string()> tokenKey_;
    bool initialized_ = false;
    using Pending = std::vector<std::function<void()>>;
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

}  // namespace platform
