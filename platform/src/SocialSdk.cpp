/*
 * Gives the program one replaceable social SDK, reached through Social::Sdk, and makes and checks
 * the tokens that tie a social id to a key. Until SetSdk installs another, a closed SDK is in
 * place. The desktop SDK takes its accounts from a JSON file or makes up one local account, and
 * keeps the account and login in a small state file. Its answers are queued and run from a
 * frame-begin hook, so Init, login, graph and share callbacks come after the call that asked, in
 * the order asked.
 */
#include "platform/SocialSdk.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Runtime.h"
#include "engine/SharedLibrary.h"

namespace platform {
namespace {

// Never initialises: a build without a social network keeps its login,
// friends and sharing closed.
class ClosedSocialSdk : public SocialSdk {
public:
    void Init(std::function<void()>, std::function<void(bool)>) override {}
    bool IsInitialized() const override { return false; }
    bool IsLoggedIn() const override { return false; }
    void ActivateApp() override {}
    // The callback is dropped, not called with an error, here and in GraphGet and ShareLink below.
    // Callers that need an answer must test IsInitialized first, as Social::Share does.
    void LogInWithReadPermissions(const std::vector<std::string>&, std::function<void(const SocialLoginResult&)>) override {}
    std::string AccessTokenUserId() const override { return ""; }
    void LogOut() override {}
    void GraphGet(const std::string&, std::function<void(const SocialGraphResult&)>) override {}
    void ShareLink(const SocialShareContent&, std::function<void(const SocialShareResult&)>) override {}
};

struct SocialState {
    explicit SocialState(engine::Runtime&) {}
    // Not null at any time: it starts closed, and SetSdk turns null into a closed SDK, so Sdk can
    // dereference it unchecked.
    std::shared_ptr<SocialSdk> sdk = std::make_shared<ClosedSocialSdk>();
};

SocialState& State() { return engine::Runtime::Get().Service<SocialState>(); }

// 64-bit FNV-1a, for the install's account id.
std::uint64_t Fnv(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Fills from the right, lowest four bits first, and keeps leading zeros, so the result has 16
// digits whatever the value: 0x1f gives fourteen zeros and then "1f".
std::string Hex(std::uint64_t v) {
    static const char* digits = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = digits[v & 15];
    return out;
}

bool PlainId(const std::string& id) { return IsPlainSocialId(id); }

// Part of the signed message: id "abc" is signed as "swapstead-cloud:abc". Changing this text
// makes every token issued before stop matching.
constexpr const char* kTokenScope = "swapstead-cloud:";

// The stand-in's own state (the install's account, the login) in one small
// file of the data folder, written whole through a temporary file. The
// settings store holds only the game's record tables.
std::filesystem::path StateFile() { return engine::Paths::PersistentDataPath() / DesktopSocialSdk::kStateFileName; }

// A missing file, broken JSON (parsed with exceptions off) and JSON that is not an object all read
// as an empty object, so callers can look up keys without further checks.
nlohmann::json ReadState() {
    std::ifstream in(StateFile());
    if (!in) return nlohmann::json::object();
    auto j = nlohmann::json::parse(in, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

std::string StateText(const char* key) {
    const auto j = ReadState();
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

// Reads the whole state, changes one key and writes everything back, so the other keys survive. An
// empty value removes the key.
void SetState(const char* key, const std::string& value) {
    auto j = ReadState();
    if (value.empty()) j.erase(key);
    else j[key] = value;
    const auto file = StateFile();
    const auto tmp = std::filesystem::path(file.string() + ".tmp");
    std::error_code ec;
    // A folder that cannot be made is noticed below, when the temporary file fails to open.
    std::filesystem::create_directories(file.parent_path(), ec);
    {
        // The inner block closes the stream, and so flushes it, before the rename puts the file in
        // place.
        std::ofstream out(tmp, std::ios::trunc);
        out << j.dump();
        if (!out) {
            engine::Log::Error("social stand-in: ->" + tmp.string() + "<- cannot be written");
            return;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) engine::Log::Error("social stand-in: ->" + file.string() + "<- cannot be written: " + ec.message());
}

}  // namespace

// Accepts 1 to 64 letters, digits, '-' or '_'. With '/', '?' and quotes shut out, an id can be put
// into a graph path or a JSON string without escaping. The cast matters because isalnum is
// undefined for negative char values.
bool IsPlainSocialId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

bool IsSocialTokenKey(const std::string& key) {
    if (key.size() < 16 || key.size() > 128) return false;
    for (char c : key)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

namespace {

// libcrypto, opened at the first token rather than bound at every start: its
// thousands of relocations cost each start a millisecond or two, and most
// runs sign nothing. Only these calls are used; OpenSSL's headers give their
// types.
struct Crypto {
    // decltype only takes the types from the headers; the functions are not called or linked here,
    // and the pointers are filled by LoadCrypto.
    decltype(&EVP_sha1) Sha1;
    decltype(&HMAC) Hmac;
    decltype(&CRYPTO_memcmp) MemCmp;
};

const Crypto* LoadCrypto() {
    // The static runs the load once, on first use, and keeps the outcome. A failure is kept too:
    // it is logged once and later calls return null without trying again.
    static const Crypto* const crypto = [] {
        std::string why;
        const Crypto* c = engine::OpenLibraryOnce<Crypto>(
            {"libcrypto.so.3", "libcrypto.so"}, "libcrypto",
            [](engine::SharedLibrary::Binder& bind, Crypto& t) {
                bind(t.Sha1, "EVP_sha1");
                bind(t.Hmac, "HMAC");
                bind(t.MemCmp, "CRYPTO_memcmp");
                return std::string();
            },
            why);
        if (!c) engine::Log::Error("social tokens cannot be made or checked: " + why);
        return c;
    }();
    return crypto;
}

}  // namespace

// The token is the HMAC-SHA1 of scope plus id in lowercase hex: 20 bytes, so 40 characters. An
// empty string means the key or id was refused, the library did not load or the HMAC failed, so
// callers must treat empty as no token.
std::string SocialToken(const std::string& key, const std::string& socialId) {
    if (!IsSocialTokenKey(key) || !IsPlainSocialId(socialId)) return {};
    const Crypto* crypto = LoadCrypto();
    if (!crypto) return {};
    const std::string message = kTokenScope + socialId;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!crypto->Hmac(crypto->Sha1(), key.data(), static_cast<int>(key.size()),
                      reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &len))
        return {};
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        // High half first: byte 0xa7 becomes "a7".
        out += digits[mac[i] >> 4];
        out += digits[mac[i] & 15];
    }
    return out;
}

bool SocialTokenMatches(const std::string& key, const std::string& socialId, const std::string& token) {
    // An empty result must not count as a match, or an empty token would pass whenever no token
    // can be made. The lengths are compared first because MemCmp reads want.size() bytes from both
    // sides; its running time does not depend on where they differ.
    const std::string want = SocialToken(key, socialId);
    // SocialToken gave a token, so the library is there.
    return !want.empty() && token.size() == want.size() && LoadCrypto()->MemCmp(want.data(), token.data(), want.size()) == 0;
}

// The reference holds only while this SDK is installed; SetSdk may destroy the object behind it.
SocialSdk& Social::Sdk() { return *State().sdk; }

void Social::SetSdk(std::shared_ptr<SocialSdk> sdk) {
    State().sdk = sdk ? std::move(sdk) : std::make_shared<ClosedSocialSdk>();
}

void Social::Share(const SocialShareContent& content, std::function<void(bool, const SocialShareResult&)> done) {
    SocialSdk& sdk = Sdk();
    // Without this test the closed SDK's ShareLink would swallow done. On this path done runs
    // before Share returns.
    if (!sdk.IsInitialized()) {
        SocialShareResult r;
        r.error = "the social SDK is not initialised";
        if (done) done(false, r);
        return;
    }
    sdk.ShareLink(content, [done = std::move(done)](const SocialShareResult& r) {
        if (done) done(SharePays(r), r);
    });
}

// ---- the desktop stand-in -----------------------------------------------------------------

DesktopSocialSdk::DesktopSocialSdk(DesktopSocialOptions options) : tokenKey_(std::move(options.tokenKey)) {
    std::error_code ec;
    // The error_code overload keeps exists from throwing. A file that is not there is no error:
    // the local account below is used.
    if (!options.accountsFile.empty() && std::filesystem::exists(options.accountsFile, ec)) {
        // The file is taken whole or not at all: any throw, from bad JSON to one bad id, clears
        // the accounts read so far and leads to the local account.
        try {
            std::ifstream in(options.accountsFile);
            if (!in) throw std::runtime_error("cannot be opened");
            const auto j = nlohmann::json::parse(in);
            for (const auto& a : j.at("accounts")) {
                Account acc;
                acc.id = a.at("id").get<std::string>();
                acc.name = a.value("name", std::string("Friends"));
                acc.picture = a.value("picture", std::string());
                for (const auto& f : a.value("friends", nlohmann::json::array())) acc.friends.push_back(f.get<std::string>());
                // The ids become database keys and graph paths.
                if (!PlainId(acc.id)) throw std::runtime_error("account id ->" + acc.id + "<- is not letters and digits");
                accounts_.push_back(std::move(acc));
            }
            // Without "login" the first account is used. An empty account list also ends in the
            // throw below, since Find then has nothing to return.
            loginId_ = j.value("login", accounts_.empty() ? std::string() : accounts_.front().id);
            if (!Find(loginId_)) throw std::runtime_error("\"login\" names no account");
        } catch (const std::exception& e) {
            engine::Log::Error("social stand-in: accounts file ->" + options.accountsFile.string() + "<- is not used: " +
                               e.what());
            accounts_.clear();
            loginId_.clear();
        }
    }
    if (accounts_.empty()) {
        std::string id = StateText(kAccountKey);
        // A first run has no stored id, which PlainId refuses just like a damaged one, so a new id
        // is made and stored for later runs. "local" plus 16 hex digits is 21 characters, within
        // the limit of 64.
        if (!PlainId(id)) {
            id = "local" + Hex(Fnv(engine::Paths::PersistentDataPath().string() + "|" +
                                   std::to_string(engine::Clock::NowMillis())));
            SetState(kAccountKey, id);
        }
        accounts_.push_back({id, "You", "", {}});
        loginId_ = id;
    }
    // The hook outlives a stand-in that a test replaces; the answers held
    // for a stand-in that went are dropped with it.
    std::weak_ptr<Pending> weak = pending_;
    engine::Runtime::Get().onFrameBegin.Add([weak] {
        auto pending = weak.lock();
        if (!pending) return;
        std::vector<std::function<void()>> batch;
        // Emptying the queue first lets a callback queue another request, say GraphGet from a
        // login answer, without growing the vector being walked. That new answer waits for the
        // next run of the hook.
        batch.swap(*pending);
        for (auto& fn : batch) engine::Runtime::Get().Guard("social answer", nullptr, [&] { fn(); });
    });
}

DesktopSocialSdk::~DesktopSocialSdk() = default;

// The first account wins if an id is listed twice. The pointer points into accounts_, which only
// the constructor changes.
const DesktopSocialSdk::Account* DesktopSocialSdk::Find(const std::string& id) const {
    for (const auto& a : accounts_)
        if (a.id == id) return &a;
    return nullptr;
}

void DesktopSocialSdk::Later(std::function<void()> fn) { pending_->push_back(std::move(fn)); }

void DesktopSocialSdk::Init(std::function<void()> onInitComplete, std::function<void(bool)>) {
    // initialized_ turns true when the queue runs, not on return from Init. A login asked for
    // right after Init still works, because its answer is queued behind this one.
    Later([this, onInitComplete = std::move(onInitComplete)] {
        initialized_ = true;
        if (onInitComplete) onInitComplete();
    });
}

// The token kept from the last run counts from the start, as a phone's SDK
// restores its cached token: the first scene asks before the start is over.
bool DesktopSocialSdk::IsLoggedIn() const { return !AccessTokenUserId().empty(); }

// Reads the state file on each call, so a stored login or a logout shows at once. It does not look
// at initialized_.
std::string DesktopSocialSdk::AccessTokenUserId() const {
    // A login of an account the file no longer lists is no login.
    const std::string id = StateText(kLoginKey);
    return Find(id) ? id : std::string();
}

// The key is asked for anew on each call. The result is empty when nobody is logged in, no key
// source was given or SocialToken refuses the key.
std::string DesktopSocialSdk::AccessToken() const {
    const std::string id = AccessTokenUserId();
    return id.empty() || !tokenKey_ ? std::string() : SocialToken(tokenKey_(), id);
}

void DesktopSocialSdk::LogInWithReadPermissions(const std::vector<std::string>&,
                                                std::function<void(const SocialLoginResult&)> done) {
    Later([this, done = std::move(done)] {
        SocialLoginResult r;
        if (!initialized_) {
            r.error = "the SDK is not initialised";
        } else {
            // Stored before done runs, so a caller that asks IsLoggedIn inside done reads the new
            // login. The account is the configured one; the requested permissions play no part.
            SetState(kLoginKey, loginId_);
            r.rawResult = "{\"user_id\":\"" + loginId_ + "\"}";
        }
        if (done) done(r);
    });
}

// Acts at once, not through Later, so a login still waiting in the queue is stored after it.
void DesktopSocialSdk::LogOut() { SetState(kLoginKey, ""); }

void DesktopSocialSdk::GraphGet(const std::string& query, std::function<void(const SocialGraphResult&)> done) {
    Later([this, query, done = std::move(done)] {
        SocialGraphResult r;
        const std::string me = AccessTokenUserId();
        const auto slash = query.find('/', 1);
        const auto mark = query.find('?');
        // The query must start with '/'. The id ends at the next '/' or '?', whichever comes
        // first: "/me/friends" has its slash at 3 and gives "me", "/abc?fields=id,name" has its
        // mark at 4 and gives "abc". With neither, the rest of the string is taken.
        const std::string who = query.substr(1, std::min(slash, mark) - 1);
        const std::string id = who == "me" ? me : who;
        const Account* acc = me.empty() ? nullptr : Find(id);
        if (!acc) {
            r.error = me.empty() ? "not logged in" : "unknown id";
        } else if (query == "/me/friends" || query == "/" + id + "/friends") {
            // Starting from an array makes an account without friends answer with an empty list,
            // not null.
            auto list = nlohmann::json::array();
            // A friend who has no account entry is still listed, under the placeholder name.
            for (const auto& f : acc->friends)
                if (const Account* fa = Find(f)) list.push_back({{"id", fa->id}, {"name", fa->name}});
                else list.push_back({{"id", f}, {"name", "Friends"}});
            r.result = {{"data", list}};
        } else if (query == "/" + id + "/picture?redirect=false") {
            if (acc->picture.empty()) r.error = "no picture";
            else r.result = {{"data", {{"url", acc->picture}}}};
        } else if (query == "/" + id + "?fields=id,name") {
            r.result = {{"id", acc->id}, {"name", acc->name}};
        } else {
            r.error = "unsupported request";
        }
        if (done) done(r);
    });
}

void DesktopSocialSdk::ShareLink(const SocialShareContent&, std::function<void(const SocialShareResult&)> done) {
    Later([done = std::move(done)] {
        SocialShareResult r;
        // Sharing ends in this error whatever the content, and it is delivered through the queue
        // like the other answers.
        r.error = kShareError;
        if (done) done(r);
    });
}

}  // namespace platform
