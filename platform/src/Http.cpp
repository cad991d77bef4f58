/*
 * Fetches http and https addresses with libcurl on a background thread and hands each answer to
 * its callback on the main thread. A request gets an id, its callback is kept under that id, and
 * the request is queued for the thread, which drives the transfers together and queues the
 * finished replies. Deliver, hooked to the start of each frame, matches replies to callbacks by
 * id. Requests refused early wait in a list of their own and take the same way out, so a callback
 * does not run inside Get. The two threads share only the Core, whose queues are guarded by its
 * mutex.
 */
#include "platform/Http.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/SharedLibrary.h"

namespace platform {
namespace {

// libcurl holds raw pointers to a Request and its error buffer while the transfer runs, so it
// lives behind a unique_ptr and must not move in memory.
struct Request {
    std::uint64_t id = 0;
    std::string url;
    std::size_t maxBody = 0;
    long connectTimeoutMs = 0, timeoutMs = 0;
    int maxRedirects = 0;
    std::string body;
    // Tells Finish that the size limit stopped the transfer; libcurl itself would only report a
    // write error.
    bool overflow = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

struct Finished {
    std::uint64_t id = 0;
    HttpReply reply;
};

// libcurl is opened on the first request, not linked: its TLS, LDAP and
// Kerberos libraries cost a few milliseconds of binding at every start, and
// most runs (a level played headless, every test but this layer's) never
// fetch anything. Only the calls below are used; curl.h gives their types.
struct Curl {
    CURLcode (*global_init)(long);
    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*);
    CURLMcode (*multi_wakeup)(CURLM*);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
};

// The library once per process, initialised; null (with `why` said) when it
// cannot be opened or lacks a call we use.
const Curl* LoadCurl(std::string& why) {
    return engine::OpenLibraryOnce<Curl>(
        {"libcurl.so.4", "libcurl.so"}, "the HTTP client library",
        [](engine::SharedLibrary::Binder& bind, Curl& curl) -> std::string {
            bind(curl.global_init, "curl_global_init");
            bind(curl.multi_init, "curl_multi_init");
            bind(curl.multi_cleanup, "curl_multi_cleanup");
            bind(curl.multi_add_handle, "curl_multi_add_handle");
            bind(curl.multi_remove_handle, "curl_multi_remove_handle");
            bind(curl.multi_perform, "curl_multi_perform");
            bind(curl.multi_info_read, "curl_multi_info_read");
            bind(curl.multi_poll, "curl_multi_poll");
            bind(curl.multi_wakeup, "curl_multi_wakeup");
            bind(curl.easy_init, "curl_easy_init");
            bind(curl.easy_cleanup, "curl_easy_cleanup");
            bind(curl.easy_setopt, "curl_easy_setopt");
            bind(curl.easy_getinfo, "curl_easy_getinfo");
            bind(curl.easy_strerror, "curl_easy_strerror");
            // Has to come before global_init, which is the first call made through one of these
            // pointers.
            if (!bind.complete())
                return "the HTTP client library is too old (curl_multi_poll and curl_multi_wakeup are needed)";
            if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return "the HTTP client library could not start";
            return {};
        },
        why);
}

bool HttpAddress(const std::string& url) {
    std::string head;
    for (char c : url.substr(0, 8)) head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head.starts_with("http://") || head.starts_with("https://");
}

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const std::size_t n = size * count;
    // With maxBody 10 and 8 bytes held, a chunk of 2 still fits exactly, while a chunk of 3 makes
    // 11 and ends the transfer with none of that chunk stored.
    if (r->body.size() + n > r->maxBody) {
        r->overflow = true;
        return 0;  // makes libcurl stop the transfer with a write error
    }
    r->body.append(data, n);
    return n;
}

// What the worker thread works on: the libcurl multi handle and the two
// queues. The main thread only queues requests and takes finished answers,
// both under `mutex`. The thread holds its own share, so it may outlive the
// runtime while it winds down.
struct Core {
    explicit Core(const Curl& c) : curl(c), multi(c.multi_init()) {}
    // Runs when the last share goes. Each easy handle leaves the multi handle before either is
    // freed, and the Requests they point into are destroyed only after this body, with the
    // members.
    ~Core() {
        for (auto& [easy, req] : active) {
            curl.multi_remove_handle(multi, easy);
            curl.easy_cleanup(easy);
        }
        if (multi) curl.multi_cleanup(multi);
    }
    const Curl& curl;
    CURLM* multi = nullptr;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::unique_ptr<Request>> incoming;
    std::vector<Finished> finished;
    std::map<CURL*, std::unique_ptr<Request>> active;  // worker thread only
};

// The main thread's side. Run, Add and Finish are static and work on a Core alone, because the
// detached thread may still be running when this object is gone.
class HttpWorker {
public:
    explicit HttpWorker(engine::Runtime& rt) { hook_ = rt.onFrameBegin.Add([] { Http::Deliver(); }); }

