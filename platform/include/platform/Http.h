#pragma once
// HTTP GET over libcurl. Requests run on one worker thread of their own; each
// is answered exactly once, on the main thread, at the start of a later frame
// (never inside Get). Only http and https addresses are fetched, redirects
// are followed at most 5 times (to http or https only), and an answer's body
// is capped (1 MiB unless the caller asks for more). Every failure -- a bad
// address, no connection, a timeout, too many redirects, a body over the cap,
// a status outside 200 to 299 -- is answered with an error text.
//
// When the runtime goes with requests in flight, they are abandoned and
// nobody is called back. Everything here lasts for one runtime.
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

struct HttpReply {
    int status = 0;     // the HTTP status of the last answer; 0 when none came
    std::string body;   // the answer's body (also for an error status)
    std::string error;  // empty exactly when the request succeeded
    bool ok() const { return error.empty(); }
};

struct HttpSettings {
    static constexpr std::size_t kDefaultMaxBody = std::size_t{1} << 20;
    long connectTimeoutMs = 10000;  // to set up the connection
    long timeoutMs = 30000;         // for the whole request, redirects included
    std::size_t maxBody = kDefaultMaxBody;
    int maxRedirects = 5;
};

class Http {
public:
    // Settings for requests started from now on.
    static void Configure(const HttpSettings& settings);
    static HttpSettings Settings();
    // Starts one GET; `done` runs once on the main thread. maxBody 0: the
    // configured cap.
    static void Get(const std::string& url, std::function<void(const HttpReply&)> done, std::size_t maxBody = 0);
    // Requests started and not yet answered on the main thread.
    static std::size_t Outstanding();
    // Hands finished answers to their callers now (the frame hook calls it).
    static void Deliver();
    // From now on no connection is made: every request is answered (at the
    // start of a later frame, as ever) with `reason` as its error. A headless
    // run goes offline, so what it does never hangs on the network.
    static void GoOffline(const std::string& reason);
};

}  // namespace platform
