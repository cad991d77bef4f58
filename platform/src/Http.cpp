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

namespace platform {
namespace {

struct Request {
    std::uint64_t id = 0;
    std::string url;
    std::size_t maxBody = 0;
    long connectTimeoutMs = 0, timeoutMs = 0;
    int maxRedirects = 0;
    std::string body;
    bool overflow = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

struct Finished {
    std::uint64_t id = 0;
    HttpReply reply;
};

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HttpAddress(const std::string& url) {
    std::string head;
    for (char c : url.substr(0, 8)) head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head.starts_with("http://") || head.starts_with("https://");
}

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const std::size_t n = size * count;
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
    Core() : multi(curl_multi_init()) {}
    ~Core() {
        for (auto& [easy, req] : active) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
        }
        curl_multi_cleanup(multi);
    }
    CURLM* multi = nullptr;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::unique_ptr<Request>> incoming;
    std::vector<Finished> finished;
    std::map<CURL*, std::unique_ptr<Request>> active;  // worker thread only
};

class HttpWorker {
public:
    explicit HttpWorker(engine::Runtime& rt) {
        GlobalInit();
        core_ = std::make_shared<Core>();
        std::thread([core = core_] { Run(*core); }).detach();
        hook_ = rt.onFrameBegin.Add([] { Http::Deliver(); });
    }

    ~HttpWorker() {
        // The runtime is going: in-flight requests are abandoned and their
        // callbacks (which may point into the game) are never called. The
        // thread is not waited for: a name lookup in progress may take
        // seconds to give up, and it tidies up alone.
        core_->stop = true;
        curl_multi_wakeup(core_->multi);
    }

    HttpSettings settings;

    void Start(const std::string& url, std::function<void(const HttpReply&)> done, std::size_t maxBody) {
        const std::uint64_t id = nextId_++;
        callbacks_[id] = std::move(done);
        if (!HttpAddress(url)) {
            std::lock_guard lock(core_->mutex);
            core_->finished.push_back({id, HttpReply{0, "", "only http and https addresses are fetched"}});
            return;
        }
        auto req = std::make_unique<Request>();
        req->id = id;
        req->url = url;
        req->maxBody = maxBody ? maxBody : settings.maxBody;
        req->connectTimeoutMs = settings.connectTimeoutMs;
        req->timeoutMs = settings.timeoutMs;
        req->maxRedirects = settings.maxRedirects;
        {
            std::lock_guard lock(core_->mutex);
            core_->incoming.push_back(std::move(req));
        }
        curl_multi_wakeup(core_->multi);
    }

    std::size_t Outstanding() const { return callbacks_.size(); }

    void Deliver() {
        std::vector<Finished> batch;
        {
            std::lock_guard lock(core_->mutex);
            batch.swap(core_->finished);
        }
        for (auto& f : batch) {
            auto it = callbacks_.find(f.id);
            if (it == callbacks_.end()) continue;
            auto done = std::move(it->second);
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
                fresh.swap(core.incoming);
            }
            for (auto& req : fresh) Add(core, std::move(req));
            int running = 0;
            curl_multi_perform(core.multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(core.multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Finish(core, msg->easy_handle, msg->data.result);
            }
            if (core.stop) break;
            curl_multi_poll(core.multi, nullptr, 0, 1000, nullptr);
        }
    }

    static void Add(Core& core, std::unique_ptr<Request> req) {
        CURL* easy = curl_easy_init();
        if (!easy) {
            std::lock_guard lock(core.mutex);
            core.finished.push_back({req->id, HttpReply{0, "", "the HTTP client could not start a request"}});
            return;
        }
        Request* r = req.get();
        curl_easy_setopt(easy, CURLOPT_URL, r->url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(r->maxRedirects));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, r->connectTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, r->timeoutMs);
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r->maxBody));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, r);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, r->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "swapstead");
        curl_multi_add_handle(core.multi, easy);
        core.active[easy] = std::move(req);
    }

    static void Finish(Core& core, CURL* easy, CURLcode code) {
        auto it = core.active.find(easy);
        if (it == core.active.end()) return;
        std::unique_ptr<Request> req = std::move(it->second);
        core.active.erase(it);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_multi_remove_handle(core.multi, easy);
        curl_easy_cleanup(easy);

        HttpReply reply;
        reply.status = static_cast<int>(status);
        if (req->overflow || code == CURLE_FILESIZE_EXCEEDED) {
            reply.error = "the answer is larger than " + std::to_string(req->maxBody) + " bytes";
        } else if (code != CURLE_OK) {
            reply.error = req->errorBuffer[0] ? req->errorBuffer : curl_easy_strerror(code);
        } else if (status < 200 || status > 299) {
            reply.error = "HTTP status " + std::to_string(status);
        }
        if (reply.error.empty() || (code == CURLE_OK && !req->overflow)) reply.body = std::move(req->body);
        std::lock_guard lock(core.mutex);
        core.finished.push_back({req->id, std::move(reply)});
    }

    std::shared_ptr<Core> core_;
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

void Http::Deliver() { Worker().Deliver(); }

}  // namespace platform