    ~HttpWorker() {
        // The runtime is going: in-flight requests are abandoned and their
        // callbacks (which may point into the game) are never called. The
        // thread is not waited for: a name lookup in progress may take
        // seconds to give up, and it tidies up alone.
        if (!core_) return;
        // Set before the wakeup: a thread woken first could see stop still false and go back to
        // sleep for up to a second.
        core_->stop = true;
        core_->curl.multi_wakeup(core_->multi);
    }

    HttpSettings settings;

    void Start(const std::string& url, std::function<void(const HttpReply&)> done, std::size_t maxBody) {
        const std::uint64_t id = nextId_++;
        // Stored before any check, so a refused request also has a callback for Deliver to find
        // and counts as outstanding until then.
        callbacks_[id] = std::move(done);
        if (!HttpAddress(url)) {
            refused_.push_back({id, HttpReply{0, "", "only http and https addresses are fetched"}});
            return;
        }
        // Only new requests are refused here; those already handed to the thread run on.
        if (!offline_.empty()) {
            refused_.push_back({id, HttpReply{0, "", offline_}});
            return;
        }
        if (!core_) {
            // The first request opens the library and starts the thread.
            std::string why;
            const Curl* curl = LoadCurl(why);
            auto core = curl ? std::make_shared<Core>(*curl) : nullptr;
            if (core && !core->multi) why = "the HTTP client could not start";
            // core_ stays null after a failure, so the next request comes through here again.
            if (!core || !core->multi) {
                refused_.push_back({id, HttpReply{0, "", why}});
                return;
            }
            core_ = std::move(core);
            // The lambda's copy of the pointer keeps the Core alive until Run returns, whatever
            // happens to this object.
            std::thread([core = core_] { Run(*core); }).detach();
        }
        auto req = std::make_unique<Request>();
        req->id = id;
        req->url = url;
        // A limit of 0 means the one in the settings. All settings are copied now, so a later
        // Configure does not change this request.
        req->maxBody = maxBody ? maxBody : settings.maxBody;
        req->connectTimeoutMs = settings.connectTimeoutMs;
        req->timeoutMs = settings.timeoutMs;
        req->maxRedirects = settings.maxRedirects;
        {
            std::lock_guard lock(core_->mutex);
            core_->incoming.push_back(std::move(req));
        }
        // Wakes the thread after the request is queued; the other way round it could find nothing
        // and sleep. A wakeup sent while the thread is not polling makes its next poll return at
        // once.
        core_->curl.multi_wakeup(core_->multi);
    }

    std::size_t Outstanding() const { return callbacks_.size(); }

    // An empty reason is replaced because an empty offline_ means online.
    void GoOffline(const std::string& reason) { offline_ = reason.empty() ? "offline" : reason; }

    void Deliver() {
        std::vector<Finished> batch;
        // Refusals go first, so answers can come out of request order: if request 1 is in flight
        // and 2 is refused, 2 is answered first.
        batch.swap(refused_);
        if (core_) {
            std::lock_guard lock(core_->mutex);
            for (auto& f : core_->finished) batch.push_back(std::move(f));
            core_->finished.clear();
        }
        // The lock is released by now and the batch is local, so a callback may start new
        // requests; one refused meanwhile waits for the next Deliver.
        for (auto& f : batch) {
            auto it = callbacks_.find(f.id);
            if (it == callbacks_.end()) continue;
            auto done = std::move(it->second);
            // Erased before the call, so the callback runs at most once and no longer counts in
            // Outstanding while it runs.
            callbacks_.erase(it);
            if (done) engine::Runtime::Get().Guard("HTTP answer", nullptr, [&] { done(f.reply); });
        }
    }

private:
    static void Run(Core& core) {
        while (!core.stop) {
            std::vector<std::unique_ptr<Request>> fresh;
            {
                std::lock_guard lock(core.mutex);
                // Taken out in one swap so that Add runs unlocked: it locks the same mutex when it
                // fails, and a std::mutex cannot be locked twice by one thread.
                fresh.swap(core.incoming);
            }
            for (auto& req : fresh) Add(core, std::move(req));
            int running = 0;
            core.curl.multi_perform(core.multi, &running);
            int left = 0;
            while (CURLMsg* msg = core.curl.multi_info_read(core.multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                // The handle and result are passed by value because msg is no longer valid once
                // Finish removes the handle.
                Finish(core, msg->easy_handle, msg->data.result);
            }
            if (core.stop) break;
            // Sleeps until a socket is ready, a wakeup comes or a second has passed.
            core.curl.multi_poll(core.multi, nullptr, 0, 1000, nullptr);
        }
    }

    static void Add(Core& core, std::unique_ptr<Request> req) {
        const Curl& curl = core.curl;
        CURL* easy = curl.easy_init();
        if (!easy) {
            std::lock_guard lock(core.mutex);
            core.finished.push_back({req->id, HttpReply{0, "", "the HTTP client could not start a request"}});
            return;
        }
        // Taken before ownership moves into active below; that move leaves the Request at its
        // address, so the pointers given to libcurl hold.
        Request* r = req.get();
        curl.easy_setopt(easy, CURLOPT_URL, r->url.c_str());
        curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        // Keeps libcurl from using signals for timeouts, which does not suit a process with
        // several threads.
        curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // HttpAddress saw only the first address; this holds redirects to the same two schemes.
        curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl.easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(r->maxRedirects));
        curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, r->connectTimeoutMs);
        curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, r->timeoutMs);
        // Turns down an answer whose announced length is too large; WriteBody counts what really
        // arrives, for answers that announce none.
        curl.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r->maxBody));
        curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl.easy_setopt(easy, CURLOPT_WRITEDATA, r);
        curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, r->errorBuffer);
        curl.easy_setopt(easy, CURLOPT_USERAGENT, "swapstead");
        curl.multi_add_handle(core.multi, easy);
        core.active[easy] = std::move(req);
    }

    static void Finish(Core& core, CURL* easy, CURLcode code) {
        auto it = core.active.find(easy);
        if (it == core.active.end()) return;
        // Held to the end of the function, so the buffers outlive the easy handle that points into
        // them.
        std::unique_ptr<Request> req = std::move(it->second);
        core.active.erase(it);
        const Curl& curl = core.curl;
        long status = 0;
        // Must be asked before easy_cleanup frees the handle. It stays 0 when no response came.
        curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl.multi_remove_handle(core.multi, easy);
        curl.easy_cleanup(easy);

        HttpReply reply;
        reply.status = static_cast<int>(status);
        // Checked first, or a body cut off by WriteBody would be reported as a plain write error.
        if (req->overflow || code == CURLE_FILESIZE_EXCEEDED) {
            reply.error = "the answer is larger than " + std::to_string(req->maxBody) + " bytes";
        } else if (code != CURLE_OK) {
            // The buffer starts zeroed, so an empty one means libcurl wrote no detail and its
            // general text for the code is used.
            reply.error = req->errorBuffer[0] ? req->errorBuffer : curl.easy_strerror(code);
        } else if (status < 200 || status > 299) {
            reply.error = "HTTP status " + std::to_string(status);
        }
        // A complete 404 page is kept along with its error "HTTP status 404"; the partial body of
        // a failed or oversized transfer is dropped.
        if (reply.error.empty() || (code == CURLE_OK && !req->overflow)) reply.body = std::move(req->body);
        std::lock_guard lock(core.mutex);
        core.finished.push_back({req->id, std::move(reply)});
    }

    std::shared_ptr<Core> core_;  // from the first http(s) request on
    std::vector<Finished> refused_;  // answered without the thread, main thread only
    std::string offline_;            // not empty: the error of every request
    std::map<std::uint64_t, std::function<void(const HttpReply&)>> callbacks_;  // main thread only
    std::uint64_t nextId_ = 1;
    engine::Delegate<>::Handle hook_ = 0;
};

HttpWorker& Worker() { return engine::Runtime::Get().Service<HttpWorker>(); }

}  // namespace

void Http::Configure(const HttpSettings& settings) { Worker().settings = settings; }

HttpSettings Http::Settings() { return Worker().settings; }

void Http::Get(const std::string& url, std::function<void(const HttpReply&)> done, std::size_t maxBody) {
    Worker().Start(url, std::move(done), maxBody);
}

std::size_t Http::Outstanding() { return Worker().Outstanding(); }

// May also be called outside the frame hook: each reply is taken out of its queue, so it is not
// delivered again.
void Http::Deliver() { Worker().Deliver(); }

void Http::GoOffline(const std::string& reason) { Worker().GoOffline(reason); }

}  // namespace platform
